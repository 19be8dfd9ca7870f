#include "engine/get_mask_frame.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "common/file_util.h"
#include "common/frame_file_name.h"
#include "common/image_util.h"
#include "common/log_util.h"
#include "common/number_text.h"
#include "common/path_text.h"
#include "common/picture_budget.h"
#include "engine/bilinear_scaler.h"
#include "engine/parallel_for.h"

namespace zov {
namespace {

constexpr std::string_view kTag = "GetMaskFrame";

// What one mask frame holds, as far as placing it needs to know.
enum class ProbeState { kMissing, kUndecodable, kBlank, kFound };
struct Probe {
  ProbeState state = ProbeState::kMissing;
  FrameRect bounds;  // when found
};

// What a decoded (or undecodable) mask frame holds; keeps the decoded image when asked.
Probe probeImage(std::optional<Image> image, std::optional<Image>* keep) {
  if (!image) return {ProbeState::kUndecodable, {}};
  const auto bounds = GetMaskFrame::alphaBounds(image->pixels.data(), image->width, image->height);
  if (!bounds) return {ProbeState::kBlank, {}};
  if (keep) *keep = std::move(image);
  return {ProbeState::kFound, *bounds};
}

// Looks the mask frame up and decodes it.
Probe probeFile(const std::string& path, std::optional<Image>* keep) {
  if (!pathExists(path)) return {};
  return probeImage(ImageUtil::read(path), keep);
}

// The shelf state of one frame. 64 bits: the cursor may pass the canvas edge by the gap.
struct Shelf {
  std::int64_t x0 = 0, cx = 0, cy = 0, ny = 0;
};

std::string frameLabel(int frameIndex) { return "frameIndex[" + std::to_string(frameIndex) + "]"; }

// Whether a taller canvas would, sooner or later, give this mask a valid place:
// room at the cursor's column, or a new shelf that takes it unscaled or scaled
// to the shelf's width.
bool growthCanHelp(const Shelf& s, std::int64_t bw, std::int64_t bh, std::int64_t W) {
  if (s.cx + bw <= W || s.x0 + bw <= W) return true;
  if (W - s.x0 < 1) return false;
  const float f2 = float(W - s.x0) / float(bw);
  return floatToInt(float(bh) * f2) >= 1;
}

enum class Fit { kAtCursor, kScaledVertical, kNewShelf, kNewShelfScaled, kScaledHorizontal, kNeedsRoom };

// How a mask's visible box fits at the shelf state, and where.
struct FitChoice {
  Fit fit = Fit::kNeedsRoom;
  float factor = 1.0f;
  std::int64_t x = 0, y = 0, w = 0, h = 0;

  bool isScaled() const {
    return fit == Fit::kScaledVertical || fit == Fit::kNewShelfScaled || fit == Fit::kScaledHorizontal;
  }
  FrameRect area() const { return FrameRect{std::int32_t(x), std::int32_t(y), std::int32_t(w), std::int32_t(h)}; }
};

// The fit of `box` on a W × H canvas at the shelf state: at the cursor, on a
// new shelf, or shrunk to the room that is left. Only reads; growAllowed lets
// a mask that would be shrunk to nothing wait for a taller canvas instead.
FitChoice chooseFit(const FrameRect& box, const Shelf& s, std::int64_t W, std::int64_t H, bool growAllowed) {
  const std::int64_t bw = box.w, bh = box.h;
  const float rH = float(W - s.cx) / float(bw);
  const float rV = float(H - s.cy) / float(bh);
  FitChoice c;
  if (s.cx + bw <= W && s.cy + bh <= H) {
    c = {Fit::kAtCursor, 1.0f, s.cx, s.cy, bw, bh};
  } else if (s.cx + bw <= W) {
    const float factor = std::min(rH, rV);
    c = {Fit::kScaledVertical, factor, s.cx, s.cy, floatToInt(factor * float(bw)), floatToInt(factor * float(bh))};
  } else if (s.ny + bh <= H) {
    if (s.x0 + bw <= W) {
      c = {Fit::kNewShelf, 1.0f, s.x0, s.ny, bw, bh};
    } else {
      const float factor = float(W - s.x0) / float(bw);
      c = {Fit::kNewShelfScaled, factor, s.x0, s.ny, W - s.x0, floatToInt(float(bh) * factor)};
    }
  } else if (growAllowed && (rH <= 0.0f || rV <= 0.0f)) {
    c.fit = Fit::kNeedsRoom;
  } else {
    const float factor = std::min(rH, rV);
    c = {Fit::kScaledHorizontal, factor, s.cx, s.cy, floatToInt(factor * float(bw)), floatToInt(factor * float(bh))};
  }
  // A factor of 0 or below, or one that leaves no pixel, gives no place at all.
  if (c.w < 1 || c.h < 1) c.fit = Fit::kNeedsRoom;
  return c;
}

// Places the masks of one frame, one source at a time. The fit is chosen
// first; then the canvas grows (measuring only), the log tells of a shrunk or
// skipped mask, the mask is drawn (packing only) and its size recorded.
class MaskPlacer {
 public:
  // `packed` is the frame to draw into, or null while measuring.
  MaskPlacer(int frameIndex, CommonArg& arg, Image* packed) : frameIndex_(frameIndex), arg_(arg), packed_(packed) {}

