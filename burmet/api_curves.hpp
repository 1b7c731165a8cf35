// API, ISO and modified soft-clay p-y curves of the soil-curve generator, with their shared routines.
// API84 (code 284), API87 (287), ISO04 (404) and MODMAT (570) share one frame: a layer at or above the
// local scour bottom gets the three-point zero curve; clay takes the soft-clay points on APILAT's
// resistance or, when stiff, the curve of PYRCK (kilonewtons and metres); sand the tanh or parabola curve.
// INTPOL interpolates linearly in a table of increasing or decreasing abscissas.
// Failure: the methods write their message on the message unit and set IERR = 1; APILAT, INTPOL and PYRCK
// return their codes (PYRCK: INTPOL's code plus 10 or plus 20).
#pragma once

#include <cstdint>
#include <span>

namespace burmet {

struct BurmetContext;

void API84(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void API87(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void ISO04(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void MODMAT(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);

// PHI in degrees; PU per unit of projected pile area; IERR 0 good, else the highest code of the checks.
void APILAT(std::int32_t IYEAR, double C, double J, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR);
// IDIR 1 increasing, -1 decreasing abscissas; X and Y hold at least N values (N >= 1).
void INTPOL(std::int32_t N, std::int32_t IDIR, std::span<const double> X, std::span<const double> Y, double XV,
            double& YV, std::int32_t& IERR);
// Stiff clay below the water table in kilonewtons and metres; ITRACE is accepted and writes nothing.
// P: force per unit length, Y: displacement, point 1 the origin.
void PYRCK(std::int32_t NZ, std::span<const double> ZL, std::span<const double> SUL, double GAM, double B,
           std::int32_t ICYC, double ZZ, double ZSCR, std::int32_t ITRACE, std::span<double, 11> P,
           std::span<double, 11> Y, std::int32_t& IERR);

}  // namespace burmet
