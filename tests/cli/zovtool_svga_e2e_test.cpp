// SVGA files through the built zovtool: both roads, dynamic items, and
// the damaged files of the fixtures.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/zovtool_run.h"
#include "common/json_util.h"
#include "support/media_support.h"
#include "support/test_support.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

class ZovtoolSvga : public ZovtoolRun {
 protected:
  std::string sample(const std::string& name) {
    fs::copy_file(test::fixturePath("svga/" + name), work_ + "/" + name);
    return name;
  }
};

TEST_F(ZovtoolSvga, MovieWithAudioTakesTheVideoRoadUnenlarged) {
  const auto run = convert(R"({"resourceType":"svga","inputPath":")" + sample("audio_biling_2x-zlib-pb.svga") +
                           R"(","hdrScaleFactorForWYMP4":1.5})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string product = work_ + "/out/audio_biling_2x-zlib-pb.mp4";
  const auto video = test::probeVideo(product);
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.frames, 60);
  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  EXPECT_EQ(config["info"]["w"], 400);
  EXPECT_EQ(config["info"]["fps"], 60);
  const auto audio = test::probeAudio(product);
  EXPECT_EQ(audio.codec, "aac");
  EXPECT_GT(audio.durationSeconds, 0.9);
  EXPECT_FALSE(fs::exists(test::tempDir() + "/zov/audio_biling_2x-zlib-pb"));  // cleaned after delivery
}

TEST_F(ZovtoolSvga, DynamicItemOnTheBitmapSpriteGetsMasks) {
  const auto run = convert(R"({"resourceType":"svga","inputPath":")" + sample("matteBitmap_2x-zlib-pb.svga") +
                           R"(","dynamicItems":[{"sourceTag":"dengziqi.matte","sourceType":"img","maskPath":"-"}]})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto config = JsonUtil::parseStrict(test::topLevelBox(work_ + "/out/matteBitmap_2x-zlib-pb.mp4", "zuxt"));
  EXPECT_EQ(config["info"]["isZuxx"], 1);
  EXPECT_EQ(config["src"][0]["srcTag"], "dengziqi.matte");
  EXPECT_GT(config["src"][0]["w"].get<int>(), 0);
  EXPECT_EQ(config["frame"].size(), 30u);
}

TEST_F(ZovtoolSvga, SmallSilentMoviesGoToTheConverterEnlarged) {
  const auto alarm = convert(R"({"resourceType":"svga","inputPath":")" + sample("alarm_1x-json-zip.svga") +
                             R"(","hdrScaleFactorForWYMP4":1.5})");
  ASSERT_EQ(alarm.exitCode, 0) << alarm.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/alarm_1x-json-zip_1.5.wymp4"));
  const auto empty = convert(R"({"resourceType":"svga","inputPath":")" + sample("EmptyState_zip-binary+spec.svga") + R"("})");
  ASSERT_EQ(empty.exitCode, 0) << empty.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/EmptyState_zip-binary+spec.wymp4"));
}

// Every file of the damaged fixtures fails with the command line's one
// failure line and delivers nothing; the reason is printed or logged.
struct DamagedCase {
  const char* name;
  const char* file;
  const char* reason;
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ZovtoolDamagedSvga : public ZovtoolRun, public testing::WithParamInterface<DamagedCase> {};

TEST_P(ZovtoolDamagedSvga, FailsCleanly) {
  const DamagedCase& c = GetParam();
  fs::copy_file(test::fixturePath(std::string("damaged/") + c.file), work_ + "/bad.svga");
  const auto run = convert(R"({"resourceType":"svga","inputPath":"bad.svga"})");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_EQ(occurrences(run.output, "ZovCommand\tError:"), 1u) << run.output;
  EXPECT_NE(run.output.find("ZovCommand\tError:Execute CMD err: onError\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(work_ + "/out"));
  EXPECT_FALSE(fs::exists(test::tempDir() + "/zov/bad/zov_frames/output"));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, ZovtoolDamagedSvga,
    testing::Values(DamagedCase{"Empty", "empty.svga", "drawAllFrames fail: the movie has no frames"},
                    DamagedCase{"NotSvga", "not_svga.svga", "not a valid zlib stream"},
                    DamagedCase{"ZipSignatureOnly", "zip_signature_only.svga", "not a valid zlib stream"},
                    DamagedCase{"TruncatedZlib", "truncated_zlib.svga", "malformed movie message"},
                    DamagedCase{"DotDotEntry", "dotdot_entry.svga", "unzip stopped: Found Zip Path Traversal"},
                    DamagedCase{"OversizeEntry", "oversize_entry.svga", "unzip stopped: an archive entry is larger"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zov
