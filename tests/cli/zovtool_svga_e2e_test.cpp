// SVGA files through the built zovtool: both roads, dynamic items, and
// the damaged files of the fixtures; frames compared through the MP4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include "cli/zovtool_run.h"
#include "common/image_util.h"
#include "common/json_util.h"
#include "support/media_support.h"
#include "support/test_support.h"
#include "svga/svga_test_util.h"

namespace zov {
namespace {
namespace fs = std::filesystem;

// How far the colour area of a decoded frame lies from the reference's
// colour premultiplied over black, and the alpha area from its alpha.
struct AreaDifference {
  double colourMean = 0;  // per channel
  double colourOff = 0;   // share of pixels with a channel off by more than 32
  double alphaMean = 0;
};

FrameRect rectOf(const nlohmann::json& value) {
  return FrameRect{value[0].get<int>(), value[1].get<int>(), value[2].get<int>(), value[3].get<int>()};
}

AreaDifference compareAreas(const Image& decoded, const Image& reference, FrameRect colour, FrameRect alpha) {
  AreaDifference d;
  std::uint64_t sum = 0, off = 0;
  for (int y = 0; y < colour.h; ++y) {
    for (int x = 0; x < colour.w; ++x) {
      const std::uint32_t r = reference.at(x, y), p = decoded.at(colour.x + x, colour.y + y);
      const auto over = [&](std::uint32_t channel) { return int(std::lround(channel * alphaOf(r) / 255.0)); };
      const int diffs[] = {std::abs(over(redOf(r)) - int(redOf(p))), std::abs(over(greenOf(r)) - int(greenOf(p))),
                           std::abs(over(blueOf(r)) - int(blueOf(p)))};
      sum += std::uint64_t(diffs[0] + diffs[1] + diffs[2]);
      if (*std::max_element(std::begin(diffs), std::end(diffs)) > 32) ++off;
    }
  }
  const double pixels = double(colour.w) * colour.h;
  d.colourMean = double(sum) / (pixels * 3);
  d.colourOff = double(off) / pixels;
  d.alphaMean = test::alphaAreaError(reference, decoded, alpha);
  return d;
}

// Decodes the product's frames that have a reference frame and compares
// both areas with it.
void expectReferenceFrames(const std::string& product, const std::string& name) {
  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  const FrameRect colour = rectOf(config["info"]["rgbFrame"]), alpha = rectOf(config["info"]["aFrame"]);
  const std::string scratch = fs::path(product).parent_path().string() + "/decoded.png";
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(test::fixturePath("svga-reference/" + name))) {
    if (entry.path().extension() != ".png") continue;
    const int index = std::stoi(entry.path().stem().string());
    const auto reference = ImageUtil::read(entry.path().string());
    const auto decoded = test::decodeFrame(product, index, scratch);
    ASSERT_TRUE(reference && decoded) << index;
    ASSERT_EQ(reference->width, colour.w);
    const AreaDifference d = compareAreas(*decoded, *reference, colour, alpha);
    std::printf("%s %03d: colour mean %.3f off %.3f%% alpha mean %.3f\n", name.c_str(), index, d.colourMean,
                d.colourOff * 100, d.alphaMean);
    // The renderer's own budget against these frames, widened for what H.264
    // and 4:2:0 chroma do to small, busy pictures and thin strokes.
    EXPECT_LT(d.colourMean, 2.5) << "frame " << index;
    EXPECT_LT(d.colourOff, 0.04) << "frame " << index;
    EXPECT_LT(d.alphaMean, 2.0) << "frame " << index;
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

// A clip of a sine tone in the movies that convertClips makes.
struct ClipSpec {
  const char* key;
  int startFrame;
  double toneSeconds;
  std::optional<int> endFrame;
  int frequency = 440;
};

class ZovtoolSvga : public ZovtoolRun {
 protected:
  std::string sample(const std::string& name) {
    fs::copy_file(test::fixturePath("svga/" + name), work_ + "/" + name);
    return name;
  }

  // The zipped sample with its binary movie alone, given a second of sound
  // from frame 0.
  void withSound(const std::string& name) {
    using namespace test::wire;
    const std::string unpacked = work_ + "/unpacked";
    fs::create_directories(unpacked);
    test::unzipTopLevel(test::fixturePath("svga/" + name), unpacked);
    test::makeTone(work_ + "/tone.mp3", 1.0);
    const std::string tone = test::readFile(work_ + "/tone.mp3");
    const std::string sound = bytesField(3, bytesField(1, "sound") + bytesField(2, tone)) +
                              bytesField(5, bytesField(1, "sound") + int32Field(2, 0) + int32Field(5, 1000));
    const std::string movie = test::readFile(unpacked + "/movie.binary") + sound;
    test::writeFile(work_ + "/" + name, test::zipOf({{"movie.binary", movie}}));
  }

  // The product of a movie of 160 frames at 20 fps (8 s) with these clips.
  std::string convertClips(const std::vector<ClipSpec>& clips) {
    using namespace test::wire;
    std::string movie = bytesField(2, floatField(1, 64) + floatField(2, 64) + int32Field(3, 20) + int32Field(4, 160));
    for (const ClipSpec& clip : clips) {
      const std::string file = work_ + "/" + clip.key + ".mp3";
      test::makeTone(file, clip.toneSeconds, clip.frequency);
      movie += bytesField(3, bytesField(1, clip.key) + bytesField(2, test::readFile(file)));
      movie += bytesField(5, bytesField(1, clip.key) + int32Field(2, clip.startFrame) +
                                 (clip.endFrame ? int32Field(3, *clip.endFrame) : "") +
                                 int32Field(5, int(clip.toneSeconds * 1000)));
    }
    test::writeFile(work_ + "/clips.svga", test::deflateZlib(movie));
    const auto run = convert(R"({"resourceType":"svga","inputPath":"clips.svga"})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string product = work_ + "/out/clips.mp4";
    EXPECT_EQ(test::probeVideo(product).frames, 160);
    return product;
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
  // Its one clip, from frame 0 to frame 59, is 0.983 s of a 1.959 s file.
  EXPECT_GT(audio.durationSeconds, 0.9);
  EXPECT_LE(audio.durationSeconds, 1.0);
  EXPECT_FALSE(fs::exists(test::tempDir() + "/zov/audio_biling_2x-zlib-pb"));  // cleaned after delivery
}

struct ClipTimingCase {
  const char* name;
  std::vector<ClipSpec> clips;
  double soundSeconds;
};
void PrintTo(const ClipTimingCase& c, std::ostream* os) { *os << c.name; }

class ZovtoolSvgaClips : public ZovtoolSvga, public testing::WithParamInterface<ClipTimingCase> {};

TEST_P(ZovtoolSvgaClips, SoundStopsAtTheEndFrameAndWithTheVideo) {
  const ClipTimingCase& c = GetParam();
  const std::string product = convertClips(c.clips);
  EXPECT_NEAR(test::probeAudio(product).durationSeconds, c.soundSeconds, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ZovtoolSvgaClips,
    testing::Values(ClipTimingCase{"OneClipFromTheStartEndingEarly", {{"a", 0, 6, 60}}, 3.0},
                    ClipTimingCase{"OneClipFromTheStartLongerThanTheVideo", {{"a", 0, 12, std::nullopt}}, 8.0},
                    ClipTimingCase{"OneClipEndingPastTheVideo", {{"a", 0, 12, 200}}, 8.0},
                    ClipTimingCase{"LaterClipEndingEarly", {{"a", 20, 6, 80}}, 4.0}),
    test::caseName);

TEST_F(ZovtoolSvga, OverlappingClipsMixIntoOneSoundtrackAsLongAsTheVideo) {
  // A 440 Hz clip of 4 s from frame 0 and a 660 Hz clip of 6 s from frame 60
  // (3 s), which the video cuts at 8 s.
  const std::string product = convertClips({{"a", 0, 4, std::nullopt}, {"b", 60, 6, std::nullopt, 660}});
  const auto audio = test::probeAudio(product);
  EXPECT_NEAR(audio.durationSeconds, 8.0, 0.1);
  const double first = test::meanVolume(product, 1.0, 1.5);   // the first clip alone
  const double both = test::meanVolume(product, 3.2, 0.6);    // the second clip has come in
  const double second = test::meanVolume(product, 5.0, 2.0);  // the second alone
  EXPECT_GT(first, -40);
  EXPECT_GT(both, first + 2) << "the clips mix from frame 60";
  EXPECT_NEAR(second, first, 1.5);
}

TEST_F(ZovtoolSvga, DynamicItemOnTheBitmapSpriteGetsMasks) {
  const auto run = convert(R"({"resourceType":"svga","inputPath":")" + sample("matteBitmap_2x-zlib-pb.svga") +
                           R"(","dynamicItems":[{"sourceTag":"dengziqi.matte","sourceType":"img","maskPath":"-"}]})");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string product = work_ + "/out/matteBitmap_2x-zlib-pb.mp4";
  const auto config = JsonUtil::parseStrict(test::topLevelBox(product, "zuxt"));
  EXPECT_EQ(config["info"]["isZuxx"], 1);
  EXPECT_EQ(config["src"][0]["srcTag"], "dengziqi.matte");
  EXPECT_GT(config["src"][0]["w"].get<int>(), 0);
  EXPECT_EQ(config["frame"].size(), 30u);
  // The matte is never shown, so the item changes no picture: the frames
  // are those of the file without it.
  expectReferenceFrames(product, "matteBitmap_2x-zlib-pb");
}

// A dynamic item whose masks stay empty fails the conversion with the reason.
struct EmptyMaskCase {
  const char* name;
  const char* sample;  // a sample file, or "" for a 64 x 64 movie whose bitmap sprite "far" stands outside the view box
  const char* tag;
  const char* reason;  // after the file's path
};
void PrintTo(const EmptyMaskCase& c, std::ostream* os) { *os << c.name; }

class ZovtoolSvgaEmptyMask : public ZovtoolSvga, public testing::WithParamInterface<EmptyMaskCase> {};

TEST_P(ZovtoolSvgaEmptyMask, SaysWhyTheItemHasNoMask) {
  using namespace test::wire;
  const EmptyMaskCase& c = GetParam();
  std::string input = "far.svga";
  if (*c.sample) {
    input = sample(c.sample);
  } else {
    const std::string away = floatField(1, 1) + floatField(4, 1) + floatField(5, 1000) + floatField(6, 1000);
    const std::string frame =
        bytesField(2, floatField(1, 1) + bytesField(2, floatField(3, 8) + floatField(4, 8)) + bytesField(3, away));
    const std::string movie =
        bytesField(2, floatField(1, 64) + floatField(2, 64) + int32Field(3, 20) + int32Field(4, 2)) +
        bytesField(3, bytesField(1, "far") + bytesField(2, test::pngBytes(8, 8, 0xFFFF0000u))) +
        bytesField(4, bytesField(1, "far") + frame + frame);
    test::writeFile(work_ + "/" + input, test::deflateZlib(movie));
  }
  const auto run = convert(R"({"resourceType":"svga","inputPath":")" + input + R"(","dynamicItems":[{"sourceTag":")" +
                           c.tag + R"(","sourceType":"img","maskPath":"-"}]})");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  const std::string line = std::string("AnimTool\tError:dynamic item \"") + c.tag + "\": ";
  const auto at = run.output.find(line);
  ASSERT_NE(at, std::string::npos) << run.output;
  const std::string rest = run.output.substr(at + line.size(), run.output.find('\n', at) - at - line.size());
  EXPECT_NE(rest.find(input + c.reason), std::string::npos) << rest;
}

