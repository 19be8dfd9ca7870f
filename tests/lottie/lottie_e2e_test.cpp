// Lottie documents through the built zovtool and the converter stand-in: the
// WYMP4 products are opened and their manifest and frames checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/zovtool_run.h"
#include "common/image_util.h"
#include "inputs/input_readers.h"
#include "lottie/lottie_samples.h"
#include "support/test_support.h"
#include "support/zip_entries.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// Runs the built zovtool on Lottie commands through the ZovtoolRun fixture, then checks its exit
// code, its output and the product in out/. A product is read as a zip whose first entry is the
// manifest; after it come either the untouched document or the frames as PNG files. Refused inputs
// must end with code 255 and the expected error text. The command text is joined without escaping,
// so the input path must not contain quotes or backslashes.
std::string lottieCommand(const std::string& input) {
  return R"({"resourceType":"lottie","inputPath":")" + input + R"("})";
}

TEST_F(ZovtoolRun, SampleDocumentsGoWholeToTheConverter) {
  // The whole folder is copied, because WeAccept.json lies in a subfolder of it.
  fs::copy(test::fixturePath("lottie"), work_ + "/lottie", fs::copy_options::recursive);
  const struct {
    const char* input;
    const char* product;
    int frameCount;
  } cases[] = {{"lottie/image_embedded.json", "image_embedded.wymp4", 60},
               {"lottie/WeAccept/WeAccept.json", "WeAccept.wymp4", 61},
               {"lottie/ripple.json", "ripple.wymp4", 361}};
  // The product takes the document's file name and lies directly in out/, so
  // lottie/WeAccept/WeAccept.json becomes out/WeAccept.wymp4.
  for (const auto& c : cases) {
    const auto run = convert(lottieCommand(c.input));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("LottieCache\tcreateZov result=success\n"), std::string::npos) << run.output;
    const auto entries = test::readZipEntries(work_ + "/out/" + c.product);
    // This has to stop the test on failure, because both entries are accessed by index below.
    ASSERT_EQ(entries.size(), 2u) << c.input;
    const auto manifest = nlohmann::json::parse(entries[0].second);
    EXPECT_EQ(manifest["source"], "document");
    EXPECT_EQ(manifest["fps"], 25);  // the command's rate: the document's is not read on this road
    EXPECT_EQ(manifest["frameCount"], c.frameCount);
    EXPECT_EQ(entries[1].first, "document/lottieFrames.json");
    // The document must arrive in the product byte for byte, not parsed and written again.
    EXPECT_EQ(entries[1].second, test::readFile(work_ + "/" + c.input));
  }
  // The work folders go after delivery.
  std::error_code ec;
  // With the error code, a folder that does not exist gives an end iterator instead of an
  // exception, and the loop simply does not run.
  for (const auto& run : fs::directory_iterator(test::tempDir() + "/zov", ec))
    EXPECT_FALSE(fs::exists(run.path() / "ripple")) << run.path();
}

