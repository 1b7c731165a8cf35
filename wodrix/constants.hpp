// Single-precision constants of the pile-model generator, widened to 64 bits where its checks use them.
#pragma once

namespace wodrix {

inline constexpr double kPoissonLimit = static_cast<double>(0.5001f);   // E / 2G - 1 above: warning
inline constexpr double kEpsTmpLimit = static_cast<double>(1.0e-4f);    // EPSTMP above: warning
inline constexpr double kLengthTolerance = static_cast<double>(0.001f); // relative pile length check
inline constexpr double kSketchMargin = static_cast<double>(0.01f);     // widening of the sketch box

}  // namespace wodrix
