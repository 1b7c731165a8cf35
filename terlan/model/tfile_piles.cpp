#include "terlan/model/tfile_piles.hpp"

namespace terlan {

void PILEIN_KDMR(TerlanContext& ctx) { (void)ctx; }

}  // namespace terlan
