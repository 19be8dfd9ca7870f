#include "engine/bilinear_scaler.h"

#include <memory>
#include <vector>

namespace zov::BilinearScaler {
namespace {

// One target coordinate: the two source neighbours and the weight (0 to 256) of the second.
struct Tap {
  std::int32_t i0 = 0;
  std::int32_t i1 = 0;
  std::uint32_t w1 = 0;
};

// Taps of target positions first .. first + count − 1 on an axis scaled from
// srcLen to dstLen. The position is the exact fraction
// ((2t + 1) · srcLen − dstLen) / (2 · dstLen), rounded to 1/256.
std::vector<Tap> axisTaps(std::int32_t srcLen, std::int32_t dstLen, std::int32_t first, std::int32_t count) {
  std::vector<Tap> taps(static_cast<std::size_t>(count));
  const std::int64_t den = 2 * std::int64_t(dstLen);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int64_t t = std::int64_t(first) + k;
    const std::int64_t num = (2 * t + 1) * std::int64_t(srcLen) - dstLen;
    Tap tap;
    if (num > 0) {
      std::int64_t i0 = num / den;
      std::int64_t w1 = ((num % den) * 256 + den / 2) / den;
      if (w1 == 256) {
        ++i0;
        w1 = 0;
      }
      if (i0 >= srcLen - 1) {
        tap.i0 = tap.i1 = srcLen - 1;
      } else {
        tap.i0 = std::int32_t(i0);
        tap.i1 = std::int32_t(i0 + 1);
        tap.w1 = std::uint32_t(w1);
      }
    }
    taps[std::size_t(k)] = tap;
  }
  return taps;
}

// One source row interpolated horizontally: alpha sums and alpha-weighted colour sums.
struct RowSums {
  std::int32_t sourceRow = -1;
  std::vector<std::uint32_t> a, r, g, b;
};

template <bool kColour>
void interpolateRow(const std::uint32_t* src, const std::vector<Tap>& xTaps, RowSums& out) {
  const std::size_t n = xTaps.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Tap& t = xTaps[k];
    const std::uint32_t p0 = src[t.i0], p1 = src[t.i1];
    const std::uint32_t w0 = (256 - t.w1) * (p0 >> 24), w1 = t.w1 * (p1 >> 24);
    out.a[k] = w0 + w1;
    if constexpr (kColour) {
      out.r[k] = w0 * redOf(p0) + w1 * redOf(p1);
      out.g[k] = w0 * greenOf(p0) + w1 * greenOf(p1);
      out.b[k] = w0 * blueOf(p0) + w1 * blueOf(p1);
    }
  }
}

// Sum of weight · alpha · colour over the four neighbours, divided by the
// sum of weight · alpha, rounded.
inline std::uint32_t weightedColour(std::uint64_t colourSum, std::uint32_t alphaSum) {
  return std::uint32_t((colourSum + alphaSum / 2) / alphaSum);
}

// One target row from the row sums of its two source neighbours.
template <bool kColour>
void blendRows(const RowSums& top, const RowSums& bottom, const Tap& ty, std::uint32_t* dst) {
  constexpr std::uint32_t kOpaque = 255u * 65536u;
  const std::uint32_t v0 = 256 - ty.w1, v1 = ty.w1;
  const std::size_t n = top.a.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t alphaSum = top.a[k] * v0 + bottom.a[k] * v1;
    const std::uint32_t alpha = (alphaSum + 32768u) >> 16;
    if constexpr (!kColour) {
      dst[k] = alpha << 24;
    } else {
      if (alpha == 0) {
        dst[k] = 0;
        continue;
      }
      const std::uint64_t rs = std::uint64_t(top.r[k]) * v0 + std::uint64_t(bottom.r[k]) * v1;
      const std::uint64_t gs = std::uint64_t(top.g[k]) * v0 + std::uint64_t(bottom.g[k]) * v1;
      const std::uint64_t bs = std::uint64_t(top.b[k]) * v0 + std::uint64_t(bottom.b[k]) * v1;
      if (alphaSum == kOpaque) {
        // All four neighbours opaque: a plain weighted mean, without dividing.
        dst[k] = packArgb(255, std::uint32_t((rs / 255 + 32768) >> 16), std::uint32_t((gs / 255 + 32768) >> 16),
                          std::uint32_t((bs / 255 + 32768) >> 16));
      } else {
        dst[k] =
            packArgb(alpha, weightedColour(rs, alphaSum), weightedColour(gs, alphaSum), weightedColour(bs, alphaSum));
      }
    }
  }
}

}  // namespace

