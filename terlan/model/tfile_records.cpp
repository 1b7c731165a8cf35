#include "terlan/model/tfile_records.hpp"

namespace terlan {

void CRNF12_KDMR(TerlanContext& ctx) { (void)ctx; }

}  // namespace terlan
