/*
 * Checks how a folder of PNG frames is shrunk until it fits a size limit. One factor is chosen
 * from the first frame by stepping down from 1.0; frames and the sources' mask images are scaled
 * by it into new folders, which then take the old names while the originals stay beside them under
 * names ending in "Raw". The fixture builds such folders in scratch space, runs resizeFrame() and
 * judges the outcome by image sizes, by which folders exist and by the error lines in the shared
 * log recorder. The last test calls resizeImage() on single files and compares pixels with
 * BilinearScaler.
 */
#include "engine/png_resizer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <tuple>

#include "common/image_util.h"
#include "common/number_text.h"
#include "engine/bilinear_scaler.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::LogRecorder;

// The expected factor is text so that its last digits count: the factor is reached by repeated
// single-precision subtraction and carries the rounding along, so 0.55 shows up as "0.5500004".
struct FactorCase {
  const char* name;
  int w, h;
  float ratio;
  const char* factor;  // in the float text form
};
// GoogleTest finds this overload through the namespace of FactorCase; without it a failing case
// would be printed as raw bytes.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class ResizeFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ResizeFactor, IsTheFirstSinglePrecisionStepThatFits) {
  const FactorCase& c = GetParam();
  EXPECT_EQ(floatText(PNGResizer::chooseFactor(c.w, c.h, c.ratio, 1080, 1400)), c.factor);
}

// The limits are 1080 and 1400 in each case. The last row shows that the fit is stricter than the
// bare scaled width: at 0.92 a width of 1167 gives 1073, already below 1080, yet the search goes
// on to 0.91, which gives 1061.
INSTANTIATE_TEST_SUITE_P(PNGResizer, ResizeFactor,
                         ::testing::Values(FactorCase{"FitsAlready", 700, 700, 0.5f, "1.0"},
                                           FactorCase{"SecondStep", 720, 1280, 0.5f, "0.99"},
                                           FactorCase{"FullHd", 1920, 1080, 0.5f, "0.5500004"},
                                           FactorCase{"Square1080", 1080, 1080, 0.5f, "0.6600003"},
                                           FactorCase{"TenthStep", 1167, 100, 0.0f, "0.9100001"}),
                         test::caseName);

// With both limits at zero nothing fits. A hundred steps of 0.01 leave about 0.0000007 because of
// rounding, still above zero, so one more step is taken and the search stops at -0.009999329.
// resizeFrame() has to treat such a negative result as a failure.
TEST(PNGResizer, TheSearchEndsAtTheFirstFactorBelowZero) {
  EXPECT_EQ(floatText(PNGResizer::chooseFactor(100, 100, 0.5f, 0, 0)), "-0.009999329");
}

class ResizeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is one shared instance, so lines left by an earlier test would otherwise show
    // up in errors().
    LogRecorder::instance().clear();
    frames_ = test::preparePngFramesDir(arg_, "/input/big");
    // Without the slash, frames_ + "Raw" names the folder beside the frames instead of one inside
    // them.
    frames_.pop_back();  // no trailing "/"
  }
  std::vector<std::string> errors() { return LogRecorder::instance().linesStartingWith("E PNGResizer "); }
  Image sizeOf(const std::string& path) { return test::readImage(path); }

  CommonArg arg_;
  std::string frames_;
};