struct RowScaler::State {
  std::vector<Tap> xTaps, yTaps;
  bool colour = true;
  RowSource source;
  RowSums slots[2];
  std::size_t nextY = 0;

  // The row sums of source row `row`, reusing a slot when the row is already
  // there and never overwriting the slot of `keep`. Rows are asked for in
  // ascending order: each target row's neighbours lie at or below the last one's.
  const RowSums* rowSums(std::int32_t row, std::int32_t keep) {
    for (RowSums& s : slots)
      if (s.sourceRow == row) return &s;
    RowSums& s = slots[0].sourceRow == keep ? slots[1] : slots[0];
    const std::uint32_t* src = source(row);
    if (!src) return nullptr;
    if (colour) interpolateRow<true>(src, xTaps, s);
    else interpolateRow<false>(src, xTaps, s);
    s.sourceRow = row;
    return &s;
  }
};

RowScaler::RowScaler(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, FrameRect region,
                     Channels channels, RowSource source)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || region.w < 1 || region.h < 1) return;  // no rows
  s.xTaps = axisTaps(srcW, dstW, region.x, region.w);
  s.yTaps = axisTaps(srcH, dstH, region.y, region.h);
  s.colour = channels == Channels::kArgb;
  s.source = std::move(source);
  for (RowSums& slot : s.slots) {
    slot.a.resize(s.xTaps.size());
    if (s.colour) {
      slot.r.resize(s.xTaps.size());
      slot.g.resize(s.xTaps.size());
      slot.b.resize(s.xTaps.size());
    }
  }
}

RowScaler::~RowScaler() = default;

bool RowScaler::nextRow(std::uint32_t* dst) {
  State& s = *state_;
  if (s.nextY >= s.yTaps.size()) return false;
  const Tap& ty = s.yTaps[s.nextY];
  const RowSums* top = s.rowSums(ty.i0, -1);
  if (!top) return false;
  const RowSums* bottom = s.rowSums(ty.i1, ty.i0);
  if (!bottom) return false;
  if (s.colour) blendRows<true>(*top, *bottom, ty, dst);
  else blendRows<false>(*top, *bottom, ty, dst);
  ++s.nextY;
  return true;
}

namespace {

Image scaleImage(const Image& source, std::int32_t dstW, std::int32_t dstH, FrameRect region, Channels channels) {
  Image out(region.w, region.h);
  RowScaler scaler(source.width, source.height, dstW, dstH, region, channels,
                   [&](std::int32_t row) { return source.row(row); });
  for (std::int32_t y = 0; y < region.h; ++y) scaler.nextRow(out.row(y));
  return out;
}

}  // namespace

Image scaleRegion(const Image& source, std::int32_t dstW, std::int32_t dstH, FrameRect region, Channels channels) {
  if (source.empty() || dstW < 1 || dstH < 1) return {};
  if (region.w < 1 || region.h < 1 || region.x < 0 || region.y < 0) return {};
  if (std::int64_t(region.x) + region.w > dstW || std::int64_t(region.y) + region.h > dstH) return {};
  return scaleImage(source, dstW, dstH, region, channels);
}

Image scale(const Image& source, std::int32_t dstW, std::int32_t dstH, Channels channels) {
  return scaleRegion(source, dstW, dstH, FrameRect{0, 0, dstW, dstH}, channels);
}

bool scaleRows(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, const RowSource& source,
               const RowSink& sink) {
  if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return false;
  RowScaler scaler(srcW, srcH, dstW, dstH, FrameRect{0, 0, dstW, dstH}, Channels::kArgb, source);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(dstW));
  for (std::int32_t y = 0; y < dstH; ++y)
    if (!scaler.nextRow(row.data()) || !sink(row.data())) return false;
  return true;
}

}  // namespace zov::BilinearScaler
