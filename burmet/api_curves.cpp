#include "burmet/api_curves.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
void API84(BurmetContext&, std::int32_t&, std::int32_t&) {}
void API87(BurmetContext&, std::int32_t&, std::int32_t&) {}
void ISO04(BurmetContext&, std::int32_t&, std::int32_t&) {}
void MODMAT(BurmetContext&, std::int32_t&, std::int32_t&) {}
void APILAT(std::int32_t, double, double, double, double, double, double, double, std::int32_t, double& PU,
            std::int32_t& IERR) { PU = 0.0; IERR = 0; }
void INTPOL(std::int32_t, std::int32_t, std::span<const double>, std::span<const double> Y, double, double& YV,
            std::int32_t& IERR) { YV = Y.empty() ? 0.0 : Y[0]; IERR = 0; }
void PYRCK(std::int32_t, std::span<const double>, std::span<const double>, double, double, std::int32_t, double,
           double, std::int32_t, std::span<double, 11>, std::span<double, 11>, std::int32_t& IERR) { IERR = 0; }
}  // namespace burmet
