#include <gtest/gtest.h>

#include <filesystem>

#include "common/common_arg.h"
#include "common/path_text.h"
#include "support/test_support.h"

namespace zov {
namespace {

TEST(CommonArg, TextFormOfNewRecord) {
  CommonArg arg;
  EXPECT_EQ(arg.toString(),
            "CommonArg{ffmpegCmd='ffmpeg', mp4editCmd='mp4edit', enableH265=false, fps=25, enableCrf=false, "
            "bitrate=1000, crf=29, scale=0.5, inputPngDirPath='null', svgaFilePath='null', needAudio=false, "
            "audioPath='null'}");
  arg.scale = 1.0f;
  arg.inputPngDirPath = "/w/it's";
  arg.svgaFilePath = "";
  EXPECT_NE(arg.toString().find("scale=1.0, inputPngDirPath='/w/it's', svgaFilePath=''"), std::string::npos);
  EXPECT_EQ(arg.hdrScaleFactor, 0.0f);
  EXPECT_EQ(arg.workRootDir.rfind(test::tempDir() + "/", 0), 0u);
}

struct PathCase {
  const char* name;
  std::int32_t type;
  const char* input;
  bool converterRoad;
  float hdr;
  bool upscaled;
  // expected, with T for the temporary folder and R for the work root
  const char* framesDir;
  const char* workOutputDir;
  const char* productName;
  const char* finalFile;
  const char* outputDir;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string expand(std::string text) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"T", test::tempDir()}, {"R", test::tempDir() + "/1000"}}) {
    for (std::size_t pos; (pos = text.find("{" + key + "}")) != std::string::npos;) text.replace(pos, key.size() + 2, value);
  }
  return text;
}

class PathRules : public testing::TestWithParam<PathCase> {};

