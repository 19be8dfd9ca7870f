// Mask packing: the grey masks of the dynamic sources go into the free space
// of the packed frame beside the alpha area, shelf by shelf, shrunk when they
// do not fit. One placement routine serves two passes:
//  - measuring (validation, before the video size is rounded): draws nothing,
//    may enlarge arg.videoH while arg.growAllowed is on, records every
//    source's widest mask size in its SrcEntry w and h;
//  - packing (every frame worker, on the final size): draws the masks into
//    the packed frame and returns the frame's entry of the frame list.
//
// Mask frame of source e for frame i: e.maskPath (ending in "/") + "%03d.png".
// Only its alpha and red channels are used.
//
// Thread safety: createMaskFrame may run on the eight frame workers at once,
// each with its own frame; the only shared data it writes are the SrcEntry
// mask sizes, under maskSizeLock(), the one lock of this packer.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "common/common_arg.h"
#include "common/image.h"
#include "common/result.h"
#include "common/zux_types.h"

namespace zov {

class GetMaskFrame {
 public:
  // The height grows by a mask's height at most this many times for one
  // source in one frame while measuring; after that the mask is skipped in
  // that frame with a warning.
  static constexpr int kMaxGrowths = 8;

  // Measuring pass of frame i over every source, in list order. Returns the
  // final next-shelf y, or an Error naming the item and its mask frame when a
  // mask frame exists but does not decode (the sources before it in the list
  // have been placed). Used by the validation through measureAllMasks.
  static Result<int> measureMasks(int frameIndex, CommonArg& arg);

  // The measuring pass of frames 0 .. totalFrame − 1 in ascending order, as
  // repeated measureMasks calls would do it (same placements, growth, sizes,
  // warnings in the same order, the same Error for the first undecodable
  // mask frame, after which nothing more is measured), with the mask frames
  // decoded in parallel beforehand.
  static Status measureAllMasks(CommonArg& arg);

  // Packing pass of frame i: draws the masks into `packed` (arg.videoW ×
  // arg.videoH) and returns the frame's entry, or nothing when no source has
  // a mask in this frame. A mask that finds no valid place is skipped with a
  // warning; the frame goes on. An Error when a mask frame exists but does
  // not decode, or when `packed` does not have the video size.
  Result<std::optional<MaskFrame>> createMaskFrame(int frameIndex, CommonArg& arg, Image& packed) const;

  // Smallest rectangle holding every pixel whose alpha is not 0; nothing for
  // a fully transparent image.
  static std::optional<FrameRect> alphaBounds(const std::uint32_t* pixels, std::int32_t width, std::int32_t height);

  // Writes the block of `source` as opaque grey ((255 − red) · alpha / 255)
  // at dstArea.x, dstArea.y of the destination; only the part of the block
  // that lies inside both the source and the destination is copied.
  static void copyMaskPixels(std::uint32_t* dst, std::int32_t dstStride, std::int32_t dstHeight, const Image& source,
                             FrameRect block, FrameRect dstArea);

  // e.maskPath + "%03d.png"
  static std::string maskFramePath(const SrcEntry& e, int frameIndex);

  // The process-wide lock over the recorded mask sizes.
  static std::mutex& maskSizeLock();
};

}  // namespace zov
