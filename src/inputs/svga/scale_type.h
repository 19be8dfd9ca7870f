// How a movie's view box is fitted onto the frame canvas. Frames are always
// drawn with FIT_CENTER; the other rules exist for completeness of the type.
#pragma once

namespace zov {

enum class ScaleType { MATRIX, FIT_XY, FIT_START, FIT_CENTER, FIT_END, CENTER, CENTER_CROP, CENTER_INSIDE };

}  // namespace zov