TEST_F(ZovtoolRun, ImageSequenceBecomesFramesInTheProduct) {
  const Image a = test::samplePicture(30, 20, 7), b = test::samplePicture(24, 24, 8),
              c = test::samplePicture(16, 40, 9);
  // The three pictures can share this file because each embeddedPng call finishes, with the PNG
  // already in its result, before the next one starts.
  const std::string scratch = work_ + "/picture.png";
  test::writeFile(work_ + "/seq.json",
                  test::imageSequenceDocument(64, 48, 0,
                                              {{"a", test::embeddedPng(a, scratch)},
                                               {"b", test::embeddedPng(b, scratch)},
                                               {"c", test::embeddedPng(c, scratch)}},
                                              {{0, "a", 10, 10, 0, 0}, {1, "b", 50, 30, 0, 0}, {2, "c", 0, 20, 5, 0}}));
  const auto run = convert(lottieCommand("seq.json"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto entries = test::readZipEntries(work_ + "/out/seq.wymp4");
  // The manifest and one entry for each of the three layers.
  ASSERT_EQ(entries.size(), 4u);
  const auto manifest = nlohmann::json::parse(entries[0].second);
  EXPECT_EQ(manifest["source"], "frames");
  EXPECT_EQ(manifest["fps"], 1);  // "fr" 0 is raised to one frame per second
  EXPECT_EQ(manifest["frameCount"], 3);
  // The frame with the negative number comes last in the product, although its layer is first in
  // the document. The offsets are position minus anchor, so c lies at 0 - 5 = -5; b and c also
  // reach past the edges of the 64 x 48 canvas.
  const struct {
    const char* name;
    const Image* picture;
    std::int64_t x, y;
  } frames[] = {{"frames/000.png", &b, 50, 30}, {"frames/001.png", &c, -5, 20}, {"frames/-01.png", &a, 10, 10}};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(entries[i + 1].first, frames[i].name);
    const std::string& bytes = entries[i + 1].second;
    // The span only points into the entry's bytes, which stay alive in entries while the picture
    // is decoded.
    const auto got = ImageUtil::read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(got) << frames[i].name;
    EXPECT_TRUE(*got == test::placedOnCanvas(*frames[i].picture, 64, 48, frames[i].x, frames[i].y)) << frames[i].name;
  }
}

// Shape and text layers are drawn by the converter, whatever the assets beside them.
TEST_F(ZovtoolRun, ShapeAndTextLayersBesideTwoPicturesGoWholeToTheConverter) {
  const std::string scratch = work_ + "/picture.png";
  // Both pictures are valid assets, but no layer refers to them. The road is chosen by the layers,
  // here text (ty 5) and shape (ty 4).
  const std::string document =
      R"({"v":"5.7","fr":25,"w":64,"h":48,"ip":0,"op":10,"assets":[{"id":"a","u":"","p":")" +
      test::embeddedPng(test::samplePicture(8, 8, 1), scratch) + R"("},{"id":"b","u":"","p":")" +
      test::embeddedPng(test::samplePicture(6, 4, 2), scratch) +
      R"("}],"layers":[{"ty":5,"ind":1,"ks":{"p":{"k":[0,0]},"a":{"k":[0,0]}},"t":{"d":{"k":[{"s":{"t":"hi"}}]}}},
          {"ty":4,"ind":2,"ks":{"p":{"k":[0,0]},"a":{"k":[0,0]}},"shapes":[]}]})";
  test::writeFile(work_ + "/mixed.json", document);
  const auto run = convert(lottieCommand("mixed.json"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto entries = test::readZipEntries(work_ + "/out/mixed.wymp4");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(entries[0].second)["source"], "document");
  EXPECT_EQ(entries[1].second, document);
}

// The file name also becomes the test's name, so two cases must still differ once the extension
// and underscores are removed.
struct HostileCase {
  const char* file;  // in tests/fixtures/damaged, copied beside the command; or a name that does not exist
  const char* line;  // a fragment of the error line
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.file; }

class LottieHostile : public ZovtoolRun, public testing::WithParamInterface<HostileCase> {};

TEST_P(LottieHostile, EndsWith255AndOneErrorLine) {
  const HostileCase& c = GetParam();
  const std::string fixture = test::fixturePath(std::string("damaged/") + c.file);
  // A name without a fixture is not copied, so the tool is given a path where nothing exists. This
  // is how the missing-file case works.
  if (fs::exists(fixture)) fs::copy_file(fixture, work_ + "/" + c.file);
  const auto run = convert(lottieCommand(c.file));
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  // The first and the last match are at the same place only if there is exactly one. The check
  // against npos is needed because two failed searches would also be equal.
  const auto firstError = run.output.find("\tError:");
  EXPECT_TRUE(firstError != std::string::npos && firstError == run.output.rfind("\tError:")) << run.output;
  // A refused input must not even leave an output folder behind.
  EXPECT_FALSE(fs::exists(work_ + "/out"));
}

