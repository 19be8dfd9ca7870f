// The frame renderer on small movies built in code, where each picture shows
// one rule, and on the sample movies against their reference frames.
#include "inputs/svga/svga_drawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/image_util.h"
#include "inputs/svga/render_limits.h"
#include "inputs/svga/scale_layout.h"
#include "support/test_support.h"
#include "svga/render_samples.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Type = SVGAVideoShapeEntity::Type;

// Colours are 0xAARRGGBB. Comparing a pixel with one of these constants also demands full opacity,
// so tests with a frame alpha mask the top byte off first.
constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- movies built in code

SVGAVideoShapeEntity rectShape(double x, double y, double w, double h, std::uint32_t fill) {
  SVGAVideoShapeEntity shape;
  shape.type = Type::rect;
  shape.args = {{"x", x}, {"y", y}, {"width", w}, {"height", h}, {"cornerRadius", 0}};
  // The style values are fill colour, stroke colour and stroke width, in that order; the width of
  // 0 leaves the rectangle with its fill only.
  shape.styles = SVGAShapeStyle{fill, 0, 0};
  return shape;
}

// The type keeps its default. Passing std::nullopt gives a shape without styles, which is not the
// same as a style with both colours 0: the first paints nothing, the second can still draw a white
// stroke.
SVGAVideoShapeEntity pathShape(std::string d, std::optional<SVGAShapeStyle> style) {
  SVGAVideoShapeEntity shape;
  shape.args = {{"d", std::move(d)}};
  shape.styles = style;
  return shape;
}

// frameOf(0) is the hidden frame used across these tests: alpha 0, no shapes and no layout of its
// own.
SVGAVideoSpriteFrameEntity frameOf(double alpha, std::vector<SVGAVideoShapeEntity> shapes = {},
                                   QTransform transform = {}) {
  SVGAVideoSpriteFrameEntity frame;
  frame.alpha = alpha;
  frame.transform = transform;
  // The list is shared and const, so copies of a frame point to the same shapes. A test that wants
  // other shapes assigns a new list instead of editing this one.
  frame.shapes = std::make_shared<const SVGAVideoSpriteFrameEntity::ShapeList>(std::move(shapes));
  return frame;
}

// A frame showing a bitmap laid into layout, optionally under a clip path.
SVGAVideoSpriteFrameEntity bitmapFrame(double alpha, SVGASize layout, QTransform transform,
                                       std::optional<std::string> clip = std::nullopt) {
  SVGAVideoSpriteFrameEntity frame = frameOf(alpha, {}, transform);
  frame.layout = layout;
  // Without a clip the mask path stays unset, and the whole bitmap is shown.
  if (clip) frame.maskPath.emplace(*clip);
  return frame;
}

// frames is the count the drawer goes by and is independent of the sprites added later: a movie
// without sprites can still claim 2147483647 frames.
SVGAVideoEntity movieOf(double width, double height, std::int32_t frames) {
  SVGAVideoEntity movie;
  movie.videoSize = {width, height};
  movie.frames = frames;
  return movie;
}

// The order of calls matters. Later sprites are painted over earlier ones, and a matte has to be
// added before the sprites it masks.
void addSprite(SVGAVideoEntity& movie, std::optional<std::string> key, std::optional<std::string> matteKey,
               std::vector<SVGAVideoSpriteFrameEntity> frames) {
  SVGAVideoSpriteEntity sprite;
  sprite.imageKey = std::move(key);
  sprite.matteKey = std::move(matteKey);
  sprite.frames = std::move(frames);
  movie.spriteList.push_back(std::move(sprite));
}

// ---- drawing and reading back

struct Drawn {
  // The number of frames drawn, or 0 when drawing failed; the reason is then found in log.
  int result = 0;
  std::string log;
  std::string cacheDir;

  // Reads the file again on each call, so tests that probe many pixels keep the image in a local
  // variable.
  Image frame(int index) const { return read(cacheDir + "/zov_frames/" + frameFileName(index)); }
  Image mask(const std::string& folder, int index) const {
    return read(cacheDir + "/" + folder + "/" + frameFileName(index));
  }
  bool hasFile(const std::string& relative) const { return fs::exists(cacheDir + "/" + relative); }

  // An unreadable file fails the test but does not stop it, because ASSERT cannot be used in a
  // function that returns a value. The caller then gets a default Image, and the path in the
  // message tells which file it was.
  static Image read(const std::string& path) {
    auto image = ImageUtil::read(path);
    EXPECT_TRUE(image.has_value()) << path;
    return image ? std::move(*image) : Image();
  }
};

// The settings of one call to draw. The setters return *this, so they can be chained on a
// temporary.
struct DrawOptions {
  // An unset list and a list that is present but empty are two states. images and texts always set
  // the list, even from an empty vector.
  KeyList imageKeys;
  KeyList textKeys;
  float hdrScaleFactor = 1.0f;
  bool isZuxx = false;
  std::vector<std::string> audio;
  bool alreadyUpscaled = false;
  unsigned workers = 0;

  DrawOptions& images(std::vector<std::string> keys) {
    imageKeys = std::move(keys);
    // The flag is assigned, not added to, so the order of setters counts: zuxx() followed by
    // images({}) leaves it false.
    isZuxx = !imageKeys->empty();
    return *this;
  }
  DrawOptions& texts(std::vector<std::string> keys) {
    textKeys = std::move(keys);
    isZuxx = !textKeys->empty();
    return *this;
  }
  DrawOptions& factor(float value) {
    hdrScaleFactor = value;
    return *this;
  }
  DrawOptions& zuxx() {
    isZuxx = true;
    return *this;
  }
  DrawOptions& withAudio() {
    // A list that is not empty is enough for the movie to count as one with sound.
    audio = {"/a.mp3"};
    return *this;
  }
  DrawOptions& upscaledBefore() {
    alreadyUpscaled = true;
    return *this;
  }
  DrawOptions& threads(unsigned count) {
    workers = count;
    return *this;
  }
};

