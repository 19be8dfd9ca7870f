// Compatibility resizing: frames (and the mask frames of the dynamic sources)
// are scaled down by one common factor so that the packed colour-and-alpha
// frame, both sides rounded up to multiples of 16, fits maxWidth × maxHeight.
// Works in place: scaled copies go to a sibling folder "<name>-Resized", the
// originals move to "<name>Raw" and the copies take their place, so every
// later step simply sees smaller frames. Log tag "PNGResizer", error level.
#pragma once

#include <cstdint>
#include <string>

#include "common/common_arg.h"
#include "common/image_util.h"

namespace zov {

class PNGResizer {
 public:
  // The driver builds one per conversion with (1080, arg, 1400).
  PNGResizer(std::int32_t maxWidth, CommonArg& arg, std::int32_t maxHeight);

  // The driver calls this on the conversion thread, before the check, when
  // compatibilityMode is on and qazOutput off. True when nothing needed
  // scaling (nothing touched) or when the frames and every mask folder found
  // were scaled and swapped. False after logging why; when a rename fails,
  // the folders already swapped are put back first, so the frames and the
  // masks stay at one size (the unscaled one). Never throws.
  bool resizeFrame();

  // Scales one image by the factor (each side (int)(side · factor)) and
  // writes it as PNG to target, replacing it, the way `speed` says. Each
  // image is scaled from its own size. With `frame` set, a header that no
  // frame can have (ImageUtil::checkFrameSize) fails unread. False when
  // anything fails, with the reason on standard error; never throws.
  static bool resizeImage(const std::string& source, const std::string& target, float factor,
                          ImageUtil::PngSpeed speed = ImageUtil::PngSpeed::kFast, bool frame = false);

  // The factor for a first frame of w × h: tried from 1.0 downward in
  // single-precision steps of 0.01 until the rounded layout fits; 0 or below
  // when none does. alphaRatio is the ratio the check will use.
  static float chooseFactor(std::int32_t w, std::int32_t h, float alphaRatio, std::int32_t maxWidth,
                            std::int32_t maxHeight);

 private:
  std::int32_t maxWidth_;
  CommonArg& arg_;
  std::int32_t maxHeight_;
};

}  // namespace zov
