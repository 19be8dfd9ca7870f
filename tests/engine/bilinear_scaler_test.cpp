/*
 * Checks the scaler first against pixel values worked out by hand, then against itself: the whole
 * scaled image is the reference for regions, for alpha-only output and for row-by-row streaming.
 * Pixels are 32-bit values with alpha in the top byte. The larger sources are noise from a fixed
 * seed, so a failure can be repeated.
 */
#include "engine/bilinear_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace zov {
namespace {

Image row(std::vector<std::uint32_t> pixels) {
  Image image(std::int32_t(pixels.size()), 1);
  image.pixels = std::move(pixels);
  return image;
}

// Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same picture on every
// platform; alpha varies along with the colours.
Image noise(int w, int h, std::uint32_t seed) {
  Image image(w, h);
  for (auto& p : image.pixels) p = (seed = seed * 1664525u + 1013904223u);
  return image;
}

// Target t samples the source at (t + 0.5) · source size / target size − 0.5. Enlarging 2 → 4 puts
// targets 1 and 2 at 0.25 and 0.75, so grey 200 gives 50 (0x32) and 150 (0x96).
TEST(BilinearScaler, SamplesAtPixelCentresWithClampedEdges) {
  // Shrinking 4 → 2 samples halfway between source pixels 0|1 and 2|3.
  EXPECT_EQ(BilinearScaler::scale(row({0xFF000000, 0xFFC86432, 0xFF000000, 0xFF0A0A0A}), 2, 1).pixels,
            (std::vector<std::uint32_t>{0xFF643219, 0xFF050505}));
  // Enlarging 2 → 4: the outer targets lie beyond the first and last centres and take them whole.
  EXPECT_EQ(BilinearScaler::scale(row({0xFF000000, 0xFFC8C8C8}), 4, 1).pixels,
            (std::vector<std::uint32_t>{0xFF000000, 0xFF323232, 0xFF969696, 0xFFC8C8C8}));
}

// Colour is weighted by alpha: the mean alpha of 127.5 rounds up to 0x80, and the red stays pure.
// A plain mean would mix in half of the invisible green.
TEST(BilinearScaler, TransparentNeighboursDoNotTintTheColour) {
  EXPECT_EQ(BilinearScaler::scale(row({0xFFFF0000, 0x0000FF00}), 1, 1).pixels, std::vector<std::uint32_t>{0x80FF0000});
}

TEST(BilinearScaler, UniformImagesStayUniformAtAnySize) {
  const Image source(7, 5, 0x80402010);
  for (auto [w, h] : {std::pair{3, 2}, std::pair{7, 5}, std::pair{20, 1}, std::pair{1, 13}}) {
    const Image scaled = BilinearScaler::scale(source, w, h);
    EXPECT_EQ(scaled, Image(w, h, 0x80402010)) << w << "x" << h;
  }
}

// Each target centre falls on a source centre here, so only pixels with alpha 0 change: their
// colour has no weight and comes out as 0.
TEST(BilinearScaler, SameSizeKeepsEveryVisiblePixel) {
  const Image source = noise(9, 4, 7);
  Image expected = source;
  for (auto& p : expected.pixels)
    if ((p >> 24) == 0) p = 0;  // nothing visible to keep
  EXPECT_EQ(BilinearScaler::scale(source, 9, 4), expected);
}

TEST(BilinearScaler, RegionsAndAlphaOnlyMatchTheWholeScaledImage) {
  const Image source = noise(37, 23, 11);
  const Image whole = BilinearScaler::scale(source, 17, 29);
  const Image alphaOnly = BilinearScaler::scale(source, 17, 29, BilinearScaler::Channels::kAlphaOnly);
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) ASSERT_EQ(alphaOnly.pixels[i], whole.pixels[i] & 0xFF000000u);
  for (FrameRect r : {FrameRect{0, 0, 17, 29}, FrameRect{3, 5, 7, 11}, FrameRect{16, 28, 1, 1}}) {
    const Image part = BilinearScaler::scaleRegion(source, 17, 29, r);
    ASSERT_EQ(part.width, r.w);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) ASSERT_EQ(part.at(x, y), whole.at(r.x + x, r.y + y)) << r.toJson();
  }
  // 10 + 8 is 18, beyond the width of 17: such a region gives an empty image and is not clipped.
  EXPECT_TRUE(BilinearScaler::scaleRegion(source, 17, 29, FrameRect{10, 0, 8, 1}).empty());  // reaches past the edge
  EXPECT_TRUE(BilinearScaler::scale(source, 0, 5).empty());
}

TEST(BilinearScaler, StreamedRowsMatchTheWholeScaledImage) {
  const Image source = noise(41, 67, 5);
  for (auto [w, h] : {std::pair{27, 44}, std::pair{13, 9}, std::pair{41, 67}, std::pair{90, 150}, std::pair{1, 1}}) {
    std::vector<std::int32_t> asked;
    // Starts without rows; the sink appends each scaled row and raises the height.
    Image streamed(w, 0);
    const bool done = BilinearScaler::scaleRows(
        source.width, source.height, w, h,
        [&](std::int32_t row) {
          asked.push_back(row);
          return source.row(row);
        },
        [&](const std::uint32_t* scaled) {
          // streamed.width, not w: Clang 14 cannot capture a structured binding.
          streamed.pixels.insert(streamed.pixels.end(), scaled, scaled + streamed.width);
          ++streamed.height;
          return true;
        });
    ASSERT_TRUE(done) << w << "x" << h;
    EXPECT_EQ(streamed, BilinearScaler::scale(source, w, h)) << w << "x" << h;
    // Each source row is asked for once at most, top to bottom.
    for (std::size_t i = 1; i < asked.size(); ++i) ASSERT_LT(asked[i - 1], asked[i]) << w << "x" << h;
  }
}

TEST(BilinearScaler, AStreamStopsWhenItsSourceOrSinkFails) {
  const Image source = noise(10, 10, 3);
  int rowsOut = 0;
  // A null source row ends the stream with false. Target row t samples around source row 2t + 0.5,
  // so rows 0 to 2 need source rows 0 to 5 and are still delivered.
  EXPECT_FALSE(BilinearScaler::scaleRows(
      10, 10, 5, 5, [&](std::int32_t row) { return row < 6 ? source.row(row) : nullptr; },
      [&](const std::uint32_t*) { return ++rowsOut > 0; }));
  EXPECT_EQ(rowsOut, 3);  // the fourth target row needs source rows 6 and 7
  EXPECT_FALSE(BilinearScaler::scaleRows(
      10, 10, 5, 5, [&](std::int32_t row) { return source.row(row); }, [](const std::uint32_t*) { return false; }));
}

}  // namespace
}  // namespace zov
