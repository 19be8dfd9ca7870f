/*
 * Makes both the input and the expected result of a Lottie test from the same picture. embeddedPng
 * writes a sample picture to a file and encodes it, imageSequenceDocument takes the resulting URL
 * as an asset, and placedOnCanvas works out independently how the finished frame must look. The
 * same arguments give the same pictures and placements. The only thing shared between calls is the
 * scratch PNG, which each embeddedPng call with that path overwrites.
 */
#include "lottie/lottie_samples.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/image_util.h"
#include "support/test_files.h"

namespace zov::test {

Image samplePicture(int w, int h, std::uint32_t seed) {
  Image image(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The distance is 0 at the centre, about 1 at the middle of each edge and about 1.41 in a
      // corner. Alpha is therefore clamped to 255 up to 0.3, is about 76 at 1 and reaches 0 from
      // 1.3 on.
      const double d = std::hypot((x - cx) / cx, (y - cy) / cy);
      auto a = std::uint32_t(std::clamp(255.0 * (1.3 - d), 0.0, 255.0));
      if ((x + y) % 7 == 0) a = a / 2;
      image.set(x, y, packArgb(a, (seed * 37 + x * 5) & 0xFF, (seed * 91 + y * 3) & 0xFF, (seed * 13 + x + y) & 0xFF));
    }
  image.set(0, 0, packArgb(0, 200, 100, 50));
  return image;
}

std::string base64Text(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Going through uint8_t matters where char is signed: a byte of 0x80 or more would otherwise
    // be sign-extended and spill into the higher bits.
    std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    // A short last group is filled up to four characters, so the single byte "M" becomes "TQ==".
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

std::string embeddedPng(const Image& picture, const std::string& scratchPng) {
  if (!ImageUtil::writePng(picture, scratchPng)) throw std::runtime_error("cannot write " + scratchPng);
  return "data:image/png;base64," + base64Text(readFile(scratchPng));
}

std::string imageSequenceDocument(int w, int h, int fr, const std::vector<std::pair<std::string, std::string>>& assets,
                                  const std::vector<SampleLayer>& layers) {
  nlohmann::json doc = {{"v", "5.7.4"}, {"fr", fr}, {"ip", 0}, {"op", layers.size()}, {"w", w}, {"h", h}};
  doc["assets"] = nlohmann::json::array();
  // Every asset is given the canvas size as its own, whatever the picture measures.
  for (const auto& [id, url] : assets)
    doc["assets"].push_back({{"id", id}, {"w", w}, {"h", h}, {"u", ""}, {"p", url}, {"e", 1}});
  doc["layers"] = nlohmann::json::array();
  for (const auto& l : layers) {
    const nlohmann::json ks = {{"o", {{"a", 0}, {"k", 100}}},
                               {"r", {{"a", 0}, {"k", 0}}},
                               {"p", {{"a", 0}, {"k", {l.px, l.py, 0}}}},
                               {"a", {{"a", 0}, {"k", {l.ax, l.ay, 0}}}},
                               {"s", {{"a", 0}, {"k", {100, 100, 100}}}}};
    doc["layers"].push_back({{"ddd", 0}, {"ind", l.ind}, {"ty", 2}, {"refId", l.refId}, {"ks", ks}});
  }
  return doc.dump();
}

Image placedOnCanvas(const Image& picture, int w, int h, std::int64_t x, std::int64_t y) {
  Image canvas(w, h);
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx) {
      // Works backwards from canvas to picture: with x = -4, canvas column 0 shows picture column
      // 4. The subtraction is done in 64 bits, and the range check makes the later narrowing to
      // int lossless.
      const std::int64_t sx = cx - x, sy = cy - y;
      if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height) continue;
      const std::uint32_t pixel = picture.at(int(sx), int(sy));
      canvas.set(cx, cy, alphaOf(pixel) == 0 ? 0 : pixel);
    }
  return canvas;
}

}  // namespace zov::test
