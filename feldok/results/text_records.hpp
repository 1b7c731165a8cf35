// The text-record writer of the results layer: one record of a type-4 group (code 40: DATE, TEXT; code
// 41: the name groups) onto the results file selected for output, its texts packed as the library's
// text packer packs them.
// On a sequential file the record is laid out as the readers read it back: the first line or record at
// the file's number width; the lines of a code-40 record as 72-character lines or records; the texts of
// a name group at K characters, K1 the declared length of TNAME and K2 that of the lines, each cut to 64.
// The work array of a name group grows with the record, so that no text is cut.
//
// Status (ISTAT): 0, 7304 from PRES73, -7301 the group is not of type 4 ("     Impossible data group
// type."), -7308 no known output file (the direct-access branch is not built yet: a "FELDOK" output gives
// -7308 too), -7316 / -7317 a failed write. Every error ends with
// " *** ERROR RETURN FROM PTXT73, ERROR FLAG =".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

// IREF: the two reference values; TLINES: NLIN lines of one declared length (the length of TLINES[0]).
void PTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t, 2> IREF, std::int32_t NIREF,
            std::string_view TNAME, std::int32_t NTNAME, std::span<const std::string_view> TLINES,
            std::int32_t NLIN, std::int32_t& ISTAT);

}  // namespace feldok