INSTANTIATE_TEST_SUITE_P(Items, ZovtoolSvgaEmptyMask,
                         testing::Values(EmptyMaskCase{"NoSpriteHasTheTag", "matteBitmap_2x-zlib-pb.svga", "nosuch",
                                                       " has this tag"},
                                         EmptyMaskCase{"SpriteOutsideTheViewBox", "", "far",
                                                       " with this tag never shows a picture inside the view box"}),
                         test::caseName);

TEST_F(ZovtoolSvga, SmallSilentMoviesGoToTheConverterEnlarged) {
  const auto alarm = convert(R"({"resourceType":"svga","inputPath":")" + sample("alarm_1x-json-zip.svga") +
                             R"(","hdrScaleFactorForWYMP4":1.5})");
  ASSERT_EQ(alarm.exitCode, 0) << alarm.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/alarm_1x-json-zip_1.5.wymp4"));
  const auto empty =
      convert(R"({"resourceType":"svga","inputPath":")" + sample("EmptyState_zip-binary+spec.svga") + R"("})");
  ASSERT_EQ(empty.exitCode, 0) << empty.output;
  EXPECT_TRUE(fs::is_regular_file(work_ + "/out/EmptyState_zip-binary+spec.wymp4"));
}

// Small silent movies go to the converter; a text item (its bitmap stays on
// the frame) or a sound keeps them on the video road with the same pictures.
enum class VideoRoad { kAsItIs, kTextItem, kAddedSound };

