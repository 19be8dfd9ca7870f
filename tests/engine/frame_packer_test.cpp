/*
 * Checks how a picture is packed into one opaque video frame: the colour multiplied by its alpha
 * over black, the alpha channel as grey in an area of its own, and black everywhere else. The
 * tests climb from packFrame on bare pixel buffers, through packImage and writePacked on images,
 * to createFrame, which takes a frame number and goes from PNG file to PNG file. PackImageTest
 * fills its CommonArg by hand from layoutAreas, while CreateFrameTest leaves that to
 * CommonArgTool::check, so frame 000 has to be on disk before the check and the check has to run
 * before createFrame. The last test shares one argument between eight threads.
 */
#include "engine/frame_packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <tuple>

#include "common/frame_file_name.h"
#include "common/path_text.h"
#include "common/picture_budget.h"
#include "engine/bilinear_scaler.h"
#include "engine/common_arg_tool.h"
#include "inputs/png_cache.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::LogRecorder;

// The colour rule in single precision, as the packed pixels are defined.
std::uint32_t premultipliedOverBlack(std::uint32_t v, std::uint32_t a) {
  const float af = float(a) / 255.0f;
  float t = (float(v) / 255.0f) * af;
  // Black's share of the blend is zero whatever the alpha; the term stays so that the steps match
  // the blend formula.
  t = t + (1.0f - af) * 0.0f;
  t = t * 255.0f;
  // The cast cuts the fraction off instead of rounding: shade 200 at alpha 100 gives 78.43 and so
  // 78.
  return std::uint32_t(t);
}

TEST(FramePacker, ColourIsPremultipliedOverBlackAndAlphaIsGrey) {
  // Column is the shade and row is the alpha, so one 256 × 256 picture holds every pair once.
  // Green runs the opposite way and blue at half the speed, which would expose swapped channels.
  Image source(256, 256);
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t v = 0; v < 256; ++v) source.set(int(v), int(a), packArgb(a, v, 255 - v, v / 2));
  Image colour(256, 256), alpha(256, 256);
  const FramePacker packer;
  // The bool picks what is written: false gives the colour over black, true gives the alpha as
  // grey. Both calls read the same source, so the two results can be checked against one pixel.
  packer.packFrame(colour.pixels.data(), 256, FrameRect{0, 0, 256, 256}, false, source.pixels.data(), 256);
  packer.packFrame(alpha.pixels.data(), 256, FrameRect{0, 0, 256, 256}, true, source.pixels.data(), 256);
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t v = 0; v < 256; ++v) {
      ASSERT_EQ(colour.at(int(v), int(a)),
                packArgb(255, premultipliedOverBlack(v, a), premultipliedOverBlack(255 - v, a),
                         premultipliedOverBlack(v / 2, a)))
          << v << " " << a;
      ASSERT_EQ(alpha.at(int(v), int(a)), packArgb(255, a, a, a));
    }
  // A few cases by name: half-transparent red, and single channels.
  std::uint32_t red = 0x80FF0000, packedRed = 0, packedAlpha = 0;
  packer.packFrame(&packedRed, 1, FrameRect{0, 0, 1, 1}, false, &red, 1);
  packer.packFrame(&packedAlpha, 1, FrameRect{0, 0, 1, 1}, true, &red, 1);
  // Red 255 at alpha 128 gives 128, which is 0x80, and the result is opaque although the source
  // was not.
  EXPECT_EQ(packedRed, 0xFF800000u);
  EXPECT_EQ(packedAlpha, 0xFF808080u);
  EXPECT_EQ(premultipliedOverBlack(128, 128), 64u);
  EXPECT_EQ(premultipliedOverBlack(200, 100), 78u);
  EXPECT_EQ(premultipliedOverBlack(255, 1), 1u);
}

class PackImageTest : public ::testing::Test {
 protected:
  void layout(int w, int h, float scale) {
    // The same layout call that the engine's tests use for masks supplies the areas, so no
    // position is worked out by hand here. For a 4 × 2 frame at half scale the alpha area lands at
    // y = 2 + 4 = 6, below the colour and the gap.
    const auto l = CommonArgTool::layoutAreas(w, h, scale);
    arg_.scale = scale;
    arg_.rgbFrame = FrameRect{0, 0, w, h};
    arg_.aFrame = l.aFrame;
    arg_.alphaBelow = l.alphaBelow;
    arg_.gap = 4;
    // Both sides go up to a multiple of 16, so the canvas is usually larger than the areas need: 4
    // × 7 becomes 16 × 16, and the extra pixels must come out black.
    arg_.videoW = std::int32_t(CommonArgTool::roundUp16(l.videoW));
    arg_.videoH = std::int32_t(CommonArgTool::roundUp16(l.videoH));
  }
  CommonArg arg_;
  FramePacker packer_;
};

