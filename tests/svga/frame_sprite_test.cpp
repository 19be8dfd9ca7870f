/*
 * Checks how sprites and their frames are built from two sources, message structs and JSON, and
 * where the two differ. The frame tests cover defaults, number conversion and refused input. The
 * sprite tests then cover what needs several frames at once: a frame that begins with a keep shape
 * takes over the shapes of the frame before it.
 */
#include "inputs/svga/frame.h"
#include "inputs/svga/sprite.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

using nlohmann::json;
using Type = SVGAVideoShapeEntity::Type;

// The three keys are present but empty, which reads as alpha 0, the identity transform, no mask
// and no shapes.
const json kMinimalFrame = {{"layout", json::object()}, {"transform", json::object()}, {"shapes", json::array()}};

// A refused frame is recorded as a test failure and replaced by a default one, so the caller can
// go on without reading a value that is not there.
SVGAVideoSpriteFrameEntity jsonFrame(const json& j) {
  auto frame = SVGAVideoSpriteFrameEntity::fromJson(j);
  EXPECT_TRUE(frame.ok()) << (frame.ok() ? "" : frame.error().text);
  return frame.ok() ? std::move(frame.value()) : SVGAVideoSpriteFrameEntity{};
}

TEST(SpriteFrameMessage, AbsentFieldsTakeTheirDefaults) {
  const auto empty = SVGAVideoSpriteFrameEntity::fromMessage({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->alpha, 0);
  EXPECT_EQ(empty->layout, (SVGASize{0, 0}));
  EXPECT_TRUE(empty->transform.isIdentity());
  EXPECT_FALSE(empty->maskPath);
  EXPECT_TRUE(empty->shapes->empty());

  svga2zov::FrameEntity frame;
  frame.alpha = 0.1f;
  // Only the size is compared below: the x and y of 5 play no part in it, and the absent height
  // becomes 0.
  frame.layout = svga2zov::Layout{5, 5, 10, std::nullopt};
  // The absent parts fall back to those of the identity, 1 0 0 1, and not all to 0, so a lone 5 in
  // fifth place gives a pure shift by 5.
  frame.transform = svga2zov::Transform{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5, std::nullopt};
  // An empty clip path counts as no mask, the same as an absent one.
  frame.clipPath = "";
  frame.shapes.resize(2);
  const auto built = SVGAVideoSpriteFrameEntity::fromMessage(frame);
  ASSERT_TRUE(built.ok());
  // The message holds a float, so the expected value is 0.1f widened to double, which differs from
  // the double 0.1.
  EXPECT_EQ(built->alpha, static_cast<double>(0.1f));
  EXPECT_EQ(built->layout, (SVGASize{10, 0}));
  EXPECT_EQ(built->transform, QTransform(1, 0, 0, 1, 5, 0));
  EXPECT_FALSE(built->maskPath);
  EXPECT_EQ(built->shapes->size(), 2u);

  frame.clipPath = "M 0 0 L 1 1";
  EXPECT_EQ(SVGAVideoSpriteFrameEntity::fromMessage(frame)->maskPath->text(), "M 0 0 L 1 1");
}

TEST(SpriteFrameJson, ReadsItsKeys) {
  // Numbers may come as text: tx "3" reads as 3. The transform's 0.1 passes through float, hence
  // the cast in the expected value, while b, c and ty are absent and become 0.
  const auto frame = jsonFrame({{"alpha", 0.5},
                                {"layout", {{"x", 5}, {"y", 5}, {"width", 10}, {"height", 20}}},
                                {"transform", {{"a", 0.1}, {"d", 2}, {"tx", "3"}}},
                                {"clipPath", "M 0 0 L 1 1"},
                                {"shapes", {{{"type", "keep"}}, {{"type", "rect"}}}}});
  EXPECT_EQ(frame.alpha, 0.5);
  EXPECT_EQ(frame.layout, (SVGASize{10, 20}));
  EXPECT_EQ(frame.transform, QTransform(static_cast<double>(0.1f), 0, 0, 2, 3, 0));
  ASSERT_TRUE(frame.maskPath);
  ASSERT_EQ(frame.shapes->size(), 2u);
  EXPECT_EQ((*frame.shapes)[1].type, Type::rect);

  const auto minimal = jsonFrame(kMinimalFrame);
  EXPECT_EQ(minimal.alpha, 0);
  EXPECT_TRUE(minimal.transform.isIdentity());
  EXPECT_FALSE(minimal.maskPath);
  EXPECT_FALSE(
      jsonFrame(
          {{"layout", json::object()}, {"transform", json::object()}, {"shapes", json::array()}, {"clipPath", ""}})
          .maskPath);
}

// Real files carry frames written as {} (a sprite that is not on screen then);
// such a frame reads like an empty message frame instead of failing the movie.
TEST(SpriteFrameJson, MissingRequiredKeysTakeTheMessageDefaults) {
  // The second case shows that a null layout is treated like a missing one.
  for (const json& j : {json::object(), json{{"layout", nullptr}, {"alpha", 1}}}) {
    const auto frame = jsonFrame(j);
    EXPECT_EQ(frame.layout, (SVGASize{0, 0}));
    EXPECT_TRUE(frame.transform.isIdentity());
    EXPECT_TRUE(frame.shapes->empty());
  }
}

TEST(SpriteFrameJson, KeysOfTheWrongKindFail) {
  // The first five cases put a wrong kind at one place each: the frame, its layout, its transform,
  // its shapes and an entry of the shapes. The last leaves out layout and transform, which alone
  // is accepted, so its refusal comes from the shape.
  const json cases[] = {
      json(5),
      {{"layout", 5}, {"transform", json::object()}, {"shapes", json::array()}},
      {{"layout", json::object()}, {"transform", json::array()}, {"shapes", json::array()}},
      {{"layout", json::object()}, {"transform", json::object()}, {"shapes", json::object()}},
      {{"layout", json::object()}, {"transform", json::object()}, {"shapes", {1}}},
      {{"shapes", {{{"styles", {{"fill", {300, 0, 0, 1}}}}}}}},
  };
  for (const json& c : cases) EXPECT_FALSE(SVGAVideoSpriteFrameEntity::fromJson(c).ok()) << c.dump();
}

json shapeOf(const char* type) { return {{"type", type}}; }
// Works on a copy of kMinimalFrame, so the frames of a sprite differ in nothing but their shapes.
json frameWith(json shapes) {
  json frame = kMinimalFrame;
  frame["shapes"] = std::move(shapes);
  return frame;
}

// Only a keep in first place counts. The frame then drops the rest of its own shapes and takes the
// list of the frame before, even when that list is empty.
TEST(Sprite, KeepFramesShareTheShapesOfTheFrameBefore) {
  const json sprite = {
      {"imageKey", "a"},
      {"frames",
       {frameWith({shapeOf("ellipse")}), frameWith({shapeOf("keep")}), frameWith({shapeOf("keep"), shapeOf("rect")}),
        frameWith({shapeOf("rect"), shapeOf("keep")}), frameWith(json::array()), frameWith({shapeOf("keep")})}}};
  const auto built = SVGAVideoSpriteEntity::fromJson(sprite);
  ASSERT_TRUE(built.ok()) << built.error().text;
  const auto& f = built->frames;
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1].shapes, f[0].shapes);
  // Taking over works along a chain: frame 2 takes the list of frame 1, which had taken it from
  // frame 0.
  EXPECT_EQ(f[2].shapes, f[0].shapes);  // its rectangle is gone
  EXPECT_EQ(f[3].shapes->size(), 2u);   // keep in second place changes nothing
  EXPECT_NE(f[3].shapes, f[2].shapes);
  EXPECT_EQ(f[5].shapes, f[4].shapes);  // takes the empty list
  EXPECT_TRUE(f[5].shapes->empty());

  // The first frame has no frame before it, so its keep stays in the list as an ordinary entry.
  const auto first = SVGAVideoSpriteEntity::fromJson({{"frames", {frameWith({shapeOf("keep")})}}});
  ASSERT_EQ(first->frames[0].shapes->size(), 1u);
  EXPECT_EQ((*first->frames[0].shapes)[0].type, Type::keep);
}

