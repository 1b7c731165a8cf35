// Integers taken from real values, shared by every subsystem.
// Round to nearest with halves away from zero; values outside the 32-bit range saturate. A non-finite
// value has no integer: callers that read input test std::isfinite first and report an input error.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace frame {

inline std::int32_t nint(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(r);
}

}  // namespace frame
