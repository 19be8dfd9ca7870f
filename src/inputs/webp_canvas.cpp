/*
 * Keeps one canvas alive across the whole animation, so each drawFrame builds on the pixels and
 * the pending disposal that the call before it left. Frames must therefore come in animation
 * order, one call each. The two static checks run before a canvas is made: checkSize first, since
 * checkWork relies on its bounds.
 */
#include "inputs/webp_canvas.h"

#include <algorithm>
#include <string>

namespace zov {
namespace {

// Straight (not premultiplied) source-over, rounded to the nearest value.
std::uint32_t blendOver(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t sa = alphaOf(src);
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const std::uint32_t dstWeight = alphaOf(dst) * (255 - sa);  // dst alpha × (1 − src alpha), scaled by 255
  const std::uint32_t outA255 = sa * 255 + dstWeight;         // ≥ 255 because sa ≥ 1
  // Half-transparent white (alpha 128) over opaque black: dstWeight is 255 × 127 = 32385, outA255
  // is 65025, and each channel becomes 128 with alpha 255. The sums stay below 2^24, so 32 bits
  // suffice.
  auto channel = [&](std::uint32_t s, std::uint32_t d) {
    return (s * sa * 255 + d * dstWeight + outA255 / 2) / outA255;
  };
  return packArgb((outA255 + 127) / 255, channel(redOf(src), redOf(dst)), channel(greenOf(src), greenOf(dst)),
                  channel(blueOf(src), blueOf(dst)));
}

}  // namespace

Status WebpCanvas::checkSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      std::int64_t(width) * std::int64_t(height) > kMaxPixels)
    return Error{"canvas size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (1 to " +
                 std::to_string(kMaxSide) + " a side, at most " + std::to_string(kMaxPixels) + " pixels)"};
  return okStatus();
}

Status WebpCanvas::checkWork(int width, int height, std::int64_t frames) {
  const std::int64_t pixels = frames * width * height;  // at most 2^31 frames of 2^28 pixels: no overflow
  if (pixels > kMaxWorkPixels)
    return Error{std::to_string(frames) + " frames of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels are " + std::to_string(pixels) + " pixels to make, more than the limit of " +
                 std::to_string(kMaxWorkPixels) + " (1000 frames of 1440 x 2560)"};
  return okStatus();
}

WebpCanvas::WebpCanvas(int width, int height) : canvas_(width, height, 0) {}

WebpCanvas::Rect WebpCanvas::clippedRect(int x, int y, int w, int h) const {
  // Ends are added in 64 bits before clamping. On a canvas 100 wide, x = -10 with w = 50 gives 0
  // to 40; a frame wholly outside gives an empty range.
  auto clip = [](std::int64_t v, int limit) { return int(std::clamp<std::int64_t>(v, 0, limit)); };
  return Rect{clip(x, canvas_.width), clip(y, canvas_.height), clip(std::int64_t(x) + w, canvas_.width),
              clip(std::int64_t(y) + h, canvas_.height)};
}

void WebpCanvas::drawFrame(const Image& frame, const WebpFrameOffset& placement) {
  // Clearing waits until the next frame, so image() still shows the disposed frame in between.
  if (disposePending_) {
    for (int y = disposeRect_.y0; y < disposeRect_.y1; ++y)
      std::fill(canvas_.row(y) + disposeRect_.x0, canvas_.row(y) + disposeRect_.x1, 0u);
  }
  const Rect r = clippedRect(placement.xOffset, placement.yOffset, frame.width, frame.height);
  for (int y = r.y0; y < r.y1; ++y) {
    // An xOffset of -10 starts reading at the frame's column 10, which lands on canvas column 0.
    const std::uint32_t* src = frame.row(y - placement.yOffset) + (r.x0 - placement.xOffset);
    std::uint32_t* dst = canvas_.row(y) + r.x0;
    if (placement.blend) {
      for (int x = 0; x < r.x1 - r.x0; ++x) dst[x] = blendOver(src[x], dst[x]);
    } else {
      std::copy(src, src + (r.x1 - r.x0), dst);
    }
  }
  disposePending_ = placement.disposeToBackground;
  disposeRect_ = r;
}

}  // namespace zov
