// The next-record readers of the results layer. On a sequential interface file: the next record of the
// selected input file, whatever its group, after the pseudo-records that steer the reader ("IEND",
// "ENDFILE", "IRECSIZE", "FORMAT..", blank names, pointer-table declarations) have been consumed on the
// way. On a direct-access file: the next record of the named group, walking its pointer table in the
// group's reading order (an order code without a rule of its own reads as order 1) and each type-5 chain
// to its end (7351 ... 7352), empty entries passed over; 7303 at the end of the table, after which the
// next call starts again; 7321 for a table of two or three references that is still temporary. A record
// of the other precision is converted at most 1028 values at a time.
// GREC73, GREC73_R and GREC73_D share one body; they differ in their messages, the indent of their value
// traces, the gate for declarations in a JXT file, the unit in the formatted read-error report, GREC73_R
// blanks NAME after a declaration, and GREC73_D (double precision, messages named GREC73) consumes
// "FORMAT24" and answers 7354 at "FORMAT16", and refuses (-7304) a text record whose first text finds no
// room.
//
// The input file's current record name and read-ahead values carry a record already read ahead (the first
// line of the next record, met while continuing this one); after a record cut short by MAXW they hold the
// resume point: value 1 the values not delivered of a type-0/1 record, values 3 and 4 the next text and
// the number of texts of a text record or name group.
//
// Mended against the system's description, so that nothing past MAXW is written and every record a writer
// wrote reads back:
// - MAXW below 4 is -7304 before anything is read (the first line always fills Q(1..4));
// - room is tested before every text of a name group (1 + ceil(K/4) values), not only the second set;
// - a declaration of more than 6 values, or more than MAXW, is -7337;
// - a file that ends inside a type-0/1, BNWALO or BEWALO1 record returns NW = the values read;
// - a NaN or infinite count, length or extent in a JXB record is -7327;
// - after an end of file, and after a read error, every further call gives -7301.
//
// Status: 0 or the look-up's 7309 / 7331 with a data record; 7301 / 7302 at "IEND"; 7304 a record cut at
// MAXW; 7354 after "FORMAT24"; -7301 end of the data; -7304 MAXW below 4; -7308 the input is not a
// file of a known type; -7326 / -7327 read errors; -7337 a declaration too long; a negative status of
// PTAB73 for a declaration. On a direct-access file also 7309 (no table), -7324 / -7325 read errors, and
// -7356 a record with a NaN, infinite or non-positive length, or a chain link outside the file or beyond
// the links the file could hold, with the record report.
#pragma once

#include <cstdint>
#include <span>

namespace feldok {

struct ResultsContext;

void GREC73(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<float> Q, std::int32_t& MAXW,
            std::int32_t& ISTAT);
void GREC73_R(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<float> Q,
              std::int32_t& MAXW, std::int32_t& ISTAT);
void GREC73_D(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<double> ARRAY,
              std::int32_t& NWMAX, std::int32_t& IERR);

}  // namespace feldok