TEST_F(ResizeFrameTest, ScalesFramesAndMasksAndKeepsTheOriginalsBeside) {
  test::writeImage(frames_ + "/000.png", Image(720, 1280, 0xFF336699));
  test::writeImage(frames_ + "/007.PNG", Image(100, 50, 0x80FFFFFF));
  test::writeFile(frames_ + "/notes.txt", "kept aside");
  const std::string masks = test::makeScratchDir("resize-masks");
  test::writeImage(masks + "/000.png", Image(200, 100, 0xFF000000));
  // A trailing slash on the folder, an empty path and a folder that does not exist are all
  // accepted: the last two are passed over without an error line and without failing the run.
  arg_.srcList.items = {test::maskSource(masks + "/"), test::maskSource(""), test::maskSource("/nowhere")};

  ASSERT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  EXPECT_TRUE(errors().empty());
  const Image first = sizeOf(frames_ + "/000.png");
  // The scaled sides are cut to whole pixels, not rounded: 720 * 0.99 = 712.8 gives 712, and 1280
  // * 0.99 = 1267.2 gives 1267.
  EXPECT_EQ(first.width, 712);
  EXPECT_EQ(first.height, 1267);
  // Blending equal colours gives the same colour, so a plain picture has to keep its exact value.
  EXPECT_EQ(first.at(300, 300), 0xFF336699u);
  // The upper-case extension counts as a frame too: 100 * 0.99 = 99.
  EXPECT_EQ(sizeOf(frames_ + "/007.PNG").width, 99);
  // Whole folders change names, so a file that is no image stays in the old folder and is not
  // carried into the scaled one.
  EXPECT_FALSE(fs::exists(frames_ + "/notes.txt"));
  EXPECT_TRUE(fs::exists(frames_ + "Raw/notes.txt"));
  EXPECT_EQ(sizeOf(frames_ + "Raw/000.png").width, 720);
  EXPECT_EQ(sizeOf(masks + "/000.png").width, 198);
  EXPECT_EQ(sizeOf(masks + "Raw/000.png").width, 200);
  EXPECT_FALSE(fs::exists(frames_ + "-Resized"));
}

// A factor of 1.0 counts as success, with no folder written or renamed.
TEST_F(ResizeFrameTest, FramesThatFitAreLeftAlone) {
  test::writeImage(frames_ + "/000.png", Image(700, 700));
  ASSERT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  EXPECT_FALSE(fs::exists(frames_ + "-Resized"));
  EXPECT_FALSE(fs::exists(frames_ + "Raw"));
}

TEST_F(ResizeFrameTest, UsesTheAlphaRatioTheCheckWillUse) {
  // At the raw ratio 0.3 the frame would fit unscaled; the check lays out at 0.5.
  test::writeImage(frames_ + "/000.png", Image(720, 1280));
  arg_.scale = 0.3f;
  ASSERT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  EXPECT_EQ(sizeOf(frames_ + "/000.png").width, 712);

  CommonArg zuxx;  // with dynamic items the ratio is 0.5 whatever the scale says
  const std::string frames = test::preparePngFramesDir(zuxx, "/input/zuxx");
  test::writeImage(frames + "000.png", Image(540, 1000));
  // The scale of 1.0 set below would ask for more room than the fixed ratio of 0.5; the unchanged
  // width of 540 shows that it was not used.
  zuxx.isZuxx = true;
  zuxx.scale = 1.0f;
  ASSERT_TRUE(PNGResizer(1080, zuxx, 1400).resizeFrame());
  EXPECT_EQ(sizeOf(frames + "000.png").width, 540);
}

// The three runs add up in one log, which is compared at the end in order: an empty folder, a
// folder whose numbering does not start at 000.png, and limits that no factor can meet.
TEST_F(ResizeFrameTest, ReportsWhyNothingWasDone) {
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  test::writeImage(frames_ + "/001.png", Image(8, 8));
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  test::writeImage(frames_ + "/000.png", Image(8, 8));
  EXPECT_FALSE(PNGResizer(0, arg_, 0).resizeFrame());
  EXPECT_EQ(errors(), (std::vector<std::string>{"E PNGResizer [resizeFrame] no input frames",
                                                "E PNGResizer [resizeFrame] first frame 000.png does not exist",
                                                "E PNGResizer [resizeFrame] bad scaleFactor :-0.009999329"}));
  EXPECT_FALSE(fs::exists(frames_ + "Raw"));
}

