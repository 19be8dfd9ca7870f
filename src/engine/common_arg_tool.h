// Validation and frame layout, once per conversion, after the input is
// prepared and resized and before any frame is packed: counts the frames,
// places the colour and alpha areas, lets the mask packer measure the masks,
// rounds the video size up to multiples of 16 and sends small plain
// animations to the converter road. Everything it decides goes into the
// CommonArg.
#pragma once

#include <cstdint>

#include "common/common_arg.h"
#include "common/frame_file_name.h"
#include "common/zux_types.h"
#include "engine/convert_listener.h"

namespace zov {

class CommonArgTool {
 public:
  static constexpr std::int32_t kGap = 4;
  static constexpr std::int32_t kMaxFrames = kMaxFrameCount;

  // True: the conversion may go on, the layout fields, totalFrame, gap, scale,
  // the source ids and z, the mask sizes and perhaps qazOutput are set.
  // False: it must stop; the reason was logged at error level, tag
  // "CommonArgTool". The listener is not used (the driver reports).
  // Throws PackError, with the message of the engine's Error, when "000.png"
  // exists but does not decode, or when a mask frame does not decode while
  // the masks are measured (GetMaskFrame::measureAllMasks): the validation is
  // where that failure leaves the engine. PathError (from the path rules)
  // when the input path of the type is unusable. Runs on the conversion
  // thread only.
  static bool check(CommonArg& arg, ConvertListener* listener);

  // The colour area (0, 0, w, h) with the alpha area of (int)(w · scale) ×
  // (int)(h · scale) to its right or below it, whichever gives the shorter
  // longer side (right on a tie), kGap apart. Sizes in 64 bits, before masks
  // and rounding.
  struct Layout {
    FrameRect aFrame;
    bool alphaBelow = false;
    std::int64_t videoW = 0;
    std::int64_t videoH = 0;
  };
  static Layout layoutAreas(std::int32_t w, std::int32_t h, float scale);

  // The next multiple of 16 at or above v (v ≥ 0).
  static std::int64_t roundUp16(std::int64_t v) { return v % 16 == 0 ? v : (v / 16 + 1) * 16; }

  // The alpha ratio the check will use: 0.5 with dynamic items, else the
  // scale clamped to [0.5, 1.0] (a NaN stays NaN).
  static float effectiveScale(const CommonArg& arg);
};

}  // namespace zov
