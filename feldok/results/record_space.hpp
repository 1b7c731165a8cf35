// Record space of direct-access results files: CHNK73 hands out the file space of records in chunks of
// CS = NWR x NSPI units, one chunk per first reference value (at most 50; beyond 50 first references share
// the chunks in proportion), so that the records of one first reference value lie together. Records take
// whole words; a record of CS units or more, and any record of another MD-file than the chunk set's, gets
// an area of its own. A chunk is cut to end on a chunk boundary.
// IFILE 0 closes the chunk set: the whole sectors of every chunk's free rest go back to the account.
// Status: 0; -7319 on a file protected against writing (the library's flag reset to 0); -7318 for any
// other refused allocation, with " *** ERROR CHNK73, FLAG=" and "     Error in allocation of result file
// record.".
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
