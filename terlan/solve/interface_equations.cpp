#include "terlan/solve/interface_equations.hpp"

namespace terlan {

void SOLVE1(TerlanContext&) {}

}  // namespace terlan
