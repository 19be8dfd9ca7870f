/*
 * Turns one sprite frame, given as a protobuf message or as a JSON object, into the same entity.
 * Both paths start from the defaults and fill in alpha, layout, transform, clip path and shapes in
 * that order. The first shape that fails to build ends the frame with its error, and the
 * half-built entity is dropped. The JSON path also has to check kinds, which memberOfKind does
 * before a member is read.
 */
#include "inputs/svga/frame.h"

#include "common/json_util.h"
#include "inputs/svga/svga_number.h"
#include "inputs/svga/svga_transform.h"

namespace zov {
namespace {

using nlohmann::json;

// A member that must be of one kind when present. Missing and null are the
// same: absent.
Result<const json*> memberOfKind(const json& object, const char* key, json::value_t kind, const char* kindName) {
  // Success carries a null pointer for an absent member, otherwise a pointer into object itself,
  // valid only while that JSON lives unchanged. Callers test the Result first, then the pointer.
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return static_cast<const json*>(nullptr);
  if (it->type() != kind) return Error{std::string("frame \"") + key + "\" is not a JSON " + kindName};
  return &*it;
}

}  // namespace

Result<SVGAVideoSpriteFrameEntity> SVGAVideoSpriteFrameEntity::fromMessage(const svga2zov::FrameEntity& frame) {
  SVGAVideoSpriteFrameEntity entity;
  entity.alpha = frame.alpha.value_or(0.0f);
  if (frame.layout) entity.layout = {frame.layout->width.value_or(0.0f), frame.layout->height.value_or(0.0f)};
  // Coefficients left out take the identity's values: a transform holding only tx = 10 is a pure
  // shift by 10.
  if (const auto& t = frame.transform) {
    entity.transform = svgaTransform(t->a.value_or(1), t->b.value_or(0), t->c.value_or(0), t->d.value_or(1),
                                     t->tx.value_or(0), t->ty.value_or(0));
  }
  if (frame.clipPath && !frame.clipPath->empty()) entity.maskPath.emplace(*frame.clipPath);
  if (!frame.shapes.empty()) {
    // Filled while still mutable, then handed over as a pointer to const, so that frames can share
    // the list. Without shapes the default empty list stays, which keeps the pointer from being
    // null.
    auto shapes = std::make_shared<ShapeList>();
    shapes->reserve(frame.shapes.size());
    for (const auto& shape : frame.shapes) {
      auto built = SVGAVideoShapeEntity::fromMessage(shape);
      if (!built) return built.error();
      shapes->push_back(std::move(*built));
    }
    entity.shapes = std::move(shapes);
  }
  return entity;
}

Result<SVGAVideoSpriteFrameEntity> SVGAVideoSpriteFrameEntity::fromJson(const json& frame) {
  if (!frame.is_object()) return Error{"a sprite frame is not a JSON object"};
  SVGAVideoSpriteFrameEntity entity;
  entity.alpha = JsonUtil::optDouble(frame, "alpha", 0);

  auto layout = memberOfKind(frame, "layout", json::value_t::object, "object");
  if (!layout) return layout.error();
  if (*layout) entity.layout = {JsonUtil::optDouble(**layout, "width", 0), JsonUtil::optDouble(**layout, "height", 0)};

  auto transform = memberOfKind(frame, "transform", json::value_t::object, "object");
  if (!transform) return transform.error();
  if (const json* t = *transform) {
    // JSON numbers are read as doubles; rounding makes them the widened floats the matrix holds,
    // so 0.1 becomes about 0.1000000015.
    const auto num = [&](const char* key, double fallback) {
      return roundToSingle(JsonUtil::optDouble(*t, key, fallback));
    };
    entity.transform = svgaTransform(num("a", 1), num("b", 0), num("c", 0), num("d", 1), num("tx", 0), num("ty", 0));
  }

  const std::string clipPath = JsonUtil::optText(frame, "clipPath", "");
  if (!clipPath.empty()) entity.maskPath.emplace(clipPath);

  auto shapes = memberOfKind(frame, "shapes", json::value_t::array, "array");
  if (!shapes) return shapes.error();
  if (const json* list = *shapes; list && !list->empty()) {
    auto built = std::make_shared<ShapeList>();
    built->reserve(list->size());
    for (const json& element : *list) {
      // Stricter than the sprite list of the movie, where an element that is not an object is
      // skipped: here it fails the frame.
      if (!element.is_object()) return Error{"a frame's shape is not a JSON object"};
      auto shape = SVGAVideoShapeEntity::fromJson(element);
      if (!shape) return shape.error();
      built->push_back(std::move(*shape));
    }
    entity.shapes = std::move(built);
  }
  return entity;
}

}  // namespace zov
