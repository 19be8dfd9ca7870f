// Image-sequence Lottie documents made at test time, for the tests and the
// benchmark: pictures with soft alpha, embedded as PNG data URLs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/image.h"

namespace zov::test {

// A w x h picture: a colour gradient with alpha falling off from the centre,
// some pixels half transparent and the top left one fully transparent but coloured.
Image samplePicture(int w, int h, std::uint32_t seed);

// Standard Base64 with "=" fill.
std::string base64Text(const std::string& bytes);

// "data:image/png;base64," and the picture's PNG, written once through scratchPng.
std::string embeddedPng(const Image& picture, const std::string& scratchPng);

struct SampleLayer {
  int ind = 1;
  std::string refId;
  int px = 0, py = 0;  // position
  int ax = 0, ay = 0;  // anchor point
};

// {"fr","w","h","assets":[{"id","w","h","u":"","p"}...],"layers":[{"ind","ty":2,"refId","ks"}...]};
// each asset's "p" is the given data URL, each layer's scale is 100 %.
std::string imageSequenceDocument(int w, int h, int fr, const std::vector<std::pair<std::string, std::string>>& assets,
                                  const std::vector<SampleLayer>& layers);

// The picture placed on a transparent w x h canvas at (x, y), computed pixel by pixel.
Image placedOnCanvas(const Image& picture, int w, int h, std::int64_t x, std::int64_t y);

}  // namespace zov::test