TEST_F(PackImageTest, HalfScaleAlphaIsABilinearReductionOfTheWholeFrame) {
  // Only the colour area is 4 × 2; the frame given below is larger on purpose, which separates
  // "reduce the whole frame" from "reduce the colour area's block".
  layout(4, 2, 0.5f);
  ASSERT_EQ(arg_.aFrame, (FrameRect{0, 6, 2, 1}));
  // A white frame twice the colour area's size: the alpha area reduces the
  // whole frame, so its two pixels sample halfway between columns 1|2 and
  // 5|6 of rows 1|2, and nothing else counts.
  Image frame(8, 4, 0x00FFFFFF);
  const auto alpha = [&](int x, int y, std::uint32_t a) { frame.set(x, y, a << 24 | 0xFFFFFFu); };
  alpha(1, 1, 0), alpha(2, 1, 40), alpha(1, 2, 80), alpha(2, 2, 120);      // mean 60
  alpha(5, 1, 200), alpha(6, 1, 200), alpha(5, 2, 200), alpha(6, 2, 200);  // mean 200
  // Opaque pixels right beside the samples: a wider filter or a sample shifted by one column would
  // pull the two means away from 60 and 200.
  alpha(3, 1, 255), alpha(0, 3, 255), alpha(7, 0, 255);                    // outside both samples
  const Image packed = packer_.packImage(frame, arg_).value();
  ASSERT_EQ(packed.width, 16);
  ASSERT_EQ(packed.height, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t expected = 0xFF000000u;                                             // gap and margins
      // White times alpha is the alpha itself, and the factor 0x010101 repeats that byte in red,
      // green and blue: alpha 40 at (2, 1) becomes 0xFF282828.
      if (x < 4 && y < 2) expected = 0xFF000000u | (frame.at(x, y) >> 24) * 0x010101u;  // white over black
      // 0x3C is 60 and 0xC8 on the next line is 200, the two means set up above.
      if (y == 6 && x == 0) expected = 0xFF3C3C3Cu;
      if (y == 6 && x == 1) expected = 0xFFC8C8C8u;
      ASSERT_EQ(packed.at(x, y), expected) << x << "," << y;
    }
}

TEST_F(PackImageTest, FullScaleAlphaCopiesTheColourAreasAlpha) {
  layout(3, 2, 1.0f);  // alpha area (0, 6, 3, 2)
  Image frame(3, 2, 0x80FF0000);
  // Clears the bottom right pixel, which must then show as black in both areas: at (2, 1) in the
  // colour and at (2, 6 + 1) in the alpha.
  frame.set(2, 1, 0);
  const Image packed = packer_.packImage(frame, arg_).value();
  EXPECT_EQ(packed.at(0, 0), 0xFF800000u);
  EXPECT_EQ(packed.at(0, 6), 0xFF808080u);
  EXPECT_EQ(packed.at(2, 1), 0xFF000000u);
  EXPECT_EQ(packed.at(2, 7), 0xFF000000u);
}

TEST_F(PackImageTest, AFrameOnePixelWideHasNoAlphaAreaToDraw) {
  layout(1, 40, 0.5f);
  // Half of one pixel is cut down to 0, and packing has to succeed with an empty alpha area
  // instead of failing.
  EXPECT_EQ(arg_.aFrame.w, 0);
  const Image packed = packer_.packImage(Image(1, 40, 0xFFFFFFFF), arg_).value();
  EXPECT_EQ(packed.at(0, 0), 0xFFFFFFFFu);
}