  // Where source e's mask goes at the shelf state; nothing when it has no mask
  // in this frame or finds no room; an Error when its mask frame exists but
  // does not decode. `decoded` is its mask frame when packing.
  Result<std::optional<MaskFrameObj>> place(SrcEntry& e, const Probe& probe, const Image* decoded,
                                            const std::string& path, const Shelf& s) {
    if (probe.state == ProbeState::kMissing || probe.state == ProbeState::kBlank) return std::optional<MaskFrameObj>();
    // Named by the user's folder and the item: the path itself lies in the work area.
    if (probe.state == ProbeState::kUndecodable)
      return Error{"dynamic item \"" + e.srcTag + "\": cannot decode its mask frame " + lastElement(parentPath(path)) +
                   "/" + lastElement(path)};
    const FrameRect& box = probe.bounds;
    FitChoice choice;
    for (int growths = 0;; ++growths) {
      choice = chooseFit(box, s, arg_.videoW, arg_.videoH, arg_.growAllowed);
      if (choice.fit != Fit::kNeedsRoom) break;
      if (!(arg_.growAllowed && growths < GetMaskFrame::kMaxGrowths && growCanvas(e, box, s))) {
        LogUtil::logWarning(kTag, frameLabel(frameIndex_) + " no space left for src=" + e.srcId +
                                      ", its mask is left out of this frame");
        return std::optional<MaskFrameObj>();
      }
    }
    const FrameRect mFrame = choice.area();
    logShrinking(choice, e, mFrame);
    if (packed_ && decoded) draw(choice, *decoded, box, mFrame);
    record(e, box);
    return std::optional<MaskFrameObj>(MaskFrameObj{e.srcId, e.z, box, mFrame});
  }

 private:
  // Makes the canvas taller by the mask's height when that can help and the
  // height stays within 32 bits.
  bool growCanvas(const SrcEntry& e, const FrameRect& box, const Shelf& s) {
    const std::int64_t H = arg_.videoH;
    if (!growthCanHelp(s, box.w, box.h, arg_.videoW) || H + box.h > std::numeric_limits<std::int32_t>::max())
      return false;
    LogUtil::logWarning(kTag, frameLabel(frameIndex_) + " no more space change outputH from " + std::to_string(H) +
                                  " -> " + std::to_string(H + box.h) + " for src:" + e.toJson());
    arg_.videoH = std::int32_t(H + box.h);
    return true;
  }

  void logShrinking(const FitChoice& choice, const SrcEntry& e, const FrameRect& mFrame) const {
    const char* where = nullptr;
    if (choice.fit == Fit::kScaledVertical) where = " no more space in ver ,so scale with :";
    if (choice.fit == Fit::kNewShelfScaled || choice.fit == Fit::kScaledHorizontal)
      where = " no more space in hor ,so scale with :";
    if (!where) return;
    const char* line = choice.fit == Fit::kNewShelfScaled ? " in NEW line for src=" : " in this line for src=";
    LogUtil::logWarning(kTag, frameLabel(frameIndex_) + where + floatText(choice.factor) + line + e.srcId +
                                  ", mFrame:" + mFrame.toJson());
  }

