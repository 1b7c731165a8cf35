#include "terlan/solve/interface_output.hpp"

namespace terlan {

void write_interface_output(TerlanContext&) {}

}  // namespace terlan
