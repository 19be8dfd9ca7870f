// A width and a height in the movie's units: the view box of a movie and the
// layout size of a sprite frame.
#pragma once

namespace zov {

struct SVGASize {
  double width = 0;
  double height = 0;
  bool operator==(const SVGASize&) const = default;
};

}  // namespace zov
