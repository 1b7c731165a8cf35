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


// Constants of the curve methods, the modification and the soil data file.
inline constexpr double kSp0p3 = static_cast<double>(0.3f);            // first automatic point; 0.3 yc
inline constexpr double kSp1em6 = static_cast<double>(1.0e-6f);        // resistance routines' zero limit
inline constexpr double kSp1em5 = static_cast<double>(1.0e-5f);        // least tension peak, times D
inline constexpr double kSp1em10 = static_cast<double>(1.0e-10f);      // INTPOL's least abscissa step
inline constexpr double kSp1p58 = static_cast<double>(1.58f);          // Brinch Hansen depth factor
inline constexpr double kSp4p09 = static_cast<double>(4.09f);
inline constexpr double kSp0p04 = static_cast<double>(0.04f);          // 1980 rule: sand peak, times D
inline constexpr double kSp3p14159 = static_cast<double>(3.14159f);    // pi of the resistance routines
inline constexpr double kSp0p7853975 = static_cast<double>(0.7853975f);  // pi/4 of APILAT
inline constexpr double kSp0p4 = static_cast<double>(0.4f);            // APILAT's K0
inline constexpr double kSp0p72 = static_cast<double>(0.72f);          // soft-clay points
inline constexpr double kSp0p23 = static_cast<double>(0.23f);
inline constexpr double kSp0p33 = static_cast<double>(0.33f);
inline constexpr double kSp0p21 = static_cast<double>(0.21f);
inline constexpr double kSp0p9 = static_cast<double>(0.9f);            // sand factor A, cyclic and least
inline constexpr double kSp0p8 = static_cast<double>(0.8f);
inline constexpr double kSp3p8 = static_cast<double>(3.8f);            // sand tanh curve scale
inline constexpr double kSp101p3 = static_cast<double>(101.3f);        // kilopascals per atmosphere
inline constexpr double kSp10p13 = static_cast<double>(10.13f);        // metres of water per atmosphere
inline constexpr double kSp0p6 = static_cast<double>(0.6f);
inline constexpr double kSp0p96 = static_cast<double>(0.96f);
inline constexpr double kSp0p9999 = static_cast<double>(0.9999f);
inline constexpr double kSp0p0016 = static_cast<double>(0.0016f);      // API 1993 t-z in clay, times D
inline constexpr double kSp0p0031 = static_cast<double>(0.0031f);
inline constexpr double kSp0p0057 = static_cast<double>(0.0057f);
inline constexpr double kSp0p008 = static_cast<double>(0.008f);
inline constexpr double kSp0p02 = static_cast<double>(0.02f);
inline constexpr double kSp0p0002507 = static_cast<double>(0.0002507f);  // 0.1 inch over the water column
inline constexpr double kSp0p85 = static_cast<double>(0.85f);
inline constexpr double kSp0p97 = static_cast<double>(0.97f);
inline constexpr double kSp0p002 = static_cast<double>(0.002f);        // API 1993 q-z, times D
inline constexpr double kSp0p013 = static_cast<double>(0.013f);
inline constexpr double kSp0p042 = static_cast<double>(0.042f);
inline constexpr double kSp0p073 = static_cast<double>(0.073f);

}  // namespace burmet