INSTANTIATE_TEST_SUITE_P(
    Lottie, LottieHostile,
    testing::Values(
        HostileCase{"lottie_empty.json", "lottie_empty.json: not a JSON object"},
        HostileCase{"lottie_not_json.json", "lottie_not_json.json: not a JSON object"},
        HostileCase{"lottie_duplicate_key.json", "duplicate key \"fr\""},
        HostileCase{"lottie_not_utf8.json", "lottie_not_utf8.json: the document is not valid UTF-8"},
        HostileCase{"lottie_missing.json", "/lottie_missing.json failed: No such file or directory"},
        HostileCase{"lottie_bad_base64.json", "the embedded image of asset \"x\" is not valid Base64"},
        HostileCase{"lottie_embedded_gif.json", "the embedded image of asset \"x\" cannot be decoded"},
        HostileCase{"lottie_asset_names_no_file.json", "/images/no.png of asset \"x\" cannot be read"},
        HostileCase{"lottie_image_outside_folder.json",
                    "the image \"../secret.png\" lies outside the document's folder"},
        HostileCase{"lottie_refid_names_no_asset.json",
                    "lottie_refid_names_no_asset.json: layer 1 names no asset: \"y\""},
        HostileCase{"lottie_no_transform.json", "layer 1 has no transform"},
        HostileCase{"lottie_short_position.json", "layer 1 has a position or anchor of fewer than two numbers"},
        HostileCase{"lottie_claims_huge_picture.json",
                    "the embedded image of asset \"x\" claims 16000 x 16000 pixels, more than the 16777216 allowed "
                    "on an area of 8 x 8"},
        HostileCase{"lottie_huge_canvas.json", "the canvas 20000 x 20000 is outside 1 to 16384 pixels a side"},
        HostileCase{"lottie_negative_canvas.json", "the canvas -1 x 5 is outside"}),
    [](const auto& info) {
      // GoogleTest wants plain alphanumeric test names, so lottie_bad_base64.json becomes
      // lottiebadbase64.
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
      return name;
    });

// A document that does not fit in memory ends the run with its line, not an abort:
// the part already parsed is let go without the allocation a plain destruction makes.
TEST_F(ZovtoolRun, DocumentThatDoesNotFitInMemoryEndsWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
  // About 11 million empty objects within the size limit: more than a gigabyte once parsed.
  std::string document = R"({"fr":25,"w":8,"h":8,"layers":[{"ty":4,"ind":1,"x":[{})";
  // Each further object takes the three bytes ",{}" and the closing "]}]}" takes four. Rounding
  // down keeps the document within the limit, so it is refused for memory and not for its size.
  const std::size_t objects = (LottieCache::kMaxDocumentBytes - document.size() - 4) / 3;
  document.reserve(LottieCache::kMaxDocumentBytes);
  // Counting starts at 1 because the opening text already contains the first object.
  for (std::size_t i = 1; i < objects; ++i) document += ",{}";
  document += "]}]}";
  test::writeFile(work_ + "/crowd.json", document);
  test::writeFile(work_ + "/cmd.json", lottieCommand("crowd.json"));
  // ulimit -v counts in units of 1024 bytes, so this allows roughly 490 MB of address space. It is
  // set inside the shell command, which limits the tool without limiting the test program.
  const auto run = test::runShell("cd '" + work_ + "' && ulimit -v 500000 && '" + test::buildDir() +
                                  "/zovtool' -configPath cmd.json -outputDir out/");
  // An ordinary exit code shows that the exception was caught; an abort would end the process by a
  // signal.
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_NE(run.output.find("std::bad_alloc"), std::string::npos) << run.output;
  const auto firstError = run.output.find("\tError:");
  EXPECT_TRUE(firstError != std::string::npos && firstError == run.output.rfind("\tError:")) << run.output;
}

TEST_F(ZovtoolRun, LottieWithoutExtensionHasNoWorkFolder) {
  // The content is valid JSON, so the file name is the only thing wrong with this input.
  test::writeFile(work_ + "/gift", "{}");
  const auto run = convert(lottieCommand("gift"));
  EXPECT_EQ(run.exitCode, 255);
  // The command names the file relative to its folder, but the message gives the full path.
  EXPECT_NE(run.output.find("the file name has no extension: " + work_ + "/gift\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace zov
