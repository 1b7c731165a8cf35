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
//   name and four single-precision values.
//
// Nothing is read beyond the caller's values (NW, NDIM and the array): first-record fields beyond them are
// 0, and a text record stops with 7304 before a text whose packed units would reach beyond them (NDIM
// returns the values used). "IEND" and "FORMAT" records are taken as the caller gives them.
//
// Status (ISTAT): 0; 7304 the record is longer than NDIM (NDIM returns what was written); -7308 the output
// is no file of a known type (the direct-access branch of "FELDOK" files is not built yet and gives
// -7308 too); -7316 / -7317 a failed write to a JXT / JXB file. Every error prints its line, the error line
// " *** ERROR RETURN FROM PRES73, ERROR FLAG =" and, unless IPSW73 is negative, the pointer-table line.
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