TEST_F(PackImageTest, FramesSmallerThanTheColourAreaFail) {
  layout(100, 60, 0.5f);
  // Turns the outcome into text, so that an unexpected success shows up as "packed" in the failure
  // message.
  const auto failure = [&](const Image& frame) {
    const Result<Image> packed = packer_.packImage(frame, arg_);
    return packed ? std::string("packed") : packed.error().text;
  };
  EXPECT_EQ(failure(Image(99, 60)), "the frame of 99x60 is smaller than the colour area 100x60");
  // The left edge now sits one past the last column. The frame used next has exactly the colour
  // area's size, so the size check passes and the area check is the one that answers.
  arg_.aFrame.x = arg_.videoW;  // outside the video
  EXPECT_EQ(failure(Image(100, 60)), "the alpha area " + arg_.aFrame.toJson() + " lies outside the video size " +
                                         std::to_string(arg_.videoW) + "x" + std::to_string(arg_.videoH));
}

TEST_F(PackImageTest, WritingRowByRowGivesThePackedImage) {
  const std::string dir = test::makeScratchDir("packed-rows");
  // Alpha beside the colour, below it, at full scale, and a frame larger than its colour area.
  for (auto [w, h, scale, frameW, frameH] : {std::tuple{31, 53, 0.5f, 31, 53}, std::tuple{57, 19, 0.5f, 57, 19},
                                             std::tuple{23, 17, 1.0f, 23, 17}, std::tuple{20, 30, 0.5f, 26, 33}}) {
    layout(w, h, scale);
    Image frame(frameW, frameH);
    // Derived from the size, so a failing case gives the same pixels on the next run.
    std::uint32_t seed = std::uint32_t(w * 131 + h);
    // Unsigned arithmetic wraps at 32 bits, which this generator relies on. Alpha varies along
    // with the colours, so both areas get uneven content.
    for (auto& p : frame.pixels) p = (seed = seed * 1664525u + 1013904223u);
    const std::string path = dir + "/packed.png";
    // All rounds write to the same path. Without this assertion a failed write could leave the
    // previous round's picture to be read back.
    ASSERT_TRUE(packer_.writePacked(frame, arg_, path, ImageUtil::PngSpeed::kStoredOpaque).ok());
    EXPECT_EQ(test::readImage(path), packer_.packImage(frame, arg_).value()) << w << "x" << h << " at " << scale;
  }
}

class CreateFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is shared by all tests in the process, so old lines have to go before a test
    // looks for its own.
    LogRecorder::instance().clear();
    frames_ = test::preparePngFramesDir(arg_, "/input/packing");
  }
  // Lays the frames out for the video road, whatever their size.
  void checkForVideo() {
    ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
    // Set after the check, so whatever the check left in this flag does not count.
    arg_.qazOutput = false;
    fs::create_directories(arg_.getPackedFramesDir());
  }
  CommonArg arg_;
  std::string frames_;
  FramePacker packer_;
  GetMaskFrame masks_;
};

TEST_F(CreateFrameTest, WritesThePackedFrameUnderTheSameName) {
  test::writeImage(frames_ + "000.png", Image(20, 10, 0xFF102030));
  // Differs from frame 000 in both colour and alpha, so packing the wrong number would show at
  // once: white at alpha 128 gives 0x80 grey.
  test::writeImage(frames_ + "007.png", Image(20, 10, 0x80FFFFFF));
  checkForVideo();
  ASSERT_TRUE(FramePacker::createFrame(packer_, masks_, arg_, 7).ok());
  const Image packed = test::readImage(arg_.getPackedFramesDir() + "007.png");
  EXPECT_EQ(packed.width, arg_.videoW);
  EXPECT_EQ(packed.at(0, 0), 0xFF808080u);
  // One call handles one frame number; the other frame in the folder is left alone.
  EXPECT_FALSE(fs::exists(arg_.getPackedFramesDir() + "000.png"));
}

