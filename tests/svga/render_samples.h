// Helpers of the renderer's tests, its reference check and its benchmark:
// the sample movies opened the way the reader entry opens them, and the
// comparison of a drawn frame with its reference frame.
#pragma once

#include <cstdint>
#include <string>

#include "common/image.h"
#include "inputs/svga/movie.h"

namespace zov::test {

// Opens an SVGA file into cacheDir (which must exist): a zip archive is
// extracted there and its "movie.binary" preferred to its "movie.spec"; any
// other file is inflated as a zlib protobuf. Throws on failure.
SVGAVideoEntity openSvgaSample(const std::string& path, const std::string& cacheDir);

// How far one straight-ARGB frame lies from another, measured on
// premultiplied values (the form in which browsers keep colour, coarse at
// low alpha). Channel differences are in 0..255.
struct FrameDifference {
  int maxDiff = 0;      // the largest channel difference
  double meanDiff = 0;  // the mean channel difference over every channel of every pixel
  double offShare = 0;  // the share of pixels with a channel differing by more than kOffBy
  static constexpr int kOffBy = 32;
  bool sizeMismatch = false;
};
FrameDifference compareFrames(const Image& drawn, const Image& reference);

}  // namespace zov::test
