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
#include "engine/pack_error.h"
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

// Looks the mask frame up and decodes it; keeps the decoded image when asked.
// What a decoded (or undecodable) mask frame holds.
Probe probeImage(std::optional<Image> image, std::optional<Image>* keep) {
  if (!image) return {ProbeState::kUndecodable, {}};
  const auto bounds = GetMaskFrame::alphaBounds(image->pixels.data(), image->width, image->height);
  if (!bounds) return {ProbeState::kBlank, {}};
  if (keep) *keep = std::move(image);
  return {ProbeState::kFound, *bounds};
}

Probe probeFile(const std::string& path, std::optional<Image>* keep) {
  if (!pathExists(path)) return {};
  return probeImage(ImageUtil::read(path), keep);
}

enum class Outcome { kNothing, kRetry, kPlaced };
struct Placement {
  Outcome outcome = Outcome::kNothing;
  MaskFrameObj obj;
};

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

// Places the mask of source e in frame i at the shelf state; draws it into
// `packed` when given. W and H are the canvas size as it stands now.
Placement placeMask(int frameIndex, SrcEntry& e, const Probe& probe, const Image* decoded, const std::string& path,
                    Image* packed, std::int64_t W, std::int64_t H, const Shelf& s, CommonArg& arg, bool mayGrow) {
  if (probe.state == ProbeState::kMissing || probe.state == ProbeState::kBlank) return {};
  // Named by the user's folder and the item: the path itself lies in the work area.
  if (probe.state == ProbeState::kUndecodable)
    throw PackError("dynamic item \"" + e.srcTag + "\": cannot decode its mask frame " + lastElement(parentPath(path)) +
                    "/" + lastElement(path));

  const FrameRect& box = probe.bounds;
  const std::int64_t bw = box.w, bh = box.h;
  const float rH = float(W - s.cx) / float(bw);
  const float rV = float(H - s.cy) / float(bh);

  enum class Fit { kAtCursor, kScaledVertical, kNewShelf, kNewShelfScaled, kScaledHorizontal, kNeedsRoom };
  Fit fit;
  float factor = 1.0f;
  std::int64_t mx = 0, my = 0, mw = 0, mh = 0;
  if (s.cx + bw <= W && s.cy + bh <= H) {
    fit = Fit::kAtCursor;
    mx = s.cx, my = s.cy, mw = bw, mh = bh;
  } else if (s.cx + bw <= W) {
    fit = Fit::kScaledVertical;
    factor = std::min(rH, rV);
    mx = s.cx, my = s.cy, mw = floatToInt(factor * float(bw)), mh = floatToInt(factor * float(bh));
  } else if (s.ny + bh <= H) {
    if (s.x0 + bw <= W) {
      fit = Fit::kNewShelf;
      mx = s.x0, my = s.ny, mw = bw, mh = bh;
    } else {
      fit = Fit::kNewShelfScaled;
      factor = float(W - s.x0) / float(bw);
      mx = s.x0, my = s.ny, mw = W - s.x0, mh = floatToInt(float(bh) * factor);
    }
  } else if (arg.growAllowed && (rH <= 0.0f || rV <= 0.0f)) {
    fit = Fit::kNeedsRoom;
  } else {
    fit = Fit::kScaledHorizontal;
    factor = std::min(rH, rV);
    mx = s.cx, my = s.cy, mw = floatToInt(factor * float(bw)), mh = floatToInt(factor * float(bh));
  }
  // A factor of 0 or below, or one that leaves no pixel, gives no place at all.
  if (fit != Fit::kNeedsRoom && (mw < 1 || mh < 1)) fit = Fit::kNeedsRoom;

  if (fit == Fit::kNeedsRoom) {
    if (mayGrow && growthCanHelp(s, bw, bh, W) && H + bh <= std::numeric_limits<std::int32_t>::max()) {
      LogUtil::logWarning(kTag, frameLabel(frameIndex) + " no more space change outputH from " + std::to_string(H) +
                                    " -> " + std::to_string(H + bh) + " for src:" + e.toJson());
      arg.videoH = std::int32_t(H + bh);
      return {Outcome::kRetry, {}};
    }
    LogUtil::logWarning(
        kTag, frameLabel(frameIndex) + " no space left for src=" + e.srcId + ", its mask is left out of this frame");
    return {};
  }

  const FrameRect mFrame{std::int32_t(mx), std::int32_t(my), std::int32_t(mw), std::int32_t(mh)};
  if (fit == Fit::kScaledVertical) {
    LogUtil::logWarning(kTag, frameLabel(frameIndex) + " no more space in ver ,so scale with :" + floatText(factor) +
                                  " in this line for src=" + e.srcId + ", mFrame:" + mFrame.toJson());
  } else if (fit == Fit::kNewShelfScaled) {
    LogUtil::logWarning(kTag, frameLabel(frameIndex) + " no more space in hor ,so scale with :" + floatText(factor) +
                                  " in NEW line for src=" + e.srcId + ", mFrame:" + mFrame.toJson());
  } else if (fit == Fit::kScaledHorizontal) {
    LogUtil::logWarning(kTag, frameLabel(frameIndex) + " no more space in hor ,so scale with :" + floatText(factor) +
                                  " in this line for src=" + e.srcId + ", mFrame:" + mFrame.toJson());
  }

  if (packed && decoded) {
    const bool scaled = fit == Fit::kScaledVertical || fit == Fit::kNewShelfScaled || fit == Fit::kScaledHorizontal;
    if (!scaled) {
      GetMaskFrame::copyMaskPixels(packed->pixels.data(), packed->width, packed->height, *decoded, box, mFrame);
    } else {
      const std::int32_t sw = floatToInt(float(decoded->width) * factor);
      const std::int32_t sh = floatToInt(float(decoded->height) * factor);
      FrameRect block{floatToInt(factor * float(box.x)), floatToInt(factor * float(box.y)), mFrame.w, mFrame.h};
      // Only the part of the block that lies inside the scaled copy and the frame.
      const std::int64_t cols =
          std::min({std::int64_t(block.w), std::int64_t(sw) - block.x, std::int64_t(packed->width) - mFrame.x});
      const std::int64_t rows =
          std::min({std::int64_t(block.h), std::int64_t(sh) - block.y, std::int64_t(packed->height) - mFrame.y});
      if (cols > 0 && rows > 0) {
        const Image part = BilinearScaler::scaleRegion(
            *decoded, sw, sh, FrameRect{block.x, block.y, std::int32_t(cols), std::int32_t(rows)});
        GetMaskFrame::copyMaskPixels(packed->pixels.data(), packed->width, packed->height, part,
                                     FrameRect{0, 0, part.width, part.height}, mFrame);
      }
    }
  }

  {
    std::lock_guard lock(GetMaskFrame::maskSizeLock());
    if (box.w > e.w) {
      e.w = box.w;
      e.h = box.h;
    }
  }
  return {Outcome::kPlaced, MaskFrameObj{e.srcId, e.z, box, mFrame}};
}

