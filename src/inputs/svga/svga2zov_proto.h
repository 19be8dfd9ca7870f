// The protobuf messages of an SVGA movie, decoded by hand from the wire
// format. Every singular field keeps its presence: an absent field is
// std::nullopt, never a zero, and each reader applies its own default.
// Messages are only ever built by decoding and are read-only afterwards.
//
// Decoding rules (the same for every message):
// - the last occurrence of a singular field wins; a nested message that occurs
//   again replaces the earlier one whole, it is not merged into it;
// - a float, int32 or enum field may also come as a packed run, of which the
//   last element is kept;
// - an enum number that no constant has leaves the field as it was;
// - storing one of a shape's shape, rect or ellipse clears the other two;
// - fields whose numbers the schema does not know are skipped;
// - images keep the order in which their keys first appear; a repeated key
//   replaces the value in the first key's place;
// - malformed input fails the whole decoding: a value cut short, a varint
//   longer than ten bytes, a length beyond its enclosing message, a field
//   number 0, an invalid wire type, or a known field in a wire type its type
//   does not take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"

namespace zov::svga2zov {

enum class ShapeType : std::int32_t { SHAPE = 0, RECT = 1, ELLIPSE = 2, KEEP = 3 };
enum class LineCap : std::int32_t { LineCap_BUTT = 0, LineCap_ROUND = 1, LineCap_SQUARE = 2 };
enum class LineJoin : std::int32_t { LineJoin_MITER = 0, LineJoin_ROUND = 1, LineJoin_BEVEL = 2 };

template <typename E>
constexpr std::int32_t getValue(E constant) {
  return static_cast<std::int32_t>(constant);
}

// The constant with that number, or nothing.
template <typename E>
std::optional<E> fromValue(std::int32_t number);
template <>
std::optional<ShapeType> fromValue<ShapeType>(std::int32_t number);
template <>
std::optional<LineCap> fromValue<LineCap>(std::int32_t number);
template <>
std::optional<LineJoin> fromValue<LineJoin>(std::int32_t number);

struct Transform {
  std::optional<float> a, b, c, d, tx, ty;
  bool operator==(const Transform&) const = default;
};

struct Layout {
  std::optional<float> x, y, width, height;
  bool operator==(const Layout&) const = default;
};

struct RGBAColor {
  std::optional<float> r, g, b, a;
  bool operator==(const RGBAColor&) const = default;
};

struct ShapeArgs {
  std::optional<std::string> d;
  bool operator==(const ShapeArgs&) const = default;
};

struct RectArgs {
  std::optional<float> x, y, width, height, cornerRadius;
  bool operator==(const RectArgs&) const = default;
};

struct EllipseArgs {
  std::optional<float> x, y, radiusX, radiusY;
  bool operator==(const EllipseArgs&) const = default;
};

struct ShapeStyle {
  std::optional<RGBAColor> fill;
  std::optional<RGBAColor> stroke;
  std::optional<float> strokeWidth;
  std::optional<LineCap> lineCap;
  std::optional<LineJoin> lineJoin;
  std::optional<float> miterLimit;
  std::optional<float> lineDashI, lineDashII, lineDashIII;
  bool operator==(const ShapeStyle&) const = default;
};

struct ShapeEntity {
  // The one-of group of the shape's arguments: at most one member is set.
  using Args = std::variant<std::monostate, ShapeArgs, RectArgs, EllipseArgs>;

  std::optional<ShapeType> type;
  Args args;
  std::optional<ShapeStyle> styles;
  std::optional<Transform> transform;

  // The member of the group that is set, or null.
  const ShapeArgs* shape() const { return std::get_if<ShapeArgs>(&args); }
  const RectArgs* rect() const { return std::get_if<RectArgs>(&args); }
  const EllipseArgs* ellipse() const { return std::get_if<EllipseArgs>(&args); }

  // Builds a shape from its six fields; more than one of shape, rect and
  // ellipse fails with "at most one of shape, rect, ellipse may be non-null".
  static Result<ShapeEntity> build(std::optional<ShapeType> type, std::optional<ShapeArgs> shape,
                                   std::optional<RectArgs> rect, std::optional<EllipseArgs> ellipse,
                                   std::optional<ShapeStyle> styles, std::optional<Transform> transform);

  bool operator==(const ShapeEntity&) const = default;
};

struct FrameEntity {
  std::optional<float> alpha;
  std::optional<Layout> layout;
  std::optional<Transform> transform;
  std::optional<std::string> clipPath;
  std::vector<ShapeEntity> shapes;
  bool operator==(const FrameEntity&) const = default;
};

struct SpriteEntity {
  std::optional<std::string> imageKey;
  std::vector<FrameEntity> frames;
  std::optional<std::string> matteKey;
  bool operator==(const SpriteEntity&) const = default;
};

struct MovieParams {
  std::optional<float> viewBoxWidth, viewBoxHeight;
  std::optional<std::int32_t> fps, frames;
  bool operator==(const MovieParams&) const = default;
};

struct AudioEntity {
  std::optional<std::string> audioKey;
  std::optional<std::int32_t> startFrame, endFrame, startTime, totalTime;
  bool operator==(const AudioEntity&) const = default;
};

struct MovieEntity {
  using Bytes = std::vector<std::uint8_t>;

  std::optional<std::string> version;
  std::optional<MovieParams> params;
  // File data by key, in the order in which each key first appeared.
  std::vector<std::pair<std::string, Bytes>> images;
  std::vector<SpriteEntity> sprites;
  std::vector<AudioEntity> audios;

  bool operator==(const MovieEntity&) const = default;
};

// A movie holds at most this many records: sprites, frames, shapes, image
// entries and audio clips together. An empty record takes two bytes of the
// file but hundreds in memory, so a small file could otherwise ask for more
// memory than the machine has; real movies hold a few thousand.
inline constexpr std::size_t kMaxMovieRecords = std::size_t(1) << 21;

// Decodes one whole message from its bytes (for a MovieEntity: the inflated
// body or the "movie.binary" entry). Strings are UTF-8 text, malformed
// sequences replaced. More than maxRecords records fail. Defined for every
// message type above.
template <typename Message>
Result<Message> decodeMessage(std::span<const std::uint8_t> bytes, std::size_t maxRecords = kMaxMovieRecords);

inline Result<MovieEntity> decodeMovieEntity(std::span<const std::uint8_t> bytes,
                                             std::size_t maxRecords = kMaxMovieRecords) {
  return decodeMessage<MovieEntity>(bytes, maxRecords);
}

}  // namespace zov::svga2zov
