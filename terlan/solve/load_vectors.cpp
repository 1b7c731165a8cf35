#include "terlan/solve/load_vectors.hpp"

namespace terlan {

void LOAD(TerlanContext&) {}

void build_tran66(TerlanContext&, platform::OneBased<double, 6, 6>&, std::int64_t& status) { status = 0; }

}  // namespace terlan