// One pass over the sources of frame i. probeOf(s, keep) gives source s's
// mask frame and, when keep is given, its decoded image.
template <class ProbeOf>
std::int64_t runPass(int frameIndex, CommonArg& arg, Image* packed, std::vector<MaskFrameObj>* placed,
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
  auto& items = arg.srcList.items;
  for (std::size_t k = 0; k < items.size(); ++k) {
    SrcEntry& e = items[k];
    const std::string path = GetMaskFrame::maskFramePath(e, frameIndex);
    std::optional<Image> decoded;
    const Probe probe = probeOf(k, path, packed ? &decoded : nullptr);
    Placement r;
    for (int attempt = 0;; ++attempt) {
      r = placeMask(frameIndex, e, probe, decoded ? &*decoded : nullptr, path, packed, arg.videoW, arg.videoH, s, arg,
                    arg.growAllowed && attempt < GetMaskFrame::kMaxGrowths);
      if (r.outcome != Outcome::kRetry) break;
    }
    if (r.outcome != Outcome::kPlaced) continue;
    const FrameRect& m = r.obj.mFrame;
    s.cx = std::int64_t(m.x) + m.w + arg.gap;
    s.cy = m.y;
    s.ny = std::max(s.ny, std::int64_t(m.y) + m.h + arg.gap);
    if (placed) placed->push_back(std::move(r.obj));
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

int GetMaskFrame::measureMasks(int frameIndex, CommonArg& arg) {
  return clampToInt(
      runPass(frameIndex, arg, nullptr, nullptr,
              [](std::size_t, const std::string& path, std::optional<Image>*) { return probeFile(path, nullptr); }));
}

void GetMaskFrame::measureAllMasks(CommonArg& arg) {
  const std::size_t sources = arg.srcList.items.size();
  const std::size_t frames = std::size_t(std::max(arg.totalFrame, 0));
  if (sources == 0 || frames == 0) return;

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
    runPass(int(i), arg, nullptr, nullptr,
            [&](std::size_t k, const std::string&, std::optional<Image>*) { return probes[i * sources + k]; });
  }
}

std::optional<MaskFrame> GetMaskFrame::createMaskFrame(int frameIndex, CommonArg& arg, Image& packed) const {
  if (packed.width != arg.videoW || packed.height != arg.videoH)
    throw PackError("the packed frame is " + std::to_string(packed.width) + "x" + std::to_string(packed.height) +
                    ", not the video size " + std::to_string(arg.videoW) + "x" + std::to_string(arg.videoH));
  std::vector<MaskFrameObj> placed;
  runPass(frameIndex, arg, &packed, &placed,
          [](std::size_t, const std::string& path, std::optional<Image>* keep) { return probeFile(path, keep); });
  if (placed.empty()) return std::nullopt;
  return MaskFrame{frameIndex, std::move(placed)};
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
