/*
 * Turns one shape, read either from a decoded message or from JSON, into the same
 * SVGAVideoShapeEntity, and later builds its outline from the stored arguments. Both readers pack
 * colours through packColour, so a channel out of range fails the reading. The arguments are not
 * checked there: they go into a map, and buildShapePath looks up the ones its type needs, so a
 * wrong argument first shows when an outline is built. The outline is made without the style and
 * the shape's transform, which the caller applies.
 */
#include "inputs/svga/shape.h"

#include <cmath>
#include <limits>

#include "common/json_util.h"
#include "common/number_text.h"
#include "inputs/svga/svga_number.h"
#include "inputs/svga/svga_path.h"
#include "inputs/svga/svga_transform.h"

namespace zov {
namespace {

using JsonUtil::objectAt;
using nlohmann::json;

// The next code point of UTF-8 text (the text is valid: it came through the
// JSON parser), folded for the case-insensitive comparison of style names:
// besides ASCII, the long s, the Kelvin sign and both dotted and dotless i
// meet their ASCII letters.
char32_t nextFolded(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  char32_t c = byte(i);
  std::size_t length = 1;
  // The largest lead byte is tested first, since 0xF0 would also pass the two tests below. The
  // mask keeps the payload bits: for the bytes C5 BF, 0xC5 leaves 5, and the 0x3F of the next byte
  // makes 0x17F, the long s.
  if (c >= 0xF0) c &= 0x07, length = 4;
  else if (c >= 0xE0) c &= 0x0F, length = 3;
  else if (c >= 0xC0) c &= 0x1F, length = 2;
  for (std::size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  i += length;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  switch (c) {
    case 0x017F: return 's';
    case 0x212A: return 'k';
    case 0x0130:
    case 0x0131: return 'i';
    default: return c;
  }
}

bool equalsIgnoreCase(std::string_view text, std::string_view lowerAscii) {
  std::size_t i = 0, k = 0;
  while (i < text.size() && k < lowerAscii.size()) {
    if (nextFolded(text, i) != static_cast<char32_t>(lowerAscii[k++])) return false;
  }
  // Both sides must end together, so "rec" and "rectx" do not match "rect".
  return i >= text.size() && k == lowerAscii.size();
}

// Channels written in 0..1 or in 0..255, decided once for red, green and blue
// together and separately for alpha; the integer value must lie in 0..255.
template <typename Number, typename ToInt>
Result<std::uint32_t> packColour(Number r, Number g, Number b, Number a, ToInt toInt) {
  // One value above 1 puts all three on the 0..255 scale, and so does NaN, for which the
  // comparisons are false. With r 255, g 128, b 0 and a 1 the colours stay as written while alpha
  // becomes 255, giving 0xFFFF8000.
  const Number channelScale = (r <= 1 && g <= 1 && b <= 1) ? Number(255) : Number(1);
  const Number alphaScale = (a > 1 || std::isnan(a)) ? Number(1) : Number(255);
  const std::int32_t channels[4] = {toInt(a * alphaScale), toInt(r * channelScale), toInt(g * channelScale),
                                    toInt(b * channelScale)};
  std::uint32_t packed = 0;
  for (std::int32_t v : channels) {
    // Checked before the shift: a negative value cast to unsigned would overwrite the channels
    // already packed.
    if (v < 0 || v > 255) return Error{"colour channel out of range 0..255: " + std::to_string(v)};
    packed = (packed << 8) | static_cast<std::uint32_t>(v);
  }
  return packed;
}

Result<std::uint32_t> messageColour(const std::optional<svga2zov::RGBAColor>& colour) {
  // An absent colour and one whose channels are all missing both give 0, no colour. With just r
  // set to 1 the result is 0x00FF0000: fully transparent, yet not 0, so it still counts as a
  // colour.
  if (!colour) return std::uint32_t{0};
  return packColour<float>(colour->r.value_or(0), colour->g.value_or(0), colour->b.value_or(0), colour->a.value_or(0),
                           floatToInt);
}

// A four-element array; anything else is no colour. An element that is not
// a number counts as NaN.
Result<std::uint32_t> jsonColour(const json& styles, std::string_view key) {
  const auto it = styles.find(key);
  if (it == styles.end() || !it->is_array() || it->size() != 4) return std::uint32_t{0};
  double v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const json& e = (*it)[i];
    // NaN in red, green or blue also settles the scale for the others: in ["x", 1, 1, 1] green and
    // blue are taken as 1 of 255, not as full.
    v[i] = e.is_number() ? e.get<double>() : std::numeric_limits<double>::quiet_NaN();
  }
  return packColour<double>(v[0], v[1], v[2], v[3], doubleToInt);
}

// A missing message value is stored as 0, so an ellipse or rect record fills all its keys and
// numberArgs finds them complete for the matching type.
json floatArg(const std::optional<float>& value) { return json(static_cast<double>(value.value_or(0.0f))); }

// Looks the keys up in order; all must be present for an outline. A present
// value that is no number fails.
template <std::size_t N>
Result<std::optional<std::array<float, N>>> numberArgs(const SVGAVideoShapeEntity::Args& args,
                                                       const std::array<const char*, N>& keys) {
  std::array<float, N> values{};
  bool complete = true;
  for (std::size_t i = 0; i < N; ++i) {
    const auto it = args.find(std::string_view(keys[i]));
    if (it == args.end()) {
      complete = false;
      // The loop goes on past a missing key so that a later value of the wrong kind is still
      // reported instead of passing as an empty outline.
      continue;
    }
    const json& value = it->second;
    if (!value.is_number()) return Error{std::string("shape argument \"") + keys[i] + "\" is not a number"};
    values[i] = toSingle(value.get<double>());
  }
  if (!complete) return std::optional<std::array<float, N>>();
  return std::optional<std::array<float, N>>(values);
}

}  // namespace

Result<SVGAVideoShapeEntity> SVGAVideoShapeEntity::fromMessage(const svga2zov::ShapeEntity& shape) {
  using svga2zov::ShapeType;
  SVGAVideoShapeEntity entity;
  switch (shape.type.value_or(ShapeType::SHAPE)) {
    case ShapeType::SHAPE: entity.type = Type::shape; break;
    case ShapeType::RECT: entity.type = Type::rect; break;
    case ShapeType::ELLIPSE: entity.type = Type::ellipse; break;
    case ShapeType::KEEP: entity.type = Type::keep; break;
  }
  // The argument record and the type are independent: the outline reads the
  // keys of its type, whatever record filled the map.
  if (const auto* a = shape.shape()) {
    // Without text the key stays out of the map, and the outline comes out empty.
    if (a->d) entity.args["d"] = *a->d;
  } else if (const auto* e = shape.ellipse()) {
    entity.args["x"] = floatArg(e->x);
    entity.args["y"] = floatArg(e->y);
    entity.args["radiusX"] = floatArg(e->radiusX);
    entity.args["radiusY"] = floatArg(e->radiusY);
  } else if (const auto* r = shape.rect()) {
    entity.args["x"] = floatArg(r->x);
    entity.args["y"] = floatArg(r->y);
    entity.args["width"] = floatArg(r->width);
    entity.args["height"] = floatArg(r->height);
    entity.args["cornerRadius"] = floatArg(r->cornerRadius);
  }
  if (shape.styles) {
    SVGAShapeStyle style;
    auto fill = messageColour(shape.styles->fill);
    if (!fill) return fill.error();
    auto stroke = messageColour(shape.styles->stroke);
    if (!stroke) return stroke.error();
    style.fill = *fill;
    style.stroke = *stroke;
    style.strokeWidth = shape.styles->strokeWidth.value_or(0.0f);
    entity.styles = style;
  }
  if (const auto& t = shape.transform) {
    // Missing entries fall back to the identity matrix, so a transform holding just tx moves the
    // shape and does not collapse it.
    entity.transform = svgaTransform(t->a.value_or(1), t->b.value_or(0), t->c.value_or(0), t->d.value_or(1),
                                     t->tx.value_or(0), t->ty.value_or(0));
  }
  return entity;
}

Result<SVGAVideoShapeEntity> SVGAVideoShapeEntity::fromJson(const json& shape) {
  if (!shape.is_object()) return Error{"a shape is not a JSON object"};
  SVGAVideoShapeEntity entity;
  const std::string type = JsonUtil::optText(shape, "type", "");
  // Any other type text, a missing one included, keeps the default Type::shape.
  if (equalsIgnoreCase(type, "rect")) entity.type = Type::rect;
  else if (equalsIgnoreCase(type, "ellipse")) entity.type = Type::ellipse;
  else if (equalsIgnoreCase(type, "keep")) entity.type = Type::keep;

  if (const json* args = objectAt(shape, "args")) {
    for (const auto& [key, value] : args->items()) entity.args.emplace(key, value);
  }
  if (const json* styles = objectAt(shape, "styles")) {
    SVGAShapeStyle style;
    auto fill = jsonColour(*styles, "fill");
    if (!fill) return fill.error();
    auto stroke = jsonColour(*styles, "stroke");
    if (!stroke) return stroke.error();
    style.fill = *fill;
    style.stroke = *stroke;
    style.strokeWidth = roundToSingle(JsonUtil::optDouble(*styles, "strokeWidth", 0));
    entity.styles = style;
  }
  if (const json* t = objectAt(shape, "transform")) {
    const auto num = [&](const char* key, double fallback) {
      // The JSON double is brought to single precision, the precision the message form delivers.
      return roundToSingle(JsonUtil::optDouble(*t, key, fallback));
    };
    entity.transform = svgaTransform(num("a", 1), num("b", 0), num("c", 0), num("d", 1), num("tx", 0), num("ty", 0));
  }
  return entity;
}

Result<VectorPath> SVGAVideoShapeEntity::buildShapePath() const {
  VectorPath outline(VectorPath::Precision::kSingle);
  switch (type) {
    case Type::shape: {
      const auto it = args.find("d");
      if (it == args.end()) break;
      if (!it->second.is_string()) return Error{"shape argument \"d\" is not text"};
      SVGAPath data(it->second.get_ref<const std::string&>());
      auto built = data.buildPath();
      if (!built) return built.error();
      outline.append(**built);
      break;
    }
    case Type::ellipse: {
      auto values = numberArgs<4>(args, {"x", "y", "radiusX", "radiusY"});
      if (!values) return values.error();
      if (!*values) break;
      const auto [x, y, rx, ry] = **values;
      // The box starts one radius before the centre: x 50 and radiusX 20 give a left edge of 30
      // and a width of 40.
      outline.addEllipse(x - rx, y - ry, rx * 2, ry * 2);
      break;
    }
    case Type::rect: {
      auto values = numberArgs<5>(args, {"x", "y", "width", "height", "cornerRadius"});
      if (!values) return values.error();
      if (!*values) break;
      const auto [x, y, width, height, cornerRadius] = **values;
      outline.addRoundRect(x, y, width, height, cornerRadius, cornerRadius);
      break;
    }
    // A keep shape left in place, as in a first frame, adds nothing to the outline.
    case Type::keep: break;
  }
  return outline;
}

}  // namespace zov
