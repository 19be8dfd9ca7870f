// Splitting and compositing throughput of the animated-WebP reader on the
// largest sample (245 x 245, 42 frames), beside the bare tool runs it cannot
// avoid (one webpmux extraction and one dwebp decoding per frame, nothing
// composited) in the same run.
//
//   webp_bench [rounds]      (default 5)
//
// Works in a temporary folder of its own and removes it at the end.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_clock.h"
#include "common/common_arg.h"
#include "common/log_util.h"
#include "common/process_util.h"
#include "inputs/input_readers.h"

namespace {

using namespace zov;
namespace fs = std::filesystem;
using bench::Clock;

constexpr int kFrames = 42;

double seconds(Clock::time_point since) { return bench::secondsSince(since); }

// What the reader costs at the least: the two tool runs per frame, output to a scratch folder.
bool bareToolRuns(const std::string& tools, const std::string& input, const std::string& scratch) {
  for (int i = 0; i < kFrames; ++i) {
    const std::string webp = scratch + "/" + std::to_string(i) + ".webp";
    const auto got = ProcessUtil::run({tools + "/webpmux", "-get", "frame", std::to_string(i + 1), input, "-o", webp});
    const auto decoded = ProcessUtil::run({tools + "/dwebp", webp, "-o", scratch + "/" + std::to_string(i) + ".png"});
    if (!got || *got != 0 || !decoded || *decoded != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char pattern[] = "/tmp/webp-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  ::setenv("TMPDIR", dir.c_str(), 1);
  const std::string input = dir + "/iss634.webp";
  fs::copy_file(ZOV_WEBP_SAMPLES "/iss634.webp", input);
  const std::string tools = ZOV_BUILD_DIR "/mac";
  fs::create_directories(dir + "/bare");

  double readerSeconds = 0, bareSeconds = 0;
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    CommonArg arg;
    arg.resMediaType = kResWebp;
    arg.webpAniFilePath = input;
    arg.webpmuxCmd = tools + "/webpmux";
    arg.dwebpCmd = tools + "/dwebp";
    auto start = Clock::now();
    ok = WebPConverter::webpAniToPngAndSave(arg) == kFrames;
    readerSeconds += seconds(start);
    start = Clock::now();
    ok = ok && bareToolRuns(tools, input, dir + "/bare");
    bareSeconds += seconds(start);
  }
  fs::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "webp_bench: the reader or the tools failed\n");
    return 1;
  }
  const double readerFps = rounds * kFrames / readerSeconds, bareFps = rounds * kFrames / bareSeconds;
  std::printf("iss634.webp, %d frames x %d rounds\n", kFrames, rounds);
  std::printf("reader (split, decode, composite, write): %8.1f frames/s\n", readerFps);
  std::printf("bare tool runs (split, decode):           %8.1f frames/s\n", bareFps);
  std::printf("reader / bare tool runs:                  %8.2f\n", readerFps / bareFps);
  return 0;
}