  void draw(const FitChoice& choice, const Image& decoded, const FrameRect& box, const FrameRect& mFrame) const {
    Image& packed = *packed_;
    if (!choice.isScaled()) {
      GetMaskFrame::copyMaskPixels(packed.pixels.data(), packed.width, packed.height, decoded, box, mFrame);
      return;
    }
    const float factor = choice.factor;
    const std::int32_t sw = floatToInt(float(decoded.width) * factor);
    const std::int32_t sh = floatToInt(float(decoded.height) * factor);
    const FrameRect block{floatToInt(factor * float(box.x)), floatToInt(factor * float(box.y)), mFrame.w, mFrame.h};
    // Only the part of the block that lies inside the scaled copy and the frame.
    const std::int64_t cols =
        std::min({std::int64_t(block.w), std::int64_t(sw) - block.x, std::int64_t(packed.width) - mFrame.x});
    const std::int64_t rows =
        std::min({std::int64_t(block.h), std::int64_t(sh) - block.y, std::int64_t(packed.height) - mFrame.y});
    if (cols < 1 || rows < 1) return;
    const Image part = BilinearScaler::scaleRegion(decoded, sw, sh,
                                                   FrameRect{block.x, block.y, std::int32_t(cols), std::int32_t(rows)});
    GetMaskFrame::copyMaskPixels(packed.pixels.data(), packed.width, packed.height, part,
                                 FrameRect{0, 0, part.width, part.height}, mFrame);
  }

  // The widest box of a source, with its height, is its mask size.
  static void record(SrcEntry& e, const FrameRect& box) {
    std::lock_guard lock(GetMaskFrame::maskSizeLock());
    if (box.w > e.w) {
      e.w = box.w;
      e.h = box.h;
    }
  }

  int frameIndex_;
  CommonArg& arg_;
  Image* packed_;
};

// One pass over the sources of frame i. probeOf(s, keep) gives source s's
// mask frame and, when keep is given, its decoded image. Returns the final
// next-shelf y, or the Error of the first mask frame that does not decode
// (the sources before it have been placed and recorded).
template <class ProbeOf>
Result<std::int64_t> runPass(int frameIndex, CommonArg& arg, Image* packed, std::vector<MaskFrameObj>* placed,
                             ProbeOf&& probeOf) {
  Shelf s;
  if (!arg.alphaBelow) {
    s.x0 = arg.aFrame.x;
    s.cy = std::int64_t(arg.aFrame.h) + arg.gap;
  } else {
    s.x0 = std::int64_t(arg.aFrame.w) + arg.gap;
    s.cy = arg.aFrame.y;
  }
  s.cx = s.x0;
  s.ny = s.cy;
  MaskPlacer placer(frameIndex, arg, packed);
  auto& items = arg.srcList.items;
  for (std::size_t k = 0; k < items.size(); ++k) {
    SrcEntry& e = items[k];
    const std::string path = GetMaskFrame::maskFramePath(e, frameIndex);
    std::optional<Image> decoded;
    const Probe probe = probeOf(k, path, packed ? &decoded : nullptr);
    Result<std::optional<MaskFrameObj>> result = placer.place(e, probe, decoded ? &*decoded : nullptr, path, s);
    if (!result) return result.error();
    std::optional<MaskFrameObj>& obj = *result;
    if (!obj) continue;
    const FrameRect& m = obj->mFrame;
    s.cx = std::int64_t(m.x) + m.w + arg.gap;
    s.cy = m.y;
    s.ny = std::max(s.ny, std::int64_t(m.y) + m.h + arg.gap);
    if (placed) placed->push_back(std::move(*obj));
  }
  return s.ny;
}

int clampToInt(std::int64_t v) { return int(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max())); }

}  // namespace

std::mutex& GetMaskFrame::maskSizeLock() {
  static std::mutex lock;
  return lock;
}

std::string GetMaskFrame::maskFramePath(const SrcEntry& e, int frameIndex) {
  return e.maskPath + frameFileName(frameIndex);
}

Result<int> GetMaskFrame::measureMasks(int frameIndex, CommonArg& arg) {
  const Result<std::int64_t> nextY =
      runPass(frameIndex, arg, nullptr, nullptr,
              [](std::size_t, const std::string& path, std::optional<Image>*) { return probeFile(path, nullptr); });
  if (!nextY) return nextY.error();
  return clampToInt(*nextY);
}

