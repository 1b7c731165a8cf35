// The text-record writer of the results layer: one record of a type-4 group (code 40: DATE, TEXT; code
// 41: the name groups) onto the results file selected for output, its texts packed as the library's
// text packer packs them.
// On a sequential file the record is laid out as the readers read it back: the first line or record at
// the file's number width; the lines of a code-40 record as 72-character lines or records; the texts of
// a name group at K characters, K1 the declared length of TNAME and K2 that of the lines, each cut to 64.
// The work array of a name group grows with the record, so that no text is cut.
//
// On a direct-access file the record's values are built in single precision and written through PRES73:
// code 40 with its lines packed at their declared length (at most 80 characters), code 41 with K1 the
// name text's length without trailing blanks, raised to 8, cut to 64 and never above its declared length,
// and K2 the lines' declared length cut to 64. A name that is no group gets a temporary table of code 41,
// a text group without a table one of code 40 + NREF. A text group of NREF 2 or more writes nothing.
//
// Status (ISTAT): 0, 7304 / 7305 / 7307 from PRES73 and its errors on a direct-access file, -7301 the
// group is not of type 4 ("     Impossible data group type."), -7308 no known output file, -7316 / -7317
// a failed write, a failing PTAB73's status. Every error ends with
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
