// Bounds on the pictures a movie file can make the renderer allocate. A view
// box comes from the file; multiplied by the HDR factor it could ask for any
// size at all, so every canvas is measured in 64 bits and refused past the
// budget before a pixel is allocated. 4096 x 4096 is more than any phone
// animation needs, and still drawn in reasonable time and space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/number_text.h"
#include "common/result.h"

namespace zov::RenderLimits {

inline constexpr std::int64_t kMaxSide = 4096;

struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size of a width x height area scaled by factor: each product taken in
// double precision and truncated toward zero (NaN gives 0). Fails when a
// side comes out below 1 pixel or above maxSide; `what` names the picture in
// the error.
inline Result<PixelSize> scaledSize(double width, double height, double factor, std::string_view what,
                                    std::int64_t maxSide = kMaxSide) {
  const std::int64_t w = doubleToLong(factor * width);
  const std::int64_t h = doubleToLong(factor * height);
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  if (w < 1 || h < 1) return Error{std::string(what) + " of " + size + " pixels is empty"};
  if (w > maxSide || h > maxSide) {
    return Error{std::string(what) + " of " + size + " pixels is larger than " + std::to_string(maxSide) + " x " +
                 std::to_string(maxSide)};
  }
  return PixelSize{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

}  // namespace zov::RenderLimits
