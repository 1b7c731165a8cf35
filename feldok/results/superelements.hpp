// Direct-access results files as MD-files and their superelements: OPEN73 opens (creates or re-opens) a
// direct-access results file and selects it; CSEL73 restores the catalogue entries of a superelement of the
// input file; PSEL73 saves the output file's group headers under a superelement number; RSEL73 releases
// the catalogue entries of the selected files.
// A file keeps one directory per saved superelement: the pointer table "PTAB" (position i the header
// address of the group of catalogue entry i, word 0 the superelement number), reached from a "RESULTS"
// packet (superelement, directory address as two units) in the chain of control packets. PSEL73 puts a new
// "RESULTS" packet where the "IEND" packet stood; when fewer than 10 units would be left in the packet
// space, the chain goes on through an "IEXT" packet in new space as large as the file's first block (its
// allocation account's lowest allocatable word less 1, in units), or 512 units without an "ALLOCATE"
// packet. The hierarchy groups (HIERARCH, HSUPTRAN, and for CSEL73 HSUPSTAT) stay in the catalogue while
// they hold records; NCAT comes down only past blank entries at its top.
// Invariants: a restored header describes a table inside the file (extents not negative, product at
// most 2147300000, highest references within the extents); no walk of the packets reads more packets than
// the file could hold; the record chunks of a file never outlive its release (RSEL73) or its reopening
// (OPEN73).
// Failure: OPEN73 only through STATUS "ERROR" (file numbers outside 1..NMD, a name longer than the MD-file
// open takes, a failed open or selection), with its lines and the library's flag reset. CSEL73: 7345 no
// such superelement (1 then takes the first), -7325 a packet read, -7324 the directory read, -7337 a
// damaged or impossible header, -7334 the catalogue full, -7346 too many packets. PSEL73: 7342 the
// superelement was saved before (the old directory's area is freed), -7314 a table write or a failing
// PTAB73/PTCL73/PHED73, -7315 a packet write, -7318 no packet space, -7324 a packet read, -7344 too many
// packets. RSEL73: -7311 a slot not given back. Every error prints its lines and the routine's
// " *** ERROR RETURN FROM ..." line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void OPEN73(ResultsContext& rc, std::int32_t IFILE, std::string_view PREFIX, std::string_view NAME,
            std::string_view EXT, std::span<char> STATUS);
void CSEL73(ResultsContext& rc, std::int32_t& ISEL, std::int32_t& ISTAT);
void PSEL73(ResultsContext& rc, std::int32_t ISEL, std::int32_t& ISTAT);
void RSEL73(ResultsContext& rc, std::int32_t& ISTAT);

}  // namespace feldok
