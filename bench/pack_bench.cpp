// Packing throughput: 750 × 1334 RGBA frames with soft alpha packed into
// "%03d.png" by eight workers, as the driver runs them, and the share of one
// frame's time spent decoding the input, packing and encoding the result.
// Then the ways of writing the packed frames side by side: the CPU of the
// write, the CPU ffmpeg spends reading them back, our own decoder's CPU, and
// the bytes on disk.
//
//   pack_bench [frames]      (default 64)
//
// Works in a temporary folder of its own and removes it at the end.
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "common/common_arg.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/png_codec.h"
#include "engine/common_arg_tool.h"
#include "engine/frame_packer.h"
#include "engine/get_mask_frame.h"
#include "inputs/png_cache.h"

extern char** environ;

namespace {

using namespace zov;
using bench::Clock, bench::secondsSince;

constexpr int kWidth = 750;
constexpr int kHeight = 1334;
constexpr int kWorkers = 8;

// A figure on a transparent canvas: a soft-edged ellipse with smooth colour
// gradients and a little grain, moving from frame to frame.
Image syntheticFrame(int index) {
  Image image(kWidth, kHeight);
  const double cx = kWidth * (0.5 + 0.1 * std::sin(index * 0.3)), cy = kHeight * 0.5;
  const double rx = kWidth * 0.42, ry = kHeight * 0.38;
  std::uint32_t seed = 12345u + std::uint32_t(index);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double coverage = std::clamp((1.0 - d) * 12.0, 0.0, 1.0);
      if (coverage <= 0.0) continue;
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 29);
      const auto a = std::uint32_t(coverage * (0.6 + 0.4 * (1.0 - d)) * 255.0);
      const auto r = std::uint32_t(std::clamp(120.0 + 100.0 * dx + grain, 0.0, 255.0));
      const auto g = std::uint32_t(std::clamp(90.0 + 80.0 * dy + grain, 0.0, 255.0));
      const auto b = std::uint32_t(std::clamp(200.0 - 60.0 * d + grain, 0.0, 255.0));
      image.set(x, y, packArgb(a, r, g, b));
    }
  return image;
}

