// The failure of a step around the masks (a mask frame or the first frame
// that does not decode, a packed frame the masks do not fit). A frame worker
// logs its message as that frame's failure; while the masks are measured it
// ends the validation and reaches the front end. The frame packing's own
// failures are returned as Errors.
#pragma once

#include <stdexcept>

namespace zov {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zov
