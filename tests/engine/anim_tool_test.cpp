// The driver end to end on the engine's record, with the real tools and a
// listener that keeps the work files for inspection.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "common/md5_util.h"
#include "engine/anim_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"
#include "packing_test_util.h"
#include "support/log_recorder.h"
#include "support/media_support.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// Counts what the tool reports. The callbacks take the mutex so that they may arrive on several
// threads; the tests read the fields without it, because convert() returns only after
// waitForWorkers().
struct RecordingListener : ConvertListener {
  std::mutex mutex;
  std::vector<float> progress;
  int errors = 0, completions = 0;
  std::thread::id finalThread;
  void onError() override {
    std::lock_guard lock(mutex);
    ++errors;
    finalThread = std::this_thread::get_id();
  }
  void onProgress(float f) override {
    std::lock_guard lock(mutex);
    progress.push_back(f);
  }
  void onComplete() override {
    std::lock_guard lock(mutex);
    ++completions;
    finalThread = std::this_thread::get_id();
  }
};

// Builds a record for a folder of PNG frames that uses the tools from the build folder. Tests
// change single fields afterwards, before convert(), for instance to point a command at a file
// that does not exist.
std::shared_ptr<CommonArg> pngRecord(const std::string& frames) {
  auto arg = std::make_shared<CommonArg>();
  const std::string mac = test::buildDir() + "/mac/";
  arg->ffmpegCmd = mac + "ffmpeg";
  arg->mp4editCmd = mac + "mp4edit";
  arg->converterCmd = mac + "ZADORedurivod";
  arg->resMediaType = kResPng;
  arg->inputPngDirPath = frames;
  arg->hdrScaleFactor = 1.0f;
  return arg;
}

struct Conversion {
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::string log;
};

// Runs one conversion to its end. The recorder is shared by the whole process, so it is cleared
// just before the start, and its text is copied only after waitForWorkers(), so that lines logged
// by the workers are in it. The recorder is not cleared again, and a test may still query it
// directly.
Conversion convert(const std::shared_ptr<CommonArg>& arg) {
  Conversion run;
  auto tool = AnimTool::create(std::make_shared<FramePacker>(), std::make_shared<GetMaskFrame>(), run.listener);
  test::LogRecorder::instance().clear();
  tool->createAllFrameImage(arg);
  tool->waitForWorkers();
  run.log = test::LogRecorder::instance().text();
  return run;
}

// Ranges are half open, and worker 7 is the last of eight. Each worker gets the whole-number share
// and the last one also takes the remainder: 17 frames give 2 each, so worker 6 has 12 and 13 and
// worker 7 has 14 to 16. With 5 frames the share is 0, and the last worker does them all.
TEST(AnimTool, WorkerRangesSplitTheFrames) {
  EXPECT_EQ(AnimTool::workerRange(0, 5), std::make_pair(0, 0));
  EXPECT_EQ(AnimTool::workerRange(7, 5), std::make_pair(0, 5));
  EXPECT_EQ(AnimTool::workerRange(6, 17), std::make_pair(12, 14));
  EXPECT_EQ(AnimTool::workerRange(7, 17), std::make_pair(14, 17));
  EXPECT_EQ(AnimTool::workerRange(3, 8), std::make_pair(3, 4));
}

TEST(AnimTool, VideoRoadLeavesConfigurationBoxAndDigest) {
  const std::string dir = test::makeScratchDir("anim-h265");
  // A width of 520 is above the 500 pixels up to which plain animations go to the converter, so
  // these frames are packed and encoded by ffmpeg.
  test::makeSoftAlphaFrames(dir + "/frames", 5, 520, 100);
  auto arg = pngRecord(dir + "/frames");
  arg->enableH265 = true;
  arg->enableCrf = true;
  arg->crf = 30;
  const Conversion run = convert(arg);
  ASSERT_EQ(run.listener->completions, 1) << run.log;
  EXPECT_EQ(run.listener->errors, 0);
  // One report at the start and one for each of the five frames, in rising order.
  EXPECT_EQ(run.listener->progress, (std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));

  const std::string w = arg->getWorkOutputDir();
  const std::string product = arg->getFinalFilePath();
  EXPECT_EQ(test::probeVideo(product).codec, "hevc");
  EXPECT_EQ(test::probeVideo(product).frames, 5);
  EXPECT_EQ(test::topLevelBox(product, "zuxt"), test::readFile(w + "zuxc.json"));
  EXPECT_EQ(test::topLevelBoxTypes(product), "ftyp free moov zuxt mdat");  // inserted at index 3, media last
  // The digest is that of the finished product; one taken before the zuxt box was inserted would
  // not match.
  EXPECT_EQ(test::readFile(w + "md5.txt"), Md5Util::digestFile(product).value());
  for (const char* temp : {"tmp_video.mp4", "tmp_video_audio.mp4", "zuxc.bin"})
    EXPECT_FALSE(fs::exists(w + temp)) << temp;
  arg->cleanWorkFiles();
  EXPECT_FALSE(fs::exists(arg->workRootDir));
}

