// One vector shape of a sprite frame: its kind, its geometric arguments, its
// paint style and its own transform. Shapes are made once when the movie is
// read and never change; a shape may be shared by several frames (see
// SVGAVideoSpriteEntity's keep rule).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QTransform>
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "inputs/svga/svga2zov_proto.h"
#include "inputs/svga/vector_path.h"

namespace zov {

// Colours are packed 0xAARRGGBB; 0 means none.
struct SVGAShapeStyle {
  std::uint32_t fill = 0;
  std::uint32_t stroke = 0;
  // A float value widened; stroked only when above 0. The renderer scales it
  // by the frame matrix alone, not by the shape's own transform.
  double strokeWidth = 0;
  bool operator==(const SVGAShapeStyle&) const = default;
};

struct SVGAVideoShapeEntity {
  enum class Type { shape, rect, ellipse, keep };
  // Keys: "d" (text) for shape; "x", "y", "radiusX", "radiusY" for ellipse
  // (centre and radii); "x", "y", "width", "height", "cornerRadius" for rect.
  // The message form holds floats and the text "d"; the JSON form holds each
  // value as the document had it.
  using Args = std::map<std::string, nlohmann::json, std::less<>>;

  Type type = Type::shape;
  Args args;
  // Absent: the shape paints nothing.
  std::optional<SVGAShapeStyle> styles;
  // Absent: identity. Applied to the outline before the frame's transform.
  std::optional<QTransform> transform;

  // Both fail when a colour channel comes out beyond 0..255.
  static Result<SVGAVideoShapeEntity> fromMessage(const svga2zov::ShapeEntity& shape);
  static Result<SVGAVideoShapeEntity> fromJson(const nlohmann::json& shape);

  // A new outline in shape coordinates on every call (non-zero winding,
  // single-precision coordinates), so transforming it in place never touches
  // another frame's drawing. Path data is parsed anew each time. A missing
  // argument gives an empty outline; an argument of the wrong kind ("d" not
  // text, a number that is no number) and path data that cannot be drawn fail.
  Result<VectorPath> buildShapePath() const;
};

}  // namespace zov
