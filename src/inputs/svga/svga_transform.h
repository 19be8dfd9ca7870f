// The affine matrices of movie files. A file gives six numbers a, b, c, d,
// tx, ty meaning x' = a*x + c*y + tx, y' = b*x + d*y + ty.
//
// Qt's QTransform multiplies the other way round from the usual column
// notation: `first * second` applies first, then second. So the composition
// "M . S" (apply S, then M) is written `S * M` with QTransforms.
#pragma once

#include <QTransform>

namespace zov {

inline QTransform svgaTransform(double a, double b, double c, double d, double tx, double ty) {
  // QTransform(m11, m12, m21, m22, dx, dy) maps x' = m11*x + m21*y + dx, y' = m12*x + m22*y + dy.
  return QTransform(a, b, c, d, tx, ty);
}

}  // namespace zov
