// The load-vector routine LOAD: the current load vector's increments, keep code and factors, the fixed
// interface loads from LOAD.09, the loads of grouped piles moved to their group head, the restart of the
// resulting head values, the load-vector heading and the restart read.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

void LOAD(TerlanContext& ctx);

// The turning matrix TRAN66: COS in rows and columns 1-3 and again in 4-6, zero elsewhere, built by two
// INSM11 insertions; status is INSM11's (0 on success).
void build_tran66(TerlanContext& ctx, platform::OneBased<double, 6, 6>& TRAN66, std::int64_t& status);

}  // namespace terlan
