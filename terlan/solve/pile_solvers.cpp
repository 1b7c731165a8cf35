#include "terlan/solve/pile_solvers.hpp"

namespace terlan {

void AXSLV(TerlanContext&, std::int32_t, double&, double& F3, double& U3) { F3 = U3 = 0.0; }
void TORSLV(TerlanContext&, std::int32_t, double&, double& F6, double& U6) { F6 = U6 = 0.0; }
void LATSLV(TerlanContext&, std::int32_t, PileVector&, PileVector&, PileVector&) {}
void LATSLV_NEW(TerlanContext&, std::int32_t, PileVector&, PileVector&, PileVector&) {}

}  // namespace terlan
