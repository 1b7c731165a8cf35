// MRES73 copies every record of the selected input file into the selected output file, converting between
// the three file types; records longer than a buffer move part by part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void MRES73(ResultsContext& rc, std::int32_t IOPT, std::int32_t& IERR);

}  // namespace feldok