struct ReferenceCase {
  const char* sample;
  VideoRoad road;
  const char* textKey = "";
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.sample; }

class ZovtoolSvgaReference : public ZovtoolSvga, public testing::WithParamInterface<ReferenceCase> {};

TEST_P(ZovtoolSvgaReference, FramesThroughTheMp4MatchTheReference) {
  const ReferenceCase& c = GetParam();
  const std::string name = c.sample;
  std::string extra;
  if (c.road == VideoRoad::kTextItem) {
    extra = std::string(R"(,"dynamicItems":[{"sourceTag":")") + c.textKey + R"(","sourceType":"txt","maskPath":"-"}])";
    sample(name + ".svga");
  } else if (c.road == VideoRoad::kAddedSound) {
    withSound(name + ".svga");
  } else {
    sample(name + ".svga");
  }
  const auto run = convert(R"({"resourceType":"svga","inputPath":")" + name + ".svga\"" + extra + "}");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  expectReferenceFrames(work_ + "/out/" + name + ".mp4", name);
}

INSTANTIATE_TEST_SUITE_P(Samples, ZovtoolSvgaReference,
                         testing::Values(ReferenceCase{"audio_biling_2x-zlib-pb", VideoRoad::kAsItIs},
                                         ReferenceCase{"alarm_1x-json-zip", VideoRoad::kTextItem, "Bitmap1"},
                                         ReferenceCase{"matteBitmap_2x-zlib-pb", VideoRoad::kTextItem,
                                                       "dengziqi.matte"},
                                         ReferenceCase{"EmptyState_zip-binary+spec", VideoRoad::kAddedSound}),
                         [](const auto& info) {
                           std::string name = info.param.sample;
                           return name.substr(0, name.find('_'));
                         });

