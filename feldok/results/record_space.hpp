// Record space of direct-access results files: CHNK73 hands out the file space of records in chunks of
// CS = NWR x NSPI units, one chunk per first reference value (at most 50), so that the records of one first
// reference value lie together. IFILE 0 closes the chunk set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void CHNK73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NREF,
            std::int64_t IFILE, std::int64_t& IADDR, std::int64_t NW, std::int32_t& ISTAT);

}  // namespace feldok
