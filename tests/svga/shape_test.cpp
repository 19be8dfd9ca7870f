/*
 * Checks what shapes read from a JSON document or a protobuf message end up with: a type, colours
 * packed into one number, single-precision measures and an outline path. The helpers turn an
 * unexpected error into a test failure and go on with an empty value. Errors come at two points:
 * colours out of range fail the reading, while bad outline arguments pass it and fail later, in
 * buildShapePath().
 */
#include "inputs/svga/shape.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace zov {
namespace {

using nlohmann::json;
using Type = SVGAVideoShapeEntity::Type;

SVGAVideoShapeEntity fromJson(const json& j) {
  auto shape = SVGAVideoShapeEntity::fromJson(j);
  EXPECT_TRUE(shape.ok()) << (shape.ok() ? "" : shape.error().text);
  return shape.ok() ? shape.value() : SVGAVideoShapeEntity{};
}

VectorPath outline(const SVGAVideoShapeEntity& shape) {
  auto path = shape.buildShapePath();
  EXPECT_TRUE(path.ok()) << (path.ok() ? "" : path.error().text);
  return path.ok() ? path.value() : VectorPath{};
}

TEST(ShapeJson, TypeIsMatchedIgnoringCase) {
  // Text that names no known type, values that are not text and a missing type count as a plain
  // shape. The last two cases need Unicode case rules: the Kelvin sign U+212A lowers to "k", and
  // the dotless i has "I" as its upper case.
  const std::pair<json, Type> cases[] = {
      {"RECT", Type::rect},      {"Rect", Type::rect},       {"ellipse", Type::ellipse}, {"KEEP", Type::keep},
      {"shape", Type::shape},    {"circle", Type::shape},    {5, Type::shape},           {nullptr, Type::shape},
      {"\u212Aeep", Type::keep}, {"ELLıPSE", Type::ellipse},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(fromJson({{"type", type}}).type, expected) << type.dump();
  EXPECT_EQ(fromJson(json::object()).type, Type::shape);
}

struct ColourCase {
  const char* name;
  json fill;
  // Packed as 0xAARRGGBB; 0 stands for no colour and is still a valid result.
  std::optional<std::uint32_t> packed;  // none: the shape cannot be built
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name << " " << c.fill.dump(); }

class ShapeJsonColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ShapeJsonColour, ScalesEachRangeOnItsOwn) {
  const ColourCase& c = GetParam();
  auto shape = SVGAVideoShapeEntity::fromJson({{"styles", {{"fill", c.fill}, {"stroke", c.fill}}}});
  ASSERT_EQ(shape.ok(), c.packed.has_value());
  if (!c.packed) return;
  EXPECT_EQ(shape->styles->fill, *c.packed);
  EXPECT_EQ(shape->styles->stroke, *c.packed);
}

// Alpha is ranged apart from red: in 255, 0, 0, 1 red is already a byte while alpha 1 becomes 255.
// Values up to 1 are multiplied by 255 and cut, so 0.5 gives 127.5 and then 0x7F; 1.5 counts as a
// byte and is cut to 1. Values outside the byte range fail the shape, but a wrong kind or length
// only means no colour.
INSTANTIATE_TEST_SUITE_P(Shape, ShapeJsonColour,
                         ::testing::Values(ColourCase{"UnitRange", {1, 0, 0, 1}, 0xFFFF0000u},
                                           ColourCase{"ByteRange", {255, 0, 0, 255}, 0xFFFF0000u},
                                           ColourCase{"AlphaOneIsUnitRange", {255, 0, 0, 1}, 0xFFFF0000u},
                                           ColourCase{"Halves", {0.5, 0.5, 0.5, 0.5}, 0x7F7F7F7Fu},
                                           ColourCase{"ChannelsAboveOneAreBytes", {2, 0, 0, 0.5}, 0x7F020000u},
                                           ColourCase{"FractionalBytesTruncate", {1.5, 0, 0, 1}, 0xFF010000u},
                                           ColourCase{"NotANumberCountsAsNaN", {"x", 0, 0, 1}, 0xFF000000u},
                                           ColourCase{"ThreeElementsIsNoColour", {1, 0, 0}, 0u},
                                           ColourCase{"NotAnArrayIsNoColour", "red", 0u},
                                           ColourCase{"AboveByteRangeFails", {300, 0, 0, 1}, std::nullopt},
                                           ColourCase{"NegativeFails", {-1, 0, 0, 1}, std::nullopt},
                                           ColourCase{"AlphaAboveByteRangeFails", {0, 0, 0, 256}, std::nullopt}),
                         test::caseName);

TEST(ShapeMessage, ColoursScaleInSinglePrecision) {
  using svga2zov::RGBAColor;
  const auto fillOf = [](std::optional<RGBAColor> fill) {
    svga2zov::ShapeEntity shape;
    shape.styles = svga2zov::ShapeStyle{};
    shape.styles->fill = fill;
    auto built = SVGAVideoShapeEntity::fromMessage(shape);
    return built.ok() ? std::optional<std::uint32_t>(built->styles->fill) : std::nullopt;
  };
  // Absent channels count as 0, so a lone alpha of 1 gives opaque black. Below, 200 is a byte for
  // alpha (0xC8), and 256 is out of range.
  EXPECT_EQ(fillOf(RGBAColor{std::nullopt, std::nullopt, std::nullopt, 1}), 0xFF000000u);
  EXPECT_EQ(fillOf(RGBAColor{}), 0u);
  EXPECT_EQ(fillOf(std::nullopt), 0u);
  EXPECT_EQ(fillOf(RGBAColor{1, 0.5f, 0, 0.5f}), 0x7FFF7F00u);
  EXPECT_EQ(fillOf(RGBAColor{2, 0, 0, 200}), 0xC8020000u);
  EXPECT_EQ(fillOf(RGBAColor{256, 0, 0, 1}), std::nullopt);
}

TEST(ShapeMessage, FillsArgumentsStyleAndTransform) {
  svga2zov::ShapeEntity message;
  message.type = svga2zov::ShapeType::RECT;
  // The corner radius is left absent here. The message form stores it as 0 and gets an outline,
  // whereas the JSON form without it gives an empty path, as OutlinesByType shows.
  message.args = svga2zov::RectArgs{1, 2, 30, 40, std::nullopt};
  message.styles = svga2zov::ShapeStyle{};
  message.styles->strokeWidth = 0.1f;
  message.transform = svga2zov::Transform{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5, std::nullopt};
  const auto shape = SVGAVideoShapeEntity::fromMessage(message);
  ASSERT_TRUE(shape.ok());
  EXPECT_EQ(shape->type, Type::rect);
  EXPECT_EQ(shape->args.at("cornerRadius"), 0.0);  // absent float of a present record
  EXPECT_EQ(shape->styles->strokeWidth, static_cast<double>(0.1f));
  EXPECT_EQ(*shape->transform, QTransform(1, 0, 0, 1, 5, 0));
  // A rectangle record without a corner radius has sharp corners.
  EXPECT_EQ(outline(*shape).toPainterPath().boundingRect(), QRectF(1, 2, 30, 40));
  EXPECT_EQ(outline(*shape).elements().size(), 5u);

  svga2zov::ShapeEntity noStyle;
  EXPECT_FALSE(SVGAVideoShapeEntity::fromMessage(noStyle)->styles);
  EXPECT_FALSE(SVGAVideoShapeEntity::fromMessage(noStyle)->transform);
}

TEST(ShapeMessage, OutlineFollowsTheTypeNotTheRecord) {
  svga2zov::ShapeEntity message;
  message.type = svga2zov::ShapeType::RECT;
  // An ellipse record lacks a width and height, so as a rectangle it gives an empty path, not an
  // error. As an ellipse, centre (10, 10) and radii of 5 give the box from (5, 5) with sides of
  // 10.
  message.args = svga2zov::EllipseArgs{10, 10, 5, 5};
  EXPECT_TRUE(outline(*SVGAVideoShapeEntity::fromMessage(message)).empty());
  message.type = svga2zov::ShapeType::ELLIPSE;
  EXPECT_EQ(outline(*SVGAVideoShapeEntity::fromMessage(message)).toPainterPath().boundingRect(), QRectF(5, 5, 10, 10));
}

TEST(ShapeJson, TransformAndStrokeWidthAreSingleFloats) {
  const auto shape = fromJson({{"transform", {{"a", 2}}}, {"styles", {{"strokeWidth", 0.1}}}});
  EXPECT_EQ(*shape.transform, QTransform(2, 0, 0, 1, 0, 0));
  // The JSON number passes through a float, so the result is 0.1f widened to double, and a
  // comparison with 0.1 itself would fail.
  EXPECT_EQ(shape.styles->strokeWidth, static_cast<double>(0.1f));
  const auto fractional = fromJson({{"transform", {{"tx", 0.1}, {"ty", "0.2"}}}});
  EXPECT_EQ(fractional.transform->dx(), static_cast<double>(0.1f));
  EXPECT_EQ(fractional.transform->dy(), static_cast<double>(0.2f));
  // Values of the wrong kind count as absent.
  const auto wrong = fromJson({{"transform", 5}, {"styles", "x"}, {"args", {1, 2}}});
  EXPECT_FALSE(wrong.transform);
  EXPECT_FALSE(wrong.styles);
  EXPECT_TRUE(wrong.args.empty());
}

TEST(ShapeJson, OutlinesByType) {
  const auto ellipse =
      fromJson({{"type", "ELLIPSE"}, {"args", {{"x", 10}, {"y", 10}, {"radiusX", 5}, {"radiusY", 5}}}});
  EXPECT_EQ(outline(ellipse).toPainterPath().boundingRect(), QRectF(5, 5, 10, 10));

  const auto rounded =
      fromJson({{"type", "rect"}, {"args", {{"x", 0}, {"y", 0}, {"width", 20}, {"height", 10}, {"cornerRadius", 4}}}});
  const QPainterPath path = outline(rounded).toPainterPath();
  EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 20, 10));
  // The rounding radius is half the corner value: (0.5, 0.5) lies outside an
  // arc of radius 2, and (1, 1) inside.
  EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
  // A corner value of 4 puts the arc's centre at (2, 2): (1, 1) is about 1.41 from it and (0.5,
  // 0.5) about 2.12.
  EXPECT_TRUE(path.contains(QPointF(1, 1)));

  const auto withoutCorner = fromJson({{"type", "rect"}, {"args", {{"x", 0}, {"y", 0}, {"width", 2}, {"height", 2}}}});
  EXPECT_TRUE(outline(withoutCorner).empty());
  const auto negative =
      fromJson({{"type", "rect"}, {"args", {{"x", 0}, {"y", 0}, {"width", -2}, {"height", 2}, {"cornerRadius", 0}}}});
  EXPECT_TRUE(outline(negative).empty());

  // These give an empty path without an error: an empty "d", no arguments, and the keep type,
  // whose "d" is not drawn.
  EXPECT_TRUE(outline(fromJson({{"type", "shape"}, {"args", {{"d", ""}}}})).empty());
  EXPECT_TRUE(outline(fromJson({{"type", "shape"}})).empty());
  EXPECT_TRUE(outline(fromJson({{"type", "keep"}, {"args", {{"d", "M 0 0 L 1 1"}}}})).empty());
  const auto path2 = outline(fromJson({{"args", {{"d", "M 0.1 0 L 1 1"}}}}));
  EXPECT_EQ(path2.precision(), VectorPath::Precision::kSingle);
  EXPECT_EQ(path2.elements().size(), 2u);
}