// The user's name of the frame in both; the trace is the last line on standard error.
TEST_F(ResizeFrameTest, AnUndecodableFirstFrameIsTracedAndLoggedOnce) {
  test::writeFile(frames_ + "/000.png", "no picture");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  const std::string trace = testing::internal::GetCapturedStderr();
  const std::string why = "cannot decode the first frame /input/big/000.png";
  EXPECT_EQ(errors(), std::vector<std::string>{"E PNGResizer [resizeFrame] failed with :" + why});
  const std::string line = "PNGResizer: " + why + "\n";
  // Decoders may print lines of their own first, so only the tail of the captured text is
  // compared; the size check keeps substr() from starting below zero.
  ASSERT_GE(trace.size(), line.size()) << trace;
  EXPECT_EQ(trace.substr(trace.size() - line.size()), line) << trace;
  EXPECT_FALSE(fs::exists(frames_ + "Raw"));
}

TEST_F(ResizeFrameTest, AFailedFrameStopsBeforeAnySwap) {
  // At 1500 wide the frame has to be scaled; had it fitted, the run would have ended before
  // reading the broken second frame.
  test::writeImage(frames_ + "/000.png", Image(1500, 10));
  test::writeFile(frames_ + "/001.png", "broken");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors(), std::vector<std::string>{"E PNGResizer [resizeFrame] failed for :" + frames_ + "/001.png"});
  // The first frame could be scaled but still has its old width here, so the folders were not
  // exchanged.
  EXPECT_EQ(sizeOf(frames_ + "/000.png").width, 1500);

  // A header that no frame can have fails unread, like a broken file.
  LogRecorder::instance().clear();
  test::writeImage(frames_ + "/001.png", Image(1500, 10));
  // 16000 x 16000 is 256 million pixels, far beyond what deflate, at roughly 1032 to 1 at best,
  // can pack into 1029 bytes. The size can therefore be refused from the header, before memory is
  // set aside for the pixels.
  test::writeFile(frames_ + "/002.png", test::forgedPngHeader(16000, 16000));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("002.png claims 16000x16000 pixels, more than its 1029 bytes can hold"), std::string::npos)
      << trace;
  EXPECT_EQ(errors(), std::vector<std::string>{"E PNGResizer [resizeFrame] failed for :" + frames_ + "/002.png"});
}

TEST_F(ResizeFrameTest, FramesOfOtherSizesAreScaledByTheSameFactorFromTheirOwn) {
  test::writeImage(frames_ + "/000.png", Image(720, 1280, 0xFF336699));  // scaled by 0.99
  test::writeImage(frames_ + "/001.png", Image(760, 1300, 0xFF336699));
  test::writeImage(frames_ + "/002.png", Image(300, 200, 0xFF336699));
  ASSERT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  EXPECT_TRUE(errors().empty());
  // The factor is not chosen anew for later frames: 300 x 200 would fit as it is but still becomes
  // 297 x 198, and 760 x 1300 becomes 752 x 1287.
  for (const auto& [name, w, h] : {std::tuple{"000.png", 712, 1267}, {"001.png", 752, 1287}, {"002.png", 297, 198}}) {
    const Image scaled = sizeOf(frames_ + "/" + name);
    EXPECT_EQ(scaled.width, w) << name;
    EXPECT_EQ(scaled.height, h) << name;
  }
}

// Masks are treated more leniently than frames: a broken frame ends the run, while a broken mask
// is logged and missing from the scaled folder, and the run still succeeds.
TEST_F(ResizeFrameTest, AnUnreadableMaskImageIsLeftOutAndTheRestGoesOn) {
  test::writeImage(frames_ + "/000.png", Image(1500, 10));
  const std::string masks = test::makeScratchDir("resize-bad-mask");
  test::writeImage(masks + "/000.png", Image(100, 10, 0xFF000000));
  test::writeFile(masks + "/001.png", "broken");
  arg_.srcList.items = {test::maskSource(masks)};
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors(), std::vector<std::string>{"E PNGResizer [resizeFrame-src] failed for :" + masks + "/001.png"});
  EXPECT_TRUE(fs::exists(masks + "/000.png"));
  EXPECT_FALSE(fs::exists(masks + "/001.png"));
}

