/*
 * Tests the check that completes a conversion record before any frame is packed: it counts the
 * frames, measures the first one, lays out the colour and alpha areas, picks the converter or the
 * video road and refuses unusable settings. A typical test calls framesOf() to point the record at
 * a prepared folder, changes a few fields, runs check() and reads the results back from the same
 * record. Reasons for warnings and refusals are read from the log recorder, which all tests share.
 */
#include "engine/common_arg_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/frame_file_name.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
#include "engine/pack_error.h"
#include "packing_test_util.h"
#include "support/test_support.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using test::LogRecorder;

// Each test gets a new fixture and with it a fresh record, but the recorder outlives the tests, so
// SetUp has to empty it; otherwise a line from an earlier test could satisfy errorLogged().
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override { LogRecorder::instance().clear(); }

  // A PNG-frames input whose cached frames folder holds `frames` frames, the first of w × h.
  std::string framesOf(int w, int h, int frames = 1) {
    dir_ = test::preparePngFramesDir(arg_, "/input/anim");
    test::writeImage(dir_ + "000.png", test::filled(w, h, 0x80FFFFFF));
    // The later frames are empty files, which is enough because the check only counts them by name
    // and decodes the first. Tests that call framesOf() again with fewer frames rely on the folder
    // being emptied in between.
    for (int i = 1; i < frames; ++i) test::writeFile(dir_ + frameFileName(i), "");
    return dir_;
  }
  bool errorLogged(const std::string& message) {
    return LogRecorder::instance().contains("E CommonArgTool " + message);
  }

  CommonArg arg_;
  std::string dir_;
};

// One input size and scale with the expected layout. videoW and videoH are the sizes after
// rounding up to multiples of 16; scaleAfter is what check() leaves in the record once the scale
// is limited to 0.5 to 1.
struct LayoutCase {
  const char* name;
  int w, h;
  float scale;
  FrameRect aFrame;
  bool alphaBelow;
  int videoW, videoH;  // rounded
  float scaleAfter;
};
// GoogleTest finds this function by its name and argument type and then shows the case's name in
// messages in place of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CheckLayout : public CheckTest, public ::testing::WithParamInterface<LayoutCase> {};

// For 100 by 100 at scale 0.5 the alpha area is 50 by 50 and starts at 100 + 4 = 104. The video is
// then 154 by 100, which rounds up to 160 by 112. A frame wider than tall gets its alpha area
// below, a tall or square one to the right.
TEST_P(CheckLayout, PlacesTheAlphaAreaAndRoundsTo16) {
  const LayoutCase& c = GetParam();
  framesOf(c.w, c.h);
  arg_.scale = c.scale;
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(arg_.rgbFrame, (FrameRect{0, 0, c.w, c.h}));
  EXPECT_EQ(arg_.aFrame, c.aFrame);
  EXPECT_EQ(arg_.alphaBelow, c.alphaBelow);
  EXPECT_EQ(arg_.videoW, c.videoW);
  EXPECT_EQ(arg_.videoH, c.videoH);
  EXPECT_EQ(arg_.gap, 4);
  EXPECT_FALSE(arg_.growAllowed);
  // NaN is not equal to itself, so a plain comparison would fail even when the scale is left as
  // expected.
  if (std::isnan(c.scaleAfter)) EXPECT_TRUE(std::isnan(arg_.scale));
  else EXPECT_EQ(arg_.scale, c.scaleAfter);
}

// Fractions of the alpha area are cut off: 0.6 · 64 = 38.4 gives 38. In that case the width 60 + 4
// + 36 = 100 becomes 112, while the height of 64 is a multiple of 16 already and stays. The NaN
// scale passes the limits unchanged and gives an alpha area of size 0, yet the gap still counts:
// 104 becomes 112.
INSTANTIATE_TEST_SUITE_P(
    CommonArgTool, CheckLayout,
    ::testing::Values(LayoutCase{"SquareTieGoesRight", 100, 100, 0.5f, {104, 0, 50, 50}, false, 160, 112, 0.5f},
                      LayoutCase{"WideGoesBelow", 400, 100, 0.5f, {0, 104, 200, 50}, true, 400, 160, 0.5f},
                      LayoutCase{"TallGoesRight", 100, 400, 0.5f, {104, 0, 50, 200}, false, 160, 400, 0.5f},
                      LayoutCase{"SmallScaleClampedUp", 100, 100, 0.3f, {104, 0, 50, 50}, false, 160, 112, 0.5f},
                      LayoutCase{"LargeScaleClampedDown", 100, 100, 1.7f, {104, 0, 100, 100}, false, 208, 112, 1.0f},
                      LayoutCase{"MultiplesOf16Stay", 60, 64, 0.6f, {64, 0, 36, 38}, false, 112, 64, 0.6f},
                      LayoutCase{"NotANumberScaleLeavesNoAlphaArea",
                                 100,
                                 100,
                                 std::nanf(""),
                                 {104, 0, 0, 0},
                                 false,
                                 112,
                                 112,
                                 std::nanf("")}),
    test::caseName);

