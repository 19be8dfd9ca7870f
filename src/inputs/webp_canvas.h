// The animation canvas of an animated WebP: frames are composited onto it the
// way the format defines, so that every written frame is the whole picture a
// player shows, not only the changed region an encoder stored.
#pragma once

#include <cstdint>

#include "common/image.h"
#include "common/result.h"
#include "inputs/webp_info.h"

namespace zov {

class WebpCanvas {
 public:
  static constexpr int kMaxSide = 16384;
  static constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

  // Refuses a side below 1 or above kMaxSide, or more than kMaxPixels pixels,
  // so that a size read from a file never decides how much is allocated.
  static Status checkSize(int width, int height);

  // The most canvas pixels the frames of one input may take together: a few
  // bytes of a file can declare any canvas, and each frame costs 7 to 10 ns
  // per canvas pixel to composite and write. The limit lets a whole
  // 1000-frame animation at the largest phone screens (1440 x 2560, 37 s as
  // a Lottie document, 46 s as a WebP file) through.
  static constexpr std::int64_t kMaxWorkPixels = std::int64_t(1000) * 1440 * 2560;

  // Refuses frames × width × height above kMaxWorkPixels, naming the count,
  // the size and the limit; the size must have passed checkSize.
  static Status checkWork(int width, int height, std::int64_t frames);

  // A fully transparent canvas; the size must have passed checkSize.
  WebpCanvas(int width, int height);

  // Composites the next frame at its placement: first the previous frame's
  // rectangle is cleared to transparent when that frame asked to be disposed
  // to the background; then the frame replaces its rectangle (blend off, alpha
  // included) or is drawn over it with straight-alpha source-over (blend on).
  // Pixels that fall outside the canvas are dropped.
  void drawFrame(const Image& frame, const WebpFrameOffset& placement);

  const Image& image() const { return canvas_; }

 private:
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // clipped to the canvas, x1 and y1 exclusive
  };
  Rect clippedRect(int x, int y, int w, int h) const;

  Image canvas_;
  bool disposePending_ = false;
  Rect disposeRect_;
};

}  // namespace zov