TEST_F(CreateFrameTest, AMissingFrameIsLoggedAndWritesNothing) {
  test::writeImage(frames_ + "000.png", Image(20, 10, 0xFF102030));
  const std::string masks = test::makeScratchDir("packer-masks") + "/";
  // The mask for frame 3 exists although the picture does not, so an entry in frameList would mean
  // that masks were placed for a frame that is never written.
  test::writeImage(masks + "003.png", Image(4, 4, 0xFF000000));
  arg_.isZuxx = true;
  arg_.srcList.items.push_back(test::maskSource(masks));
  checkForVideo();
  // A missing picture counts as success with nothing to do, unlike one that cannot be decoded.
  ASSERT_TRUE(FramePacker::createFrame(packer_, masks_, arg_, 3).ok());
  EXPECT_TRUE(LogRecorder::instance().contains("I AnimTool frameIndex=3 is empty"));
  EXPECT_FALSE(fs::exists(arg_.getPackedFramesDir() + "003.png"));
  EXPECT_EQ(arg_.frameList.size(), 0u);

  // Same number, same argument, picture now present: the mask is found, which shows that the
  // missing picture alone kept the entry out before.
  test::writeImage(frames_ + "003.png", Image(20, 10, 0xFF102030));
  ASSERT_TRUE(FramePacker::createFrame(packer_, masks_, arg_, 3).ok());
  ASSERT_EQ(arg_.frameList.size(), 1u);
  // The 20 × 10 colour puts the 10 × 5 alpha area below it at y = 10 + 4 = 14. The mask goes to
  // the right of that area after another gap, at x = 10 + 4 = 14.
  EXPECT_EQ(arg_.frameList.snapshot()[0].obj[0].mFrame, (FrameRect{14, 14, 4, 4}));
}

// The first frame's size lays out the video; a later frame larger than it
// gives the colour area its top-left block and the alpha area its whole self, reduced.
TEST_F(CreateFrameTest, ALargerFrameGivesItsTopLeftBlockToTheColourAndItsWholeToTheAlpha) {
  test::writeImage(frames_ + "000.png", Image(560, 320, 0xFF102030));
  checkForVideo();
  ASSERT_EQ(arg_.aFrame, (FrameRect{0, 324, 280, 160}));
  // Half-transparent shades within the first frame's size, opaque white beyond it.
  Image larger(600, 340, 0xFFFFFFFF);
  // Alpha runs from 100 to 199 here, so no pixel inside the first frame's size is opaque and 255
  // can come only from the white border.
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 560; ++x) larger.set(x, y, packArgb(100 + x % 100, x % 256, y % 256, 77));
  test::writeImage(frames_ + "003.png", larger);
  ASSERT_TRUE(FramePacker::createFrame(packer_, masks_, arg_, 3).ok());

  const Image packed = test::readImage(arg_.getPackedFramesDir() + "003.png");
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 560; ++x) {
      const std::uint32_t p = larger.at(x, y), a = alphaOf(p);
      // Integer division cuts off like the float rule does: 200 * 100 / 255 is 78 in both.
      ASSERT_EQ(packed.at(x, y), packArgb(255, redOf(p) * a / 255, greenOf(p) * a / 255, blueOf(p) * a / 255))
          << x << "," << y;
    }
  // The expected alpha comes from the scaler run over the full 600 × 340, not over the 560 × 320
  // block that the colour uses.
  const Image reduced = BilinearScaler::scale(larger, 280, 160, BilinearScaler::Channels::kAlphaOnly);
  // Guards the comparison below: the last reduced pixel samples around column 598 and row 338,
  // outside the first frame's size.
  ASSERT_EQ(alphaOf(reduced.at(279, 159)), 255u);  // the white beyond the first frame's size shows
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 280; ++x) ASSERT_EQ(packed.at(x, 324 + y), 0xFF000000u | alphaOf(reduced.at(x, y)) * 0x010101u);
  // The budget is counted for the whole process, so anything left in use here would also burden
  // later frames.
  EXPECT_EQ(PictureBudget::process().inUse(), 0u);
}

TEST_F(CreateFrameTest, UndecodableSmallerAndForgedFramesFail) {
  test::writeImage(frames_ + "000.png", Image(20, 10, 0xFF102030));
  checkForVideo();
  test::writeFile(frames_ + "001.png", "no picture");
  test::writeImage(frames_ + "002.png", Image(19, 10));
  // About 1 kB whose header claims 16000 × 16000 pixels, and one beyond any frame's size:
  // both are refused before anything is decoded.
  test::writeFile(frames_ + "003.png", test::forgedPngHeader(16000, 16000));
  test::writeFile(frames_ + "004.png", test::forgedPngHeader(20000, 20000));
  // The first entry names std::pair and the other braces take their type from it.
  for (const auto& [index, message] :
       {std::pair{1, "cannot decode frame /input/packing/001.png"},
        {2, "the frame of 19x10 is smaller than the colour area 20x10"},
        {3, "frame /input/packing/003.png claims 16000x16000 pixels, more than its 1029 bytes can hold"},
        {4,
         "frame /input/packing/004.png is 20000x20000, outside 1 to 16384 pixels a side or over 268435456 pixels"}}) {
    const Status packed = FramePacker::createFrame(packer_, masks_, arg_, index);
    ASSERT_FALSE(packed.ok()) << index << " packed";
    EXPECT_EQ(packed.error().text, message);
    // A refused frame must leave no file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(arg_.getPackedFramesDir() + frameFileName(index))) << index;
  }
  EXPECT_EQ(PictureBudget::process().inUse(), 0u);
}

