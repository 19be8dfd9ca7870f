// Runs the built zovtool the way a user does: from a folder holding "mac/",
// on PNG frames, audio and mask folders made by Debian's ffmpeg.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/zovtool_run.h"
#include "common/image_util.h"
#include "common/json_util.h"
#include "common/work_area.h"
#include "inputs/input_readers.h"
#include "support/media_support.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;
using test::runShell;

TEST_F(ZovtoolRun, PngFramesBecomeAZovVideo) {
  // Forty frames of 560 by 320, a size that takes the video road and leaves room for the alpha
  // area below the picture.
  test::makeSoftAlphaFrames(work_ + "/frames", 40, 560, 320);
  const auto run =
      convert(R"({"resourceType":"png","inputPath":"frames","fps":20,"bitrate":800,"compatibilityMode":1})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ZovCommand\tExecute CMD info: onComplete"), std::string::npos);
  EXPECT_NE(run.output.find("ZovCommand\tfinal anim file: out/frames.mp4\n"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_directory(work_ + "/output"));  // the default folder is made on every delivery

  const std::string product = work_ + "/out/frames.mp4";
  const auto video = test::probeVideo(product);
  // H.264 in yuv420p has no alpha channel, which is why the alpha travels as a grey area inside
  // the picture.
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  EXPECT_EQ(video.frames, 40);

  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  const auto& info = config["info"];
  EXPECT_EQ(info["f"], 40);
  EXPECT_EQ(info["fps"], 20);
  EXPECT_EQ(info["w"], 560);
  // The box has to describe the video that was really encoded, so its size is compared with what
  // the probe reads from the stream.
  EXPECT_EQ(info["videoW"], video.width);
  EXPECT_EQ(info["videoH"], video.height);
  // A wide frame gets its alpha below.
  EXPECT_EQ(config.dump(), R"({"info":{"aFrame":[0,324,280,160],"f":40,"fps":20,"h":320,"isZuxx":0,"orien":0,)"
                           R"("rgbFrame":[0,0,560,320],"v":2,"videoH":496,"videoW":560,"w":560}})");

  // The alpha area holds the input's alpha, halved, within what the codec keeps.
  const auto decoded = test::decodeFrame(product, 10, work_ + "/frame10.png");
  // Frame 10 of the product is held against 010.png, the input of the same number.
  const auto input = ImageUtil::read(work_ + "/frames/010.png");
  ASSERT_TRUE(decoded && input);
  EXPECT_LT(test::alphaAreaError(*input, *decoded, FrameRect{0, 324, 280, 160}), 6.0);

  // Work folders are gone, the PNG cache stays for the next run.
  EXPECT_FALSE(test::anyWorkRootLeft());
}

TEST_F(ZovtoolRun, AudioIsMergedAsAac) {
  // 25 frames at 25 per second last one second, the same as the tone, so neither stream outlasts
  // the other.
  test::makeSoftAlphaFrames(work_ + "/frames", 25, 520, 200);
  test::makeTone(work_ + "/tone.mp3", 1.0);
  // The empty second argument takes the place of the usual output option, so the product lands in
  // the default folder "output" and not in "out".
  const auto run = convert(R"({"resourceType":"png","inputPath":"frames","fps":25,"audio":"tone.mp3"})", "");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string product = work_ + "/output/frames.mp4";
  const auto audio = test::probeAudio(product);
  EXPECT_EQ(audio.codec, "aac");
  // AAC stores sound in blocks of 1024 samples, so the length rarely comes out at exactly one
  // second.
  EXPECT_NEAR(audio.durationSeconds, 1.0, 0.1);
  EXPECT_EQ(test::probeVideo(product).frames, 25);
}

