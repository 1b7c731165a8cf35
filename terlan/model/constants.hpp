// Constants of the analysis that the system holds in single precision and uses widened to 64 bits.
#pragma once

namespace terlan {

// Threshold of the position values and of the convergence criterion: 1e-6 in single precision.
inline constexpr double kSmallSingle = static_cast<double>(1e-6f);
// Default convergence criterion: 0.001 in single precision.
inline constexpr double kDefaultConv = static_cast<double>(0.001f);
// Tolerance of the mudline check of the soil data file: 0.001 in single precision.
inline constexpr double kMudlineTolerance = static_cast<double>(0.001f);

}  // namespace terlan
