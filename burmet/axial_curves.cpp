#include "burmet/axial_curves.hpp"
#include "burmet/solctl.hpp"
namespace burmet {
void TZMAN(BurmetContext&, std::int32_t&, std::int32_t&) {}
void QZMAN(BurmetContext&, std::int32_t&, std::int32_t&) {}
void TZAUTO(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
void QZAUTO(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
void TZMISC(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
void QZMISC(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
}  // namespace burmet
