// How the movie's view box lies on the frame canvas, and the two matrix rules
// that follow from it: the frame matrix that places a sprite on the canvas,
// and the scale applied to stroke widths.
#pragma once

#include <QTransform>

namespace zov {

struct ScaleLayout {
  // Single precision, as the layout has always been computed: the rounding
  // decides the width-fit flag, which picks the axis of matrixScale.
  float tx = 0;
  float ty = 0;
  float sx = 1;
  float sy = 1;
  bool widthFit = false;

  void reset() { *this = ScaleLayout(); }

  // FIT_CENTER of a view box onto a canvas of the view box times factor.
  // When a size comes out zero the layout keeps its values.
  void fitCenter(double viewWidth, double viewHeight, float factor);

  bool operator==(const ScaleLayout&) const = default;
};

// Scale(sx, sy) . Translate(tx, ty) . transform: the sprite's own transform
// first, then the layout (its translation scaled too).
QTransform frameMatrix(const QTransform& transform, const ScaleLayout& layout);

// The length a unit stroke width takes under the matrix: the scale of its
// first axis when the layout fits the width, of the second otherwise (after
// removing skew); 0 for a matrix whose first coefficient is 0 or that
// collapses the plane.
float matrixScale(const QTransform& matrix, const ScaleLayout& layout);

}  // namespace zov