// Frames and masks must change together, since masks of one size beside frames of another would no
// longer match. After the failed rename both folders therefore hold their old sizes, and no "Raw"
// folder of the frames is left.
TEST_F(ResizeFrameTest, AFailedMaskRenamePutsTheFramesBack) {
  test::writeImage(frames_ + "/000.png", Image(1500, 10));
  const std::string masks = test::makeScratchDir("resize-stuck");
  test::writeImage(masks + "/000.png", Image(100, 10, 0xFF000000));
  test::writeFile(masks + "Raw/occupied", "x");  // the rename to "Raw" cannot replace it
  arg_.srcList.items = {test::maskSource(masks)};
  EXPECT_FALSE(PNGResizer(1080, arg_, 1400).resizeFrame());
  EXPECT_EQ(errors(), std::vector<std::string>{"E PNGResizer [resizeFrame-src] rename to raw failed"});
  EXPECT_EQ(sizeOf(frames_ + "/000.png").width, 1500);
  EXPECT_FALSE(fs::exists(frames_ + "Raw"));
  EXPECT_EQ(sizeOf(masks + "/000.png").width, 100);
}

TEST_F(ResizeFrameTest, AMaskFolderSharedBySourcesIsScaledOnce) {
  test::writeImage(frames_ + "/000.png", Image(1500, 10));
  const std::string masks = test::makeScratchDir("resize-shared");
  test::writeImage(masks + "/000.png", Image(100, 10, 0xFF000000));
  // Both spellings name the same folder, so duplicates have to be recognised whether or not the
  // slash is there.
  arg_.srcList.items = {test::maskSource(masks), test::maskSource(masks + "/")};
  ASSERT_TRUE(PNGResizer(1080, arg_, 1400).resizeFrame());
  const float s = PNGResizer::chooseFactor(1500, 10, 0.5f, 1080, 1400);
  // A second pass would multiply the width by s once more and miss this value.
  EXPECT_EQ(sizeOf(masks + "/000.png").width, floatToInt(100.0f * s));
}

TEST(PNGResizer, EachImageComesOutAsItsDecodedPictureScaled) {
  const std::string dir = test::makeScratchDir("resize-image");
  Image noisy(301, 157);
  std::uint32_t seed = 9;
  // The generator wraps around at 32 bits and starts from a fixed seed, so the noise is the same
  // on each run. Neighbouring pixels differ strongly, which makes a row or column taken from the
  // wrong place visible.
  for (auto& p : noisy.pixels) p = (seed = seed * 1664525u + 1013904223u);
  test::writeImage(dir + "/noise.png", noisy);
  // Not a PNG: decoded whole by the image reader rather than streamed.
  QImage bmp(64, 40, QImage::Format_RGB32);
  bmp.fill(0xFF4080C0u);
  ASSERT_TRUE(bmp.save(QString::fromStdString(dir + "/picture.png"), "BMP"));
  for (auto [name, w, h] : {std::tuple{"noise.png", 198, 103}, std::tuple{"picture.png", 42, 26}}) {
    const std::string source = dir + "/" + name, target = dir + "/scaled-" + name;
    ASSERT_TRUE(PNGResizer::resizeImage(source, target, 0.6600003f, ImageUtil::PngSpeed::kStored)) << name;
    const Image original = test::readImage(source);
    const Image scaled = test::readImage(target);
    EXPECT_EQ(scaled.width, w) << name;
    EXPECT_EQ(scaled.height, h) << name;
    // Scaling the fully decoded picture in one go is the reference; the file written by
    // resizeImage() must equal it pixel for pixel, whichever way the source was read.
    EXPECT_EQ(test::readImage(target), BilinearScaler::scale(original, floatToInt(float(original.width) * 0.6600003f),
                                                             floatToInt(float(original.height) * 0.6600003f)))
        << name;
  }

  // Damaged half way: no partial copy is left at the target.
  const std::string whole = test::readFile(dir + "/noise.png");
  // Half of the file keeps the header intact, so decoding can start and fails only among the
  // pixels, when output may already have been begun.
  test::writeFile(dir + "/cut.png", whole.substr(0, whole.size() / 2));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PNGResizer::resizeImage(dir + "/cut.png", dir + "/scaled-cut.png", 0.5f, ImageUtil::PngSpeed::kStored));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cut.png"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/scaled-cut.png"));
}

}  // namespace
}  // namespace zov