class SVGADrawerTest : public ::testing::Test {
 protected:
  // Runs one complete drawing and returns its result, its output and the folder it wrote to. A
  // test that needs what drawAllFrames writes back, such as hdrUpscaled, passes argOut; the four
  // fields set below are overwritten in it first.
  Drawn draw(const SVGAVideoEntity& movie, const DrawOptions& options = {}, CommonArg* argOut = nullptr) {
    Drawn drawn;
    // The counter gives each call within a test its own folder, so two drawings can be compared
    // file by file without one overwriting the other.
    drawn.cacheDir = test::makeScratchDir("cache" + std::to_string(++runs_));
    CommonArg local;
    CommonArg& arg = argOut ? *argOut : local;
    arg.hdrScaleFactor = options.hdrScaleFactor;
    arg.isZuxx = options.isZuxx;
    arg.audioList = options.audio;
    arg.hdrUpscaled = options.alreadyUpscaled;
    // Capturing starts before the drawer is built, so output of the constructor would land in the
    // log too. GoogleTest permits one capture at a time, hence no return may be added between this
    // line and GetCapturedStdout.
    testing::internal::CaptureStdout();
    SVGADrawer drawer(movie, drawn.cacheDir, options.imageKeys, options.textKeys);
    drawer.setWorkerCount(options.workers);
    drawn.result = drawer.drawAllFrames(arg);
    drawn.log = testing::internal::GetCapturedStdout();
    return drawn;
  }

 private:
  int runs_ = 0;
};

std::uint32_t alphaAt(const Image& image, int x, int y) { return alphaOf(image.at(x, y)); }

// Opaque pixels of the colour (within rounding) in one column.
int runOfColour(const Image& image, int x, std::uint32_t argb) {
  // Matching pixels are counted over the whole column whether they touch or not, so the result is
  // a stripe's thickness only if the column crosses a single stripe of that colour.
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t p = image.at(x, y);
    if (alphaOf(p) > 200 && std::abs(int(redOf(p)) - int(redOf(argb))) < 40 &&
        std::abs(int(greenOf(p)) - int(greenOf(argb))) < 40 && std::abs(int(blueOf(p)) - int(blueOf(argb))) < 40) {
      ++count;
    }
  }
  return count;
}

// The colour must match exactly, but the alpha only has to exceed 64: 0x800000FF counts as blue,
// 0xFF0000FE does not. Pixels blended with another colour are therefore not found.
bool hasColour(const Image& image, std::uint32_t argb) {
  for (std::uint32_t p : image.pixels) {
    if (alphaOf(p) > 64 && (p & 0xFFFFFF) == (argb & 0xFFFFFF)) return true;
  }
  return false;
}

// An image without pixels counts as empty too. For a file that could not be read, it is the check
// in Drawn::read that fails the test.
bool isEmpty(const Image& image) {
  for (std::uint32_t p : image.pixels) {
    if (alphaOf(p) != 0) return false;
  }
  return true;
}

// ---- the layout rules

struct ScaleCase {
  const char* name;
  QTransform matrix;
  bool widthFit;
  float expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class MatrixScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MatrixScale, MeasuresStrokeWidths) {
  ScaleLayout layout;
  layout.widthFit = GetParam().widthFit;
  EXPECT_NEAR(matrixScale(GetParam().matrix, layout), GetParam().expected, 1e-5);
}

// With the same factor on both axes the order of turning and scaling makes no difference. The
// angles used, 30 and 150 degrees, stay clear of the quarter turn, which has a row of its own.
QTransform rotatedScale(double k, double degrees) { return QTransform().rotate(degrees).scale(k, k); }

// A matrix with unequal axes has two candidates for the scale: fromScale(2, 5) measures 5 by
// default and 2 when widthFit is set. Two rows measure 0: the matrix (0, 1, -1, 0), which is a
// turn by 90 degrees, and (1, 2, 2, 4), whose determinant 1 * 4 - 2 * 2 is zero and which flattens
// everything onto a line.
INSTANTIATE_TEST_SUITE_P(Layout, MatrixScale,
                         ::testing::Values(ScaleCase{"UniformScale", QTransform::fromScale(3, 3), false, 3},
                                           ScaleCase{"RotatedScale", rotatedScale(2, 30), false, 2},
                                           ScaleCase{"RotatedScaleWidthFit", rotatedScale(2, 150), true, 2},
                                           ScaleCase{"QuarterTurnGivesZero", QTransform(0, 1, -1, 0, 0, 0), false, 0},
                                           ScaleCase{"CollapsedGivesZero", QTransform(1, 2, 2, 4, 0, 0), false, 0},
                                           ScaleCase{"SecondAxisByDefault", QTransform::fromScale(2, 5), false, 5},
                                           ScaleCase{"FirstAxisWhenWidthFits", QTransform::fromScale(2, 5), true, 2}),
                         test::caseName);

TEST(ScaleLayout, FitsTheViewBoxOntoTheEnlargedCanvas) {
  ScaleLayout layout;
  // The canvas is the view box times the factor, so both axes scale by 2 and no space is left over
  // that would need centring.
  layout.fitCenter(300, 200, 2.0f);
  EXPECT_EQ(layout.sx, 2.0f);
  EXPECT_EQ(layout.sy, 2.0f);
  EXPECT_EQ(layout.tx, 0.0f);
  EXPECT_EQ(layout.ty, 0.0f);

  ScaleLayout kept;
  // The 7 is a value fitCenter would not produce from these arguments, so finding it afterwards
  // shows that the layout was not touched.
  kept.sx = 7;
  kept.fitCenter(0, 200, 2.0f);
  EXPECT_EQ(kept.sx, 7) << "a zero size keeps the layout";

  // The layout's translation is scaled as well, after the sprite's transform.
  layout.tx = 1;
  layout.ty = 2;
  // The sprite moves (1, 1) to (11, 1), the layout's translation makes that (12, 3), and the scale
  // of 2 gives (24, 6). Scaling before the layout's translation would give (23, 4).
  EXPECT_EQ(frameMatrix(QTransform::fromTranslate(10, 0), layout).map(QPointF(1, 1)), QPointF(24, 6));
}