TEST_P(PathRules, GiveTheFoldersAndNamesOfEachType) {
  const PathCase& c = GetParam();
  CommonArg arg;
  arg.workRootDir = test::tempDir() + "/1000";
  arg.resMediaType = c.type;
  arg.qazOutput = c.converterRoad;
  arg.hdrScaleFactor = c.hdr;
  arg.hdrUpscaled = c.upscaled;
  switch (arg.effectiveType()) {
    case kResSvga: arg.svgaFilePath = c.input; break;
    case kResWebp: arg.webpAniFilePath = c.input; break;
    case kResQaz: arg.qazFilePath = c.input; break;
    case kResLottie: arg.lottieFilePath = c.input; break;
    default: arg.inputPngDirPath = c.input;
  }
  EXPECT_EQ(arg.getFramesDir(), expand(c.framesDir));
  EXPECT_EQ(arg.getWorkOutputDir(), expand(c.workOutputDir));
  EXPECT_EQ(arg.getPackedFramesDir(), expand(c.workOutputDir) + "frames/");
  EXPECT_EQ(arg.getOutputFileName(), c.productName);
  EXPECT_EQ(arg.getFinalFilePath(), expand(c.finalFile));
  EXPECT_EQ(arg.getOutputDir(), c.outputDir);
  EXPECT_EQ(arg.getOutputFilePath(std::nullopt), std::string(c.outputDir) + c.productName);
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, PathRules,
    testing::Values(
        PathCase{"SvgaVideo", 2, "/w/a/hello.svga", false, 1.0f, false, "{T}/zov/hello/zov_frames/",
                 "{T}/zov/hello/zov_frames/output/", "hello.mp4", "{T}/zov/hello/zov_frames/output/hello.mp4", "/w/a/output/"},
        PathCase{"SvgaEnlarged", 2, "/w/a/hello.svga", true, 1.5f, true, "{T}/zov/hello/zov_frames/", "{T}/zov/hello/",
                 "hello_1.5.wymp4", "{T}/zov/hello/zov_frames.qaz", "/w/a/output/"},
        PathCase{"SvgaFactorNotDrawn", 2, "/w/a/hello.svga", true, 1.5f, false, "{T}/zov/hello/zov_frames/",
                 "{T}/zov/hello/", "hello.wymp4", "{T}/zov/hello/zov_frames.qaz", "/w/a/output/"},
        PathCase{"PngVideo", 1, "/w/frames/", false, 1.0f, false, "{T}/zov/zov_frames/frames/", "{R}/output/",
                 "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"PngConverter", 1, "/w/frames/", true, 1.0f, false, "{T}/zov/zov_frames/frames/", "{T}/zov/zov_frames/",
                 "frames.wymp4", "{T}/zov/zov_frames/frames.qaz", "/w/output/"},
        // A folder named through "." or ".." is the folder it resolves to, as in the cache.
        PathCase{"PngFolderEndingInDot", 1, "/w/frames/.", false, 1.0f, false, "{T}/zov/zov_frames/frames/",
                 "{R}/output/", "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"PngConverterFolderEndingInDot", 1, "/w/frames/./", true, 1.0f, false, "{T}/zov/zov_frames/frames/",
                 "{T}/zov/zov_frames/", "frames.wymp4", "{T}/zov/zov_frames/frames.qaz", "/w/output/"},
        PathCase{"PngFolderThroughDotDot", 1, "/w/frames/sub/..", false, 1.0f, false, "{T}/zov/zov_frames/frames/",
                 "{R}/output/", "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"UnknownTypeIsPng", 9, "/w/frames", false, 1.0f, false, "{T}/zov/zov_frames/frames/", "{R}/output/",
                 "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"Webp", 3, "/w/spin.webp", true, 1.0f, false, "{T}/zov/spin/zov_frames/", "{T}/zov/spin/",
                 "spin.wymp4", "{T}/zov/spin/zov_frames.qaz", "/w/output/"},
        PathCase{"Qaz", 4, "/w/x.qaz", true, 1.0f, false, "{T}/zov/x/zov_frames/", "{T}/zov/x/", "x.wymp4",
                 "{T}/zov/x/zov_frames.qaz", "/w/output/"},
        PathCase{"Lottie", 5, "/w/doc.json", true, 1.0f, false, "{T}/zov/doc/lottieFrames/", "{T}/zov/doc/", "doc.wymp4",
                 "{T}/zov/doc/lottieFrames.qaz", "/w/output/"},
        PathCase{"DottedName", 2, "/my.anim.svga", false, 2.0f, false, "{T}/zov/my.anim/zov_frames/",
                 "{T}/zov/my.anim/zov_frames/output/", "my.anim.mp4", "{T}/zov/my.anim/zov_frames/output/my.anim.mp4",
                 "/output/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommonArg, OutputFilePathJoinsFolderAsText) {
  CommonArg arg;
  arg.resMediaType = kResSvga;
  arg.svgaFilePath = "/w/a/hello.svga";
  EXPECT_EQ(arg.getOutputFilePath("/x/out"), "/x/outhello.mp4");
  EXPECT_EQ(arg.getOutputFilePath("/x/out/"), "/x/out/hello.mp4");
  EXPECT_EQ(arg.getOutputFilePath(""), "/w/a/output/hello.mp4");
}

TEST(CommonArg, RulesFailOnUnsetOrNamelessInput) {
  CommonArg arg;
  arg.resMediaType = kResSvga;
  EXPECT_THROW(arg.getFramesDir(), PathError);
  for (const char* bad : {"/w/.svga", "/w/..svga", "/w/...svga", "/w/noext", ""}) {
    arg.svgaFilePath = bad;
    EXPECT_THROW(arg.getFramesDir(), PathError) << bad;
    EXPECT_NO_THROW(arg.cleanWorkFiles()) << bad;  // silent, and deletes nothing
  }
  CommonArg png;
  EXPECT_EQ(png.getWorkOutputDir(), png.workRootDir + "/output/");  // needs no input path
  EXPECT_THROW(png.getFramesDir(), PathError);
}

TEST(CommonArg, AudioRules) {
  CommonArg svga;
  svga.resMediaType = kResSvga;
  svga.needAudio = true;
  svga.audioPath = "/a.mp3";
  EXPECT_FALSE(svga.hasAudio());
  svga.audioList = {"/w/audio/x.mp3"};
  EXPECT_TRUE(svga.hasAudio());
  EXPECT_EQ(svga.getAudioList(), svga.audioList);

  CommonArg png;
  png.resMediaType = kResPng;
  EXPECT_TRUE(png.getAudioList().empty());
  png.audioPath = "/a.mp3";
  EXPECT_FALSE(png.hasAudio());
  png.needAudio = true;
  EXPECT_TRUE(png.hasAudio());
  EXPECT_EQ(png.getAudioList(), std::vector<std::string>{"/a.mp3"});
}

TEST(CommonArg, CleanWorkFilesRemovesOnlyTheConversionsFolders) {
  namespace fs = std::filesystem;
  const std::string t = test::tempDir();
  CommonArg png;
  png.resMediaType = kResPng;
  png.inputPngDirPath = "/w/frames";
  png.workRootDir = t + "/1000";
  test::writeFile(t + "/zov/zov_frames/frames/000.png", "x");
  test::writeFile(t + "/1000/output/frames.mp4", "x");
  png.cleanWorkFiles();
  png.cleanWorkFiles();
  EXPECT_TRUE(fs::exists(t + "/zov/zov_frames/frames/000.png"));
  EXPECT_FALSE(fs::exists(t + "/1000"));

  CommonArg svga;
  svga.resMediaType = kResSvga;
  svga.svgaFilePath = "/w/a/hello.svga";
  test::writeFile(t + "/zov/hello/zov_frames/output/hello.mp4", "x");
  test::writeFile(t + "/zov/other/keep", "x");
  svga.cleanWorkFiles();
  EXPECT_FALSE(fs::exists(t + "/zov/hello"));
  EXPECT_TRUE(fs::exists(t + "/zov/other/keep"));
}

}  // namespace
}  // namespace zov
