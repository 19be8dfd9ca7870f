// Frame assembly throughput of image-sequence Lottie documents: a generated
// document of 100 layers, each a 750 x 750 embedded PNG with soft alpha on a
// 750 x 750 canvas, assembled into frames by the Lottie input (best of three
// runs), and the same 100 PNG frames decoded and written again by one plain
// ffmpeg process, for the ratio.
//
//   lottie_bench [layers]      (default 100)
//
// Works in a temporary folder of its own and removes it at the end.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "common/common_arg.h"
#include "common/process_util.h"
#include "common/tool_pause.h"
#include "inputs/input_readers.h"
#include "lottie/lottie_samples.h"

namespace {

using namespace zov;
namespace fs = std::filesystem;
using bench::Clock, bench::secondsSince;

constexpr int kSide = 750;

}  // namespace

int main(int argc, char** argv) {
  const int layers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  std::string work = (fs::temp_directory_path() / "lottie-bench-XXXXXX").string();
  if (!::mkdtemp(work.data())) return 2;
  ::setenv("TMPDIR", work.c_str(), 1);
  ToolPause::setDurationMs(0);  // the settling pause is no part of the work measured

  std::vector<std::pair<std::string, std::string>> assets;
  std::vector<test::SampleLayer> placed;
  for (int i = 0; i < layers; ++i) {
    const std::string id = "image_" + std::to_string(i);
    assets.emplace_back(id, test::embeddedPng(test::samplePicture(kSide, kSide, std::uint32_t(i)), work + "/p.png"));
    placed.push_back({i + 1, id, 0, 0, 0, 0});
  }
  const std::string input = work + "/sequence.json";
  std::ofstream(input, std::ios::binary) << test::imageSequenceDocument(kSide, kSide, 25, assets, placed);

  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    CommonArg arg;
    arg.resMediaType = kResLottie;
    arg.qazOutput = true;
    arg.lottieFilePath = input;
    const auto start = Clock::now();
    const int frames = LottieCache::createLottieFrames(arg);
    const double seconds = secondsSince(start);
    if (frames != layers) {
      std::fprintf(stderr, "assembly failed: %d\n", frames);
      return 1;
    }
    best = std::min(best, seconds);
  }
  // The pipeline gets the same best of three, each into an empty folder.
  const std::string frames = LottieCache::lottieFramesDir(input);
  double plain = 1e300;
  for (int run = 0; run < 3; ++run) {
    fs::remove_all(work + "/ffmpeg");
    fs::create_directories(work + "/ffmpeg");
    const auto start = Clock::now();
    auto code = ProcessUtil::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-framerate", "25", "-i",
                                  frames + "/%03d.png", "-start_number", "0", work + "/ffmpeg/%03d.png"});
    const double seconds = secondsSince(start);
    if (!code || *code != 0) {
      std::fprintf(stderr, "the ffmpeg pipeline failed; files in %s\n", work.c_str());
      return 1;
    }
    plain = std::min(plain, seconds);
  }
  std::printf("lottie assembly: %d frames of %d x %d in %.3f s, %.1f frames/s\n", layers, kSide, kSide, best,
              layers / best);
  std::printf("ffmpeg png pipeline: %.3f s, %.1f frames/s\n", plain, layers / plain);
  std::printf("ratio lottie / ffmpeg: %.2f\n", best / plain);
  fs::remove_all(work);
  return 0;
}
