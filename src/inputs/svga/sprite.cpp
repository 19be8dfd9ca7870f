/*
 * Builds a sprite from either movie form by converting its frames in order and passing each
 * through appendWithKeepRule, which needs the earlier frames already in the list. The first frame
 * that fails ends the reading, and no partial sprite is returned.
 */
#include "inputs/svga/sprite.h"

#include "common/json_util.h"

namespace zov {
namespace {

void appendWithKeepRule(std::vector<SVGAVideoSpriteFrameEntity>& frames, SVGAVideoSpriteFrameEntity frame) {
  const auto& shapes = *frame.shapes;
  if (!shapes.empty() && shapes.front().type == SVGAVideoShapeEntity::Type::keep && !frames.empty()) {
    // The frame before already went through this rule, so a run of keep frames ends up sharing one
    // list. The reference shapes must not be read after this line, since the list it names may be
    // gone.
    frame.shapes = frames.back().shapes;
  }
  frames.push_back(std::move(frame));
}

}  // namespace

Result<SVGAVideoSpriteEntity> SVGAVideoSpriteEntity::fromMessage(const svga2zov::SpriteEntity& sprite) {
  SVGAVideoSpriteEntity entity;
  entity.imageKey = sprite.imageKey;
  entity.matteKey = sprite.matteKey;
  entity.frames.reserve(sprite.frames.size());
  for (const auto& frame : sprite.frames) {
    auto built = SVGAVideoSpriteFrameEntity::fromMessage(frame);
    if (!built) return built.error();
    appendWithKeepRule(entity.frames, std::move(*built));
  }
  return entity;
}

Result<SVGAVideoSpriteEntity> SVGAVideoSpriteEntity::fromJson(const nlohmann::json& sprite) {
  if (!sprite.is_object()) return Error{"a sprite is not a JSON object"};
  SVGAVideoSpriteEntity entity;
  entity.imageKey = JsonUtil::optText(sprite, "imageKey", "");
  entity.matteKey = JsonUtil::optText(sprite, "matteKey", "");
  const auto frames = sprite.find("frames");
  if (frames == sprite.end() || !frames->is_array()) {
    // imageKey can be dereferenced here because it was set above, to empty text if missing.
    return Error{"sprite \"" + *entity.imageKey + "\" has no \"frames\" array"};
  }
  entity.frames.reserve(frames->size());
  for (const auto& frame : *frames) {
    if (!frame.is_object()) return Error{"a frame of sprite \"" + *entity.imageKey + "\" is not a JSON object"};
    auto built = SVGAVideoSpriteFrameEntity::fromJson(frame);
    if (!built) return built.error();
    appendWithKeepRule(entity.frames, std::move(*built));
  }
  return entity;
}

}  // namespace zov
