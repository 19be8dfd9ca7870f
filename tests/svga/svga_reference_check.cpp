// Draws every frame of the sample movies that have reference frames and
// compares each with the reference, printing the worst frame's figures per
// sample. Not a test: the reference set is too large to keep in the tree.
//
//   svga_reference_check <samples folder> <reference folder> [work folder]
//
// The reference folder holds one folder per sample, named after the sample
// file without ".svga", with one "%03d.png" per frame.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/common_arg.h"
#include "common/image_util.h"
#include "inputs/svga/svga_drawer.h"
#include "svga/render_samples.h"

namespace fs = std::filesystem;
using namespace zov;

namespace {

std::string frameName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%03d.png", index);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <samples folder> <reference folder> [work folder]\n", argv[0]);
    return 2;
  }
  const fs::path samples = argv[1], references = argv[2];
  const fs::path work = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "svga_reference_check";
  int status = 0;
  for (const auto& entry : fs::directory_iterator(references)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    const fs::path sample = samples / (name + ".svga");
    if (!fs::exists(sample)) continue;
    const fs::path cache = work / name;
    fs::remove_all(cache);
    fs::create_directories(cache);
    try {
      const SVGAVideoEntity movie = test::openSvgaSample(sample.string(), cache.string());
      CommonArg arg;
      arg.hdrScaleFactor = 1.0f;
      SVGADrawer drawer(movie, cache.string(), std::nullopt, std::nullopt);
      const int frames = drawer.drawAllFrames(arg);
      int worstMean = -1, worstOff = -1, worstMax = -1, missing = 0;
      test::FrameDifference mean, off, max;
      double meanSum = 0;
      int compared = 0;
      for (int i = 0; fs::exists(entry.path() / frameName(i)); ++i) {
        const auto reference = ImageUtil::read((entry.path() / frameName(i)).string());
        const auto drawn = ImageUtil::read((cache / "zov_frames" / frameName(i)).string());
        if (!reference || !drawn) {
          ++missing;
          continue;
        }
        const test::FrameDifference d = test::compareFrames(*drawn, *reference);
        ++compared;
        meanSum += d.meanDiff;
        if (worstMean < 0 || d.meanDiff > mean.meanDiff) mean = d, worstMean = i;
        if (worstOff < 0 || d.offShare > off.offShare) off = d, worstOff = i;
        if (worstMax < 0 || d.maxDiff > max.maxDiff) max = d, worstMax = i;
      }
      std::printf("%s: %d frames drawn, %d compared, %d missing, mean of means %.3f\n", name.c_str(), frames, compared,
                  missing, compared ? meanSum / compared : 0.0);
      const auto line = [](const char* what, int frame, const test::FrameDifference& d) {
        std::printf("  worst %-6s frame %03d: mean %.3f, pixels off by more than %d %.3f%%, max %d\n", what, frame,
                    d.meanDiff, test::FrameDifference::kOffBy, d.offShare * 100, d.maxDiff);
      };
      line("mean", worstMean, mean);
      line("share", worstOff, off);
      line("max", worstMax, max);
      if (missing || frames != compared) status = 1;
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", name.c_str(), e.what());
      status = 1;
    }
  }
  return status;
}
