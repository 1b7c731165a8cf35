// Constants of the soil-curve generator.
// Several limits and defaults of the input checks and of the layer build are single-precision values used
// in 64-bit arithmetic; they are kept here with that rounding (0.1 is 0.10000000149011612), and every
// comparison that calls for one uses the constant named here, never a decimal literal.
#pragma once

namespace burmet {

inline constexpr double kSp0p50001 = static_cast<double>(0.50001f);  // POSAVR and POIS upper limit
inline constexpr double kSp0p1 = static_cast<double>(0.1f);          // least scour slope; TZZRES default
inline constexpr double kSp89p9 = static_cast<double>(89.9f);        // largest scour slope
inline constexpr double kSp2p1 = static_cast<double>(2.1f);          // GAMPWP / GAMWAT limit
inline constexpr double kSp1p01 = static_cast<double>(1.01f);        // least ZONINF, TRTMAX upper limit
inline constexpr double kSp0p01 = static_cast<double>(0.01f);        // EPS50 and TZDRAT default
inline constexpr double kSp0p05 = static_cast<double>(0.05f);        // QZDRAT default
inline constexpr double kSp0p31 = static_cast<double>(0.31f);        // decay base below the scour bottom

}  // namespace burmet