TEST(Sprite, MessageFormAppliesTheKeepRuleToo) {
  svga2zov::SpriteEntity sprite;
  sprite.matteKey = "m.matte";
  sprite.frames.resize(3);
  sprite.frames[0].shapes.resize(1);
  sprite.frames[1].shapes.resize(1);
  sprite.frames[1].shapes[0].type = svga2zov::ShapeType::KEEP;
  // Taking over touches the shapes alone; the frame's own alpha of 0.5 must survive it.
  sprite.frames[1].alpha = 0.5f;
  const auto built = SVGAVideoSpriteEntity::fromMessage(sprite);
  ASSERT_TRUE(built.ok());
  EXPECT_FALSE(built->imageKey);
  EXPECT_EQ(built->matteKey, "m.matte");
  EXPECT_EQ(built->frames[1].shapes, built->frames[0].shapes);
  EXPECT_EQ(built->frames[1].alpha, 0.5);
  // A frame with no shapes and no keep stays empty and inherits nothing.
  EXPECT_TRUE(built->frames[2].shapes->empty());
}

// In JSON a missing or null key becomes empty text and the number 5 becomes "5", whereas the
// message form leaves an absent imageKey unset.
TEST(Sprite, JsonKeysAreAlwaysText) {
  const auto plain = SVGAVideoSpriteEntity::fromJson({{"frames", json::array()}});
  EXPECT_EQ(plain->imageKey, "");
  EXPECT_EQ(plain->matteKey, "");
  EXPECT_TRUE(plain->frames.empty());
  EXPECT_EQ(SVGAVideoSpriteEntity::fromJson({{"imageKey", nullptr}, {"frames", json::array()}})->imageKey, "");
  EXPECT_EQ(SVGAVideoSpriteEntity::fromJson({{"imageKey", 5}, {"frames", json::array()}})->imageKey, "5");

  // The frames list is required: a missing or null list, or an entry that is not an object, fails
  // the whole sprite, although a frame may lack its own keys.
  EXPECT_FALSE(SVGAVideoSpriteEntity::fromJson({{"imageKey", "a"}}).ok());
  EXPECT_FALSE(SVGAVideoSpriteEntity::fromJson({{"frames", nullptr}}).ok());
  EXPECT_FALSE(SVGAVideoSpriteEntity::fromJson({{"frames", {1}}}).ok());
}

}  // namespace
}  // namespace zov