TEST(CommonArgToolLayout, SizesBeyond32BitsAreExactIn64BitsAndPlacesSaturate) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto layout = CommonArgTool::layoutAreas(kMax, kMax, 0.5f);
  // As a float the side rounds up to 2^31, so the alpha side is 2^30; the
  // alpha area's place saturates, the video width does not wrap.
  EXPECT_FALSE(layout.alphaBelow);
  EXPECT_EQ(layout.aFrame, (FrameRect{kMax, 0, 1 << 30, 1 << 30}));
  // 2147483647 + 4 + 1073741824 = 3221225475 does not fit into 32 signed bits. The sizes from
  // layoutAreas() are not yet rounded to 16, as the height below shows.
  EXPECT_EQ(layout.videoW, std::int64_t(kMax) + 4 + (1 << 30));
  EXPECT_EQ(layout.videoH, kMax);
}

// 501 pixels wide keeps the frames on the video road, which packs only the counted frames.
TEST_F(CheckTest, CountsFramesUpToTheFirstGapAndAtMost1000AndSaysWhatIsLeftOut) {
  framesOf(501, 8, 2);
  // Frames 000 and 001 exist and 002 is the gap. Only 003 and 004 count as left out: "0005.png"
  // has a digit too many for its number and "x.png" has no number, so neither is a frame name.
  for (const char* name : {"003.png", "004.png", "0005.png", "x.png"}) test::writeFile(dir_ + name, "");
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(arg_.totalFrame, 2);
  EXPECT_TRUE(
      LogRecorder::instance().contains("W CommonArgTool frame 002.png is missing: the 2 frames after it are left out"));

  LogRecorder::instance().clear();
  // The names run from 000 to 1002; the first 1000 end at 999.png, which leaves 1000, 1001 and
  // 1002.
  framesOf(501, 8, 1003);
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(arg_.totalFrame, 1000);
  EXPECT_TRUE(LogRecorder::instance().contains(
      "W CommonArgTool only the first 1000 frames are used: 3 frames from 1000.png on are left out"));

  LogRecorder::instance().clear();
  framesOf(501, 8, 3);
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(LogRecorder::instance().linesStartingWith("W CommonArgTool").empty());
}

// The converter is handed the whole frames folder, so nothing is left out on its road.
TEST_F(CheckTest, TheConverterRoadLeavesNoFrameOut) {
  framesOf(8, 8, 1003);
  // With 1003 and 1004 absent, the folder has both a gap and more than 1000 frames, the two things
  // that cause a warning on the video road. The count in the record still stops at 1000.
  test::writeFile(dir_ + "1005.png", "");
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(arg_.qazOutput);
  EXPECT_EQ(arg_.totalFrame, 1000);
  EXPECT_TRUE(LogRecorder::instance().linesStartingWith("W CommonArgTool").empty());
}

// A rate that the encoder stores otherwise would reach the stream changed and the configuration not.
TEST_F(CheckTest, FrameRatesAboveTheMaximumFallBackToTheDefault) {
  // 1001000 is the highest rate that is kept. One more is not lowered to that limit but replaced
  // by 25.
  for (const auto& [given, used] :
       {std::pair{1000, 1000}, {1001, 1001}, {1001000, 1001000}, {1001001, 25}, {2147483647, 25}}) {
    framesOf(8, 8);
    arg_.fps = given;
    ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
    EXPECT_EQ(arg_.fps, used) << given;
  }
}

TEST_F(CheckTest, FailuresLogTheirReason) {
  arg_.inputPngDirPath = "/input/none";
  arg_.resMediaType = kResPng;
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(errorLogged("input path invalid " + arg_.getFramesDir()));

  framesOf(8, 8);
  // The folder still holds a frame, but counting starts at 000.png and ends there at once.
  fs::rename(dir_ + "000.png", dir_ + "001.png");
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(errorLogged("totalFrame=0"));
}

