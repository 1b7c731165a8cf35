#include "terlan/solve/results_summary.hpp"

namespace terlan {

void PRTSUM(TerlanContext&) {}

}  // namespace terlan