TEST_F(ZovtoolRun, DynamicItemsGetMaskAreasAndConfiguration) {
  test::makeSoftAlphaFrames(work_ + "/frames", 16, 560, 320);
  // Each mask folder has as many frames as the animation and one opaque rectangle, and the two
  // rectangles do not overlap. Their positions and sizes come back in the checks below.
  test::makeMaskFrames(work_ + "/logo", 16, 560, 320, FrameRect{40, 40, 120, 80});
  test::makeMaskFrames(work_ + "/name", 16, 560, 320, FrameRect{300, 200, 200, 40});
  const auto run = convert(R"({"resourceType":"png","inputPath":"frames","fps":25,"dynamicItems":[
      {"sourceTag":"name","sourceType":"txt","maskPath":"name","fontSize":20,"bold":1},
      {"sourceTag":"logo","sourceType":"img","maskPath":"logo"}]})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string product = work_ + "/out/frames.mp4";
  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  EXPECT_EQ(config["info"]["isZuxx"], 1);
  ASSERT_EQ(config["src"].size(), 2u);
  // The command lists the text first, yet the image leads in the product, because sources are
  // sorted by type.
  EXPECT_EQ(config["src"][0]["srcTag"], "logo");
  EXPECT_EQ(config["src"][0]["srcType"], "img");
  EXPECT_EQ(config["src"][1]["srcTag"], "name");
  EXPECT_EQ(config["src"][1]["style"], "b");
  // The size is that of the mask's opaque rectangle, 120 by 80, not that of the 560 by 320 frame.
  EXPECT_EQ(config["src"][0]["w"], 120);
  EXPECT_EQ(config["src"][0]["h"], 80);
  // One entry for each of the 16 video frames, holding one object for each item visible in it.
  ASSERT_EQ(config["frame"].size(), 16u);
  const auto& obj = config["frame"][0]["obj"];
  ASSERT_EQ(obj.size(), 2u);
  EXPECT_EQ(obj[0]["frame"], nlohmann::json::parse("[40,40,120,80]"));
  // The mask area of a decoded frame is light where the mask is opaque.
  const auto decoded = test::decodeFrame(product, 0, work_ + "/frame0.png");
  ASSERT_TRUE(decoded);
  const auto m = obj[0]["mFrame"];
  // mFrame is x, y, width and height within the video. Moving in by 4 pixels and taking 8 off each
  // size leaves a border of 4 on every side, where lossy coding blurs the mask's edge. Full white
  // would be 255.
  EXPECT_GT(test::meanGrey(*decoded, FrameRect{m[0].get<int>() + 4, m[1].get<int>() + 4, m[2].get<int>() - 8,
                                               m[3].get<int>() - 8}),
            200.0);
}

