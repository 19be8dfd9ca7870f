// Frame packing: one input frame "%03d.png" becomes one opaque packed frame of
// the video size, holding the frame's colour (premultiplied over black) in
// arg.rgbFrame, its alpha as grey in arg.aFrame and, with dynamic items, the
// grey masks of those items (GetMaskFrame).
//
// The driver's frame workers call createFrame once per frame index, up to
// eight at a time. It is safe to call concurrently for different indices of
// one conversion: it reads the layout fields of the CommonArg, and writes
// only its own files, the frame list (through the list's own lock) and the
// mask sizes (through the mask packer's lock). FramePacker holds no state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/common_arg.h"
#include "common/image.h"
#include "common/image_util.h"
#include "common/result.h"
#include "common/zux_types.h"
#include "engine/bilinear_scaler.h"
#include "engine/get_mask_frame.h"

namespace zov {

class FramePacker {
 public:
  // Packs frame `index` of the conversion and writes it to
  // arg.getPackedFramesDir() + "%03d.png", replacing a file of that name.
  //  - A missing input frame is no failure: it logs "frameIndex=" + i +
  //    " is empty" (tag "AnimTool") and writes nothing.
  //  - A frame larger than the colour area gives its top-left block to the
  //    colour area, while the alpha area (scale below 1) reduces the whole frame.
  //  - Returns an Error (the message the worker logs after
  //    "createFrame[i] error:") when the input frame does not decode, has a
  //    header no frame can have (ImageUtil::checkFrameSize), is smaller than
  //    the colour area, an area lies outside the video size, a mask frame of
  //    a dynamic item does not decode (GetMaskFrame::createMaskFrame's Error;
  //    nothing is written and no frame-list entry is made), or the file
  //    cannot be written. A frame whose masks were placed before a failed
  //    write has already appended its frame-list entry.
  // Only the path rules throw: PathError for an unusable input path.
  static Status createFrame(const FramePacker& packer, const GetMaskFrame& maskTool, CommonArg& arg, int index);

  // Writes one source block into one area of the destination, row by row:
  // with `alpha` set, opaque grey of the source alpha; else the colour times
  // its alpha over black, opaque. The block is read from source[0] with the
  // given row stride; the area's w and h give its size. Checks nothing: the
  // caller keeps both blocks inside their pixel arrays.
  void packFrame(std::uint32_t* dst, std::int32_t dstStride, FrameRect area, bool alpha, const std::uint32_t* source,
                 std::int32_t sourceStride) const;

  // The packed frame of a decoded input frame, without files: what
  // createFrame writes, minus the masks. An Error when the frame does not
  // fit the layout (smaller than an area, an area outside the video size).
  Result<Image> packImage(const Image& frame, const CommonArg& arg) const;

  // The rows of packImage, made one at a time from top to bottom without
  // holding the packed frame. The frame and the CommonArg must outlive it.
  class Rows {
   public:
    // The rows of the frame, or the Error packImage would give.
    static Result<Rows> start(const FramePacker& packer, const Image& frame, const CommonArg& arg);
    // The next packed row into arg.videoW words.
    void next(std::uint32_t* row);

   private:
    // Only after the layout has been checked: the rows are written unchecked.
    Rows(const FramePacker& packer, const Image& frame, const CommonArg& arg);

    const FramePacker& packer_;
    const Image& frame_;
    FrameRect rgb_, alpha_;
    std::int32_t videoW_ = 0;
    std::int32_t y_ = 0;
    std::unique_ptr<BilinearScaler::RowScaler> reducer_;  // the reduced alpha area, when scale < 1
    std::vector<std::uint32_t> reduced_;
  };

  // Packs the decoded frame row by row straight into a PNG at `path`.
  Status writePacked(const Image& frame, const CommonArg& arg, const std::string& path,
                     ImageUtil::PngSpeed speed) const;
};

}  // namespace zov
