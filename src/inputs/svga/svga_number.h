// Number conversions for values that come from movie files: every narrowing
// saturates instead of being undefined; NaN gives 0.
#pragma once

#include <cmath>
#include <limits>

namespace zov {

// Double to float with round-to-nearest; magnitudes that round beyond the
// float range give an infinity of the same sign, NaN stays NaN.
inline float toSingle(double value) {
  // Half an ulp above the largest float: from here on, rounding gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The value as stored in single precision, widened again.
inline double roundToSingle(double value) { return static_cast<double>(toSingle(value)); }

}  // namespace zov