// An unset expected size means that scaledSize has to return an error for the row.
struct SizeCase {
  const char* name;
  double width, height, factor;
  std::optional<RenderLimits::PixelSize> expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class CanvasBounds : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CanvasBounds, RefusesEmptyAndHugeCanvases) {
  const SizeCase& c = GetParam();
  const auto size = RenderLimits::scaledSize(c.width, c.height, c.factor, "the canvas");
  // The assertion also guards the dereference below: past this line, an expected size implies that
  // there is a size to read.
  ASSERT_EQ(size.ok(), c.expected.has_value()) << (size.ok() ? "" : size.error().text);
  if (c.expected) {
    EXPECT_EQ(*size, *c.expected);
  }
}

// The product is truncated, not the sides: 100.9 * 2 = 201.8 gives 201, where truncating first
// would give 200. A side of 4096 is accepted and 4097 refused, while 2048 * 2 reaches 4096 on both
// sides and still passes. 112 * 100 = 11200 is too long, and 0.9 truncates to 0, which is no
// canvas.
INSTANTIATE_TEST_SUITE_P(Layout, CanvasBounds,
                         ::testing::Values(SizeCase{"Truncated", 100.9, 50.5, 2.0, RenderLimits::PixelSize{201, 101}},
                                           SizeCase{"LargestSide", 4096, 1, 1.0, RenderLimits::PixelSize{4096, 1}},
                                           SizeCase{"SideTooLong", 1, 4097, 1.0, std::nullopt},
                                           SizeCase{"LargestArea", 2048, 2048, 2.0,
                                                    RenderLimits::PixelSize{4096, 4096}},
                                           SizeCase{"HundredfoldSmallMovie", 112, 112, 100.0, std::nullopt},
                                           SizeCase{"BelowOnePixel", 0.9, 100, 1.0, std::nullopt},
                                           SizeCase{"NaNViewBox", kNaN, 100, 1.0, std::nullopt},
                                           SizeCase{"InfiniteFactor", 100, 100, kInf, std::nullopt},
                                           SizeCase{"HugeFactor", 400, 400, 1e30, std::nullopt},
                                           SizeCase{"NegativeSide", -100, 100, 1.0, std::nullopt}),
                         test::caseName);

// ---- the frame loop

TEST_F(SVGADrawerTest, DrawsEveryFrameTheLastIncluded) {
  SVGAVideoEntity movie = movieOf(20, 20, 3);
  // Seen in frames 0 and 1; its frame 2 is empty, as a movie's last often is.
  addSprite(movie, "a", std::nullopt,
            {frameOf(1, {rectShape(0, 0, 20, 20, kRed)}), frameOf(1, {rectShape(0, 0, 10, 10, kRed)}), frameOf(0)});
  const Drawn drawn = draw(movie);
  EXPECT_EQ(drawn.result, 3);
  // File names count from zero, so three frames are 000 to 002 and a 003 would be one too many.
  EXPECT_TRUE(drawn.hasFile("zov_frames/002.png"));
  EXPECT_FALSE(drawn.hasFile("zov_frames/003.png"));
  // The point (15, 15) lies within the 20 x 20 rectangle of frame 0 and outside the 10 x 10 one of
  // frame 1, so it tells the two frames apart.
  EXPECT_EQ(drawn.frame(0).at(15, 15), kRed);
  EXPECT_EQ(alphaAt(drawn.frame(1), 15, 15), 0u);
  EXPECT_TRUE(isEmpty(drawn.frame(2)));
  // Progress is a whole percentage: one frame of three is 33.
  EXPECT_NE(drawn.log.find("AnimTool\tdecode frames progress:33%\n"), std::string::npos) << drawn.log;
  EXPECT_NE(drawn.log.find("AnimTool\tdecode frames progress:100%\n"), std::string::npos) << drawn.log;

  SVGAVideoEntity single = movieOf(20, 20, 1);
  EXPECT_EQ(draw(single).result, 1) << "a one-frame movie converts";
}

TEST_F(SVGADrawerTest, DrawsAtMostTheFramesAConversionTakes) {
  // The count is the largest 32-bit signed number, so a loop that trusted it would not finish in
  // reasonable time. The drawer stops at 1000 frames, 000 to 999, and names the full count in its
  // warning. The tiny view box keeps the thousand images small.
  SVGAVideoEntity movie = movieOf(2, 2, 2147483647);
  const Drawn drawn = draw(movie);
  EXPECT_EQ(drawn.result, 1000);
  EXPECT_TRUE(drawn.hasFile("zov_frames/999.png"));
  EXPECT_FALSE(drawn.hasFile("zov_frames/1000.png"));
  EXPECT_NE(drawn.log.find("SVGADrawer\tWarning:the movie has 2147483647 frames, only the first 1000 are drawn"),
            std::string::npos)
      << drawn.log;
}

// A movie without frames is an error and not a success with nothing to do. The result alone would
// not show this, as zero frames drawn and a failure are both 0; the log line does.
TEST_F(SVGADrawerTest, MovieWithoutFramesFails) {
  const Drawn drawn = draw(movieOf(20, 20, 0));
  EXPECT_EQ(drawn.result, 0);
  EXPECT_FALSE(drawn.hasFile("zov_frames/000.png"));
  EXPECT_NE(drawn.log.find("SVGADrawer\tError:"), std::string::npos) << drawn.log;
}

struct HdrCase {
  const char* name;
  double width;
  float factor;
  bool isZuxx;
  bool hasAudio;
  bool upscaledBefore;
  int expectedWidth;
  // The factor and the flag as the drawer prints them. The flag at the end also serves as the
  // expected value of hdrUpscaled.
  const char* logLine;
};

void PrintTo(const HdrCase& c, std::ostream* os) { *os << c.name; }

// TestWithParam brings its own Test base. A fixture that already has one through SVGADrawerTest
// takes its parameter from WithParamInterface instead, and the other parameterised fixtures here
// do the same.
class HdrDecision : public SVGADrawerTest, public ::testing::WithParamInterface<HdrCase> {};

