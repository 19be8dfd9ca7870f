// The converter stand-in, run as a program on a frames folder and on a
// Lottie document.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/zip_entries.h"
#include "tool_run.h"

namespace zov::test {
namespace {

namespace fs = std::filesystem;

std::string converterPath() { return buildDir() + "/mac/ZADORedurivod"; }

TEST(ConverterStandIn, ZipsAFramesFolderBesideIt) {
  const std::string dir = makeScratchDir("converter-frames");
  const std::string frames = dir + "/zov_frames";
  fs::create_directories(frames);
  // Makes three 16x16 images named 000.png to 002.png; the start number is given because ffmpeg
  // would otherwise count from 1.
  const ToolRun made = runTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=1", "-frames:v",
                                "3", "-start_number", "0", frames + "/%03d.png"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Frame names beyond three digits still follow in numeric order.
  fs::rename(frames + "/002.png", frames + "/1000.png");
  // Sorted as text, 1000.png would come before 999.png, so this pair tells numeric order from text
  // order. The copy has the same bytes as 001.png, so the names, not the content, tell those two
  // apart.
  fs::copy_file(frames + "/001.png", frames + "/999.png");
  writeFile(frames + "/notes.txt", "not a frame");
  // Taken after the last change to the folder, to show later that the run left its listing as it
  // was.
  const std::vector<std::string> before = listFolder(frames);

  // The path ends in a slash, yet the product must be named after the folder and lie beside it,
  // not inside.
  const ToolRun run = runTool({converterPath(), frames + "/", "25"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The whole listing is compared, so a leftover temporary file would fail the test too.
  EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"zov_frames", "zov_frames.qaz"}));
  EXPECT_EQ(listFolder(frames), before);

