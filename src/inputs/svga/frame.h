// One sprite in one frame of the movie: its opacity, the size its bitmap is
// laid into, the matrix that places it on the view box, its clip path and its
// vector shapes.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QTransform>
#include <nlohmann/json.hpp>

#include "common/result.h"
#include "inputs/svga/shape.h"
#include "inputs/svga/svga2zov_proto.h"
#include "inputs/svga/svga_path.h"
#include "inputs/svga/svga_size.h"

namespace zov {

struct SVGAVideoSpriteFrameEntity {
  using ShapeList = std::vector<SVGAVideoShapeEntity>;

  // 0 when the file gives none; the sprite is drawn only above 0 (mattes aside).
  double alpha = 0;
  // The area the bitmap is scaled into; the layout's x and y are not kept.
  SVGASize layout;
  // Places the sprite on the view box; its six values are floats widened
  // (see svga_transform.h for the meaning and Qt's multiplication order).
  QTransform transform;
  // The clip path, or none. Its buildPath keeps the parsed path, so a frame
  // drawn again does not parse again.
  std::optional<SVGAPath> maskPath;
  // Never null. Frames of one sprite may share one list (the keep rule).
  std::shared_ptr<const ShapeList> shapes = std::make_shared<const ShapeList>();

  static Result<SVGAVideoSpriteFrameEntity> fromMessage(const svga2zov::FrameEntity& frame);
  // "layout" and "transform" must be objects and "shapes" an array of
  // objects when present; a missing or null one takes its default (0 x 0,
  // identity, no shapes), as a frame of the message form does.
  static Result<SVGAVideoSpriteFrameEntity> fromJson(const nlohmann::json& frame);
};

}  // namespace zov