TEST_F(ZovtoolRun, LargeFramesAreScaledToFit) {
  // The width of 1200 is over the limit of 1080, so the frames cannot be encoded at their own
  // size.
  test::makeSoftAlphaFrames(work_ + "/frames", 8, 1200, 700);
  const auto run = convert(R"({"resourceType":"png","inputPath":"frames","fps":25})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto video = test::probeVideo(work_ + "/out/frames.mp4");
  // Only the upper bounds are checked, so the exact size chosen by the scaling may change without
  // breaking this test.
  EXPECT_LE(video.width, 1080);
  EXPECT_LE(video.height, 1400);
  EXPECT_EQ(video.frames, 8);
}

// The first frame lays the video out; a larger frame later gives the colour
// area its top-left block and the alpha area the whole frame, reduced.
TEST_F(ZovtoolRun, AFrameLargerThanTheFirstIsPackedFromItsTopLeftAndWhole) {
  test::makeSoftAlphaFrames(work_ + "/vary", 6, 560, 320);
  Image larger(600, 340, 0xFFFFFFFF);  // opaque white beyond the first frame's size
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 560; ++x) larger.set(x, y, packArgb(128, 200, 100, 50));
  ASSERT_TRUE(ImageUtil::writePng(larger, work_ + "/vary/003.png").ok());
  const auto run = convert(R"({"resourceType":"png","inputPath":"vary","fps":25,"bitrate":1000,"scale":0.5})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("createFrame["), std::string::npos) << run.output;
  const std::string product = work_ + "/out/vary.mp4";
  EXPECT_EQ(test::probeVideo(product).frames, 6);
  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  EXPECT_EQ(config["info"]["rgbFrame"].dump(), "[0,0,560,320]");
  EXPECT_EQ(config["info"]["aFrame"].dump(), "[0,324,280,160]");

  const auto decoded = test::decodeFrame(product, 3, work_ + "/frame3.png");
  ASSERT_TRUE(decoded);
  // Green 100 at alpha 128 over black is 50, up to the right edge of the colour area.
  EXPECT_NEAR(test::meanGrey(*decoded, FrameRect{20, 20, 500, 280}), 50.0, 4.0);
  EXPECT_NEAR(test::meanGrey(*decoded, FrameRect{520, 20, 36, 280}), 50.0, 4.0);
  // The alpha area shrinks all 600 x 340: the white margin shows at its right and bottom.
  EXPECT_NEAR(test::meanGrey(*decoded, FrameRect{10, 334, 230, 120}), 128.0, 4.0);
  EXPECT_GT(test::meanGrey(*decoded, FrameRect{266, 324, 12, 130}), 240.0);
  EXPECT_GT(test::meanGrey(*decoded, FrameRect{10, 477, 230, 6}), 240.0);
}

TEST_F(ZovtoolRun, SmallAnimationsAndQazGoTheConverterRoad) {
  // At 120 by 90 the same kind of command that gives an mp4 elsewhere goes to the converter, and
  // the product ends in .wymp4.
  test::makeSoftAlphaFrames(work_ + "/small", 6, 120, 90);
  const auto small = convert(R"({"resourceType":"png","inputPath":"small","fps":12})");
  ASSERT_EQ(small.exitCode, 0) << small.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/small.wymp4"));

  // A QAZ input is copied, not encoded, so any bytes will do and must arrive unchanged. Only the
  // last extension is replaced: intro.anim.qaz becomes intro.anim.wymp4.
  test::writeFile(work_ + "/intro.anim.qaz", "qaz bytes");
  const auto qaz = convert(R"({"resourceType":"qaz","inputPath":"intro.anim.qaz"})");
  ASSERT_EQ(qaz.exitCode, 0) << qaz.output;
  EXPECT_EQ(test::readFile(work_ + "/out/intro.anim.wymp4"), "qaz bytes");
  EXPECT_NE(qaz.output.find("ms, result: true"), std::string::npos);
}

// A long-lived process (the window) can be handed a file from its own work
// folder, which preparing that folder would delete before the copy.
TEST(QazCache, InputInsideItsOwnWorkFolderIsRefusedAndKept) {
  // The folder bears the file's own name without the extension, which makes it the work folder
  // that this very input would get.
  const std::string input = WorkArea::runDir() + "/inside/inside.qaz";
  test::writeFile(input, "qaz bytes");
  CommonArg arg;
  arg.resMediaType = kResQaz;
  arg.qazOutput = true;
  arg.qazFilePath = input;
  testing::internal::CaptureStdout();
  // QazCache is called inside the test process, because the path has to lie in the run folder of
  // the process that does the copying.
  const int result = QazCache::cacheQaz(arg);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  const std::string line = "QazCache\tError:" + input + ": the input lies inside its own work folder";
  EXPECT_NE(out.find(line), std::string::npos) << out;
  // The refusal has to come before the work folder is cleared, or the input would be gone by now.
  EXPECT_EQ(test::readFile(input), "qaz bytes");
}

// The failed copy is reported once on each channel.
TEST(QazCache, AnInputThatCannotBeCopiedIsTracedAndLogged) {
  const std::string input = test::makeScratchDir("qaz-missing") + "/missing.qaz";
  CommonArg arg;
  arg.resMediaType = kResQaz;
  arg.qazOutput = true;
  arg.qazFilePath = input;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(QazCache::cacheQaz(arg), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "QazCache: copying " + input + " failed: No such file or directory\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "QazCache\tError:cannot copy " + input + ": No such file or directory\n");
}

struct RateCase {
  const char* name;
  int fps;              // in the command
  int stored;           // in the configuration and the stream
  const char* warning;  // a line that must be printed, or ""
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class ZovtoolRate : public ZovtoolRun, public testing::WithParamInterface<RateCase> {};

// The configuration's rate is the rate the video stream holds.
TEST_P(ZovtoolRate, TheConfigurationAndTheStreamAgree) {
  const auto& c = GetParam();
  test::makeSoftAlphaFrames(work_ + "/frames", 2, 520, 60);
  const auto run =
      convert(std::string(R"({"resourceType":"png","inputPath":"frames","fps":)") + std::to_string(c.fps) + "}");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
  const std::string product = work_ + "/out/frames.mp4";
  EXPECT_EQ(JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"))["info"]["fps"], c.stored);
  EXPECT_EQ(test::probeVideo(product).frameRate, std::to_string(c.stored) + "/1");
}

INSTANTIATE_TEST_SUITE_P(Table, ZovtoolRate,
                         testing::Values(RateCase{"AboveAThousand", 2000, 2000, ""},
                                         RateCase{"HighestStored", 1001000, 1001000, ""},
                                         RateCase{"AboveWhatIsStored", 1001001, 25,
                                                  "ZovCommand\tWarning:bad fps:1001001, and use default value:25\n"}),
                         test::caseName);

struct FailureCase {
  const char* name;
  const char* args;          // after the program; "{cmd}" stands for a file holding command
  const char* command;       // the command file's content, or nullptr
  const char* expectedLine;  // a line fragment that must be printed
  // A refused command: all that standard error holds, which the failure line
  // repeats once; nullptr where standard error is not looked at.
  const char* description = nullptr;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// ZovtoolRun already is a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base class.
class ZovtoolFailure : public ZovtoolRun, public testing::WithParamInterface<FailureCase> {};

TEST_P(ZovtoolFailure, EndsWithMinusOne) {
  const auto& c = GetParam();
  if (c.command) test::writeFile(work_ + "/cmd.json", c.command);
  test::makeSoftAlphaFrames(work_ + "/frames", 2, 520, 60);
  const auto run = runShell("cd '" + work_ + "' && { '" + test::buildDir() + "/zovtool' " + c.args + " 2>err.txt; }");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_NE(run.output.find(c.expectedLine), std::string::npos) << run.output;
  if (c.description) {
    EXPECT_EQ(test::readFile(work_ + "/err.txt"), std::string(c.description) + "\n");
    const std::string line = std::string("ZovCommand\tError:Execute CMD failed: ") + c.description + "\n";
    const auto at = run.output.find(line);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << run.output;
  }
  // The output folder is made only for a delivery, whatever the input's name.
  EXPECT_FALSE(fs::exists(work_ + "/output"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZovtoolFailure,
    testing::Values(
        FailureCase{"NoSuchOption", "-help", nullptr, "ZovCommand\tError:Execute CMD failed: not support"},
        FailureCase{"OutputDirFirst", "-outputDir x", nullptr, "Execute CMD failed: not support"},
        FailureCase{"EmptyArgument", "-configPath ''", nullptr, "Execute CMD failed: not support"},
        FailureCase{"OnlyOption", "-configJSON", nullptr, "Execute CMD failed: MissingValue: -configJSON needs",
                    "MissingValue: -configJSON needs a value after it"},
        FailureCase{"FolderAsCommand", "-configPath .", nullptr,
                    "Execute CMD failed: UnreadableFile: ", "UnreadableFile: cannot read .: Is a directory"},
        FailureCase{"MissingFile", "-configPath nothing.json", nullptr, "Execute CMD failed: UnreadableFile: "},
        FailureCase{"BadBase64", "-configJSON 'e30=\n'", nullptr, "Execute CMD failed: BadBase64: "},
        FailureCase{"BadBase64Character", "-configJSON '*'", nullptr,
                    "Execute CMD failed: BadBase64: ", "BadBase64: Illegal base64 character '*' at 0"},
        FailureCase{"ByteOrderMark", "-configPath cmd.json", "\xEF\xBB\xBF{\"resourceType\":\"png\"}",
                    "Execute CMD failed: BadJson: "},
        FailureCase{"BadJson", "-configPath cmd.json", "{\"resourceType\":", "Execute CMD failed: BadJson: "},
        FailureCase{"NotAnObject", "-configPath cmd.json", "[1]",
                    "Execute CMD failed: BadJson: ", "BadJson: the command is not a JSON object"},
        FailureCase{"DuplicateKey", "-configPath cmd.json", R"({"resourceType":"png","resourceType":"png"})",
                    "Execute CMD failed: BadJson: "},
        FailureCase{"MissingInputPath", "-configPath cmd.json", R"({"resourceType":"png"})",
                    "Execute CMD failed: BadCommand: Bad inputPath params : ", "BadCommand: Bad inputPath params : "},
        FailureCase{"UnknownType", "-configPath cmd.json", R"({"resourceType":"gif","inputPath":"frames"})",
                    "Execute CMD failed because parse Command Args failed!"},
        FailureCase{"MissingAudio", "-configPath cmd.json",
                    R"({"resourceType":"png","inputPath":"frames","audio":"none.mp3"})", "Execute CMD err: onError"},
        FailureCase{"MissingFrames", "-configPath cmd.json", R"({"resourceType":"png","inputPath":"nothing"})",
                    "Execute CMD err: onError"},
        FailureCase{"MissingQaz", "-configPath cmd.json", R"({"resourceType":"qaz","inputPath":"none.qaz"})",
                    "QazCache\tError:cannot copy /"},
        FailureCase{"MissingWebp", "-configPath cmd.json", R"({"resourceType":"webp","inputPath":"a.webp"})",
                    "Execute CMD err: onError"}),
    test::caseName);

// Runs with a tool folder of its own, in which one program is a shell script.
class ZovtoolWithScript : public ZovtoolRun {
 protected:
  void replaceTool(const std::string& tool, const std::string& script) {
    // On the first call "mac" is still a link to a folder shared with other tests. It is swapped
    // for a real folder of links, so that a script replaces a tool for this test alone. A second
    // call finds a real folder and keeps the scripts already placed.
    if (fs::is_symlink(work_ + "/mac")) {
      // Removing a symbolic link leaves its target alone.
      fs::remove(work_ + "/mac");
      fs::create_directories(work_ + "/mac");
      for (const char* name : {"ffmpeg", "mp4edit", "ZADORedurivod"})
        fs::create_symlink(test::buildDir() + "/mac/" + name, work_ + "/mac/" + name);
    }
    // The link has to go before the script is written, because opening a link for writing would
    // overwrite the real program behind it.
    fs::remove(work_ + "/mac/" + tool);
    test::writeScript(work_ + "/mac/" + tool, script);
  }
  // The real program, for a script that passes its call on.
  static std::string real(const std::string& tool) { return fs::canonical(test::buildDir() + "/mac/" + tool).string(); }
};

// A tool step that fails ends the run with -1, its lines logged, nothing delivered.
struct ToolFailureCase {
  const char* name;
  int width;  // 120 takes the converter road, 520 the video road
  const char* tool;
  std::string script;  // "{real}" stands for the real program
  const char* command;
  // Each string is searched for by itself, so the order is checked among the lines joined in one
  // string, not between two strings.
  std::vector<std::string> lines;  // consecutive log lines, in this order
};
void PrintTo(const ToolFailureCase& c, std::ostream* os) { *os << c.name; }

class ZovtoolFailingTool : public ZovtoolWithScript, public testing::WithParamInterface<ToolFailureCase> {};

TEST_P(ZovtoolFailingTool, EndsWithMinusOneAndDeliversNothing) {
  const ToolFailureCase& c = GetParam();
  test::makeSoftAlphaFrames(work_ + "/frames", 3, c.width, 60);
  // The file just has to exist. The one case that names it makes the merge fail in the script,
  // before the real ffmpeg could read it.
  test::writeFile(work_ + "/tone.mp3", "not heard");
  std::string script = c.script;
  // 6 is the length of "{real}". One occurrence is replaced, which is enough for the scripts in
  // the table.
  if (const auto at = script.find("{real}"); at != std::string::npos) script.replace(at, 6, real(c.tool));
  replaceTool(c.tool, script);
  const auto run = convert(c.command);
  EXPECT_EQ(run.exitCode, 255) << run.output;
  for (const std::string& lines : c.lines) EXPECT_NE(run.output.find(lines), std::string::npos) << lines << run.output;
  EXPECT_NE(run.output.find("ZovCommand\tError:Execute CMD err: onError"), std::string::npos);
  // A failed step must not even leave an empty output folder behind.
  EXPECT_FALSE(fs::exists(work_ + "/out"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ZovtoolFailingTool,
    testing::Values(ToolFailureCase{"BoxInsertion",
                                    520,
                                    "mp4edit",
                                    "echo broken >&2\nexit 1\n",
                                    R"({"resourceType":"png","inputPath":"frames","fps":25})",
                                    {"AnimTool\tmergeBin2Zov result=fail\nAnimTool\tmergeBin2Zov fail\n"}},
                    // Encoding runs the real ffmpeg; only the merge, the call with a filter graph, fails.
                    ToolFailureCase{"AudioMerge",
                                    520,
                                    "ffmpeg",
                                    "case \"$*\" in *-filter_complex*) exit 1;; esac\n"
                                    "exec '{real}' \"$@\"\n",
                                    R"({"resourceType":"png","inputPath":"frames","fps":25,"audio":"tone.mp3"})",
                                    {"AnimTool\tcreateZov result=success\nAnimTool\trun mergeAudio2Zov\n",
                                     "AnimTool\tmergeAudio2Zov result=fail\nAnimTool\tmergeAudio2Zov fail\n"}},
                    ToolFailureCase{"Converter",
                                    120,
                                    "ZADORedurivod",
                                    "exit 2\n",
                                    R"({"resourceType":"png","inputPath":"frames","fps":12})",
                                    {"AnimTool\tcreateZov result=fail\nAnimTool\tcreateZov fail\n"}}),
    test::caseName);

TEST_F(ZovtoolWithScript, ConverterRoadPassesTheFramesFolderAndTheRate) {
  test::makeSoftAlphaFrames(work_ + "/small", 3, 120, 90);
  // The script writes each argument on a line of its own and then becomes the real converter, so
  // the run still delivers a product while its arguments can be read afterwards.
  replaceTool("ZADORedurivod",
              "printf '%s\\n' \"$@\" > '" + work_ + "/converter-args'\nexec '" + real("ZADORedurivod") + "' \"$@\"\n");
  const auto run = convert(R"({"resourceType":"png","inputPath":"small","fps":12})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The frames folder lies in the run's own folder, gone with it after delivery.
  const std::string args = test::readFile(work_ + "/converter-args");
  // rfind with position 0 looks at the start of the text alone, so the frames folder has to be the
  // first argument.
  EXPECT_EQ(args.rfind(test::tempDir() + "/zov/run-", 0), 0u) << args;
  // The folder is passed with a closing slash, and the line after it is the frame rate from the
  // command.
  EXPECT_NE(args.find("/zov_frames/small/\n12\n"), std::string::npos) << args;
  EXPECT_NE(run.output.find("AnimTool\trun createZov" + work_ + "/./mac/ZADORedurivod\n"), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/small.wymp4"));
}

// Where "-outputDir" sends the product: the first one counts, a last one
// without a folder and a folder that cannot be made mean the default folder.
struct OutputDirCase {
  const char* name;
  const char* extra;      // the arguments after the command file
  const char* delivered;  // the product, relative to the run's folder
  bool createFailed;      // "create targetOutputDir:... failed!" is logged
};
void PrintTo(const OutputDirCase& c, std::ostream* os) { *os << c.name; }

class ZovtoolOutputDir : public ZovtoolRun, public testing::WithParamInterface<OutputDirCase> {};

TEST_P(ZovtoolOutputDir, DeliversWhereTheFirstFolderSays) {
  const OutputDirCase& c = GetParam();
  test::makeSoftAlphaFrames(work_ + "/small", 2, 120, 90);
  // No folder can be made below a plain file, so "blocker/sub" fails whatever rights the user has.
  test::writeFile(work_ + "/blocker", "a file, not a folder");
  const auto run = convert(R"({"resourceType":"png","inputPath":"small"})", c.extra);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/" + c.delivered)) << run.output;
  // Compares two truth values, so the line must be printed when the folder cannot be made and must
  // be absent in the other cases.
  EXPECT_EQ(run.output.find("create targetOutputDir:") != std::string::npos, c.createFailed) << run.output;
  // A second -outputDir is ignored altogether, so its folder is not even created.
  EXPECT_FALSE(fs::exists(work_ + "/second"));
}

INSTANTIATE_TEST_SUITE_P(
    Delivery, ZovtoolOutputDir,
    testing::Values(OutputDirCase{"GivenTwice", "-outputDir first -outputDir second", "first/small.wymp4", false},
                    OutputDirCase{"LastWithoutFolder", "-outputDir", "output/small.wymp4", false},
                    OutputDirCase{"CannotBeMade", "-outputDir blocker/sub", "output/small.wymp4", true}),
    test::caseName);

TEST_F(ZovtoolRun, UndeliverableProductEndsWithMinusOneAndKeepsTheWorkFiles) {
  test::makeSoftAlphaFrames(work_ + "/frames", 2, 520, 60);
  // A file cannot be created under a name that a folder already holds, so the conversion succeeds
  // and the delivery alone fails.
  fs::create_directories(work_ + "/out/frames.mp4");  // a folder where the product would go
  const auto run = convert(R"({"resourceType":"png","inputPath":"frames"})");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_NE(run.output.find("ZovCommand\tError:the product could not be delivered: cannot create out/frames.mp4: "),
            std::string::npos)
      << run.output;
  // The only copy of the product stays in its work folder.
  EXPECT_TRUE(test::anyWorkRootLeft());
  // The name of the run folder differs between runs, so the walk covers the whole temporary folder
  // and looks for the product by its file name.
  bool productKept = false;
  for (const auto& entry : fs::recursive_directory_iterator(test::tempDir()))
    productKept = productKept || entry.path().filename() == "frames.mp4";
  EXPECT_TRUE(productKept);
}

TEST_F(ZovtoolRun, VersionAndBase64Command) {
  // An argument after -version is listed in the start line but does no harm: the run still ends
  // with 0.
  const auto version = zovtool("-version extra");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.output.find("ZovCommand\tZOV Tool 2.1.0(Vedid1020)\n"), std::string::npos);
  EXPECT_NE(version.output.find("Execute CMD start with[ZOV Tool 2.1.0(Vedid1020)]: [-version, extra]"),
            std::string::npos);
  test::writeFile(work_ + "/intro.qaz", "q");
  // {"resourceType":"qaz","inputPath":"intro.qaz"} without its closing "="
  const auto run = zovtool("-configJSON eyJyZXNvdXJjZVR5cGUiOiJxYXoiLCJpbnB1dFBhdGgiOiJpbnRyby5xYXoifQ");
  // The Base64 text is accepted without its padding. With no -outputDir given, the product goes to
  // "output", and the single byte of the input arrives as it was.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(test::readFile(work_ + "/output/intro.wymp4"), "q");
}

}  // namespace
}  // namespace zov
