// Reading a direct-access results file by reference values:
// - SFIR73 rewinds a group's sequential reading;
// - GRES73 (GRES73_R, and GRES73_D in double precision) returns the record addressed by its reference
//   values;
// - GTXT73 a text record as lines (LINES holds MAXLIN lines of L2 characters one after another);
// - GNRC73 the number of records of a group and the extent of each reference value.
// GRES73 places the group's walk at the record read, so that GREC73 goes on after it; for a type-5 group
// it gives the first record of the chain (7351 or 7352) and GREC73 the rest. The references stored in the
// record are checked against those asked for.
// Decided where the stored data or the call could not be trusted:
// - fewer references passed than the group has: the "Wrong number of Reference values." line, and the
//   missing ones count as 0 (7305), so that no entry of another record is read;
// - a NaN, infinite or non-positive length, a NaN reference, a record address outside the file, and (in
//   GNRC73) a chain that comes back to itself or runs longer than the file could hold: -7356 with the
//   record report ("Record is empty or destroyed." and the address, the length word and the references).
// Status:
// | GRES73 | 0, 7304 (cut at MAXW), 7305, 7306, 7309, 7351, 7352, -7308, -7324, -7325, -7356      |
// | GTXT73 | those of GRES73, and -7301 (not a text group), -7335 (texts running past the record) |
// | GNRC73 | 0, 7309, 7331, -7308, -7324, -7356                                                   |
// | SFIR73 | 0, 7303, 7309 (nothing on a sequential input)                                        |
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void SFIR73(ResultsContext& rc, std::string_view NAME, std::int32_t ORDER, std::int32_t& ISTAT);
void GRES73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<double> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NIREF,
            std::span<char> HEAD, std::int32_t& NHEAD, std::int32_t MAXLIN, std::span<char> LINES, std::size_t L2,
            std::int32_t& NLIN, std::int32_t& ISTAT);
void GNRC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NREC, std::span<std::int32_t> EXT,
            std::int32_t& NREF, std::int32_t& ISTAT);

}  // namespace feldok