TEST_F(CreateFrameTest, AnUndecodableMaskFrameFailsTheFrameAndWritesNothing) {
  test::writeImage(frames_ + "000.png", Image(20, 10, 0xFF102030));
  test::writeImage(frames_ + "001.png", Image(20, 10, 0xFF102030));
  const std::string masks = test::makeScratchDir("packer-bad-mask") + "/";
  test::writeImage(masks + "000.png", Image(4, 4, 0xFF000000));
  arg_.isZuxx = true;
  arg_.srcList.items.push_back(test::maskSource(masks));
  // The tag is how the error message names the item.
  arg_.srcList.items[0].srcTag = "logo";
  checkForVideo();
  test::writeFile(masks + "001.png", "garbage");  // spoilt after the masks were measured
  // Keeps whatever the decoder prints out of the test output. The capture has to be ended by the
  // matching call below, before the assertions can leave the test.
  testing::internal::CaptureStderr();
  const Status packed = FramePacker::createFrame(packer_, masks_, arg_, 1);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(packed.ok());
  EXPECT_EQ(packed.error().text,
            "dynamic item \"logo\": cannot decode its mask frame " + lastElement(masks) + "/001.png");
  EXPECT_FALSE(fs::exists(arg_.getPackedFramesDir() + "001.png"));
  // The failing mask must not leave a half-filled entry for the frame.
  EXPECT_EQ(arg_.frameList.size(), 0u);
  EXPECT_EQ(PictureBudget::process().inUse(), 0u);
}

TEST(FramePackerGlow, SoftAlphaAnimationPacksOnEightWorkers) {
  CommonArg arg;
  arg.resMediaType = kResPng;
  arg.inputPngDirPath = test::fixturePath("png/glow");
  // Runs before the check, which needs the input frames in place to count and measure them.
  ASSERT_EQ(PNGCache::cacheInput(arg), 1);
  ASSERT_TRUE(CommonArgTool::check(arg, nullptr));
  ASSERT_EQ(arg.totalFrame, 20);
  EXPECT_EQ(arg.rgbFrame, (FrameRect{0, 0, 237, 135}));
  arg.qazOutput = false;  // small enough for the converter; packed all the same
  fs::create_directories(arg.getPackedFramesDir());

  const FramePacker packer;
  const GetMaskFrame masks;
  std::vector<std::thread> workers;
  std::atomic<int> failures{0};
  for (int k = 0; k < 8; ++k)
    workers.emplace_back([&, k] {
      // Worker k takes frames k, k + 8 and k + 16, so no two workers write the same file. With 20
      // frames, workers 0 to 3 pack three and the others two.
      for (int i = k; i < arg.totalFrame; i += 8) {
        // Failures are only counted here and judged on the main thread after the join.
        if (!FramePacker::createFrame(packer, masks, arg, i).ok()) ++failures;
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(failures.load(), 0);

  for (int i = 0; i < arg.totalFrame; ++i) {
    const std::string name = frameFileName(i);
    const Image input = test::readImage(arg.getFramesDir() + name);
    const Image packed = test::readImage(arg.getPackedFramesDir() + name);
    ASSERT_EQ(packed.width, arg.videoW);
    ASSERT_EQ(packed.height, arg.videoH);
    for (int y = 0; y < 135; ++y)
      for (int x = 0; x < 237; ++x) {
        const std::uint32_t p = input.at(x, y), a = p >> 24;
        ASSERT_EQ(packed.at(x, y), packArgb(255, redOf(p) * a / 255, greenOf(p) * a / 255, blueOf(p) * a / 255));
      }
    // Covers the alpha area, the gap and the margins as well: the whole packed frame has to be
    // opaque.
    for (std::uint32_t p : packed.pixels) ASSERT_EQ(p >> 24, 255u);
  }
}

}  // namespace
}  // namespace zov
