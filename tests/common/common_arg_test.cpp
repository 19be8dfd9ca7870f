/*
 * Checks how a CommonArg turns its resource type, input path and flags into work folders, product
 * names and output paths. The path rules are driven by a table whose expected values are
 * templates; expand fills in the run folder and the work root before the comparison. Separate
 * tests cover the printed form, refused inputs, the choice of audio, the removal of work folders
 * and the way back from a work file to the path the user gave.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/common_arg.h"
#include "common/path_text.h"
#include "common/temp_dir_util.h"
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
  // The apostrophe is printed unescaped, and an empty path prints as '' while an unset one prints
  // as 'null'.
  arg.inputPngDirPath = "/w/it's";
  arg.svgaFilePath = "";
  EXPECT_NE(arg.toString().find("scale=1.0, inputPngDirPath='/w/it's', svgaFilePath=''"), std::string::npos);
  EXPECT_EQ(arg.hdrScaleFactor, 0.0f);
  // rfind from position 0 can match only at the start, so this is a prefix test: the default work
  // root lies inside the run folder.
  EXPECT_EQ(arg.workRootDir.rfind(TempDirUtil::zovRoot() + "/", 0), 0u);
}

struct PathCase {
  const char* name;
  // A plain number, so that a row can hold a value outside the named types, such as 9, which must
  // behave like PNG.
  std::int32_t type;
  const char* input;
  // Copied to qazOutput. When true, the product name ends in .wymp4 and the final work file in
  // .qaz; when false, both end in .mp4.
  bool converterRoad;
  float hdr;
  // The factor enters the product name only when this is set: 1.5 gives hello_1.5.wymp4 with true
  // and hello.wymp4 with false.
  bool upscaled;
  // expected, with Z for the run folder and R for the work root
  const char* framesDir;
  const char* workOutputDir;
  const char* productName;
  // For a video this is the work output folder plus the product name. On the converter road it is
  // the frames folder with its last slash replaced by .qaz, so {Z}/hello/zov_frames/ gives
  // {Z}/hello/zov_frames.qaz.
  const char* finalFile;
  // Compared as written, without expand, because it lies beside the input: /w/a/hello.svga gives
  // /w/a/output/, and the folder /w/frames/ gives /w/output/.
  const char* outputDir;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

std::string expand(std::string text) {
  for (auto [key, value] :
       {std::pair<std::string, std::string>{"Z", TempDirUtil::zovRoot()}, {"R", test::tempDir() + "/1000"}}) {
    // Replaces until the placeholder is gone, so a value must not contain its own placeholder or
    // the loop would not end. The 2 added to the key length covers the braces.
    for (std::size_t pos; (pos = text.find("{" + key + "}")) != std::string::npos;)
      text.replace(pos, key.size() + 2, value);
  }
  return text;
}

class PathRules : public testing::TestWithParam<PathCase> {};

TEST_P(PathRules, GiveTheFoldersAndNamesOfEachType) {
  const PathCase& c = GetParam();
  CommonArg arg;
  arg.workRootDir = test::tempDir() + "/1000";
  arg.resMediaType = static_cast<ResourceType>(c.type);
  arg.qazOutput = c.converterRoad;
  arg.hdrScaleFactor = c.hdr;
  arg.hdrUpscaled = c.upscaled;
  // resMediaType has to be set before this point, since the effective type decides which field
  // receives the input. A path put in another type's field would leave the rules without their
  // input.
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
  // Without a folder argument the path falls back to getOutputDir().
  EXPECT_EQ(arg.getOutputFilePath(std::nullopt), std::string(c.outputDir) + c.productName);
}

// GoogleTest refuses instance names that repeat or contain blanks or dashes, which limits what a
// new row may be called.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, PathRules,
    testing::Values(
        PathCase{"SvgaVideo", 2, "/w/a/hello.svga", false, 1.0f, false, "{Z}/hello/zov_frames/",
                 "{Z}/hello/zov_frames/output/", "hello.mp4", "{Z}/hello/zov_frames/output/hello.mp4", "/w/a/output/"},
        PathCase{"SvgaEnlarged", 2, "/w/a/hello.svga", true, 1.5f, true, "{Z}/hello/zov_frames/", "{Z}/hello/",
                 "hello_1.5.wymp4", "{Z}/hello/zov_frames.qaz", "/w/a/output/"},
        PathCase{"SvgaFactorNotDrawn", 2, "/w/a/hello.svga", true, 1.5f, false, "{Z}/hello/zov_frames/", "{Z}/hello/",
                 "hello.wymp4", "{Z}/hello/zov_frames.qaz", "/w/a/output/"},
        PathCase{"PngVideo", 1, "/w/frames/", false, 1.0f, false, "{Z}/zov_frames/frames/", "{R}/output/", "frames.mp4",
                 "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"PngConverter", 1, "/w/frames/", true, 1.0f, false, "{Z}/zov_frames/frames/", "{Z}/zov_frames/",
                 "frames.wymp4", "{Z}/zov_frames/frames.qaz", "/w/output/"},
        // A folder named through "." or ".." is the folder it resolves to, as in the cache.
        PathCase{"PngFolderEndingInDot", 1, "/w/frames/.", false, 1.0f, false, "{Z}/zov_frames/frames/", "{R}/output/",
                 "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"PngConverterFolderEndingInDot", 1, "/w/frames/./", true, 1.0f, false, "{Z}/zov_frames/frames/",
                 "{Z}/zov_frames/", "frames.wymp4", "{Z}/zov_frames/frames.qaz", "/w/output/"},
        PathCase{"PngFolderThroughDotDot", 1, "/w/frames/sub/..", false, 1.0f, false, "{Z}/zov_frames/frames/",
                 "{R}/output/", "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"UnknownTypeIsPng", 9, "/w/frames", false, 1.0f, false, "{Z}/zov_frames/frames/", "{R}/output/",
                 "frames.mp4", "{R}/output/frames.mp4", "/w/output/"},
        PathCase{"Webp", 3, "/w/spin.webp", true, 1.0f, false, "{Z}/spin/zov_frames/", "{Z}/spin/", "spin.wymp4",
                 "{Z}/spin/zov_frames.qaz", "/w/output/"},
        PathCase{"Qaz", 4, "/w/x.qaz", true, 1.0f, false, "{Z}/x/zov_frames/", "{Z}/x/", "x.wymp4",
                 "{Z}/x/zov_frames.qaz", "/w/output/"},
        PathCase{"Lottie", 5, "/w/doc.json", true, 1.0f, false, "{Z}/doc/lottieFrames/", "{Z}/doc/", "doc.wymp4",
                 "{Z}/doc/lottieFrames.qaz", "/w/output/"},
        PathCase{"DottedName", 2, "/my.anim.svga", false, 2.0f, false, "{Z}/my.anim/zov_frames/",
                 "{Z}/my.anim/zov_frames/output/", "my.anim.mp4", "{Z}/my.anim/zov_frames/output/my.anim.mp4",
                 "/output/"}),
    test::caseName);

// The folder is put in front of the file name with no separator added, so a caller must supply the
// final slash. An empty folder counts as none and selects the folder beside the input.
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
  // Without the extension these leave an empty name, a dot or two dots, or have no extension to
  // remove. A name of one or two dots would make {Z}/name resolve to the run folder itself or its
  // parent, which cleaning must not touch.
  for (const char* bad : {"/w/.svga", "/w/..svga", "/w/...svga", "/w/noext", ""}) {
    arg.svgaFilePath = bad;
    EXPECT_THROW(arg.getFramesDir(), PathError) << bad;
    EXPECT_NO_THROW(arg.cleanWorkFiles()) << bad;  // silent, and deletes nothing
  }
  CommonArg png;
  EXPECT_EQ(png.getWorkOutputDir(), png.workRootDir + "/output/");  // needs no input path
  EXPECT_THROW(png.getFramesDir(), PathError);
}

// The two types take audio from different fields. SVGA goes by audioList, so needAudio with an
// audioPath is not enough; PNG needs both audioPath and needAudio, and its list is then that
// single path.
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

// For SVGA the whole folder named after the input goes, while its neighbours in the run folder
// stay. For PNG the work root goes, but the frames kept under the run folder remain.
TEST(CommonArg, CleanWorkFilesRemovesOnlyTheConversionsFolders) {
  namespace fs = std::filesystem;
  const std::string t = test::tempDir(), z = TempDirUtil::zovRoot();
  CommonArg png;
  png.resMediaType = kResPng;
  png.inputPngDirPath = "/w/frames";
  png.workRootDir = t + "/1000";
  test::writeFile(z + "/zov_frames/frames/000.png", "x");
  test::writeFile(t + "/1000/output/frames.mp4", "x");
  png.cleanWorkFiles();
  // The second call finds the work root already gone and must accept that quietly.
  png.cleanWorkFiles();
  EXPECT_TRUE(fs::exists(z + "/zov_frames/frames/000.png"));
  EXPECT_FALSE(fs::exists(t + "/1000"));

  CommonArg svga;
  svga.resMediaType = kResSvga;
  svga.svgaFilePath = "/w/a/hello.svga";
  test::writeFile(z + "/hello/zov_frames/output/hello.mp4", "x");
  test::writeFile(z + "/other/keep", "x");
  svga.cleanWorkFiles();
  EXPECT_FALSE(fs::exists(z + "/hello"));
  EXPECT_TRUE(fs::exists(z + "/other/keep"));
}

}  // namespace
}  // namespace zov

namespace zov {
namespace {

TEST(CommonArg, WorkFilesAreNamedAsTheUserKnowsThem) {
  CommonArg png;
  png.resMediaType = kResPng;
  png.inputPngDirPath = "/w/frames";
  CommonArg svga;
  svga.resMediaType = kResSvga;
  svga.svgaFilePath = "/w/a/hello.svga";
  const std::string z = TempDirUtil::zovRoot();
  // A PNG work frame has a counterpart in the user's folder, so the name maps straight back. An
  // SVGA frame has none, so the text names the drawing's source instead.
  EXPECT_EQ(png.userPathOf(z + "/zov_frames/frames/007.png"), "/w/frames/007.png");
  EXPECT_EQ(svga.userPathOf(z + "/hello/zov_frames/007.png"), "007.png drawn from /w/a/hello.svga");
  EXPECT_EQ(png.userPathOf("/elsewhere/007.png"), "/elsewhere/007.png");
  // With no input set the frames folder cannot be worked out, yet this must return the path
  // unchanged rather than throw.
  CommonArg unset;
  EXPECT_EQ(unset.userPathOf("/x/007.png"), "/x/007.png");
}

}  // namespace
}  // namespace zov
