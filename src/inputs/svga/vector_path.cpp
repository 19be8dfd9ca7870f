/*
 * Outlines are kept as a flat list of elements whose points are rounded to the path's precision as
 * they are stored. Only a move may open an empty path; the other single-element calls return an
 * Error first and leave the list alone. Ellipses and rounded rectangles are composed from those
 * same calls, while append and transform write points directly and round them again. toPainterPath
 * replays the list into Qt.
 */
#include "inputs/svga/vector_path.h"

#include <algorithm>
#include <cmath>

#include "inputs/svga/svga_number.h"

namespace zov {
namespace {

// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kKappa = 0.5522847498307936;

// Tells how many leading entries of Element::points carry data. The rest stay zero, and the
// defaulted equality compares them too, so loops over points must stop at this count.
int pointCount(VectorPath::Op op) {
  switch (op) {
    case VectorPath::Op::kMove:
    case VectorPath::Op::kLine: return 1;
    case VectorPath::Op::kQuad: return 2;
    case VectorPath::Op::kCubic: return 3;
    case VectorPath::Op::kClose: return 0;
  }
  return 0;
}

}  // namespace

double VectorPath::stored(double v) const { return precision_ == Precision::kSingle ? roundToSingle(v) : v; }

std::optional<PathPoint> VectorPath::currentPoint() const {
  if (elements_.empty()) return std::nullopt;
  // A close has no point of its own, so the search runs back to the move that opened the subpath:
  // move (1, 2), line (5, 2), close gives (1, 2).
  if (elements_.back().op == Op::kClose) {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
      if (it->op == Op::kMove) return it->points[0];
    }
    return std::nullopt;  // a path always starts with a move; not reached
  }
  const Element& last = elements_.back();
  // The end point is the last one in use, points[2] for a cubic; a close would index -1 and has
  // been handled above.
  return last.points[pointCount(last.op) - 1];
}

Status VectorPath::requireCurrentPoint(const char* what) const {
  if (elements_.empty()) return Error{std::string("missing initial moveto in path definition (") + what + ")"};
  return okStatus();
}

void VectorPath::moveTo(double x, double y) {
  const PathPoint p{stored(x), stored(y)};
  if (!elements_.empty() && elements_.back().op == Op::kMove) {
    elements_.back().points[0] = p;
    return;
  }
  elements_.push_back(Element{Op::kMove, {p, {}, {}}});
}

Status VectorPath::lineTo(double x, double y) {
  if (auto s = requireCurrentPoint("line"); !s) return s;
  elements_.push_back(Element{Op::kLine, {{stored(x), stored(y)}, {}, {}}});
  return okStatus();
}

Status VectorPath::quadTo(double cx, double cy, double x, double y) {
  if (auto s = requireCurrentPoint("quadratic curve"); !s) return s;
  elements_.push_back(Element{Op::kQuad, {{stored(cx), stored(cy)}, {stored(x), stored(y)}, {}}});
  return okStatus();
}

Status VectorPath::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (auto s = requireCurrentPoint("cubic curve"); !s) return s;
  elements_.push_back(
      Element{Op::kCubic, {{stored(c1x), stored(c1y)}, {stored(c2x), stored(c2y)}, {stored(x), stored(y)}}});
  return okStatus();
}

Status VectorPath::closePath() {
  if (auto s = requireCurrentPoint("close"); !s) return s;
  if (elements_.back().op != Op::kClose) elements_.push_back(Element{Op::kClose, {}});
  return okStatus();
}

void VectorPath::addEllipse(double x, double y, double width, double height) {
  // The negated test also refuses a NaN size; zero passes and gives a flat outline.
  if (!(width >= 0 && height >= 0)) return;
  const double rx = width / 2, ry = height / 2;
  const double cx = x + rx, cy = y + ry;
  const double kx = rx * kKappa, ky = ry * kKappa;
  // With a move stored first, the calls below cannot fail, so their results are dropped. For the
  // box 0, 0, 100, 50 the start is (100, 25) and the first curve ends at (50, 50).
  moveTo(cx + rx, cy);
  (void)curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  (void)curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  (void)curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  (void)curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  (void)closePath();
}

void VectorPath::addRoundRect(double x, double y, double width, double height, double arcWidth, double arcHeight) {
  if (!(width >= 0 && height >= 0)) return;
  // Limiting the arc to the side before halving keeps two corners from overlapping: width 100 with
  // arcWidth 300 gives rx 50, and the top edge shrinks to a point.
  const double rx = std::min(std::fabs(arcWidth), width) / 2;
  const double ry = std::min(std::fabs(arcHeight), height) / 2;
  const double right = x + width, bottom = y + height;
  if (!(rx > 0 && ry > 0)) {
    moveTo(x, y);
    (void)lineTo(right, y);
    (void)lineTo(right, bottom);
    (void)lineTo(x, bottom);
    (void)closePath();
    return;
  }
  const double kx = rx * kKappa, ky = ry * kKappa;
  moveTo(x + rx, y);
  (void)lineTo(right - rx, y);
  (void)curveTo(right - rx + kx, y, right, y + ry - ky, right, y + ry);
  (void)lineTo(right, bottom - ry);
  (void)curveTo(right, bottom - ry + ky, right - rx + kx, bottom, right - rx, bottom);
  (void)lineTo(x + rx, bottom);
  (void)curveTo(x + rx - kx, bottom, x, bottom - ry + ky, x, bottom - ry);
  (void)lineTo(x, y + ry);
  (void)curveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
  (void)closePath();
}

void VectorPath::append(const VectorPath& other) {
  elements_.reserve(elements_.size() + other.elements_.size());
  for (Element e : other.elements_) {
    for (int i = 0; i < pointCount(e.op); ++i) e.points[i] = {stored(e.points[i].x), stored(e.points[i].y)};
    elements_.push_back(e);
  }
}

void VectorPath::transform(const QTransform& matrix) {
  for (Element& e : elements_) {
    for (int i = 0; i < pointCount(e.op); ++i) {
      qreal x = 0, y = 0;
      // Both old coordinates are mapped in double precision before either is overwritten, then
      // rounded once on storing.
      matrix.map(e.points[i].x, e.points[i].y, &x, &y);
      e.points[i] = {stored(x), stored(y)};
    }
  }
}

VectorPath VectorPath::transformed(const QTransform& matrix) const {
  VectorPath copy = *this;
  copy.transform(matrix);
  return copy;
}

QPainterPath VectorPath::toPainterPath() const {
  QPainterPath path;
  // QPainterPath starts with the odd-even rule, under which overlapping subpaths could cut holes.
  path.setFillRule(Qt::WindingFill);
  for (const Element& e : elements_) {
    const PathPoint* p = e.points;
    switch (e.op) {
      case Op::kMove: path.moveTo(p[0].x, p[0].y); break;
      case Op::kLine: path.lineTo(p[0].x, p[0].y); break;
      case Op::kQuad: path.quadTo(p[0].x, p[0].y, p[1].x, p[1].y); break;
      case Op::kCubic: path.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
      case Op::kClose: path.closeSubpath(); break;
    }
  }
  return path;
}

}  // namespace zov
