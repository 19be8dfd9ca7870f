// The one scaler of the engine: the alpha area of a packed frame, shrunk
// masks and compatibility resizing all draw a whole image into a new image of
// another size with bilinear interpolation onto a transparent canvas.
//
// Sampling: the centre of target pixel (x, y) maps to source position
// ((x + 0.5) · srcW / dstW − 0.5, (y + 0.5) · srcH / dstH − 0.5); the four
// neighbours are weighted by that position's fraction in steps of 1/256, and
// positions beyond the first or last pixel are clamped to it. Colours are
// weighted by their alpha, so the colour of transparent pixels never bleeds
// into their neighbours. Integer arithmetic only: the same pixels on every
// machine. (Area-averaging library scalers give other pixels when shrinking.)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/image.h"
#include "common/zux_types.h"

namespace zov::BilinearScaler {

enum class Channels {
  kArgb,       // every channel
  kAlphaOnly,  // alpha only; red, green and blue are left 0 (the alpha area needs nothing else)
};

// The whole source scaled to dstW × dstH. An empty image when the source is
// empty or a target side is below 1.
Image scale(const Image& source, std::int32_t dstW, std::int32_t dstH, Channels channels = Channels::kArgb);

// Only the part `region` of that scaled image, pixel for pixel the same as
// cutting it out of scale(source, dstW, dstH). Empty when the region is empty
// or does not lie inside dstW × dstH.
Image scaleRegion(const Image& source, std::int32_t dstW, std::int32_t dstH, FrameRect region,
                  Channels channels = Channels::kArgb);

// Source row `row` of a picture read top to bottom: every call asks for a
// later row than the one before, and the pointer need only last until the
// next call. Null when the row cannot be had.
using RowSource = std::function<const std::uint32_t*(std::int32_t row)>;
// Takes the next target row, top to bottom; false stops the scaling.
using RowSink = std::function<bool(const std::uint32_t* row)>;

// The rows of `region` of a scaling, made one at a time, top to bottom, from
// source rows read once, top to bottom: the same pixels as scaleRegion, with
// only two interpolated source rows held.
class RowScaler {
 public:
  RowScaler(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, FrameRect region,
            Channels channels, RowSource source);
  ~RowScaler();
  RowScaler(const RowScaler&) = delete;
  RowScaler& operator=(const RowScaler&) = delete;

  // The next row into region.w words; false when none is left or the source failed.
  bool nextRow(std::uint32_t* dst);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The same pixels as scale(source, dstW, dstH) over every channel, from a
// source of srcW × srcH that is read once, top to bottom, and handed to the
// sink row by row: the pictures are never held whole. False when a side is
// below 1, the source fails or the sink stops.
bool scaleRows(std::int32_t srcW, std::int32_t srcH, std::int32_t dstW, std::int32_t dstH, const RowSource& source,
               const RowSink& sink);

}  // namespace zov::BilinearScaler
