// Constants of the analysis that the system holds in single precision and uses widened to 64 bits.
#pragma once

namespace terlan {

// Threshold of the position values and of the convergence criterion: 1e-6 in single precision.
inline constexpr double kSmallSingle = static_cast<double>(1e-6f);
// Default convergence criterion: 0.001 in single precision.
inline constexpr double kDefaultConv = static_cast<double>(0.001f);
// Tolerance of the mudline check of the soil data file: 0.001 in single precision.
inline constexpr double kMudlineTolerance = static_cast<double>(0.001f);

// Exponent of the stiffness ratio in the lateral soil modulus under a pile tip: 1/12 in single precision
// (0.0833333358168602).
inline constexpr double kTipModulusExponent = static_cast<double>(1.0f / 12.0f);
// Factor of the lateral soil modulus under a pile tip: 1.3 in single precision.
inline constexpr double kTipModulusFactor = static_cast<double>(1.3f);

}  // namespace terlan
