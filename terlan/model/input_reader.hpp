// Input reader of the analysis: READSP copies TERLAN.INP without comments to the scratch copy on NF26 and
// reads it into RUNCOM, LVTAB and PFORCE; each later call reads the next load increment line.
// Every numeric line goes through the shared LINERD with a location code shown in every message.
// Failure: the first error is reported on NF16 with the last lines read (INPERR); IERR := 1 and READSP
// returns, nothing after the error is read. A read of TERLAN.INP that fails ends the copy; the reader
// reports it as the read error at the location where it reaches the missing line. A failed write of the
// copy is reported with the unit and its status, without the line report, and IERR := that status. A value
// that is no longer finite once multiplied by its unit factor is refused as an error of its line.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

// LC = 0 (INC = 0): the initial read; LC >= 1: the increment line of load vector LC, increment INC.
void READSP(TerlanContext& ctx, std::int32_t LC, std::int32_t INC);

}  // namespace terlan