TEST(AnimTool, AFrameThatFailsToPackFailsTheVideoOnce) {
  const std::string dir = test::makeScratchDir("anim-broken");
  test::makeSoftAlphaFrames(dir + "/frames", 9, 520, 60);
  // The check decodes only the first frame, so a broken frame 4 gets past it and fails while being
  // packed.
  test::writeFile(dir + "/frames/004.png", "not a picture");
  auto arg = pngRecord(dir + "/frames");
  const Conversion run = convert(arg);
  EXPECT_EQ(run.listener->completions, 0);
  EXPECT_EQ(run.listener->errors, 1);
  // The start plus nine frames make ten reports.
  EXPECT_EQ(run.listener->progress.size(), 10u);  // the failed frame still counts
  EXPECT_NE(run.log.find("E AnimTool createFrame[4] error:"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("packed frame 004.png is missing"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("run createZov"), std::string::npos);  // ffmpeg never ran on a gap
}

TEST(AnimTool, AFailedResizeIsWarnedAndTheConversionGoesOn) {
  const std::string dir = test::makeScratchDir("anim-noresize");
  test::makeSoftAlphaFrames(dir + "/frames", 3, 1200, 20);
  // The broken picture is met twice: the resize only warns about it, and the single error comes
  // later from packing frame 1, which shows that the run went on.
  test::writeFile(dir + "/frames/001.png", "not a picture");
  testing::internal::CaptureStderr();
  const Conversion run = convert(pngRecord(dir + "/frames"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.listener->errors, 1);
  EXPECT_NE(run.log.find("W AnimTool resize failed\xEF\xBC\x8Cso jump over compatibility mode!\n"), std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("E AnimTool createFrame[1] error:"), std::string::npos) << run.log;
}

TEST(AnimTool, ToolThatCannotStartEndsWithOneError) {
  const std::string dir = test::makeScratchDir("anim-noffmpeg");
  test::makeSoftAlphaFrames(dir + "/frames", 3, 520, 60);
  auto arg = pngRecord(dir + "/frames");
  arg->ffmpegCmd = dir + "/no-ffmpeg-here";
  const Conversion run = convert(arg);
  EXPECT_EQ(run.listener->errors, 1);
  // The searched text spans two log lines, so the error has to follow directly after the start of
  // the command. There is no result line, since no process ever ran.
  EXPECT_NE(run.log.find("I AnimTool run createZov\nE AnimTool createVideo error:"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("createZov result="), std::string::npos);
}

// On the converter road the reason is also traced on standard error, once.
TEST(AnimTool, ConverterThatCannotStartIsTracedAndLoggedOnce) {
  const std::string dir = test::makeScratchDir("anim-noconverter");
  // At 100 by 100, without audio or dynamic items, the frames take the converter road.
  test::makeSoftAlphaFrames(dir + "/frames", 2, 100, 100);
  auto arg = pngRecord(dir + "/frames");
  arg->converterCmd = dir + "/no-converter-here";
  testing::internal::CaptureStderr();
  const Conversion run = convert(arg);
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.listener->errors, 1);
  const std::vector<std::string> errors = test::LogRecorder::instance().linesStartingWith("E AnimTool ");
  // An assertion that stops the test, because errors[0] is read below.
  ASSERT_EQ(errors.size(), 1u) << run.log;
  const std::string prefix = "E AnimTool createVideo error:";
  ASSERT_EQ(errors[0].rfind(prefix, 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("no-converter-here"), std::string::npos) << errors[0];
  // Comparing the whole captured text, not searching in it, is what proves that the reason is
  // traced exactly once and that it is the logged one.
  EXPECT_EQ(trace, "AnimTool: " + errors[0].substr(prefix.size()) + "\n");
}

}  // namespace
}  // namespace zov

namespace zov {
namespace {

TEST(AnimTool, ADynamicItemWithoutMaskSaysWhy) {
  const std::string dir = test::makeScratchDir("no-mask");
  // The mask folder exists but is empty, so the missing 000.png is what fails. The error names the
  // folder by its last element only, while the line before it carries the whole item as JSON.
  std::filesystem::create_directories(dir + "/logo");
  CommonArg arg;
  arg.resMediaType = kResPng;
  arg.inputPngDirPath = dir + "/frames";
  arg.isZuxx = true;
  arg.srcList.items.push_back(test::maskSource(dir + "/logo"));
  arg.srcList.items.back().srcTag = "logo";
  test::LogRecorder::instance().clear();
  EXPECT_FALSE(AnimTool::checkSrc(arg));
  EXPECT_TRUE(test::LogRecorder::instance().contains("I AnimTool zuxx error: src\xEF\xBC\x9A" +
                                                     arg.srcList.items.back().toJson()));
  EXPECT_TRUE(
      test::LogRecorder::instance().contains("E AnimTool dynamic item \"logo\": its mask folder logo has no 000.png"));
}

}  // namespace
}  // namespace zov
