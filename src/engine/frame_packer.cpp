#include "engine/frame_packer.h"

#include <algorithm>
#include <limits>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/picture_budget.h"
#include "common/png_codec.h"
#include "engine/bilinear_scaler.h"

namespace zov {
namespace {

std::string sizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// What packing one frame holds beside the decoded input. Without dynamic
// items: a few rows and the encoder's buffers. With them, the whole packed
// frame, where the masks are placed, and one mask frame at a time (taken at
// the frame's size).
std::uint64_t packingBytes(const CommonArg& arg, const ImageUtil::PictureSize& input) {
  using ImageUtil::kEncoderBytes, ImageUtil::pixelBytes;
  if (!arg.isZuxx) return kEncoderBytes + pixelBytes(arg.videoW, 2) + pixelBytes(arg.aFrame.w, 8);
  return kEncoderBytes + pixelBytes(arg.videoW, arg.videoH) + pixelBytes(input.width, input.height);
}

Status requireInside(const FrameRect& area, const char* name, std::int32_t videoW, std::int32_t videoH) {
  if (area.x < 0 || area.y < 0 || area.w < 0 || area.h < 0 || std::int64_t(area.x) + area.w > videoW ||
      std::int64_t(area.y) + area.h > videoH)
    return Error{std::string("the ") + name + " " + area.toJson() + " lies outside the video size " +
                 sizeText(videoW, videoH)};
  return okStatus();
}

// Whether the frame fits the record's layout: every row the packing writes
// and reads lies inside the packed frame and the input frame.
Status checkLayout(const Image& frame, const CommonArg& arg) {
  if (arg.videoW < 1 || arg.videoH < 1 ||
      std::int64_t(arg.videoW) * arg.videoH > std::int64_t(std::numeric_limits<std::int32_t>::max()))
    return Error{"video size " + sizeText(arg.videoW, arg.videoH)};
  const FrameRect& rgb = arg.rgbFrame;
  if (frame.width < rgb.w || frame.height < rgb.h)
    return Error{"the frame of " + sizeText(frame.width, frame.height) + " is smaller than the colour area " +
                 sizeText(rgb.w, rgb.h)};
  if (Status inside = requireInside(rgb, "colour area", arg.videoW, arg.videoH); !inside) return inside;

  const FrameRect& alpha = arg.aFrame;
  if (alpha.w < 1 || alpha.h < 1) return okStatus();
  if (Status inside = requireInside(alpha, "alpha area", arg.videoW, arg.videoH); !inside) return inside;
  // Below full scale the whole frame is reduced to the alpha area, whatever its size.
  if (arg.scale >= 1.0f && (frame.width < alpha.w || frame.height < alpha.h))
    return Error{"the frame of " + sizeText(frame.width, frame.height) + " is smaller than the alpha area " +
                 sizeText(alpha.w, alpha.h)};
  return okStatus();
}

}  // namespace

void FramePacker::packFrame(std::uint32_t* dst, std::int32_t dstStride, FrameRect area, bool alpha,
                            const std::uint32_t* source, std::int32_t sourceStride) const {
  for (std::int32_t r = 0; r < area.h; ++r) {
    const std::uint32_t* src = source + std::size_t(r) * std::size_t(sourceStride);
    std::uint32_t* out = dst + std::size_t(area.y + r) * std::size_t(dstStride) + std::size_t(area.x);
    if (alpha) {
      for (std::int32_t c = 0; c < area.w; ++c) out[c] = 0xFF000000u | ((src[c] >> 24) * 0x010101u);
    } else {
      // (v · a) / 255 rounded down: the same as v/255 · a/255 · 255 in single
      // precision, truncated, for every v and a.
      for (std::int32_t c = 0; c < area.w; ++c) {
        const std::uint32_t p = src[c];
        const std::uint32_t a = p >> 24;
        out[c] = packArgb(255, (redOf(p) * a) / 255u, (greenOf(p) * a) / 255u, (blueOf(p) * a) / 255u);
      }
    }
  }
}

Result<FramePacker::Rows> FramePacker::Rows::start(const FramePacker& packer, const Image& frame,
                                                   const CommonArg& arg) {
  if (Status fits = checkLayout(frame, arg); !fits) return fits.error();
  return Rows(packer, frame, arg);
}

FramePacker::Rows::Rows(const FramePacker& packer, const Image& frame, const CommonArg& arg)
    : packer_(packer), frame_(frame), rgb_(arg.rgbFrame), alpha_(arg.aFrame), videoW_(arg.videoW) {
  // An alpha area without pixels (a frame one pixel wide at half scale) has nothing to draw.
  if (alpha_.w < 1 || alpha_.h < 1) {
    alpha_ = FrameRect{};
    return;
  }
  if (arg.scale < 1.0f) {
    // The whole frame reduced to the alpha area, a row at a time as the area's rows come.
    reducer_ = std::make_unique<BilinearScaler::RowScaler>(
        frame.width, frame.height, alpha_.w, alpha_.h, FrameRect{0, 0, alpha_.w, alpha_.h},
        BilinearScaler::Channels::kAlphaOnly, [&frame](std::int32_t row) { return frame.row(row); });
    reduced_.resize(std::size_t(alpha_.w));
  }
}

void FramePacker::Rows::next(std::uint32_t* row) {
  const std::int32_t y = y_++;
  std::fill(row, row + videoW_, 0xFF000000u);
  if (y >= rgb_.y && y < rgb_.y + rgb_.h)
    packer_.packFrame(row, videoW_, FrameRect{rgb_.x, 0, rgb_.w, 1}, false, frame_.row(y - rgb_.y), frame_.width);
  if (y >= alpha_.y && y < alpha_.y + alpha_.h) {
    const std::uint32_t* source = frame_.row(y - alpha_.y);
    if (reducer_) {
      reducer_->nextRow(reduced_.data());
      source = reduced_.data();
    }
    packer_.packFrame(row, videoW_, FrameRect{alpha_.x, 0, alpha_.w, 1}, true, source, alpha_.w);
  }
}

Result<Image> FramePacker::packImage(const Image& frame, const CommonArg& arg) const {
  Result<Rows> rows = Rows::start(*this, frame, arg);
  if (!rows) return rows.error();
  Image packed(arg.videoW, arg.videoH);
  for (std::int32_t y = 0; y < packed.height; ++y) rows->next(packed.row(y));
  return packed;
}

Status FramePacker::writePacked(const Image& frame, const CommonArg& arg, const std::string& path,
                                ImageUtil::PngSpeed speed) const {
  Result<Rows> rows = Rows::start(*this, frame, arg);
  if (!rows) return rows.error();
  auto writer = PngCodec::RowWriter::create(path, arg.videoW, arg.videoH, ImageUtil::encodeOptions(speed));
  if (!writer) return writer.error();
  std::vector<std::uint32_t> row(std::size_t(arg.videoW));
  for (std::int32_t y = 0; y < arg.videoH; ++y) {
    rows->next(row.data());
    if (Status written = (*writer)->writeRow(row.data()); !written) return written;
  }
  return (*writer)->finish();
}

Status FramePacker::createFrame(const FramePacker& packer, const GetMaskFrame& maskTool, CommonArg& arg, int index) {
  const std::string name = frameFileName(index);
  const std::string input = arg.getFramesDir() + name;
  if (!pathExists(input)) {
    LogUtil::logInfo("AnimTool", "frameIndex=" + std::to_string(index) + " is empty");
    return okStatus();
  }
  // A header that no frame can have is refused before a pixel is decoded;
  // any other size waits for room in the process's picture budget. The file
  // is opened once for the header and the pixels.
  std::optional<ImageUtil::PictureFile> picture = ImageUtil::PictureFile::open(input);
  if (!picture) return Error{"cannot decode frame " + arg.userPathOf(input)};
  const ImageUtil::PictureSize& size = picture->size();
  if (Status fits = ImageUtil::checkFrameSize(size); !fits)
    return Error{"frame " + arg.userPathOf(input) + " " + fits.error().text};

  const std::string output = arg.getPackedFramesDir() + name;
  // ffmpeg reads the packed frames once, at once, and they are opaque.
  const ImageUtil::PngSpeed speed = ImageUtil::workFrameSpeed(arg.videoW, arg.videoH, arg.totalFrame, true);
  const std::uint64_t keptBytes = packingBytes(arg, size);
  PictureBudget::Lease lease = PictureBudget::process().acquire(keptBytes + ImageUtil::decodingBytes(size));
  std::optional<Image> frame = picture->decode();
  if (!frame) return Error{"cannot decode frame " + arg.userPathOf(input)};
  // Without masks to place, each packed row goes to the file as it is made.
  if (!arg.isZuxx) return packer.writePacked(*frame, arg, output, speed);
  Result<Image> packed = packer.packImage(*frame, arg);
  if (!packed) return packed.error();
  // The full-size frame goes as soon as it is packed.
  frame.reset();
  lease.shrinkTo(keptBytes);
  Result<std::optional<MaskFrame>> entry = maskTool.createMaskFrame(index, arg, *packed);
  if (!entry) return entry.error();
  if (*entry) arg.frameList.append(std::move(**entry));
  return ImageUtil::writePng(*packed, output, speed);
}

}  // namespace zov
