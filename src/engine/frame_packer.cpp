#include "engine/frame_packer.h"

#include <algorithm>
#include <limits>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/picture_budget.h"
#include "engine/bilinear_scaler.h"
#include "engine/pack_error.h"

namespace zov {
namespace {

std::string sizeText(std::int64_t w, std::int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

std::uint64_t pixelBytes(std::int64_t w, std::int64_t h) {
  return std::uint64_t(std::max<std::int64_t>(w, 0)) * std::uint64_t(std::max<std::int64_t>(h, 0)) * 4;
}

// What packing one frame holds beside the decoded input: the packed frame, the
// reduced alpha area, one mask frame at a time (taken at the frame's size) and
// the encoder's buffers.
std::uint64_t packingBytes(const CommonArg& arg, const ImageUtil::PictureSize& input) {
  std::uint64_t bytes = pixelBytes(arg.videoW, arg.videoH) + (std::uint64_t(1) << 20);
  if (arg.scale < 1.0f) bytes += pixelBytes(arg.aFrame.w, arg.aFrame.h);
  if (arg.isZuxx) bytes += pixelBytes(input.width, input.height);
  return bytes;
}

void requireInside(const FrameRect& area, const char* name, std::int32_t videoW, std::int32_t videoH) {
  if (area.x < 0 || area.y < 0 || area.w < 0 || area.h < 0 || std::int64_t(area.x) + area.w > videoW ||
      std::int64_t(area.y) + area.h > videoH)
    throw PackError(std::string("the ") + name + " " + area.toJson() + " lies outside the video size " +
                    sizeText(videoW, videoH));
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

Image FramePacker::packImage(const Image& frame, const CommonArg& arg) const {
  const FrameRect& rgb = arg.rgbFrame;
  const FrameRect& alpha = arg.aFrame;
  if (arg.videoW < 1 || arg.videoH < 1 ||
      std::int64_t(arg.videoW) * arg.videoH > std::int64_t(std::numeric_limits<std::int32_t>::max()))
    throw PackError("video size " + sizeText(arg.videoW, arg.videoH));
  if (frame.width < rgb.w || frame.height < rgb.h)
    throw PackError("the frame of " + sizeText(frame.width, frame.height) + " is smaller than the colour area " +
                    sizeText(rgb.w, rgb.h));
  requireInside(rgb, "colour area", arg.videoW, arg.videoH);

  Image packed(arg.videoW, arg.videoH, 0xFF000000u);
  packFrame(packed.pixels.data(), packed.width, rgb, false, frame.pixels.data(), frame.width);

  // An alpha area without pixels (a frame one pixel wide at half scale) has nothing to draw.
  if (alpha.w < 1 || alpha.h < 1) return packed;
  requireInside(alpha, "alpha area", arg.videoW, arg.videoH);
  if (arg.scale < 1.0f) {
    const Image reduced = BilinearScaler::scale(frame, alpha.w, alpha.h, BilinearScaler::Channels::kAlphaOnly);
    packFrame(packed.pixels.data(), packed.width, alpha, true, reduced.pixels.data(), reduced.width);
  } else {
    if (frame.width < alpha.w || frame.height < alpha.h)
      throw PackError("the frame of " + sizeText(frame.width, frame.height) + " is smaller than the alpha area " +
                      sizeText(alpha.w, alpha.h));
    packFrame(packed.pixels.data(), packed.width, alpha, true, frame.pixels.data(), frame.width);
  }
  return packed;
}

void FramePacker::createFrame(const FramePacker& packer, const GetMaskFrame& maskTool, CommonArg& arg, int index) {
  const std::string name = frameFileName(index);
  const std::string input = arg.getFramesDir() + name;
  if (!pathExists(input)) {
    LogUtil::logInfo("AnimTool", "frameIndex=" + std::to_string(index) + " is empty");
    return;
  }
  // A header that claims more than the first frame is refused before a pixel is
  // decoded: frames of one animation share its size, and a forged header would
  // otherwise cost gigabytes.
  const std::optional<ImageUtil::PictureSize> size = ImageUtil::readSize(input);
  if (!size) throw PackError("cannot decode frame " + arg.userPathOf(input));
  if (size->width > arg.rgbFrame.w || size->height > arg.rgbFrame.h)
    throw PackError("frame " + arg.userPathOf(input) + " is " + sizeText(size->width, size->height) +
                    ", larger than the first frame's " + sizeText(arg.rgbFrame.w, arg.rgbFrame.h));

  const std::uint64_t keptBytes = packingBytes(arg, *size);
  PictureBudget::Lease lease = PictureBudget::process().acquire(keptBytes + ImageUtil::decodingBytes(*size));
  std::optional<Image> frame = ImageUtil::read(input);
  if (!frame) throw PackError("cannot decode frame " + arg.userPathOf(input));
  Image packed = packer.packImage(*frame, arg);
  // The full-size frame goes as soon as it is packed.
  frame.reset();
  lease.shrinkTo(keptBytes);

  if (arg.isZuxx) {
    if (auto entry = maskTool.createMaskFrame(index, arg, packed)) arg.frameList.append(std::move(*entry));
  }
  const std::string output = arg.getPackedFramesDir() + name;
  // ffmpeg reads the packed frames once, at once, and they are opaque.
  const ImageUtil::PngSpeed speed = ImageUtil::workFrameSpeed(arg.videoW, arg.videoH, arg.totalFrame, true);
  if (Status written = ImageUtil::writePng(packed, output, speed); !written) throw PackError(written.error().text);
}

}  // namespace zov
