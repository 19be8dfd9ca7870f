/*
 * Feeds path texts to SVGAPath and compares the outline that buildPath hands back with the
 * expected one. The bulk of the cases sit in one table: a text is built into a VectorPath,
 * describe turns its elements into a short string, and that string is compared whole. Separate
 * tests cover what the string cannot show: float rounding, reuse of a built path, the message for
 * a bad number, the conversion to a Qt path and the transforms of VectorPath itself.
 */
#include "inputs/svga/svga_path.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace zov {
namespace {

// "M0,0 L10,0 Q1,2 3,4 C... Z": one element per word, points by commas.
std::string describe(const VectorPath& path) {
  std::string out;
  for (const auto& e : path.elements()) {
    if (!out.empty()) out += ' ';
    // The numeric value of the operation is the index, so the letters have to stand in the order
    // in which VectorPath::Op declares its values.
    const char* letters = "MLQCZ";
    out += letters[static_cast<int>(e.op)];
    // A close falls through to 0 points and prints as a bare Z. A cubic prints its two control
    // points and then its end, as in C1,2 3,4 5,6.
    const int count = e.op == VectorPath::Op::kMove || e.op == VectorPath::Op::kLine ? 1
                      : e.op == VectorPath::Op::kQuad                                ? 2
                      : e.op == VectorPath::Op::kCubic                               ? 3
                                                                                     : 0;
    for (int i = 0; i < count; ++i) {
      char buffer[64];
      // %g keeps six significant digits, so 0.1f and 0.1 both print as 0.1 and the table cannot
      // tell float from double. Infinite values print as inf and -inf, which HugeNumberIsInfinite
      // relies on.
      std::snprintf(buffer, sizeof buffer, "%s%g,%g", i ? " " : "", e.points[i].x, e.points[i].y);
      out += buffer;
    }
  }
  return out;
}

struct PathCase {
  const char* name;
  const char* text;
  // An empty string differs from none: it means that building succeeds and gives a path without
  // elements, as for an empty text.
  std::optional<std::string> expected;  // none: building fails
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name << ": " << c.text; }

class PathData : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathData, BuildsTheOutline) {
  const PathCase& c = GetParam();
  SVGAPath path(c.text);
  auto built = path.buildPath();
  if (!c.expected) {
    // The streamed message is evaluated only if the assertion fails, that is when a path was
    // built, so built is not dereferenced on an error.
    ASSERT_FALSE(built.ok()) << describe(**built);
    EXPECT_NE(built.error().text.find("missing initial moveto"), std::string::npos);
    return;
  }
  ASSERT_TRUE(built.ok()) << built.error().text;
  EXPECT_EQ(describe(**built), *c.expected);
}

// Expected of both squares: H 10 V 10 H 0 and h 10 v 10 h -10 have to end in the same absolute
// points.
const std::string kSquare = "M0,0 L10,0 L10,10 L0,10 Z";

