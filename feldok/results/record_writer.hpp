// Record writers of the results layer: one record of a data group onto the results file selected for
// output, in the layout of its file type.
// PRES73 and PRES73_R take single-precision values, PRES73_D double-precision ones; one body serves all
// three, and they differ only in the fixed-point line of "IEND" and "FORMAT" records in a JXT file,
// whether "IEND" is one first record in a JXB file, and whether the current record name is blanked after
// "IEND".
//
// Every writer writes what the readers (record_reader.hpp) read back at the file's number width:
// - first lines and first records at the width (16 columns or single precision up to width 20, 24
//   columns or double precision above), the first line of a text record included;
// - the continuation lines and records of types 2, 3 and 5 always as 16-column lines or single-precision
//   records, a last group of fewer than four values in a JXB file padded with zeros (as a JXT reader
//   rebuilds it), so that nothing of the record is lost;
// - "BNWALO" and "BEWALO1" in a JXB file with the values after the first record in one single-precision
//   record;
// - "IEND" and "FORMAT" lines of a JXT file in fixed-point fields of the width's 16 or 24 columns;
// - type-0 and type-1 continuations in a JXB file whose record size is 0 or less as records of a blank
//   name and four single-precision values;
// - before the first type-0 or type-1 record of more than four values (by value 1) on a JXB file of a
//   record size above 0 that holds no "IRECSIZE" record yet (none written through the writers since the
//   output was selected), an "IRECSIZE" record of that size, so that the readers, which start at record
//   size 0, take the unnamed continuation records as the writer wrote them.
//
// Nothing is read beyond the caller's values (NW, NDIM and the array): first-record fields beyond them are
// 0, and a text record stops with 7304 before a text whose packed units would reach beyond them (NDIM
// returns the values used). "IEND" and "FORMAT" records are taken as the caller gives them.
//
// On a direct-access output ("FELDOK", a JXD file) the record goes into the MD-file behind the group's
// pointer table:
// - a group without a table on the output file gets a temporary one (maximum references -1): code NREF
//   for types 0 and 1 (an unknown name counts as type 0 with one reference), 10 T for types 2, 3 and 5
//   (their records then stand in sequence), 40 + NREF for texts;
// - the reference values stand among the values (NREF 1: value 2, type 3 value 3; NREF 2: values 2 and
//   3, type 5 values 2 and 6; NREF 3: values 2, 3 and 4) and are taken as nearest integers, each at
//   least 1; the position is IPTAB + the linear index (NREF 0: the next sequence number NWTAB + 1; a
//   temporary table of NREF 2 or 3: the next place of its arrival list, IDSEQ counting the records);
//   a temporary table keeps the position in IPSEQ;
// - the record's area holds max(NW, value 1) values at the group's precision (NRTAB div 100 below 2:
//   4-byte units, the address a unit pointer; 2: 8-byte words, the address a value pointer); values
//   1 .. min(NW, NDIM) are written, converted when the caller's precision is the other one;
// - a type-5 record is preceded by its chain word: in a single-precision group the file's NSPI units
//   right before the record (one file word), holding the next record's address under the same references
//   as a 64-bit integer, low unit first; in a double-precision group the word before the record, the
//   address as a 64-bit integer. 0 ends the chain; the table entry addresses the first record, and a new
//   record under the same references is linked behind the last. A temporary table's IPSEQ then holds the
//   address of the chain word that links it; a permanent table's stays 0, since its readers take IPSEQ
//   as the next record of a chain being read;
// - NREF-2 records of single precision take their room from CHNK73, the others from IAMS03 / IAMD03.
// A second record at an occupied position (types other than 5) is refused with 7307 and its two lines.
// The chain walk ends at a link outside the file's written words or after more links than the file could
// hold (-7337). A table does not grow beyond what the file can hold (tables::within_bound, -7335): a
// temporary NREF-1 table to no reference, an arrival list to no highest references, a permanent table by
// no extension, whose table or growth is beyond it.
//
// Status (ISTAT): 0; 7304 the record is longer than NDIM (NDIM returns what was written; it replaces a
// 7305); 7305 the pointer table was extended; 7307 a record with these references exists (nothing
// written); -7308 the output is no file of a known type; -7316 / -7317 a failed write to a JXT / JXB
// file; on a JXD file -7336 a reference value below 1, -7337 a damaged table or chain, -7335 a reference
// beyond what the file can hold, -7324 the table could not be read, -7318 no room for the record, -7314 /
// -7315 the table / the values could not be written, -7319 the file is protected against writing (IERR
// reset to 0), and a failing PTAB73, PHED73 or CHNK73's own status. Every error prints its line, the
// error line " *** ERROR RETURN FROM PRES73, ERROR FLAG =" with the status and IERR and, unless IPSW73 is
// negative, the pointer-table line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void PRES73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const float> DATA,
            std::int32_t& NDIM, std::int32_t& ISTAT);
void PRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const float> DATA,
              std::int32_t& NDIM, std::int32_t& ISTAT);
void PRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const double> DATA,
              std::int32_t& NDIM, std::int32_t& ISTAT);

}  // namespace feldok
