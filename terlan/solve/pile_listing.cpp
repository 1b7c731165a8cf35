#include "terlan/solve/pile_listing.hpp"

#include "terlan/solve/interface_output.hpp"

namespace terlan {

void PRT6(TerlanContext& ctx) { write_interface_output(ctx); }

}  // namespace terlan