// Every file of the damaged fixtures fails with the command line's one
// failure line and delivers nothing; the reason is printed or logged.
struct DamagedCase {
  const char* name;
  const char* file;
  const char* reason;
  // How the error line begins on which the user's path and the reason stand.
  const char* line = "Svga2ZovTool\tError:";
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Whether the run folder of some zovtool run holds this path: each run keeps
// its work files in a folder of its own, kept after a failure.
bool anyRunFolderHolds(const std::string& relative) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(test::tempDir() + "/zov", ec))
    if (entry.path().filename().string().rfind("run-", 0) == 0 && fs::exists(entry.path() / relative)) return true;
  return false;
}

class ZovtoolDamagedSvga : public ZovtoolRun, public testing::WithParamInterface<DamagedCase> {};

TEST_P(ZovtoolDamagedSvga, FailsCleanly) {
  const DamagedCase& c = GetParam();
  fs::copy_file(test::fixturePath(std::string("damaged/") + c.file), work_ + "/bad.svga");
  const auto run = convert(R"({"resourceType":"svga","inputPath":"bad.svga"})");
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_EQ(occurrences(run.output, "ZovCommand\tError:"), 1u) << run.output;
  EXPECT_NE(run.output.find("ZovCommand\tError:Execute CMD err: onError\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(c.line + work_ + "/bad.svga: " + c.reason), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(work_ + "/out"));
  EXPECT_TRUE(anyRunFolderHolds("bad"));  // the failed run's work files are where the next check looks
  EXPECT_FALSE(anyRunFolderHolds("bad/zov_frames/output"));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, ZovtoolDamagedSvga,
    testing::Values(DamagedCase{"Empty", "empty.svga", "the file is empty"},
                    DamagedCase{"NotSvga", "not_svga.svga", "the file is not a valid zlib stream"},
                    DamagedCase{"ZipSignatureOnly", "zip_signature_only.svga", "the file is not a valid zlib stream"},
                    DamagedCase{"TruncatedZlib", "truncated_zlib.svga", "malformed movie message"},
                    DamagedCase{"DotDotEntry", "dotdot_entry.svga", "unzip stopped: Found Zip Path Traversal"},
                    DamagedCase{"OversizeEntry", "oversize_entry.svga", "unzip stopped: an archive entry is larger"},
                    DamagedCase{"MovieInFolder", "movie_in_folder.svga",
                                "the archive holds no movie.binary or movie.spec at its top level"},
                    DamagedCase{"LinkEntry", "link_entry.svga",
                                "the archive's movie.binary is a symbolic link, not a movie"}),
    test::caseName);

}  // namespace
}  // namespace zov
