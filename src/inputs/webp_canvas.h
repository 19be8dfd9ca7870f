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
