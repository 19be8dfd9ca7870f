#include "engine/bilinear_scaler.h"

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

// Scales the source rows that `rowOf` hands out into the rows of `region`.
// Source rows are asked for top to bottom and only while they are needed: a
// row is interpolated horizontally once, and two of them are kept. `rowOut(y)`
// gives the buffer for target row y and `rowDone(y)` takes it back filled;
// either returning a null pointer or false stops the scaling, with false.
template <bool kColour, typename RowOf, typename RowOut, typename RowDone>
bool scaleImpl(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, FrameRect region,
               RowOf&& rowOf, RowOut&& rowOut, RowDone&& rowDone) {
  const std::vector<Tap> xTaps = axisTaps(srcW, dstW, region.x, region.w);
  const std::vector<Tap> yTaps = axisTaps(srcH, dstH, region.y, region.h);

  RowSums slots[2];
  for (RowSums& s : slots) {
    s.a.resize(xTaps.size());
    if constexpr (kColour) {
      s.r.resize(xTaps.size());
      s.g.resize(xTaps.size());
      s.b.resize(xTaps.size());
    }
  }
  // The row sums of source row `row`, reusing a slot when the row is already
  // there and never overwriting the slot of `keep`. Rows are asked for in
  // ascending order: each target row's neighbours lie at or below the last one's.
  auto rowSums = [&](std::int32_t row, std::int32_t keep) -> const RowSums* {
    for (RowSums& s : slots)
      if (s.sourceRow == row) return &s;
    RowSums& s = slots[0].sourceRow == keep ? slots[1] : slots[0];
    const std::uint32_t* src = rowOf(row);
    if (!src) return nullptr;
    interpolateRow<kColour>(src, xTaps, s);
    s.sourceRow = row;
    return &s;
  };

  constexpr std::uint32_t kOpaque = 255u * 65536u;
  for (std::int32_t y = 0; y < region.h; ++y) {
    const Tap& ty = yTaps[std::size_t(y)];
    const RowSums* topSums = rowSums(ty.i0, -1);
    if (!topSums) return false;
    const RowSums* bottomSums = rowSums(ty.i1, ty.i0);
    if (!bottomSums) return false;
    const RowSums& top = *topSums;
    const RowSums& bottom = *bottomSums;
    const std::uint32_t v0 = 256 - ty.w1, v1 = ty.w1;
    std::uint32_t* dst = rowOut(y);
    if (!dst) return false;
    for (std::size_t k = 0; k < xTaps.size(); ++k) {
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
    if (!rowDone(y)) return false;
  }
  return true;
}

template <bool kColour>
Image scaleImage(const Image& source, std::int32_t dstW, std::int32_t dstH, FrameRect region) {
  Image out(region.w, region.h);
  scaleImpl<kColour>(
      source.width, source.height, dstW, dstH, region, [&](std::int32_t row) { return source.row(row); },
      [&](std::int32_t y) { return out.row(y); }, [](std::int32_t) { return true; });
  return out;
}

}  // namespace

Image scaleRegion(const Image& source, std::int32_t dstW, std::int32_t dstH, FrameRect region, Channels channels) {
  if (source.empty() || dstW < 1 || dstH < 1) return {};
  if (region.w < 1 || region.h < 1 || region.x < 0 || region.y < 0) return {};
  if (std::int64_t(region.x) + region.w > dstW || std::int64_t(region.y) + region.h > dstH) return {};
  return channels == Channels::kArgb ? scaleImage<true>(source, dstW, dstH, region)
                                     : scaleImage<false>(source, dstW, dstH, region);
}

Image scale(const Image& source, std::int32_t dstW, std::int32_t dstH, Channels channels) {
  return scaleRegion(source, dstW, dstH, FrameRect{0, 0, dstW, dstH}, channels);
}

bool scaleRows(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, const RowSource& source,
               const RowSink& sink) {
  if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return false;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(dstW));
  return scaleImpl<true>(
      srcW, srcH, dstW, dstH, FrameRect{0, 0, dstW, dstH}, source, [&](std::int32_t) { return row.data(); },
      [&](std::int32_t) { return sink(row.data()); });
}

}  // namespace zov::BilinearScaler
