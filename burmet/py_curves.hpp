// Manual, linear, automatic and 1980-rule p-y curves of the soil-curve generator.
// PYMAN completes and mirrors a manual curve (code 0); PYAUTO builds the linear and automatic curves
// (codes 100..103) on the Brinch Hansen resistance of AUTLAT; VRK80 (code 380) builds the 1980-rule curve on
// the resistance of VRKLAT.
// Every method writes only the curve of (NL, ND) in CRVTAB: n points from the origin slot 12 outwards, each
// mirrored into slot 12 - k with stress and displacement negated, so NPY = 2n - 1.
// Failure: VRK80 writes its message on the message unit and sets IERR = 1; VRKLAT returns its code.
#pragma once

#include <cstdint>

namespace burmet {

struct BurmetContext;

void PYMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void PYAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);
// PHI in radians; PU per unit of projected pile area.
void AUTLAT(double PHI, double C, double X, double SIGV, double D, double& PU);
void VRK80(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
// PHI in degrees; IERR 0 good, else the highest code of the checks (PU = 0).
void VRKLAT(std::int32_t IYEAR, double C, double OCR, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR);

}  // namespace burmet
