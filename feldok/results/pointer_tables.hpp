// Pointer tables of the results layer.
// On a sequential output file (JXT or JXB) a pointer table is declared by a record of the group itself
// whose first value is negative, so that a later copy into a direct-access file can create the table; a
// double-precision group is followed by a "FORMAT24" record and the file goes on at width 24. In a JXT
// file a single-precision group whose name stands in DGRTAB needs no declaration.
// The declaration's first line or record is written at the file's number width (the width the readers
// read it at), its further values as one 16-column line or one single-precision record.
//
// Status (ISTAT): on a sequential file 0, or -7316 / -7317 after a failed write (with the write-failure
// lines and " *** ERROR RETURN FROM PTAB73, ERROR FLAG ="); with no output file selected ISTAT is left as
// passed. The tables of direct-access files are not built yet: a "FELDOK" output gives -7308.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

// IREFMX holds the NREF extents (ICODE mod 10); ICODE is the type code 100 P + 10 T + NREF.
void PTAB73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREFMX, std::int32_t ICODE,
            std::int32_t& ISTAT);
void PTCL73(ResultsContext& rc, std::string_view NAME, std::int32_t& ISTAT);
void PHED73(ResultsContext& rc, std::string_view NAME, std::int32_t IDGR, std::int32_t NREF, std::int32_t& ISTAT);
void DTAB73(ResultsContext& rc, std::string_view NAME, std::int32_t& ISTAT);
void DREC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NWREC, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t& ISTAT);

}  // namespace feldok
