// Manual, linear and automatic p-y curves, and the p-y curve of the 1980 design rule.
// PYMAN completes and mirrors a manual curve (code 0); PYAUTO builds the LINEAR and AUTO-1..3 curves
// (codes 100..103) from the Brinch Hansen resistance of AUTLAT; VRK80 (code 380) builds its curve from the
// resistance of VRKLAT.
// Every method writes only the curve of (NL, ND) in CRVTAB: n points from the origin slot 12 outwards, then
// each point k = 1..n-1 mirrored into slot 12 - k with stress and displacement negated, NPY = 2n - 1.
// Failure: VRK80 writes its message on NFMSG and sets IERR = 1; the others report nothing.
#pragma once

#include <cstdint>

namespace burmet {

struct BurmetContext;

void PYMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void PYAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);
// PHI in radians; PU per unit of projected pile area.
void AUTLAT(double PHI, double C, double X, double SIGV, double D, double& PU);
void VRK80(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
// PHI in degrees; IERR 0 good, 1..7 the highest check that applies (PU = 0 then).
void VRKLAT(std::int32_t IYEAR, double C, double OCR, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR);

// Shared by the p-y methods: stores each point k = 1..n-1 of slots 13.. mirrored into slot 12 - k and sets
// NPY = 2n - 1 (n counts the origin).
void mirror_py_curve(BurmetContext& ctx, std::int32_t NL, std::int32_t ND, std::int32_t n);

}  // namespace burmet
