/*
 * Opens a sample movie from disk in whichever of three forms it has, and measures how far a drawn
 * frame is from a reference frame. Failures while opening are thrown with the sample's path;
 * differences in the pictures are returned as figures for the caller to judge.
 */
#include "svga/render_samples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/test_files.h"
#include "svga/svga_test_util.h"

namespace zov::test {
namespace {

template <typename T>
T checked(Result<T> result, const std::string& what) {
  if (!result) throw std::runtime_error(what + ": " + result.error().text);
  return std::move(result).value();
}

// One channel premultiplied; alpha (shift 24) as it is.
std::uint32_t premultiplied(std::uint32_t argb, int shift) {
  if (shift == 24) return alphaOf(argb);
  return (((argb >> shift) & 0xFF) * alphaOf(argb) + 127) / 255;
}

}  // namespace

SVGAVideoEntity openSvgaSample(const std::string& path, const std::string& cacheDir) {
  const std::string bytes = readFile(path);
  // A zip archive is unpacked into cacheDir first, since its images are looked up there. Inside it
  // movie.binary is preferred to movie.spec; a file that is no archive is inflated as one zlib
  // stream.
  if (bytes.size() >= 4 && bytes.compare(0, 4, "PK\x03\x04") == 0) {
    unzipTopLevel(path, cacheDir);
    const std::string binary = cacheDir + "/movie.binary";
    if (std::filesystem::exists(binary)) {
      const std::string message = readFile(binary);
      return checked(SVGAVideoEntity::fromMessageBytes(wire::span(message), cacheDir), path);
    }
    const auto document = checked(parseMovieSpec(readFile(cacheDir + "/movie.spec")), path);
    return checked(SVGAVideoEntity::fromJson(document, cacheDir), path);
  }
  const std::string body = inflateZlib(bytes);
  return checked(SVGAVideoEntity::fromMessageBytes(wire::span(body), cacheDir), path);
}

FrameDifference compareFrames(const Image& drawn, const Image& reference) {
  FrameDifference result;
  // Pixels of different sizes cannot be paired, so the worst figures are returned at once.
  if (drawn.width != reference.width || drawn.height != reference.height) {
    result.sizeMismatch = true;
    result.maxDiff = 255;
    result.meanDiff = 255;
    result.offShare = 1;
    return result;
  }
  std::uint64_t sum = 0, off = 0;
  for (std::size_t i = 0; i < drawn.pixels.size(); ++i) {
    const std::uint32_t a = drawn.pixels[i], b = reference.pixels[i];
    int worst = 0;
    for (int shift : {24, 16, 8, 0}) {
      const int diff = std::abs(int(premultiplied(a, shift)) - int(premultiplied(b, shift)));
      sum += std::uint64_t(diff);
      worst = std::max(worst, diff);
    }
    result.maxDiff = std::max(result.maxDiff, worst);
    // A pixel counts once, by its worst channel, and only when it is beyond the limit.
    if (worst > FrameDifference::kOffBy) ++off;
  }
  // Two empty images would otherwise divide 0 by 0; this way they give 0.
  const double pixels = double(std::max<std::size_t>(1, drawn.pixels.size()));
  result.meanDiff = double(sum) / (pixels * 4);
  result.offShare = double(off) / pixels;
  return result;
}

}  // namespace zov::test
