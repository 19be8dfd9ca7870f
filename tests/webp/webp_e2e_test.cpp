// Animated WebP files through the built zovtool: the WYMP4 product opened and
// its frames compared with the real decoder, and broken files refused.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <span>

#include "cli/zovtool_run.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "support/media_support.h"
#include "support/test_support.h"
#include "support/zip_entries.h"
#include "webp/webp_reference.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

TEST_F(ZovtoolRun, AnimatedWebpBecomesAWymp4OfCompositedFrames) {
  fs::copy_file(test::fixturePath("webp/rotating-squares.webp"), work_ + "/spin.webp");
  // The relative input path is looked up in the test's work folder, where the file was just
  // copied.
  const auto run = convert(R"({"resourceType": "webp", "inputPath": "spin.webp"})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto entries = test::readZipEntries(work_ + "/out/spin.wymp4");
  // One manifest and nine frames. The size is asserted because the entries are indexed directly
  // below.
  ASSERT_EQ(entries.size(), 10u);
  ASSERT_EQ(entries[0].first, "manifest.json");
  const auto manifest = nlohmann::json::parse(entries[0].second);
  EXPECT_EQ(manifest["fps"], 8);
  EXPECT_EQ(manifest["frameCount"], 9);
  EXPECT_EQ(manifest["source"], "frames");

  const auto reference = test::referenceFrames(work_ + "/spin.webp");
  ASSERT_EQ(reference.size(), 9u);
  for (std::size_t i = 0; i < reference.size(); ++i) {
    // The manifest takes entry 0, so frame i is entry i + 1; the order inside the archive is
    // checked along with the names.
    EXPECT_EQ(entries[i + 1].first, "frames/" + frameFileName(int(i)));
    const std::string& png = entries[i + 1].second;
    // The span only views the bytes held by entries, which has to outlive the read.
    const auto frame = ImageUtil::read(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(frame) << i;
    // One step per channel is tolerated, which leaves room for different rounding when translucent
    // pixels are blended.
    EXPECT_LE(test::largestChannelDifference(*frame, reference[i]), 1) << "frame " << i;
  }
  EXPECT_FALSE(test::anyWorkRootLeft());  // cleaned after delivery
}

// A damaged input and the start of the reason expected for it. bytes is a function so that
// fixtures are read inside the running test, not while the table is being built.
struct BrokenWebp {
  const char* name;
  std::function<std::string()> bytes;
  const char* cause;
};
void PrintTo(const BrokenWebp& c, std::ostream* os) { *os << c.name; }

std::string sampleBytes(const char* name) { return test::readFile(test::fixturePath(std::string("webp/") + name)); }

// ZovtoolRun is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ZovtoolBrokenWebp : public ZovtoolRun, public testing::WithParamInterface<BrokenWebp> {};

TEST_P(ZovtoolBrokenWebp, FailsWithOneErrorLine) {
  test::writeFile(work_ + "/bad.webp", GetParam().bytes());
  const auto run = convert(R"({"resourceType": "webp", "inputPath": "bad.webp"})");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  // The input path is resolved when the command is read.
  EXPECT_NE(run.output.find("WebPConverter\tError:" + work_ + "/bad.webp: " + GetParam().cause), std::string::npos)
      << run.output;
  // A refused input must not even leave an empty output folder behind.
  EXPECT_FALSE(fs::exists(work_ + "/out"));
}

// PngNamedWebp shows that the content decides, not the file extension. Truncated keeps the first
// 1500 bytes, and its message goes on with webpmux's own words.
INSTANTIATE_TEST_SUITE_P(
    Table, ZovtoolBrokenWebp,
    testing::Values(BrokenWebp{"Empty", [] { return std::string(); }, "not an animated WebP: webpmux cannot read it"},
                    BrokenWebp{"Still", [] { return sampleBytes("dark_static.webp"); },
                               "not an animated WebP: webpmux lists no frames"},
                    BrokenWebp{"PngNamedWebp", [] { return test::readFile(test::fixturePath("png/glow/000.png")); },
                               "not an animated WebP: webpmux cannot read it"},
                    BrokenWebp{"Truncated", [] { return sampleBytes("rotating-squares.webp").substr(0, 1500); },
                               "not an animated WebP: webpmux cannot read it: Failed to create mux object"},
                    BrokenWebp{"HugeCanvas",
                               [] {
                                 std::string b = sampleBytes("rotating-squares.webp");
                                 // 19999 is 0x4E1F, so byte 24 becomes 0x1F and byte 25 0x4E. The
                                 // reader adds 1 and gets 20000, above the limit of 16384, while
                                 // the height stays 80.
                                 b[24] = char(19999 & 0xFF);  // VP8X canvas width − 1, 24-bit little-endian
                                 b[25] = char(19999 >> 8);
                                 return b;
                               },
                               "canvas size 20000 x 80 is out of range"}),
    test::caseName);

}  // namespace
}  // namespace zov