TEST_P(HdrDecision, EnlargesOnlySmallSilentPlainMovies) {
  const HdrCase& c = GetParam();
  SVGAVideoEntity movie = movieOf(c.width, 200, 1);
  addSprite(movie, "a", std::nullopt, {frameOf(1, {rectShape(0, 0, 10, 10, kRed)})});
  DrawOptions options = DrawOptions().factor(c.factor);
  if (c.isZuxx) options.zuxx();
  if (c.hasAudio) options.withAudio();
  if (c.upscaledBefore) options.upscaledBefore();
  CommonArg arg;
  const Drawn drawn = draw(movie, options, &arg);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  EXPECT_EQ(frame.width, c.expectedWidth);
  // A width of 600 occurs only in the enlarged row, where the height of 200 doubles as well.
  EXPECT_EQ(frame.height, c.expectedWidth == 600 ? 400 : 200);
  // rfind with position 0 matches at the very start only, so this line has to be the first thing
  // the drawing prints.
  EXPECT_EQ(drawn.log.rfind(std::string("SVGADrawer\textract frames to zov res ") + c.logLine + " ......\n", 0), 0u)
      << drawn.log;
  EXPECT_EQ(arg.hdrUpscaled, std::string(c.logLine).ends_with("[true]"));
  // The rectangle is 10 x 10 in the movie, so it reaches pixel 19 only if the sprite is scaled by
  // 2 along with the canvas.
  if (c.expectedWidth == 600) {
    EXPECT_EQ(frame.at(19, 19), kRed) << "the sprite is enlarged with the canvas";
  }
}

// The first row is the one that is enlarged, and the four after it each change one condition: a
// view box 501 wide, dynamic items, audio, a factor of 1. In the last row nothing is enlarged
// either, but a flag that was already true stays true instead of being reset.
INSTANTIATE_TEST_SUITE_P(Frames, HdrDecision,
                         ::testing::Values(HdrCase{"Enlarged", 300, 2.0f, false, false, false, 600, "[2.0] [true]"},
                                           HdrCase{"WideViewBox", 501, 2.0f, false, false, false, 501, "[1.0] [false]"},
                                           HdrCase{"DynamicItems", 300, 2.0f, true, false, false, 300, "[1.0] [false]"},
                                           HdrCase{"Audio", 300, 2.0f, false, true, false, 300, "[1.0] [false]"},
                                           HdrCase{"FactorOne", 300, 1.0f, false, false, false, 300, "[1.0] [false]"},
                                           HdrCase{"FlagKept", 300, 1.0f, false, false, true, 300, "[1.0] [true]"}),
                         test::caseName);

struct RefusedCase {
  const char* name;
  double width, height;
  float factor;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedCanvas : public SVGADrawerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCanvas, FailsCleanlyWithALogLine) {
  const RefusedCase& c = GetParam();
  SVGAVideoEntity movie = movieOf(c.width, c.height, 2);
  const Drawn drawn = draw(movie, DrawOptions().factor(c.factor));
  // The canvas is judged before the first frame, so a refused movie leaves no image behind, and
  // the log names the canvas as the cause.
  EXPECT_EQ(drawn.result, 0);
  EXPECT_NE(drawn.log.find("SVGADrawer\tError:drawAllFrames fail: the frame canvas of"), std::string::npos)
      << drawn.log;
  EXPECT_FALSE(drawn.hasFile("zov_frames/000.png"));
}

// Both the view box and the factor can push a canvas past the bounds: 16384 does so alone, 112
// only when multiplied by 100. A side of 100 * 1e20 does not fit an int, so the size has to be
// checked before it is converted to one.
INSTANTIATE_TEST_SUITE_P(Frames, RefusedCanvas,
                         ::testing::Values(RefusedCase{"HugeViewBox", 1e9, 1e9, 1.0f},
                                           RefusedCase{"ViewBoxPastTheBudget", 16384, 16384, 1.0f},
                                           RefusedCase{"FactorPastTheBudget", 112, 112, 100.0f},
                                           RefusedCase{"InfiniteFactor", 100, 100, HUGE_VALF},
                                           RefusedCase{"HugeFactor", 100, 100, 1e20f},
                                           RefusedCase{"ZeroViewBox", 0, 100, 1.0f},
                                           RefusedCase{"NaNViewBox", kNaN, 100, 1.0f}),
                         test::caseName);

// ---- bitmaps, clips and alpha

class BitmapDrawing : public SVGADrawerTest {
 protected:
  // A 10 x 10 red bitmap laid into 20 x 20 and moved by (5, 5) on a 40 x 40 view box.
  SVGAVideoEntity movie(double alpha, std::optional<std::string> clip = std::nullopt) {
    SVGAVideoEntity m = movieOf(40, 40, 1);
    // The map key has to equal the sprite's image key, since that is how the sprite finds its
    // bitmap.
    m.imageMap.emplace("bmp", Image(10, 10, kRed));
    addSprite(m, "bmp", std::nullopt, {bitmapFrame(alpha, {20, 20}, QTransform::fromTranslate(5, 5), clip)});
    return m;
  }
};

// The bitmap is scaled by 20 / 10 = 2 and then moved by 5. If the layout scaled the translation
// too, the picture would start at 10 and the pixel at (6, 6) would be transparent.
TEST_F(BitmapDrawing, LayoutScaleActsBeforeTheSpriteTransform) {
  const Drawn drawn = draw(movie(1));
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  // Covers 5..25: the translation is not scaled by the layout.
  EXPECT_EQ(frame.at(6, 6), kRed);
  EXPECT_EQ(frame.at(24, 24), kRed);
  EXPECT_EQ(alphaAt(frame, 3, 3), 0u);
  EXPECT_EQ(alphaAt(frame, 27, 27), 0u);
}

// The clip spans 0 to 10 in the frame's own units and is moved to 5 to 15, so (12, 12) is inside
// and (18, 18) is cut off. Scaled by the layout it would reach 25 and let (18, 18) through.
TEST_F(BitmapDrawing, ClipPathLiesUnderTheFrameMatrix) {
  const Drawn drawn = draw(movie(1, "M0 0 L10 0 L10 10 L0 10 Z"));
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  EXPECT_EQ(frame.at(12, 12), kRed);
  EXPECT_EQ(alphaAt(frame, 18, 18), 0u) << "the clip is not scaled by the layout";
}

