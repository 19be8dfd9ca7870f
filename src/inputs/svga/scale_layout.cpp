/*
 * Fits the view box onto the canvas and derives from that fit a sprite's placing matrix and its
 * stroke scale. fitCenter comes first: frameMatrix reads the offsets and scales it sets,
 * matrixScale only widthFit.
 */
#include "inputs/svga/scale_layout.h"

#include <cmath>

#include "inputs/svga/svga_number.h"

namespace zov {

void ScaleLayout::fitCenter(double viewWidth, double viewHeight, float factor) {
  const float vw = toSingle(viewWidth);
  const float vh = toSingle(viewHeight);
  const float cw = vw * factor;
  const float ch = vh * factor;
  // NaN is not zero here (a NaN view box never gets a canvas anyway).
  if (cw == 0 || ch == 0 || vw == 0 || vh == 0) return;
  reset();
  // Both ratios are equal but for rounding, since the canvas is the view box times factor. An
  // exact tie takes the second branch and leaves widthFit false.
  if (vw / vh > cw / ch) {
    const float scale = cw / vw;
    widthFit = true;
    sx = scale;
    sy = scale;
    ty = (ch - vh * scale) / 2;
  } else {
    const float scale = ch / vh;
    sx = scale;
    sy = scale;
    tx = (cw - vw * scale) / 2;
  }
}

QTransform frameMatrix(const QTransform& transform, const ScaleLayout& layout) {
  const double sx = layout.sx, sy = layout.sy;
  // QTransform applies the left operand first.
  return transform * QTransform(sx, 0, 0, sy, sx * double(layout.tx), sy * double(layout.ty));
}

float matrixScale(const QTransform& matrix, const ScaleLayout& layout) {
  double a = matrix.m11(), b = matrix.m21(), c = matrix.m12(), d = matrix.m22();
  // Returns before the divisions by u and v could meet a zero. A plain scaling by 2 and 3 gives u
  // = 2 and v = 3, so the result is 2 with widthFit and 3 without.
  if (a == 0 || b * c == a * d) return 0;
  double u = std::sqrt(a * a + b * b);
  a /= u;
  b /= u;
  const double skew = a * c + b * d;
  c -= a * skew;
  d -= b * skew;
  const double v = std::sqrt(c * c + d * d);
  if ((c / v) * b > (d / v) * a) u = -u;
  return toSingle(layout.widthFit ? std::fabs(u) : std::fabs(v));
}

}  // namespace zov
