// SVG path data, as movies write clip paths and free-form shapes. Only moves,
// lines (also horizontal and vertical), cubic and quadratic curves and closes
// are drawn; S, R and A are read and draw nothing, and every other letter is
// no command at all. One command applies once per run of numbers: extra
// numbers never repeat it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "inputs/svga/vector_path.h"

namespace zov {

class SVGAPath {
 public:
  // Commas count as blanks.
  explicit SVGAPath(std::string_view d);

  // Parses on the first call and keeps the path; later calls hand out the
  // same path without parsing again. The path belongs to this object and
  // stays valid while it lives; draw transformed copies of it. A line, curve
  // or close with no current point (no move before it) fails, and then
  // nothing is kept: the next call parses again. A piece that is no number
  // is no failure: it and the numbers after it in its run count as 0, and the
  // piece is reported on standard error.
  Result<const VectorPath*> buildPath();

  const std::string& text() const { return d_; }

 private:
  std::string d_;
  std::optional<VectorPath> path_;
};

}  // namespace zov