TEST_F(SVGADrawerTest, FrameAlphaAppliesToBitmapsAndShapes) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  m.imageMap.emplace("bmp", Image(10, 10, kRed));
  SVGAVideoSpriteFrameEntity frame = bitmapFrame(0.5, {10, 10}, {});
  // The shape sits at 20 to 30, clear of the bitmap at 0 to 10, so each probe sees a single layer
  // and half of 255 is expected in both places.
  frame.shapes = std::make_shared<const SVGAVideoSpriteFrameEntity::ShapeList>(
      SVGAVideoSpriteFrameEntity::ShapeList{rectShape(20, 20, 10, 10, kGreen)});
  addSprite(m, "bmp", std::nullopt, {frame});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image image = drawn.frame(0);
  EXPECT_NEAR(alphaAt(image, 5, 5), 128, 2);
  // Images read back hold colours that are not multiplied by alpha, so half-transparent red still
  // has its full red channel.
  EXPECT_EQ(image.at(5, 5) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_NEAR(alphaAt(image, 25, 25), 128, 2);
}

class AlphaOutOfRange : public SVGADrawerTest, public ::testing::WithParamInterface<double> {};

TEST_P(AlphaOutOfRange, FailsTheDrawing) {
  SVGAVideoEntity m = movieOf(40, 40, 2);
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {rectShape(0, 0, 5, 5, kRed)}), frameOf(GetParam(), {rectShape(0, 0, 5, 5, kRed)})});
  // With one worker the frames are drawn in order, so frame 0 is on disk before frame 1 fails.
  // With several, the check for 000.png would depend on timing.
  const Drawn drawn = draw(m, DrawOptions().threads(1));
  EXPECT_EQ(drawn.result, 0);
  EXPECT_NE(drawn.log.find("SVGADrawer\tError:drawAllFrames fail: frame 1: sprite \"a\" has the alpha"),
            std::string::npos)
      << drawn.log;
  EXPECT_TRUE(drawn.hasFile("zov_frames/000.png")) << "frames before the failure stay";
}

// The suffix is chosen with isnan because NaN compares unequal to everything, itself included.
INSTANTIATE_TEST_SUITE_P(Alpha, AlphaOutOfRange, ::testing::Values(1.5, kNaN),
                         [](const auto& info) { return std::isnan(info.param) ? "NaN" : "OnePointFive"; });

// ---- vector shapes

TEST_F(SVGADrawerTest, StrokeWidthScalesWithTheFrameMatrix) {
  SVGAVideoEntity m = movieOf(120, 60, 1);
  // Width 2 under a scale of 3: a pen 6 wide along y = 30.
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {pathShape("M5 10 L35 10", SVGAShapeStyle{0, kBlue, 2})}, QTransform::fromScale(3, 3))});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  // The line runs from x = 15 to 105 after scaling, so column 60 is far from its ends, and the pen
  // covers rows 27 to 32.
  EXPECT_EQ(runOfColour(drawn.frame(0), 60, kBlue), 6);
}

TEST_F(SVGADrawerTest, SharpCornersFallBackToABevel) {
  SVGAVideoEntity m = movieOf(140, 100, 1);
  // A 4.6 degree corner at (95, 50) would spike about 25 px past the vertex
  // as a miter; a right angle stays a full miter.
  const double rise = 90 * std::tan(4.6 * M_PI / 180);
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {pathShape("M5 50 L95 50 L5 " + std::to_string(50 + rise), SVGAShapeStyle{0, kBlue, 4}),
                         pathShape("M10 20 L60 20 L60 40", SVGAShapeStyle{0, kBlue, 4})})});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  // A bevel stays within half the pen width of the vertex, that is up to x = 97, so nothing may be
  // painted from 99 on.
  for (int x = 99; x < 140; ++x) {
    for (int y = 40; y < 60; ++y) ASSERT_EQ(alphaAt(frame, x, y), 0u) << x << "," << y;
  }
  // The right angle at (60, 20) has its outer miter tip at (62, 18). A bevel would cut from (60,
  // 18) to (62, 20) and leave this pixel transparent.
  EXPECT_EQ(frame.at(61, 18), kBlue);
}

struct StrokeColourCase {
  const char* name;
  std::uint32_t fill;
  std::uint32_t stroke;
  std::uint32_t expected;
};

void PrintTo(const StrokeColourCase& c, std::ostream* os) { *os << c.name; }

class StrokeColour : public SVGADrawerTest, public ::testing::WithParamInterface<StrokeColourCase> {};

// A stroke colour of 0 counts as not given. The path is a straight line with no area to fill, so
// the pixel at (20, 20) shows the colour of the stroke and not that of a fill.
TEST_P(StrokeColour, FallsBackToFillThenWhite) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {pathShape("M5 20 L35 20", SVGAShapeStyle{GetParam().fill, GetParam().stroke, 4})})});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  EXPECT_EQ(drawn.frame(0).at(20, 20), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, StrokeColour,
                         ::testing::Values(StrokeColourCase{"OwnColour", kRed, kBlue, kBlue},
                                           StrokeColourCase{"FillColour", kRed, 0, kRed},
                                           StrokeColourCase{"OpaqueWhite", 0, 0, kWhite}),
                         test::caseName);

// The point (35, 5) lies inside the triangle and stays transparent. The red rectangle after it
// shows that such a shape is passed over without ending the sprite.
TEST_F(SVGADrawerTest, ShapeWithoutStylePaintsNothing) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {pathShape("M0 0 L40 0 L40 40 Z", std::nullopt), rectShape(0, 30, 5, 5, kRed)})});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  EXPECT_EQ(alphaAt(frame, 35, 5), 0u);
  EXPECT_EQ(frame.at(2, 32), kRed);
}

// The frame has alpha 1 and a rectangle over the whole canvas, so the missing key is the only
// reason for the empty picture. The drawing itself still succeeds.
TEST_F(SVGADrawerTest, SpriteWithoutImageKeyIsNeverDrawn) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  addSprite(m, std::nullopt, std::nullopt, {frameOf(1, {rectShape(0, 0, 40, 40, kRed)})});
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  EXPECT_TRUE(isEmpty(drawn.frame(0)));
}