Status GetMaskFrame::measureAllMasks(CommonArg& arg) {
  const std::size_t sources = arg.srcList.items.size();
  const std::size_t frames = std::size_t(std::max(arg.totalFrame, 0));
  if (sources == 0 || frames == 0) return okStatus();

  // Decoding is the cost and depends on the files alone; the placements, which
  // depend on one another, run in order afterwards.
  std::vector<Probe> probes(frames * sources);
  parallelFor(probes.size(), defaultParallelism(), [&](std::size_t k) {
    const SrcEntry& e = arg.srcList.items[k % sources];
    const std::string path = maskFramePath(e, int(k / sources));
    // Decoding waits for room in the process's picture budget; the file is
    // opened once for its header and its pixels.
    if (auto picture = ImageUtil::PictureFile::open(path)) {
      const PictureBudget::Lease lease = PictureBudget::process().acquire(ImageUtil::decodingBytes(picture->size()));
      probes[k] = probeImage(picture->decode(), nullptr);
    } else {
      probes[k] = probeFile(path, nullptr);
    }
    // The pass stops at the first undecodable frame; nothing after it is needed.
    return probes[k].state != ProbeState::kUndecodable;
  });
  for (std::size_t i = 0; i < frames; ++i) {
    const Result<std::int64_t> measured =
        runPass(int(i), arg, nullptr, nullptr,
                [&](std::size_t k, const std::string&, std::optional<Image>*) { return probes[i * sources + k]; });
    if (!measured) return measured.error();
  }
  return okStatus();
}

Result<std::optional<MaskFrame>> GetMaskFrame::createMaskFrame(int frameIndex, CommonArg& arg, Image& packed) const {
  if (packed.width != arg.videoW || packed.height != arg.videoH)
    return Error{"the packed frame is " + std::to_string(packed.width) + "x" + std::to_string(packed.height) +
                 ", not the video size " + std::to_string(arg.videoW) + "x" + std::to_string(arg.videoH)};
  std::vector<MaskFrameObj> placed;
  const Result<std::int64_t> packedPass =
      runPass(frameIndex, arg, &packed, &placed,
              [](std::size_t, const std::string& path, std::optional<Image>* keep) { return probeFile(path, keep); });
  if (!packedPass) return packedPass.error();
  if (placed.empty()) return std::optional<MaskFrame>();
  return std::optional<MaskFrame>(MaskFrame{frameIndex, std::move(placed)});
}

std::optional<FrameRect> GetMaskFrame::alphaBounds(const std::uint32_t* pixels, std::int32_t width,
                                                   std::int32_t height) {
  std::int32_t minX = width, minY = height, maxX = -1, maxY = -1;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + std::size_t(y) * std::size_t(width);
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = 0; x < width; ++x) {
      if (row[x] >> 24) {
        first = x;
        break;
      }
    }
    if (first < 0) continue;
    for (std::int32_t x = width - 1; x >= first; --x) {
      if (row[x] >> 24) {
        last = x;
        break;
      }
    }
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
    if (minY > y) minY = y;
    maxY = y;
  }
  if (maxY < 0) return std::nullopt;
  return FrameRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

void GetMaskFrame::copyMaskPixels(std::uint32_t* dst, std::int32_t dstStride, std::int32_t dstHeight,
                                  const Image& source, FrameRect block, FrameRect dstArea) {
  if (block.x < 0 || block.y < 0 || dstArea.x < 0 || dstArea.y < 0) return;
  const std::int64_t cols =
      std::min({std::int64_t(block.w), std::int64_t(source.width) - block.x, std::int64_t(dstStride) - dstArea.x});
  const std::int64_t rows =
      std::min({std::int64_t(block.h), std::int64_t(source.height) - block.y, std::int64_t(dstHeight) - dstArea.y});
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint32_t* src = source.row(std::int32_t(block.y + r)) + block.x;
    std::uint32_t* out = dst + std::size_t(dstArea.y + r) * std::size_t(dstStride) + std::size_t(dstArea.x);
    for (std::int64_t c = 0; c < cols; ++c) {
      const std::uint32_t p = src[c];
      const std::uint32_t v = ((255u - redOf(p)) * alphaOf(p)) / 255u;
      out[c] = 0xFF000000u | (v * 0x010101u);
    }
  }
}

}  // namespace zov
