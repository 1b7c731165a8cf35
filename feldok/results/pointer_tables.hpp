// Pointer tables of the results layer.
// On a sequential output file (JXT or JXB) a pointer table is declared by a record of the group itself
// whose first value is negative, so that a later copy into a direct-access file can create the table; a
// double-precision group is followed by a "FORMAT24" record and the file goes on at width 24. In a JXT
// file a single-precision group whose name stands in DGRTAB needs no declaration.
// The declaration's first line or record is written at the file's number width (the width the readers
// read it at), its further values as one 16-column line or one single-precision record.
//
// On a direct-access output (JXD) a data group of NREF 1..3 reaches its records through a pointer table
// of 64-bit record pointers: word 0 at IPTAB, the record of linear index r at IPTAB + r. A permanent table
// lies on the MD-file behind its header (the group's name packed, then 5, 7 or 9 header words); a
// temporary table (NWALL -1, extents not known yet) lies in an array slot owned by "PTAB73" whose text
// names the group from column 15, as a direct table (NREF 0, 1) or an arrival list (NREF 2, 3), until
// PTCL73 turns it into a permanent table of the extents seen.
// Invariants: the product of a table's extents never exceeds 2147300000, nor what the file can hold
// (tables::within_bound: the MD-file's maximum length and the size of the file copied in, which also
// bounds the positions of all tables laid out while it is selected); catalogue
// entries are appended after NCAT (at most 200) and a released entry is never reused here; a table keeps
// its pointers with their reference values when it is extended.
// Statuses (ISTAT) and lines as the routines give them below; the library's error flag is reset only on a
// file protected against writing (-7319). Every chain walk stops at a link outside the file or after more
// links than the file could hold (-7337), and a length or reference that is no number is -7337, never an
// integer.
//
// PTAB73: on a sequential file 0, or -7316 / -7317 after a failed write (with the write-failure lines and
//   " *** ERROR RETURN FROM PTAB73, ERROR FLAG ="); with no output file selected ISTAT is left as passed.
//   On a direct-access file 0 created, 7310 exists (extended when the extents grow), 7333 reduction
//   refused, -7311 no slot (one completion tried), -7312, -7313, -7314, -7319, -7322, -7334, -7335.
// PTCL73: completes the temporary table of NAME on the output file; 0, 7307 (a record of references
//   already entered is left out; of type 5 it is chained), -7311, -7313, -7314, -7324, -7337, -7399.
// PHED73: writes (allocating header and table when IPHED is 0) or updates the header of entry IDGR; a
//   table still temporary or in the base slot gets none. 0, -7308, -7313, -7314, -7319, -7324, -7337, -7399.
// DTAB73: deletes the group's table and records on the output file (a temporary table is completed
//   first; HIERARCH and HSUPTRAN are never deleted). 0, 7306, 7309, -7308, -7322, -7324, -7328, -7337.
// DREC73: deletes one record of the input file; a reference not passed counts as 0. NWREC its length
//   (the pieces of a chain added up). 0, 7305, 7306, 7309, -7308, -7324, -7325, -7328, -7337.
// A single-precision record that lies inside a record chunk (CHNK73) keeps its space in the chunk: only
// areas that start a sector of the file go back to the allocation account.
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