// Each sprite has a value that cannot be used in a different place: the sprite's matrix, the clip
// path, a shape's matrix and the layout. What depends on it is dropped, and the drawing as a whole
// still succeeds.
TEST_F(SVGADrawerTest, SkipsDrawingsWithNonFiniteGeometry) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  m.imageMap.emplace("bmp", Image(10, 10, kRed));
  SVGAVideoShapeEntity badShape = rectShape(0, 0, 40, 40, kBlue);
  badShape.transform = QTransform(kNaN, 0, 0, 1, 0, 0);
  addSprite(m, "nanMatrix", std::nullopt,
            {frameOf(1, {rectShape(0, 0, 40, 40, kBlue)}, QTransform(1, 0, 0, 1, kInf, 0))});
  // 1e300 is finite as a double but far beyond the range of a float, which ends near 3.4e38. The
  // bitmap under such a clip is left out rather than drawn unclipped.
  addSprite(m, "bmp", std::nullopt, {bitmapFrame(1, {10, 10}, {}, "M0 0 L1e300 0 L0 1e300 Z")});
  addSprite(m, "nanShape", std::nullopt, {frameOf(1, {badShape, rectShape(30, 30, 10, 10, kGreen)})});
  addSprite(m, "bmp", std::nullopt, {bitmapFrame(1, {kInf, 10}, {})});  // a layout that places nowhere
  const Drawn drawn = draw(m);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  EXPECT_FALSE(hasColour(frame, kBlue));
  EXPECT_FALSE(hasColour(frame, kRed));
  EXPECT_EQ(frame.at(35, 35), kGreen) << "the other shapes of the sprite are drawn";
}

TEST_F(SVGADrawerTest, HugeFiniteGeometryIsDrawnSafely) {
  // Coordinates far outside the canvas, a pen wider than any canvas and
  // a clip beyond float range at the edges: drawn (or clipped away) without
  // harm, whatever pixels come out.
  SVGAVideoEntity m = movieOf(40, 40, 1);
  m.imageMap.emplace("bmp", Image(10, 10, kRed));
  // Unlike in the test above, each number here is finite and passes a check on its own. Their
  // products are the difficulty: a clip corner of 3e38 under a scale of 1e30 leaves the float
  // range.
  SVGAVideoSpriteFrameEntity bitmap =
      bitmapFrame(1, {1e6, 1e-6}, QTransform(1e30, 0, 0, 1e30, -1e30, 1e30), "M-3e38 -3e38 L3e38 -3e38 L3e38 3e38 Z");
  addSprite(m, "bmp", std::nullopt, {bitmap});
  addSprite(m, "a", std::nullopt,
            {frameOf(1, {pathShape("M-1e30 5 L1e30 5 C1e38 -1e38 -1e38 1e38 0 0 Z", SVGAShapeStyle{kRed, kBlue, 1e30})},
                     QTransform::fromScale(1e6, 1e6))});
  addSprite(m, "b", std::nullopt, {frameOf(1, {rectShape(-1e20, -1e20, 2e20, 2e20, kGreen)})});
  const Drawn drawn = draw(m);
  EXPECT_EQ(drawn.result, 1) << drawn.log;
}

// ---- mattes

// One sprite of a matte case: a rectangle of one colour, drawn as a shape or
// as a bitmap laid there.
struct MatteSprite {
  const char* key;
  // The key of the sprite that masks this one; unset for a sprite outside any group, and for the
  // mattes themselves.
  std::optional<std::string> matte;
  int x, y, w, h;
  std::uint32_t colour;
  bool bitmap = false;
};

struct Probe {
  int x, y;
  std::uint32_t expected;  // 0: transparent
};

struct MatteCase {
  const char* name;
  std::vector<MatteSprite> sprites;
  std::vector<Probe> probes;
  // Keys of the dynamic images; when empty, the movie is drawn without any.
  std::vector<std::string> imageKeys;
};

void PrintTo(const MatteCase& c, std::ostream* os) { *os << c.name; }

SVGAVideoEntity matteMovie(const std::vector<MatteSprite>& sprites) {
  SVGAVideoEntity m = movieOf(40, 40, 1);
  for (const MatteSprite& s : sprites) {
    if (!s.bitmap) {
      addSprite(m, s.key, s.matte, {frameOf(1, {rectShape(s.x, s.y, s.w, s.h, s.colour)})});
      continue;
    }
    std::string stored = s.key;
    // The bitmap is stored under the key without its suffix of six characters: the sprite
    // "m.matte" finds its picture under "m".
    if (stored.ends_with(".matte")) stored.resize(stored.size() - 6);
    // emplace keeps the first image stored under a key. When two sprites share a key, the second
    // shows the first one's bitmap, scaled to its own layout.
    m.imageMap.emplace(stored, Image(s.w, s.h, s.colour));
    addSprite(m, s.key, s.matte, {bitmapFrame(1, {double(s.w), double(s.h)}, QTransform::fromTranslate(s.x, s.y))});
  }
  return m;
}

class Mattes : public SVGADrawerTest, public ::testing::WithParamInterface<MatteCase> {};

// Mattes are blue in every case: a matte is never painted itself.
TEST_P(Mattes, MaskTheirGroupOnly) {
  const MatteCase& c = GetParam();
  DrawOptions options;
  if (!c.imageKeys.empty()) options.images(c.imageKeys);
  const Drawn drawn = draw(matteMovie(c.sprites), options);
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  const Image frame = drawn.frame(0);
  for (const Probe& p : c.probes) {
    if (p.expected == 0) {
      EXPECT_EQ(alphaAt(frame, p.x, p.y), 0u) << p.x << "," << p.y;
    } else {
      EXPECT_EQ(frame.at(p.x, p.y), p.expected) << p.x << "," << p.y;
    }
  }
  EXPECT_FALSE(hasColour(frame, kBlue));
}