// Blanks decide when a command is applied. In "L M 5 5" the blank after L is a run of its own, so
// a line to 0,0 is added, while in "MZ" nothing follows M, the move is dropped and the close
// fails. A bad piece zeroes itself and the rest of its run: "C 1 2 x 4 5 6" keeps 1,2 and gives
// 0,0 0,0. Without a current point a relative command becomes a move to its end, so "c 1 2 3 4 5
// 6" gives M5,6, whereas an absolute one fails.
INSTANTIATE_TEST_SUITE_P(
    SVGAPath, PathData,
    ::testing::Values(PathCase{"Empty", "", ""}, PathCase{"CommasAreBlanks", "M 10,10 L 20,20", "M10,10 L20,20"},
                      PathCase{"AbsoluteSquare", "M 0 0 H 10 V 10 H 0 Z", kSquare},
                      PathCase{"RelativeSquare", "M 0 0 h 10 v 10 h -10 z", kSquare},
                      PathCase{"RelativeMoveFromCurrentPoint", "M 1 1 m 2 3", "M3,4"},
                      PathCase{"RelativeMoveWithoutCurrentPoint", "m 2 3 l 1 1", "M2,3 L3,4"},
                      PathCase{"RelativeLineWithoutCurrentPointMoves", "l 5 5", "M5,5"},
                      PathCase{"RelativeHorizontalWithoutCurrentPointMoves", "h 5 v 2", "M5,0 L5,2"},
                      PathCase{"Cubic", "M 0 0 C 1 2 3 4 5 6", "M0,0 C1,2 3,4 5,6"},
                      PathCase{"RelativeCubic", "M 1 1 c 1 2 3 4 5 6", "M1,1 C2,3 4,5 6,7"},
                      PathCase{"RelativeCubicWithoutCurrentPointMovesToItsEnd", "c 1 2 3 4 5 6", "M5,6"},
                      PathCase{"Quadratic", "M 0 0 Q 1 2 3 4", "M0,0 Q1,2 3,4"},
                      PathCase{"RelativeQuadratic", "M 1 1 q 1 2 3 4", "M1,1 Q2,3 4,5"},
                      PathCase{"RelativeQuadraticWithoutCurrentPointMovesToItsEnd", "q 1 2 3 4", "M3,4"},
                      PathCase{"ExtraNumbersDoNotRepeatTheCommand", "M 0 0 L 10 10 20 20", "M0,0 L10,10"},
                      PathCase{"NumbersBeforeTheFirstCommandAreIgnored", "5 5 M 1 1 L 2 2", "M1,1 L2,2"},
                      PathCase{"RunsOfBlanksAreOneSeparator", "M   3    4 ", "M3,4"},
                      PathCase{"BlankRunAppliesTheCommandWithZeros", "M 0 0 L 10 0 L M 5 5", "M0,0 L10,0 L0,0 M5,5"},
                      PathCase{"CloseAfterCloseAddsNothing", "M 0 0 L 10 0 Z M 5 5 L 6 6", "M0,0 L10,0 Z M5,5 L6,6"},
                      PathCase{"RelativeAfterCloseStartsAtTheSubpathStart", "M 0 0 L 10 0 L 10 10 Z l 5 5",
                               "M0,0 L10,0 L10,10 Z L5,5"},
                      PathCase{"AbsoluteHorizontalAfterClose", "M 2 3 L 10 3 Z H 7", "M2,3 L10,3 Z L7,3"},
                      PathCase{"MoveAfterMoveReplacesIt", "M 1 1 M 2 2 L 3 3", "M2,2 L3,3"},
                      PathCase{"ArcsAndSmoothCurvesDrawNothing", "M 0 0 A 1 1 0 0 1 5 5 S 1 1 2 2 s 1 1 R 1 L 6 6",
                               "M0,0 L6,6"},
                      PathCase{"OtherLettersAreNoCommands", "M 0 0 Q 1 2 3 4 T 5 6", "M0,0 Q1,2 3,4"},
                      PathCase{"ExponentAndBareFraction", "M 1e-3 -.5 L 5. +2E1", "M0.001,-0.5 L5,20"},
                      PathCase{"MinusIsNoSeparator", "M 0 0 L 20-5", "M0,0 L0,0"},
                      PathCase{"TwoPointsMakeNoNumber", "M 1.5.5 3", "M0,0"},
                      PathCase{"BadNumberZeroesTheRestOfTheRun", "M 0 0 C 1 2 x 4 5 6", "M0,0 C1,2 0,0 0,0"},
                      PathCase{"ExponentWithoutDigits", "M 1e 2", "M0,0"}, PathCase{"PointAlone", "M . 1", "M0,0"},
                      PathCase{"TabsAtPieceEndsAreIgnored", "M \t5\t 6\n", "M5,6"},
                      PathCase{"TabInsideAPieceIsNoNumber", "M 5\t6 7", "M0,0"},
                      PathCase{"NamedInfinityIsNoNumber", "M Infinity 1", "M0,0"},
                      PathCase{"HugeNumberIsInfinite", "M 1e40 -1e400", "Minf,-inf"},
                      PathCase{"TinyNumberIsZero", "M 1e-60 1", "M0,1"},
                      PathCase{"AbsoluteLineWithoutMoveFails", "L 5 5", std::nullopt},
                      PathCase{"MoveWithoutNumbersIsNeverApplied", "MZ", std::nullopt},
                      PathCase{"HorizontalWithoutMoveFails", "H 5", std::nullopt},
                      PathCase{"VerticalWithoutMoveFails", "V 5", std::nullopt},
                      PathCase{"CubicWithoutMoveFails", "C 1 2 3 4 5 6", std::nullopt},
                      PathCase{"QuadraticWithoutMoveFails", "Q 1 2 3 4", std::nullopt},
                      PathCase{"CloseWithoutMoveFails", "z", std::nullopt}),
    test::caseName);

