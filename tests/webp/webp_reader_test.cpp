// The animated-WebP reader on the sample files, compared with the real
// decoder, and with stand-in tools that fail in every way.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/temp_dir_util.h"
#include "inputs/input_readers.h"
#include "support/test_support.h"
#include "webp/webp_reference.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// What one run of the reader gives back: its return value, which the tests expect to be the frame
// count on success and -1 on failure, and everything it printed. The log holds all of stdout and
// then all of stderr, so it cannot show how lines of the two streams interleaved.
struct Outcome {
  int result = 0;
  std::string log;
};

// Both captures end before returning, so messages from later assertions reach the console instead
// of the log. The argument is taken by reference because the reader writes the frame rate into it,
// which callers check afterwards.
Outcome readWebp(CommonArg& arg) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Outcome out;
  out.result = WebPConverter::webpAniToPngAndSave(arg);
  out.log = testing::internal::GetCapturedStdout();
  out.log += testing::internal::GetCapturedStderr();
  return out;
}

void setWebp(CommonArg& arg, const std::string& input, const std::string& toolDir) {
  arg.resMediaType = kResWebp;
  arg.webpAniFilePath = input;
  arg.webpmuxCmd = toolDir + "/webpmux";
  arg.dwebpCmd = toolDir + "/dwebp";
}

struct SampleCase {
  const char* name;
  int frames;
  int fps;
};
// GoogleTest finds this overload by argument type and prints the sample's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class WebpSample : public testing::TestWithParam<SampleCase> {};