// In the first row the matte covers x below 20. The probe at (25, 5) lies within sprite a but
// outside the matte and is transparent, while the ungrouped c is painted at (35, 35) regardless.
// The third row opens with an unrelated matte, so that mattes are in force at all; c.matte comes
// after b and neither masks it nor is painted. In the last row the matte's own key is a dynamic
// image, and it goes on masking.
INSTANTIATE_TEST_SUITE_P(Frames, Mattes,
                         ::testing::Values(MatteCase{"GroupKeptWhereTheMatteDraws",
                                                     {{"m.matte", std::nullopt, 0, 0, 20, 40, kBlue},
                                                      {"a", "m.matte", 0, 0, 40, 20, kRed},
                                                      {"b", "m.matte", 0, 20, 40, 20, kGreen},
                                                      {"c", std::nullopt, 30, 30, 10, 10, kWhite}},
                                                     {{5, 5, kRed}, {5, 25, kGreen}, {25, 5, 0}, {35, 35, kWhite}},
                                                     {}},
                                           // Without a matte first the records are ordinary sprites, the matte
                                           // (green here) painted like any other.
                                           MatteCase{"NoMatteFirstDrawsEverything",
                                                     {{"a", "m.matte", 0, 0, 40, 40, kRed},
                                                      {"m.matte", std::nullopt, 0, 0, 20, 40, kGreen}},
                                                     {{5, 5, kGreen}, {30, 5, kRed}},
                                                     {}},
                                           MatteCase{"MatteStoredAfterItsGroupMasksNothing",
                                                     {{"a.matte", std::nullopt, 0, 0, 10, 10, kBlue},
                                                      {"b", "c.matte", 0, 0, 40, 40, kRed},
                                                      {"c.matte", std::nullopt, 0, 0, 10, 10, kBlue}},
                                                     {{30, 30, kRed}},
                                                     {}},
                                           MatteCase{"BitmapMatteOfADynamicItemStillMasks",
                                                     {{"m.matte", std::nullopt, 0, 0, 20, 40, kBlue, true},
                                                      {"a", "m.matte", 0, 0, 40, 40, kRed}},
                                                     {{5, 5, kRed}, {30, 5, 0}},
                                                     {"m.matte"}}),
                         test::caseName);

TEST_F(SVGADrawerTest, SilhouetteInsideAGroupIsMattedLikeItsPicture) {
  // Two sprites share the key "a": one inside the matte's group covering the canvas, one outside
  // it at 30 to 35. Both write to the same mask file for frame 0.
  const SVGAVideoEntity m = matteMovie({{"m.matte", std::nullopt, 0, 0, 20, 40, kBlue},
                                        {"a", "m.matte", 0, 0, 40, 40, kRed, true},
                                        {"a", std::nullopt, 30, 30, 5, 5, kRed, true}});
  const Drawn drawn = draw(m, DrawOptions().images({"a"}).threads(1));
  ASSERT_EQ(drawn.result, 1) << drawn.log;
  // The later ungrouped sprite with the key writes the frame's silhouette.
  const Image last = drawn.mask("imgMask_a", 0);
  // The grouped sprite would have left black here, so the later silhouette replaces the earlier
  // one instead of being added to it.
  EXPECT_EQ(alphaAt(last, 5, 5), 0u);
  EXPECT_EQ(last.at(32, 32), 0xFF000000u);

  // Without the second sprite the grouped silhouette remains in the file and can be checked: black
  // at (5, 5) under the matte, nothing at (30, 5) beside it.
  const Drawn grouped =
      draw(matteMovie({{"m.matte", std::nullopt, 0, 0, 20, 40, kBlue}, {"a", "m.matte", 0, 0, 40, 40, kRed, true}}),
           DrawOptions().images({"a"}));
  ASSERT_EQ(grouped.result, 1) << grouped.log;
  const Image mask = grouped.mask("imgMask_a", 0);
  EXPECT_EQ(mask.at(5, 5), 0xFF000000u);
  EXPECT_EQ(alphaAt(mask, 30, 5), 0u) << "cut by the matte";
  EXPECT_TRUE(isEmpty(grouped.frame(0))) << "the item's picture is left out";
}

// ---- dynamic items

class DynamicMasks : public SVGADrawerTest {
 protected:
  // Frame 0 shows the bitmap sprite at alpha 0.5 with a green shape; frame 1 hides it.
  SVGAVideoEntity movie() {
    SVGAVideoEntity m = movieOf(40, 40, 2);
    Image bitmap(10, 10, 0);  // fully transparent: the silhouette is its whole rectangle anyway
    m.imageMap.emplace("item", bitmap);
    m.imageMap.emplace("text", Image(10, 10, kRed));
    SVGAVideoSpriteFrameEntity shown = bitmapFrame(0.5, {20, 20}, QTransform::fromTranslate(5, 5));
    shown.shapes = std::make_shared<const SVGAVideoSpriteFrameEntity::ShapeList>(
        SVGAVideoSpriteFrameEntity::ShapeList{rectShape(0, 0, 4, 4, kGreen)});
    // Both sprites are hidden in frame 1, so a mask written for that frame must be there and be
    // empty.
    addSprite(m, "item", std::nullopt, {shown, frameOf(0)});
    addSprite(m, "text", std::nullopt, {bitmapFrame(1, {10, 10}, QTransform::fromTranslate(30, 30)), frameOf(0)});
    return m;
  }
};

TEST_F(DynamicMasks, ImageKeyLeavesTheBitmapToTheMask) {
  const Drawn drawn = draw(movie(), DrawOptions().images({"item", "nobody"}));
  ASSERT_EQ(drawn.result, 2) << drawn.log;
  // The silhouette covers 5 to 25, the bitmap's 10 pixels scaled to 20 and moved by 5, so 24 is
  // inside and 27 outside. Its alpha comes from the frame's 0.5 and not from the bitmap, which is
  // fully transparent.
  const Image mask = drawn.mask("imgMask_item", 0);
  ASSERT_EQ(mask.width, 40);
  EXPECT_EQ(mask.at(6, 6) & 0xFFFFFF, 0u);
  EXPECT_NEAR(alphaAt(mask, 6, 6), 128, 2) << "black under the frame alpha";
  EXPECT_NEAR(alphaAt(mask, 24, 24), 128, 2);
  EXPECT_EQ(alphaAt(mask, 27, 27), 0u);
  EXPECT_TRUE(isEmpty(drawn.mask("imgMask_item", 1))) << "no sprite with the key in frame 1";
  // No sprite has this key, yet it gets a mask for each frame like the others, with nothing in it.
  EXPECT_TRUE(isEmpty(drawn.mask("imgMask_nobody", 0)));
  EXPECT_TRUE(isEmpty(drawn.mask("imgMask_nobody", 1)));

  const Image frame = drawn.frame(0);
  EXPECT_NEAR(alphaAt(frame, 6, 6), 128, 2) << "the shapes are drawn";
  EXPECT_EQ(frame.at(6, 6) & 0xFFFFFF, kGreen & 0xFFFFFF);
  EXPECT_EQ(frame.at(35, 35), kRed) << "other sprites are drawn";
}

