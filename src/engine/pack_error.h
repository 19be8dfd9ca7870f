// The failure of one packing step (an input frame or mask frame that does not
// decode, a frame smaller than its area, a packed frame that cannot be
// written). The frame workers catch it and log its message; while the masks
// are measured it ends the validation and reaches the front end.
#pragma once

#include <stdexcept>

namespace zov {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zov
