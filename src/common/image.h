// The engine's one image type: straight (not premultiplied) ARGB, one 32-bit
// pixel 0xAARRGGBB per sample, rows top to bottom with no padding. The layout
// is that of a QImage in Format_ARGB32, so a renderer can wrap it without a copy.
#pragma once

#include <cstdint>
#include <vector>

namespace zov {

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;  // width * height, row-major

  Image() = default;
  // A transparent black image; the caller checks the size beforehand.
  Image(std::int32_t w, std::int32_t h, std::uint32_t fill = 0)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  std::uint32_t* row(std::int32_t y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
  const std::uint32_t* row(std::int32_t y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
  std::uint32_t at(std::int32_t x, std::int32_t y) const { return row(y)[x]; }
  void set(std::int32_t x, std::int32_t y, std::uint32_t argb) { row(y)[x] = argb; }
  bool operator==(const Image&) const = default;
};

inline constexpr std::uint32_t alphaOf(std::uint32_t argb) { return argb >> 24; }
inline constexpr std::uint32_t redOf(std::uint32_t argb) { return (argb >> 16) & 0xFF; }
inline constexpr std::uint32_t greenOf(std::uint32_t argb) { return (argb >> 8) & 0xFF; }
inline constexpr std::uint32_t blueOf(std::uint32_t argb) { return argb & 0xFF; }
inline constexpr std::uint32_t packArgb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace zov