// A picture that does not decode leaves the check as PackError, whose
// message the front ends show; the masks' growth ends with the check.
TEST_F(CheckTest, UndecodablePicturesThrowPackError) {
  struct Case {
    bool inMask;  // the mask frame of a dynamic item, else the first frame
    std::string message;
  };
  const std::string masks = test::makeScratchDir("masks-bad");
  // The first frame is named by its path in the input folder, although the file that is read lies
  // in the cached frames folder. A mask frame is named by its item's tag and the last element of
  // its folder.
  for (const Case& c :
       {Case{false, "cannot decode the first frame /input/anim/000.png"},
        Case{true, "dynamic item \"logo\": cannot decode its mask frame " + lastElement(masks) + "/000.png"}}) {
    // Writes a good first frame again for each case, so that in the mask case only the mask can
    // fail.
    framesOf(8, 8);
    arg_.isZuxx = c.inMask;
    arg_.srcList.items.clear();
    if (c.inMask) {
      arg_.srcList.items.push_back(test::maskSource(masks));
      arg_.srcList.items[0].srcTag = "logo";
      test::writeFile(masks + "/000.png", "not a picture");
    } else {
      test::writeFile(dir_ + "000.png", "not a picture");
    }
    testing::internal::CaptureStderr();
    try {
      CommonArgTool::check(arg_, nullptr);
      ADD_FAILURE() << c.message << ": nothing thrown";
    } catch (const PackError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    testing::internal::GetCapturedStderr();
    // Leaving by an exception must reset the flag too, or a later use of the record would still
    // allow growth.
    EXPECT_FALSE(arg_.growAllowed) << c.message;
  }
}

TEST_F(CheckTest, WarnsAboveWidth1504Only) {
  framesOf(1000, 1000);  // 1000 + 4 + 500 = 1504
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_EQ(arg_.videoW, 1504);
  EXPECT_TRUE(LogRecorder::instance().linesStartingWith("W CommonArgTool").empty());

  // The alpha side is 500.5 cut to 500, so the width is 1001 + 4 + 500 = 1505, which rounds up to
  // 1520; the height goes from 1001 to 1008. The warning shows the rounded sizes.
  framesOf(1001, 1001);
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(LogRecorder::instance().contains(
      "W CommonArgTool [Warning] Output video width:1520 or height:1008 is over 1504. Some devices will display "
      "exception. For example green screen!"));
}

// Both sides may be at most 500, and audio or dynamic items rule the converter out at any size.
// The cases go one step over each limit separately.
TEST_F(CheckTest, SmallPlainAnimationsTakeTheConverterRoad) {
  struct Case {
    int w, h;
    bool audio, zuxx, converter;
  };
  const std::string mp3 = test::makeScratchDir("audio") + "/song.mp3";
  test::writeFile(mp3, "id3");
  for (const Case& c :
       {Case{500, 500, false, false, true}, Case{501, 500, false, false, false}, Case{500, 501, false, false, false},
        Case{500, 500, true, false, false}, Case{500, 500, false, true, false}}) {
    // A record of its own for each case, so that audio or dynamic settings do not carry over to
    // the next.
    CommonArg arg;
    dir_ = test::preparePngFramesDir(arg, "/input/anim");
    test::writeImage(dir_ + "000.png", test::filled(c.w, c.h, 0xFF000000));
    arg.needAudio = c.audio;
    if (c.audio) arg.audioPath = mp3;
    arg.isZuxx = c.zuxx;
    ASSERT_TRUE(CommonArgTool::check(arg, nullptr));
    EXPECT_EQ(arg.qazOutput, c.converter) << c.w << "x" << c.h << " audio " << c.audio << " zuxx " << c.zuxx;
  }
}

TEST_F(CheckTest, SvgaDrawnEnlargedIsJudgedAtItsOwnSize) {
  arg_.resMediaType = kResSvga;
  arg_.svgaFilePath = "/input/hello.svga";
  // The frames on disk are drawn at twice their size: 900 / 2 = 450 is within the limit of 500,
  // though 900 itself is not.
  arg_.hdrScaleFactor = 2.0f;
  arg_.hdrUpscaled = true;
  const std::string dir = arg_.getFramesDir();
  test::writeImage(dir + "000.png", test::filled(900, 900, 0xFF000000));
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(arg_.qazOutput);
}

TEST_F(CheckTest, AudioMustExistAndEndInMp3) {
  const std::string dir = test::makeScratchDir("audio-check");
  // The content is no real audio: the check looks only at whether the file exists and at its
  // extension, in upper or lower case.
  test::writeFile(dir + "/song.MP3", "x");
  test::writeFile(dir + "/song.mp4", "x");
  framesOf(600, 600);
  arg_.needAudio = true;
  arg_.audioPath = dir + "/song.MP3";
  EXPECT_TRUE(CommonArgTool::check(arg_, nullptr));
  arg_.audioPath = dir + "/song.mp4";
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(errorLogged("audio file must be mp3 file " + dir + "/song.mp4"));
  arg_.audioPath = dir + "/gone.mp3";
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(errorLogged("audio file not exists [" + dir + "/gone.mp3]"));

  CommonArg svga;  // only the first of several files is tested
  svga.resMediaType = kResSvga;
  svga.svgaFilePath = "/input/hello.svga";
  test::writeImage(svga.getFramesDir() + "000.png", test::filled(8, 8, 0xFF000000));
  svga.audioList = {dir + "/song.MP3", dir + "/gone.mp3"};
  EXPECT_TRUE(CommonArgTool::check(svga, nullptr));
  // With the missing file in front the check fails, and the message prints the whole list although
  // only its first entry was looked at.
  svga.audioList = {dir + "/gone.mp3", dir + "/song.MP3"};
  EXPECT_FALSE(CommonArgTool::check(svga, nullptr));
  EXPECT_TRUE(errorLogged("audio file not exists [" + dir + "/gone.mp3, " + dir + "/song.MP3]"));
}

TEST_F(CheckTest, OnlyTheActiveEncoderSettingIsTested) {
  framesOf(600, 600);
  arg_.enableCrf = true;
  // Both ends of the range are allowed.
  for (int crf : {0, 51}) {
    arg_.crf = crf;
    EXPECT_TRUE(CommonArgTool::check(arg_, nullptr)) << crf;
  }
  for (int crf : {52, -1}) {
    arg_.crf = crf;
    EXPECT_FALSE(CommonArgTool::check(arg_, nullptr)) << crf;
    EXPECT_TRUE(errorLogged("crf=" + std::to_string(crf) + ", no in [0, 51]"));
  }
  // With crf switched off its value of 99 is ignored, and the bitrate is tested in its place.
  arg_.enableCrf = false;
  arg_.crf = 99;
  EXPECT_TRUE(CommonArgTool::check(arg_, nullptr));
  arg_.bitrate = 0;
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  EXPECT_TRUE(errorLogged("bitrate=0"));
}

TEST_F(CheckTest, DynamicSourcesGetIdsAndAMissingMaskFolderIsNoFailure) {
  framesOf(600, 600);
  const std::string masks = test::makeScratchDir("masks-ok");
  arg_.isZuxx = true;
  arg_.scale = 0.9f;
  arg_.srcList.items.resize(2);
  arg_.srcList.items[0].maskPath = "/nowhere/masks";
  arg_.srcList.items[1].maskPath = masks;
  ASSERT_TRUE(CommonArgTool::check(arg_, nullptr));
  // The missing folder is logged as an error, yet the check succeeds and leaves that path as it
  // was. The existing folder gets a trailing slash, and its item takes srcId "1" and z 1 from its
  // place in the list.
  EXPECT_TRUE(errorLogged("src=0,path invalid /nowhere/masks"));
  EXPECT_EQ(arg_.srcList.items[0].maskPath, "/nowhere/masks");
  EXPECT_EQ(arg_.srcList.items[1].maskPath, masks + "/");
  EXPECT_EQ(arg_.srcList.items[1].srcId, "1");
  EXPECT_EQ(arg_.srcList.items[1].z, 1);
  // Dynamic items force the scale to 0.5, even though 0.9 lies within the usual limits.
  EXPECT_EQ(arg_.scale, 0.5f);
}

TEST_F(CheckTest, QazInputPassesOnceItsFramesFolderExists) {
  arg_.resMediaType = kResQaz;
  arg_.qazFilePath = "/input/x.qaz";
  EXPECT_FALSE(CommonArgTool::check(arg_, nullptr));
  fs::create_directories(arg_.getFramesDir());
  EXPECT_TRUE(CommonArgTool::check(arg_, nullptr));
  // Unlike PNG input, where a count of 0 is a failure, this kind passes with an empty folder.
  EXPECT_EQ(arg_.totalFrame, 0);
}

}  // namespace
}  // namespace zov
