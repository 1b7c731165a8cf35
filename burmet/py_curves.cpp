#include "burmet/py_curves.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
void PYMAN(BurmetContext&, std::int32_t&, std::int32_t&) {}
void PYAUTO(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
void AUTLAT(double, double, double, double, double, double& PU) { PU = 0.0; }
void VRK80(BurmetContext&, std::int32_t&, std::int32_t&) {}
void VRKLAT(std::int32_t, double, double, double, double, double, double, double, std::int32_t, double& PU,
            std::int32_t& IERR) { PU = 0.0; IERR = 0; }
void mirror_py_curve(BurmetContext&, std::int32_t, std::int32_t, std::int32_t) {}
}  // namespace burmet