// User and system CPU seconds of ffmpeg decoding the folder's frames to
// nothing; -1 when ffmpeg cannot start or does not succeed.
double ffmpegReadCpu(const std::string& folder) {
  std::vector<std::string> argv{"/usr/bin/ffmpeg",    "-nostdin", "-loglevel", "error", "-i",
                                folder + "/%03d.png", "-f",       "null",      "-"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  // A read that failed has no cost to show.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return bench::cpuSeconds(usage);
}

struct WriteWay {
  const char* name;
  PngCodec::EncodeOptions options;
};

PngCodec::EncodeOptions way(int level, int filter) {
  PngCodec::EncodeOptions o;
  o.zlibLevel = level;
  o.filterChoice = filter;
  o.opaque = true;
  return o;
}

void compareWriteWays(const std::vector<Image>& packed, const std::string& dir) {
  const WriteWay ways[] = {
      {"zlib 1, filter up", way(1, PngCodec::kFilterUp)},
      {"zlib 1, no filter", way(1, PngCodec::kFilterNone)},
      {"zlib 1, adaptive filters", way(1, PngCodec::kFilterAll)},
      {"stored blocks", way(0, PngCodec::kFilterNone)},
  };
  std::printf("%-26s %10s %12s %12s %10s\n", "packed frames written as", "write ms", "ffmpeg ms", "our read ms", "KiB");
  for (const WriteWay& w : ways) {
    const std::string folder = dir + "/way";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    double writeS = 0, readS = 0;
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
      const std::string path = folder + "/" + frameFileName(int(i));
      double t = bench::threadCpuSeconds();
      if (!PngCodec::encodeFile(packed[i], path, w.options).ok()) std::abort();
      writeS += bench::threadCpuSeconds() - t;
      bytes += std::filesystem::file_size(path);
      t = bench::threadCpuSeconds();
      if (!ImageUtil::read(path)) std::abort();
      readS += bench::threadCpuSeconds() - t;
    }
    const double n = double(packed.size());
    const double ffmpegS = ffmpegReadCpu(folder);
    if (ffmpegS < 0) {
      std::printf("%-26s ffmpeg could not read these frames\n", w.name);
      std::abort();
    }
    std::printf("%-26s %10.2f %12.2f %12.2f %10.0f\n", w.name, 1000 * writeS / n, 1000 * ffmpegS / n, 1000 * readS / n,
                double(bytes) / n / 1024.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(8, std::atoi(argv[1])) : 64;

  // Everything the path rules touch lives in a private temporary folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "pack-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  ::setenv("TMPDIR", pattern.c_str(), 1);
  const std::string input = pattern + "/input/frames";
  std::filesystem::create_directories(input);

  std::printf("preparing %d frames of %dx%d ...\n", frames, kWidth, kHeight);
  std::vector<std::thread> makers;
  for (int k = 0; k < kWorkers; ++k)
    makers.emplace_back([&, k] {
      for (int i = k; i < frames; i += kWorkers)
        if (!ImageUtil::writePng(syntheticFrame(i), input + "/" + frameFileName(i)).ok()) std::abort();
    });
  for (auto& t : makers) t.join();

  CommonArg arg;
  arg.resMediaType = kResPng;
  arg.inputPngDirPath = input;
  if (PNGCache::cacheInput(arg) != 1 || !CommonArgTool::check(arg, nullptr)) {
    std::fprintf(stderr, "preparation failed\n");
    return 1;
  }
  std::filesystem::create_directories(arg.getPackedFramesDir());
  std::printf("packed frame %dx%d, alpha area %s\n", arg.videoW, arg.videoH, arg.aFrame.toJson().c_str());

  const FramePacker packer;
  const GetMaskFrame masks;

  // Phase shares, one frame after another on one thread.
  double decodeS = 0, packS = 0, encodeS = 0;
  std::uintmax_t packedBytes = 0;
  const std::string framesDir = arg.getFramesDir(), packedDir = arg.getPackedFramesDir();
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    const auto frame = ImageUtil::read(framesDir + frameFileName(i));
    decodeS += secondsSince(t0);
    t0 = Clock::now();
    const Image packed = packer.packImage(*frame, arg).value();
    packS += secondsSince(t0);
    t0 = Clock::now();
    if (!ImageUtil::writePng(packed, packedDir + frameFileName(i), ImageUtil::PngSpeed::kFast).ok()) return 1;
    encodeS += secondsSince(t0);
    packedBytes += std::filesystem::file_size(packedDir + frameFileName(i));
  }
  const double total = decodeS + packS + encodeS;
  std::printf("one thread: %.1f ms per frame: decode %.1f%%, pack %.1f%%, encode %.1f%%; packed PNG %.0f KiB\n",
              1000.0 * total / frames, 100.0 * decodeS / total, 100.0 * packS / total, 100.0 * encodeS / total,
              double(packedBytes) / frames / 1024.0);

  std::vector<Image> packedFrames;
  for (int i = 0; i < std::min(frames, 32); ++i)
    packedFrames.push_back(packer.packImage(*ImageUtil::read(framesDir + frameFileName(i)), arg).value());
  compareWriteWays(packedFrames, pattern);

  // Throughput on eight workers with the driver's contiguous ranges.
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto t0 = Clock::now();
    std::vector<std::thread> workers;
    const int q = frames / kWorkers;
    for (int k = 0; k < kWorkers; ++k)
      workers.emplace_back([&, k] {
        const int end = k == kWorkers - 1 ? frames : (k + 1) * q;
        for (int i = k * q; i < end; ++i)
          if (!FramePacker::createFrame(packer, masks, arg, i)) std::abort();
      });
    for (auto& t : workers) t.join();
    best = std::min(best, secondsSince(t0));
  }
  std::printf("eight workers: %.1f frames per second (%d frames in %.3f s, best of 3; %u hardware threads)\n",
              frames / best, frames, best, std::thread::hardware_concurrency());

  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return 0;
}