TEST(SVGAPath, NumbersAreReadAsFloats) {
  SVGAPath path("M 0.1 0");
  const auto& e = (*path.buildPath())->elements();
  // 0.1f widened to double is about 0.1000000015, so this exact comparison fails if the text is
  // parsed as a double.
  EXPECT_EQ(e[0].points[0].x, static_cast<double>(0.1f));
}

TEST(SVGAPath, BuildsOnceAndHandsOutTheSamePath) {
  SVGAPath path("M 0 0 L 1 1");
  const VectorPath* first = *path.buildPath();
  // Pointers are compared, not outlines: an equal path built anew by the second call would fail
  // here.
  EXPECT_EQ(*path.buildPath(), first);

  SVGAPath broken("L 1 1");
  EXPECT_FALSE(broken.buildPath().ok());
  EXPECT_FALSE(broken.buildPath().ok());  // nothing kept after a failure
}

// The piece is named on standard error, quoted up to a NUL it holds.
TEST(SVGAPath, TellsThePieceThatIsNoNumber) {
  // The length 13 is needed because a std::string made from a plain literal would stop at the NUL
  // and lose "y L 3 4".
  for (const auto& [text, printed] :
       {std::pair<std::string, std::string>{"M 1 x2 L 3 4", "SVGAPath: not a number: \"x2\"\n"},
        {std::string("M 1 x\0y L 3 4", 13), "SVGAPath: not a number: \"x\"\n"}}) {
    SVGAPath path(text);
    testing::internal::CaptureStderr();
    // A bad number is reported but does not fail the building; its value just becomes zero.
    ASSERT_TRUE(path.buildPath().ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), printed);
  }
}

TEST(SVGAPath, ConvertsToAWindingPainterPath) {
  SVGAPath path("M 0 0 L 10 0 L 10 10 Z M 2 2 Q 3 3 4 2 C 5 5 6 6 7 2");
  const QPainterPath painter = (*path.buildPath())->toPainterPath();
  // A QPainterPath starts out with the odd-even rule, so the conversion has to set the winding
  // rule itself.
  EXPECT_EQ(painter.fillRule(), Qt::WindingFill);
  // The point lies inside the triangle, where x is greater than y, and to the right of the second
  // subpath, which ends at x = 7.
  EXPECT_TRUE(painter.contains(QPointF(8, 2)));
  EXPECT_EQ(painter.boundingRect(), QRectF(0, 0, 10, 10));
}

TEST(VectorPath, TransformsInPlaceAndIntoACopy) {
  VectorPath path;
  path.moveTo(1, 2);
  ASSERT_TRUE(path.lineTo(3, 4).ok());
  // Scale by 2, then move by 10 along x: Qt composes left to right.
  const QTransform scaleThenMove = QTransform::fromScale(2, 2) * QTransform::fromTranslate(10, 0);
  // The point 3,4 is scaled to 6,8 and then moved to 16,8; the opposite order would give 26,8. The
  // source must still hold 3,4 afterwards.
  const VectorPath copy = path.transformed(scaleThenMove);
  EXPECT_EQ(copy.elements()[1].points[0], (PathPoint{16, 8}));
  EXPECT_EQ(path.elements()[1].points[0], (PathPoint{3, 4}));

  VectorPath single(VectorPath::Precision::kSingle);
  single.append(path);
  single.transform(QTransform::fromScale(0.1, 1));
  // The x of 1 scaled by 0.1 has to be rounded to float again after the transform; a path in
  // double precision would hold 0.1 itself.
  EXPECT_EQ(single.elements()[0].points[0].x, static_cast<double>(static_cast<float>(0.1)));
}

}  // namespace
}  // namespace zov
