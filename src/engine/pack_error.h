// The failure of the validation that a picture does not decode (the first
// frame, or a mask frame while the masks are measured). Inside the engine it
// travels as an Error; CommonArgTool::check alone turns it into this
// exception, which leaves createAllFrameImage and reaches the front end, as
// the engine's contract with them has it. The frame workers get the same
// failure as an Error and log it as that frame's.
#pragma once

#include <stdexcept>

namespace zov {

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zov
