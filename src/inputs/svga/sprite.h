// One layer of the movie: the key of its bitmap, the key of the matte sprite
// that applies to it, and one frame record per source frame (element i belongs
// to movie frame i).
//
// The keep rule: a frame after the first whose first shape is of type keep
// takes the shape list of the frame before it, shared, not copied (its own
// shapes, the keep shape and any after it, are dropped). Its alpha, layout,
// transform and clip stay its own. A keep shape in the first frame stays and
// draws nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "inputs/svga/frame.h"
#include "inputs/svga/svga2zov_proto.h"

namespace zov {

struct SVGAVideoSpriteEntity {
  // A key ending in ".matte" marks a matte sprite. The message form keeps an
  // absent key absent; the JSON form always gives text (empty when missing).
  std::optional<std::string> imageKey;
  std::optional<std::string> matteKey;
  std::vector<SVGAVideoSpriteFrameEntity> frames;

  static Result<SVGAVideoSpriteEntity> fromMessage(const svga2zov::SpriteEntity& sprite);
  // "frames" must be an array of frame objects.
  static Result<SVGAVideoSpriteEntity> fromJson(const nlohmann::json& sprite);
};

}  // namespace zov