  const auto entries = readZipEntries(dir + "/zov_frames.qaz");
  const std::vector<std::string> frameNames = {"000.png", "001.png", "999.png", "1000.png"};
  // One entry more than the frames, for the manifest. notes.txt must not be counted. Stopping here
  // on a mismatch keeps the indexing below in range.
  ASSERT_EQ(entries.size(), 1 + frameNames.size());
  EXPECT_EQ(entries[0].first, "manifest.json");
  const nlohmann::json manifest = nlohmann::json::parse(entries[0].second);
  EXPECT_EQ(manifest["fps"], 25);
  EXPECT_EQ(manifest["frameCount"], 4);
  EXPECT_EQ(manifest["source"], "frames");
  // The manifest is archive entry 0, so frame i is entry i + 1, while the manifest's own list
  // starts at 0.
  for (std::size_t i = 0; i < frameNames.size(); ++i) {
    EXPECT_EQ(entries[i + 1].first, "frames/" + frameNames[i]);
    EXPECT_EQ(manifest["entries"][i], "frames/" + frameNames[i]);
    EXPECT_EQ(entries[i + 1].second, readFile(frames + "/" + frameNames[i])) << frameNames[i];
  }
}

TEST(ConverterStandIn, ZipsALottieDocumentUnderItsNameWithQaz) {
  const std::string dir = makeScratchDir("converter-lottie");
  // The span from ip 0 to op 60 matches the 60 frames expected in the manifest.
  const std::string document = R"({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":100,"h":100,"layers":[]})";
  writeFile(dir + "/lottieFrames.json", document);

  const ToolRun run = runTool({converterPath(), dir + "/lottieFrames.json", "30"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The product's name has .qaz in place of .json, not added after it.
  EXPECT_EQ(listFolder(dir), (std::vector<std::string>{"lottieFrames.json", "lottieFrames.qaz"}));
  EXPECT_EQ(readFile(dir + "/lottieFrames.json"), document);

  const auto entries = readZipEntries(dir + "/lottieFrames.qaz");
  ASSERT_EQ(entries.size(), 2u);
  const nlohmann::json manifest = nlohmann::json::parse(entries[0].second);
  EXPECT_EQ(manifest["fps"], 30);
  EXPECT_EQ(manifest["frameCount"], 60);
  EXPECT_EQ(manifest["source"], "document");
  EXPECT_EQ(entries[1].first, "document/lottieFrames.json");
  // The document must be stored byte for byte, not parsed and written out again.
  EXPECT_EQ(entries[1].second, document);
}

// One way to call the converter wrongly. The name also becomes part of the scratch folder's name,
// so it should be unique and valid in a path.
struct BadCase {
  const char* name;
  // Fills the scratch folder and returns the converter's two arguments.
  std::function<std::vector<std::string>(const std::string& dir)> setup;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class ConverterBadInput : public ::testing::TestWithParam<BadCase> {};

// Runs each bad case and expects a failing exit code, a single line on standard error that starts
// with the program's name, and a folder with the same entries as before.
TEST_P(ConverterBadInput, FailsWithOneLineAndLeavesNoProduct) {
  const BadCase& c = GetParam();
  const std::string dir = makeScratchDir(std::string("converter-bad-") + c.name);
  std::vector<std::string> args = {converterPath()};
  for (std::string& a : c.setup(dir)) args.push_back(std::move(a));
  // Listed after setup, so the case's own input is part of the comparison and only what the
  // converter adds or removes shows.
  const std::vector<std::string> before = listFolder(dir);

  const ToolRun run = runTool(args);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(isOneLine(run.err)) << run.err;
  // rfind with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(run.err.rfind("ZADORedurivod: ", 0), 0u) << run.err;
  EXPECT_EQ(listFolder(dir), before);
}

// Supplies a folder with one file named like a frame, so that the rate is what differs between the
// cases using it.
std::vector<std::string> framesWithRate(const std::string& dir, const std::string& rate) {
  writeFile(dir + "/frames/000.png", "frame");
  return {dir + "/frames/", rate};
}

// The rates "2.5" and "25fps" begin with digits, so a parser that stops at the first odd character
// would take them as 2 and 25. 4294967296 is 2 to the power of 32, which would wrap to 0 in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Converter, ConverterBadInput,
    ::testing::Values(BadCase{"MissingInput",
                              [](const std::string& dir) {
                                // The folder none is not created, so the path leads nowhere.
                                return std::vector<std::string>{dir + "/none/", "25"};
                              }},
                      BadCase{"EmptyFolder",
                              [](const std::string& dir) {
                                fs::create_directories(dir + "/frames");
                                return std::vector<std::string>{dir + "/frames/", "25"};
                              }},
                      BadCase{"FolderWithoutPng",
                              [](const std::string& dir) {
                                // The folder is not empty here, but its one file has another
                                // extension.
                                writeFile(dir + "/frames/000.jpg", "x");
                                return std::vector<std::string>{dir + "/frames/", "25"};
                              }},
                      BadCase{"DocumentNotJson",
                              [](const std::string& dir) {
                                // The text breaks off after a comma, so it has the right extension
                                // but does not parse.
                                writeFile(dir + "/anim.json", "{\"fr\": 30,");
                                return std::vector<std::string>{dir + "/anim.json", "25"};
                              }},
                      BadCase{"DocumentNamedLikeItsProduct",
                              [](const std::string& dir) {
                                // Swapping the extension for .qaz would give the input's own path,
                                // so the product would land on the document.
                                writeFile(dir + "/anim.qaz", "{}");
                                return std::vector<std::string>{dir + "/anim.qaz", "25"};
                              }},
                      BadCase{"RateZero", [](const std::string& dir) { return framesWithRate(dir, "0"); }},
                      BadCase{"RateNegative", [](const std::string& dir) { return framesWithRate(dir, "-25"); }},
                      BadCase{"RateFraction", [](const std::string& dir) { return framesWithRate(dir, "2.5"); }},
                      BadCase{"RateTrailingText", [](const std::string& dir) { return framesWithRate(dir, "25fps"); }},
                      BadCase{"RateTooLarge", [](const std::string& dir) { return framesWithRate(dir, "4294967296"); }},
                      BadCase{"RateMissing",
                              [](const std::string& dir) {
                                writeFile(dir + "/frames/000.png", "frame");
                                // The folder is usable and just the second argument is left out,
                                // which separates this case from the bad rates.
                                return std::vector<std::string>{dir + "/frames/"};
                              }}),
    test::caseName);

}  // namespace
}  // namespace zov::test
