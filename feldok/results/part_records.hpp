// Records in parts, from value position IP on:
// - GREM73_D (GREM73_R, GREM73 in single precision) read the values of a record;
// - PREM73 and PREM73_D write values of a record, extending the record when the record's required length
//   NW lies past its end.
// On a direct-access file the record is addressed by its NREF reference values; on a sequential file it
// is the record a reader or writer left unfinished.
//
// The three readers are one algorithm, the two writers another; every position and address is a 64-bit
// integer. The members differ in:
// | member   | array            | record lengths | texts of a sequential file |
// |----------|------------------|----------------|----------------------------|
// | GREM73_D | double precision | 32 bits        | refused (-7339)            |
// | GREM73_R | single precision | 32 bits        | continued line by line     |
// | GREM73   | single precision | 64 bits        | continued line by line     |
// | PREM73   | single precision |                | written                    |
// | PREM73_D | double precision |                | refused                    |
//
// Sequential files:
// - a reader continues from the input file's read-ahead values (value 1 the values of a type-0/1 record
//   still unread; values 3 and 4 the next and the last text line still unread) and keeps the first line of
//   the next record there;
// - the continuation lines of types 2, 3 and 5 are 16-column lines or single-precision records whatever
//   the width, as the record writers write them;
// - a writer appends continuation lines or records after those already written;
// - a reader's NW of a type-2, 3 or 5 part is the record position of its last value (IP + values - 1), of
//   any other part its number of values;
// - a writer's NW on a sequential file is always the number of values of the part, so a caller copying a
//   type-2, 3 or 5 part hands the writer NW - IP + 1.
//
// Mended against the system's description:
// - a text line is counted before it is read (or unpacked) and taken only when it fits: a part that could
//   take no line at all is -7304, one that took some is 7304 with NWMAX the values placed;
// - the position of a call without reference values is the one of the last call on the same group; a
//   group without an earlier call gives 7305;
// - an extension writes its new area completely (length word, old values) before the pointer table points
//   at it, and gives the new area back when a step before fails: the record stays as it was;
// - a length word that is not a finite number of at least 1 is -7356 in the writers too; IP below 1 is
//   7332;
// - PREM73 writes the text lines packed in ARRAY(1..NW), the part the reader returned (the reader's
//   read-ahead values name the lines it will read next, not those it delivered);
// - on an unformatted output a type-0/1 part of NW <= NWMAX values is written whole; NW > NWMAX with
//   NWMAX below the record size is -7304 and a record size of 0 is -7317, nothing written; a failed
//   numeric line of a formatted output is -7316 as a text line is;
// - references inside the table's extents whose position does not fit 64 bits (a damaged catalogue) are
//   outside the table (7305): no entry is read or written at a position that wrapped round.
// Nothing is placed in ARRAY beyond min(NWMAX, its size), and nothing is read from it beyond that.
//
// Status (IERR):
// | 0              | done                                                                          |
// | 7309, 7331     | on a sequential read: the look-up's                                           |
// | 7304           | the part was cut                                                              |
// | 7305           | a reference outside the pointer table, or no position to continue from        |
// | 7306           | the record does not exist                                                     |
// | 7309           | no pointer table                                                              |
// | 7321           | the pointer table is temporary and not completed                              |
// | 7332           | IP outside the record                                                         |
// | -7339          | a data group type the member does not take (texts, for GREM73_D and PREM73_D) |
// | other negative | as the routines' reports say                                                  |
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void GREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<double> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR);
void GREM73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR);
void GREM73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR);
void PREM73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<const float> ARRAY, std::int32_t& NWMAX,
            std::int32_t& IERR);
void PREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<const double> ARRAY, std::int32_t& NWMAX,
              std::int32_t& IERR);

}  // namespace feldok