// An image key takes the bitmap off the frame; a text key leaves it there and writes the
// silhouette besides, to a folder with the prefix txtMask_ instead of imgMask_.
TEST_F(DynamicMasks, TextKeyKeepsTheBitmapOnTheFrame) {
  const Drawn drawn = draw(movie(), DrawOptions().texts({"text"}));
  ASSERT_EQ(drawn.result, 2) << drawn.log;
  EXPECT_EQ(drawn.frame(0).at(35, 35), kRed);
  EXPECT_EQ(drawn.mask("txtMask_text", 0).at(35, 35), 0xFF000000u);
  EXPECT_TRUE(isEmpty(drawn.mask("txtMask_text", 1)));
  EXPECT_FALSE(drawn.hasFile("imgMask_text"));
}

TEST_F(DynamicMasks, NoKeysNoMaskFolders) {
  DrawOptions options;
  options.imageKeys.emplace();  // present but empty
  const Drawn drawn = draw(movie(), options);
  ASSERT_EQ(drawn.result, 2) << drawn.log;
  // Passes only if the frames folder is the sole entry, so a stray file would fail it as well as a
  // mask folder.
  for (const auto& entry : fs::directory_iterator(drawn.cacheDir)) EXPECT_EQ(entry.path().filename(), "zov_frames");
}

// The key becomes part of a folder name, and imgMask_/../../escaped would lead to a folder beside
// the cache folder. The drawing must fail with an error, and the test looks for the folder there
// and one level higher.
TEST_F(DynamicMasks, KeyLeadingOutsideTheWorkFolderIsRefused) {
  const Drawn drawn = draw(movie(), DrawOptions().images({"/../../escaped"}));
  EXPECT_EQ(drawn.result, 0);
  EXPECT_NE(drawn.log.find("SVGADrawer\tError:"), std::string::npos) << drawn.log;
  EXPECT_FALSE(fs::exists(fs::path(drawn.cacheDir).parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(fs::path(drawn.cacheDir).parent_path().parent_path() / "escaped"));
}

// ---- the sample movies

std::string samplePath(const std::string& name) { return test::fixturePath("svga/" + name + ".svga"); }

TEST_F(SVGADrawerTest, ThreadsWriteTheSameFilesAsOne) {
  const std::string cache = test::makeScratchDir("sample");
  // The movie is opened once and drawn twice from the same const object, so a difference between
  // the outputs can only come from the drawing.
  const SVGAVideoEntity movie = test::openSvgaSample(samplePath("matteBitmap_2x-zlib-pb"), cache);
  const std::vector<std::string> keys{"dengziqi.matte"};
  const Drawn one = draw(movie, DrawOptions().images(keys).threads(1));
  const Drawn many = draw(movie, DrawOptions().images(keys).threads(5));
  ASSERT_EQ(one.result, 30);
  ASSERT_EQ(many.result, 30);
  // The mask folder is compared as well as the frames, byte for byte, so the order in which
  // workers finish must not influence the content of a file.
  for (const char* folder : {"zov_frames", "imgMask_dengziqi.matte"}) {
    for (int i = 0; i < 30; ++i) {
      const std::string name = std::string(folder) + "/" + frameFileName(i);
      ASSERT_EQ(test::readFile(one.cacheDir + "/" + name), test::readFile(many.cacheDir + "/" + name)) << name;
    }
  }
}

struct ReferenceCase {
  const char* sample;
  int frames;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.sample; }

class ReferenceFrames : public SVGADrawerTest, public ::testing::WithParamInterface<ReferenceCase> {};

// The reference frames: ours match them but for antialiased edges, stroke
// ends and faint sprites they leave out (see the reference folder's README).
TEST_P(ReferenceFrames, MatchTheReference) {
  const ReferenceCase& c = GetParam();
  const std::string cache = test::makeScratchDir("sample");
  const SVGAVideoEntity movie = test::openSvgaSample(samplePath(c.sample), cache);
  const Drawn drawn = draw(movie);
  ASSERT_EQ(drawn.result, c.frames) << drawn.log;
  int compared = 0;
  // The loop walks the reference files and not the drawn frames, because a sample needs references
  // for only some of its frames. The file name gives the frame index: the stem "012" is frame 12.
  for (const auto& entry : fs::directory_iterator(test::fixturePath(std::string("svga-reference/") + c.sample))) {
    if (entry.path().extension() != ".png") continue;
    const int index = std::stoi(entry.path().stem().string());
    const auto reference = ImageUtil::read(entry.path().string());
    ASSERT_TRUE(reference) << entry.path();
    const test::FrameDifference d = test::compareFrames(drawn.frame(index), *reference);
    EXPECT_FALSE(d.sizeMismatch) << index;
    EXPECT_LT(d.meanDiff, 1.0) << "frame " << index;
    EXPECT_LT(d.offShare, 0.015) << "frame " << index;
    ++compared;
  }
  // Guards against a folder without images, for which the loop would compare nothing and the test
  // would pass.
  EXPECT_GE(compared, 4);
}

INSTANTIATE_TEST_SUITE_P(Samples, ReferenceFrames,
                         ::testing::Values(ReferenceCase{"alarm_1x-json-zip", 161},
                                           ReferenceCase{"matteBitmap_2x-zlib-pb", 30},
                                           ReferenceCase{"audio_biling_2x-zlib-pb", 60},
                                           ReferenceCase{"EmptyState_zip-binary+spec", 563}),
                         [](const auto& info) {
                           std::string name = info.param.sample;
                           // Test names may hold letters, digits and underscores only, so the name
                           // is cut at the first underscore: "matteBitmap_2x-zlib-pb" becomes
                           // "matteBitmap". A new sample needs a different first part, as the
                           // names in a suite must be unique.
                           return name.substr(0, name.find('_'));
                         });

}  // namespace
}  // namespace zov