TEST(ShapeJson, ArgumentsOfTheWrongKindFailTheOutline) {
  // Reading succeeds for each of these, as the fromJson helper expects; the error comes from
  // buildShapePath(). "L 1 1" fails because a path has to begin with a move, and "5" because text
  // is no number here.
  const json cases[] = {
      {{"type", "shape"}, {"args", {{"d", 5}}}},
      {{"type", "shape"}, {"args", {{"d", "L 1 1"}}}},
      {{"type", "ellipse"}, {"args", {{"x", "5"}, {"y", 0}, {"radiusX", 1}, {"radiusY", 1}}}},
      {{"type", "ellipse"}, {"args", {{"x", nullptr}}}},
      {{"type", "rect"}, {"args", {{"x", 0}, {"y", 0}, {"width", json::object()}}}},
  };
  for (const json& c : cases) EXPECT_FALSE(fromJson(c).buildShapePath().ok()) << c.dump();
}

TEST(Shape, EveryOutlineIsANewPath) {
  const auto shape = fromJson({{"args", {{"d", "M 0 0 L 10 10"}}}});
  VectorPath first = outline(shape);
  const VectorPath second = outline(shape);
  EXPECT_EQ(first, second);
  // transform changes first in place. If outlines shared their data, second and the one built
  // afterwards would change with it.
  first.transform(QTransform::fromTranslate(5, 5));
  EXPECT_NE(first, second);
  EXPECT_EQ(outline(shape), second);
}

}  // namespace
}  // namespace zov
