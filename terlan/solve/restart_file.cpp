#include "terlan/solve/restart_file.hpp"

namespace terlan {

void RSTART(TerlanContext&, std::int32_t) {}

}  // namespace terlan