TEST_P(WebpSample, EveryFrameMatchesTheRealDecoder) {
  const SampleCase& c = GetParam();
  const std::string input = test::makeScratchDir(c.name) + "/" + c.name + ".webp";
  fs::copy_file(test::fixturePath(std::string("webp/") + c.name + ".webp"), input);
  CommonArg arg;
  setWebp(arg, input, test::buildDir() + "/mac");
  const Outcome out = readWebp(arg);
  // This has to be an assertion that stops the test: the loop below reads c.frames files and the
  // same number of reference images.
  ASSERT_EQ(out.result, c.frames) << out.log;
  EXPECT_EQ(arg.fps, c.fps);

  const auto reference = test::referenceFrames(input);
  // Guards the indexing of reference in the loop, which would otherwise run past the end of a
  // shorter list.
  ASSERT_EQ(int(reference.size()), c.frames);
  const std::string framesDir = arg.getFramesDir();
  std::vector<std::string> names;
  // Entries of every kind are counted, so a leftover in this folder, such as a _tmp_000.png from
  // dwebp, raises the total above c.frames.
  for (const auto& entry : fs::directory_iterator(framesDir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(int(names.size()), c.frames) << "temporary files left behind";
  for (int i = 0; i < c.frames; ++i) {
    // No separator is added here, so the join relies on getFramesDir() ending with a slash.
    const auto frame = ImageUtil::read(framesDir + frameFileName(i));
    ASSERT_TRUE(frame) << i;
    // Blending rounds to the nearest value; the real decoder truncates.
    EXPECT_LE(test::largestChannelDifference(*frame, reference[std::size_t(i)]), 1) << c.name << " frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WebpSample,
                         testing::Values(SampleCase{"rotating-squares", 9, 8}, SampleCase{"t3", 5, 1},
                                         SampleCase{"iss634", 42, 14}, SampleCase{"gif-disposal", 6, 5},
                                         SampleCase{"mixed-keyframes", 15, 10}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in parameter
                           // names, so "gif-disposal" becomes "gifdisposal". Names must still
                           // differ once the hyphens are gone.
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

TEST(WebpReader, StillPictureMissingFileAndFifoFailWithoutTouchingTheWorkFolder) {
  const std::string dir = test::makeScratchDir("still");
  const std::string still = dir + "/dark_static.webp", gone = dir + "/gone.webp", fifo = dir + "/pipe.webp";
  fs::copy_file(test::fixturePath("webp/dark_static.webp"), still);
  // Opening a pipe for reading blocks until a writer appears, and none does here. The reader has
  // to look at the file type first, or this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // as a batch folder may list one
  const std::pair<std::string, std::string> cases[] = {
      {still, "WebPConverter\tError:" + still + ": not an animated WebP"},
      {gone, "[getWebpFrameCount] file not exist! file = " + gone},
      {fifo, "WebPConverter\tError:" + fifo + ": not a regular file"}};
  for (const auto& [input, line] : cases) {
    CommonArg arg;
    setWebp(arg, input, test::buildDir() + "/mac");
    const Outcome refused = readWebp(arg);
    EXPECT_EQ(refused.result, -1) << input;
    EXPECT_NE(refused.log.find(line), std::string::npos) << refused.log;
    // Called with false, prepareWorkDir must only name the folder and not create it; otherwise
    // this check could never pass.
    EXPECT_FALSE(fs::exists(TempDirUtil::prepareWorkDir(input, false))) << input;
  }
}

TEST(WebpReader, RefusesAnInputInsideItsOwnWorkFolder) {
  const std::string workDir = TempDirUtil::prepareWorkDir("spin.webp", true);
  // The file name matches the one the work folder was made for, and zov_webps is where the reader
  // puts extracted frames, so this input sits among the reader's own output.
  const std::string input = workDir + "/zov_webps/spin.webp";
  fs::create_directories(workDir + "/zov_webps");
  fs::copy_file(test::fixturePath("webp/t3.webp"), input);
  CommonArg arg;
  setWebp(arg, input, test::buildDir() + "/mac");
  const Outcome out = readWebp(arg);
  EXPECT_EQ(out.result, -1);
  EXPECT_NE(out.log.find("lies inside its own work folder"), std::string::npos) << out.log;
  // The refusal must come before any clearing of the work folder, since clearing it would delete
  // the user's input.
  EXPECT_TRUE(fs::exists(input));
}

// A folder of stand-in tools: webpmux prints a given information text and
// copies a prepared PNG as each frame file; dwebp copies its input.
class WebpStubTools : public testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the running test keeps tests of this fixture from sharing tools or
    // output.
    dir_ = test::makeScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    tools_ = dir_ + "/mac";
    fs::create_directories(tools_);
    input_ = dir_ + "/anim.webp";
    test::writeFile(input_, "RIFF");
    // The opaque green 2 x 1 picture matches the width and height that infoText gives for each
    // frame.
    ASSERT_TRUE(ImageUtil::writePng(Image(2, 1, 0xFF00FF00), dir_ + "/frame.png").ok());
  }

  void tool(const std::string& name, const std::string& body) { test::writeScript(tools_ + "/" + name, body); }
  // webpmux: "-info" prints info.txt; "-get frame N ... -o OUT" runs getRule, then copies frame.png.
  void webpmux(const std::string& info, const std::string& getRule = "") {
    // Passing the text through a file spares it from shell quoting and keeps its line breaks.
    test::writeFile(dir_ + "/info.txt", info);
    tool("webpmux", "if [ \"$1\" = -info ]; then cat '" + dir_ + "/info.txt'; exit 0; fi\n" + getRule + "\ncp '" +
                        dir_ + "/frame.png' \"$6\"");
  }

  // Keeps the frame rate in fps_, because the argument object is gone once this returns.
  Outcome read() {
    CommonArg arg;
    setWebp(arg, input_, tools_);
    Outcome out = readWebp(arg);
    fps_ = arg.fps;
    return out;
  }
  std::string framesDir() const { return TempDirUtil::svgaFramesDir(input_); }

  std::string dir_, tools_, input_;
  int fps_ = 0;
};

std::string infoText(int canvasW, int canvasH, int count, int lines) {
  std::string text = "Canvas size: " + std::to_string(canvasW) + " x " + std::to_string(canvasH) +
                     "\nNumber of frames: " + std::to_string(count) + "\n";
  for (int i = 1; i <= lines; ++i)
    text += std::to_string(i) + ": 2 1 no " + std::to_string(i % 2) + " 0 40 background no 9 lossless\n";
  return text;
}

TEST_F(WebpStubTools, FailingToolsEachEndWithTheirErrorLine) {
  struct Case {
    const char* name;
    // An empty text selects a webpmux that exits with an error instead of printing information.
    std::string info;
    std::string getRule;
    std::string dwebp;  // "" leaves dwebp missing
    std::string expected;
    // False for failures found from webpmux's information alone, which must come before the work
    // folder is made; true for those met while extracting or decoding.
    bool workFolderMade;
  } cases[] = {
      {"webpmux fails", "", "", "cp \"$1\" \"$3\"", "not an animated WebP", false},
      {"huge canvas", infoText(20000, 10, 1, 1), "", "cp \"$1\" \"$3\"", "canvas size 20000 x 10 is out of range",
       false},
      {"canvas over 2^28 pixels", infoText(16384, 16385, 1, 1), "", "cp \"$1\" \"$3\"", "out of range", false},
      {"no frames", infoText(2, 1, 0, 1), "", "cp \"$1\" \"$3\"", "webpmux reports no frames", false},
      {"dwebp missing", infoText(2, 1, 1, 1), "", "", "Cannot run program", true},
      {"dwebp fails", infoText(2, 1, 1, 1), "", "exit 1", "convertWebpsToPng result=fail fileName=000.png", true},
      {"dwebp writes no PNG", infoText(2, 1, 1, 1), "", "echo junk > \"$3\"", "alignPngSizeResult result=fail", true},
      {"fewer frame lines than frames", infoText(2, 1, 2, 1), "", "cp \"$1\" \"$3\"", "001.webp has no frame line",
       true},
      {"frames of a huge canvas", infoText(16384, 16384, 60, 60), "", "cp \"$1\" \"$3\"",
       "60 frames of 16384 x 16384 pixels are 16106127360 pixels to make, more than the limit of 3686400000", false},
  };
  // The size rows sit at the edges of separate limits. 16384 x 16385 is 268451840 pixels, just
  // over 2^28 = 268435456, while 16384 x 16384 is exactly 2^28 and passes, so that 60 such frames
  // reach the check on the total.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a folder made by an earlier row would spoil the workFolderMade check.
    TempDirUtil::deleteDir(TempDirUtil::prepareWorkDir(input_, false));
    // Drops the script of the previous row, so an empty dwebp body really means a missing program.
    // webpmux needs no removal, as each row overwrites it.
    fs::remove(tools_ + "/dwebp");
    if (c.info.empty()) tool("webpmux", "echo 'RIFF header not found' >&2; exit 1");
    else webpmux(c.info, c.getRule);
    if (!c.dwebp.empty()) tool("dwebp", c.dwebp);
    const Outcome out = read();
    EXPECT_EQ(out.result, -1);
    EXPECT_NE(out.log.find(c.expected), std::string::npos) << out.log;
    EXPECT_NE(out.log.find("WebPConverter\tError:" + input_ + ": "), std::string::npos) << out.log;
    EXPECT_EQ(fs::exists(TempDirUtil::prepareWorkDir(input_, false)), c.workFolderMade);
  }
  // A missing webpmux is no fault of the input: the error line must not call it "not an animated WebP".
  fs::remove(tools_ + "/webpmux");
  const Outcome missing = read();
  EXPECT_EQ(missing.result, -1);
  EXPECT_NE(missing.log.find("WebPConverter\tError:" + input_ + ": Cannot run program"), std::string::npos)
      << missing.log;
}

TEST_F(WebpStubTools, RunsTheToolsWithTheirFixedCommandLines) {
  const std::string calls = dir_ + "/calls.txt";
  webpmux(infoText(2, 1, 2, 2), "echo webpmux \"$@\" >> '" + calls + "'");
  tool("dwebp", "echo dwebp \"$@\" >> '" + calls + "'; cp \"$1\" \"$3\"");
  const Outcome out = read();
  ASSERT_EQ(out.result, 2) << out.log;
  const std::string work = TempDirUtil::prepareWorkDir(input_, false);
  std::string expected;
  // Files count from 0 but webpmux counts frames from 1: for "001", n[2] - '0' + 1 gives frame 2.
  for (const char* n : {"000", "001"})
    expected += "webpmux -get frame " + std::to_string(n[2] - '0' + 1) + " " + input_ + " -o " + work + "/zov_webps/" +
                n + ".webp\n";
  for (const char* n : {"000", "001"})
    expected += "dwebp " + work + "/zov_webps/" + n + ".webp -o " + work + "/zov_frames/_tmp_" + n + ".png\n";
  EXPECT_EQ(test::readFile(calls), expected);
  EXPECT_NE(out.log.find("WebPConverter\t[getWebpFrameCount]" + tools_ + "/webpmux\n"), std::string::npos) << out.log;
}

TEST_F(WebpStubTools, FailedExtractionStillDecodesTheFramesBeforeIt) {
  // Frame 6 for webpmux is index 5 in the log and in file names, so 000.png to 004.png must exist
  // and 005.png must not.
  webpmux(infoText(2, 1, 10, 10), "[ \"$3\" = 6 ] && exit 1");
  tool("dwebp", "cp \"$1\" \"$3\"");
  const Outcome out = read();
  EXPECT_EQ(out.result, -1);
  // Each frame lasts 40 ms, and 1000 / 40 = 25.
  EXPECT_EQ(fps_, 25);  // set before the failure
  EXPECT_NE(out.log.find("extractWebAniToWebp result=fail index=5"), std::string::npos) << out.log;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(fs::exists(framesDir() + "/" + frameFileName(i))) << i;
  EXPECT_FALSE(fs::exists(framesDir() + "/005.png"));
}

TEST_F(WebpStubTools, FramesPairWithTheirLinesByIndexUpToTheThousandth) {
  // Odd frame numbers lie at x 1, even ones at x 0, on a 3 × 1 canvas; each
  // frame is disposed of before the next, so a frame shows only its own place.
  // Frames past the 1000th are neither extracted nor made.
  webpmux(infoText(3, 1, 1002, 1002), "[ \"$3\" -gt 1000 ] && exit 1");
  tool("dwebp", "cp \"$1\" \"$3\"");
  const Outcome out = read();
  ASSERT_EQ(out.result, 1000) << out.log.substr(0, 2000);
  EXPECT_NE(out.log.find("WebPConverter\tWarning:the animation has 1002 frames, only the first 1000 are made\n"),
            std::string::npos)
      << out.log.substr(0, 2000);
  EXPECT_FALSE(fs::exists(framesDir() + "/" + frameFileName(1000)));
  for (int index : {100, 101, 998, 999}) {
    const auto frame = ImageUtil::read(framesDir() + "/" + frameFileName(index));
    ASSERT_TRUE(frame) << index;
    // Index 100 is frame 101, which is odd: x is 1, pixels 1 and 2 are green and pixel 0 is clear.
    // Index 101 is frame 102: x is 0 and pixel 2 is clear. A frame paired with its neighbour's
    // line would swap the two patterns.
    const int x = (index + 1) % 2;
    EXPECT_EQ(frame->at(x, 0), 0xFF00FF00u) << index;
    EXPECT_EQ(frame->at(x + 1, 0), 0xFF00FF00u) << index;
    // The one pixel outside the frame must be fully transparent; green here would mean the
    // previous frame was not cleared.
    EXPECT_EQ(frame->at(x == 0 ? 2 : 0, 0), 0u) << index;
  }
}

}  // namespace
}  // namespace zov
