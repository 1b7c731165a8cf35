// p-y curves by the offshore design rules: API84 (code 284), API87 (287), ISO04 (404) and MODMAT (570),
// with their shared routines APILAT (ultimate lateral resistance), INTPOL (table interpolation, also used by
// the axial curves and the soil data file writer) and PYRCK (stiff clay below the water table, in
// kilonewtons and metres).
// Every method writes only the curve of (NL, ND) in CRVTAB, n points from slot 12 outwards mirrored into the
// negative branch (NPY = 2n - 1). The clay list CLYLST is left as it was after a successful call.
// Failure: the method writes its message on NFMSG (ISO04 under the name SR/API87) and sets IERR = 1.
#pragma once

#include <cstdint>
#include <span>

namespace burmet {

struct BurmetContext;

void API84(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void API87(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void ISO04(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void MODMAT(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);

// PHI in degrees; PU per unit of projected pile area; IERR 0 good, 1..7 the highest check that applies.
void APILAT(std::int32_t IYEAR, double C, double J, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR);

// Depth XR below which the cyclic soft-clay plateau is reduced: 6 D / (GAMP D / SU + J), or 0 when SU is
// below EPS.
double cyclic_reduction_depth(double D, double GAMP, double SU, double J, double EPS);

// N points (X, Y), IDIR 1 increasing / -1 decreasing abscissas; YV at XV, ends clamped.
// IERR 0 good; 1 bad IDIR, 2 / 3 abscissas not increasing / decreasing, 4 more than 400 points
// (YV = 1.0e10 for every error).
inline constexpr std::int32_t kIntpolMaxPoints = 400;
void INTPOL(std::int32_t N, std::int32_t IDIR, std::span<const double> X, std::span<const double> Y, double XV,
            double& YV, std::int32_t& IERR);

// Stiff clay curve: 11 points of force per unit length P and displacement Y, point 1 the origin.
// IERR 0 good; INTPOL's code plus 10 (strength sampling) or plus 20 (factor tables).
void PYRCK(std::int32_t NZ, std::span<const double> ZL, std::span<const double> SUL, double GAM, double B,
           std::int32_t ICYC, double ZZ, double ZSCR, std::int32_t ITRACE, std::span<double, 11> P,
           std::span<double, 11> Y, std::int32_t& IERR);

}  // namespace burmet
