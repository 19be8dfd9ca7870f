// A 2-D outline with the non-zero winding rule, built from moves, lines,
// quadratic and cubic Bezier curves and closes. Unlike QPainterPath it knows
// when it has no current point, and drawing from there is an error rather than
// an implicit move: path data that starts with a line must fail, not guess.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QTransform>

#include "common/result.h"

namespace zov {

struct PathPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PathPoint&) const = default;
};

class VectorPath {
 public:
  enum class Op : std::uint8_t { kMove, kLine, kQuad, kCubic, kClose };
  // A move or line has one point, a quadratic curve two (control, end), a
  // cubic curve three (control, control, end), a close none.
  struct Element {
    Op op = Op::kMove;
    PathPoint points[3];
    bool operator==(const Element&) const = default;
  };

  // Single precision rounds every coordinate to the nearest float when it is
  // stored, also after a transform: vector shapes keep their outlines so.
  enum class Precision : std::uint8_t { kDouble, kSingle };

  explicit VectorPath(Precision precision = Precision::kDouble) : precision_(precision) {}

  // The end of the last element; after a close, the start of the subpath just
  // closed; nothing for an empty path.
  std::optional<PathPoint> currentPoint() const;

  // A move right after a move replaces it.
  void moveTo(double x, double y);
  // These fail, leaving the path unchanged, when there is no current point.
  Status lineTo(double x, double y);
  Status quadTo(double cx, double cy, double x, double y);
  Status curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
  // A close right after a close adds nothing.
  Status closePath();

  // The ellipse inside the box, as four cubic curves from its rightmost
  // point; a negative width or height gives no outline.
  void addEllipse(double x, double y, double width, double height);
  // The rectangle with its corners rounded by quarter ellipses arcWidth
  // across and arcHeight high (each taken by magnitude and at most the side
  // it lies on); arcs of 0 give sharp corners, a negative side no outline.
  void addRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight);

  // Copies the other path's elements to the end of this one (rounded to this
  // path's precision).
  void append(const VectorPath& other);

  // Maps every point by the transform, in place.
  void transform(const QTransform& matrix);
  VectorPath transformed(const QTransform& matrix) const;

  // The same outline for Qt's painter, with Qt::WindingFill.
  QPainterPath toPainterPath() const;

  const std::vector<Element>& elements() const { return elements_; }
  bool empty() const { return elements_.empty(); }
  Precision precision() const { return precision_; }
  bool operator==(const VectorPath&) const = default;

 private:
  double stored(double v) const;
  Status requireCurrentPoint(const char* what) const;

  Precision precision_;
  std::vector<Element> elements_;
};

}  // namespace zov
