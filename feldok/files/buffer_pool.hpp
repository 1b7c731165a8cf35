// BUOP01: the buffer pool of the library start, built on top of the IO packets and tables that the start
// laid out (fs.start.NEXT is the last word in use).
// Layout in the file area, from H = NEXT + 2:
//   H-1, H    the free chain's links, backward and forward
//   H+1       the anchor of the first extended buffer (0: none, or an area too small to be used, so that no
//             routine visits its buffers)
//   H+2       the size NH of the hashing table: about three slots per buffer, NH a prime
//   H+3       left 0
//   H+4 on    the NH hashing slots, all cleared here, whatever an earlier start left in them
//   then      the buffers of NWR + 5 words, each on the free chain
// The extended buffer area:
// - its length, at the first start of the run only: the larger of LENEXT and the memory-size setting of
//   "GVRBUF" (bytes / NBYIN);
// - when that is above NWR, one heap block is taken, numbered after IA(LENGT+1), with its first buffer
//   anchor at S = offset / NBYIN + 3; later starts reuse it;
// - an area that holds fewer than three buffers is kept but not used.
// Lines: with IPSWAL >= 0 " HASHING TABLE WITH ", " BUFFER AREA=" and, with an extended area in use,
// " EXTENDED BUFFER AREA="; with IPSWAL >= 2 the entry and exit traces.
// Failure: fewer than 3 fixed buffers fit: IERR -5, its three lines and "LEAVING BUOP01".
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Words of a buffer beyond its data: two links, the block address, the owner and the time stamp.
inline constexpr std::int64_t kBufferControlWords = 5;
// Words left free at the top of the file area.
inline constexpr std::int64_t kTopReserve = 199;
// IBRD02's status for words inside the written length that lie beyond the file's end rounded up to a
// whole block (a file cut short of the length its control information recorded).
inline constexpr std::int64_t kPoolBeyondFileEnd = -4;

void BUOP01(FileSystemContext& fs);

// ---- the pool's routines; a file is named by INDX = INDT + 18 (19 x IFILE for MD-file IFILE) ----
// Every word moved to or from a file goes through one pool of NWR-word buffers inside the file area.
// Invariants:
// - each buffer is in exactly one chain (the free chain, or its file's, most recent first);
// - a hash slot is 0, one anchor p > 0, or -k for k buffers;
// - a buffer's owner word is +INDX (modified), -INDX (agrees with the file) or 0 (free);
// - a modified buffer is written back before it is taken for another block; a failed write-back leaves it
//   linked, hashed and modified.
// Failure: IBRD02 and IBWT02 return a negative status after their error block, and the pool's trace record
// fs.trace keeps the last transfer status in IST:
//     -1  direct transfer
//     -2  a pointer or count the pool cannot address or, for writes, a failed gap fill
//     -3  a block read
//     -4  a read, from a file opened with a recorded length beyond its end (fs.cut_short), of words beyond
//         that end rounded up to a whole block that no buffer holds (a block the file holds in part reads
//         with IZERO after the end)
//     -6  no buffer
//     -7  the file could not be extended while a buffer was written back
//     -9  a negative written length
//    -20  a read beyond the written length + 1
//   -255  a damaged chain or slot
// Damage is reported, never followed: a link that names neither a buffer nor a chain head ends the call.
// FLSH02 and CLOS02 set IERR and return at once when IERR is negative on entry.

// Lookup only: the buffer holding LAD's block (moved to the front of its chain, N := 0), or 0 / -q with
// N the words from LAD that no buffer holds before the first buffered block. A slot of -1 becomes the
// buffer found through the chain.
std::int64_t IBTS02(FileSystemContext& fs, std::int64_t INDX, std::int64_t LAD, std::int64_t ignored,
                    std::int64_t& N);
// A buffer at the front of the file's chain with empty control words: IBUF when positive, else a free
// one, else the least recently used of the chain tails; negative on failure (the write-back's status,
// -255 a slot that cannot hold the buffer, -6 none to give).
std::int64_t IBGT02(FileSystemContext& fs, std::int64_t INDX, std::int64_t LAD, std::int64_t IBUF,
                    std::int64_t ignored);
// NW words from or to the file at the 1-based word pointer IP (advanced past them); NW, or a negative
// status (IP unchanged). Requests of at least DIRTRA words from a block boundary go straight to the file
// in whole blocks: a read lays the buffered blocks over what it read; a write frees their buffers.
std::int64_t IBRD02(FileSystemContext& fs, std::int64_t INDX, std::int64_t NW, std::span<std::int64_t> A,
                    std::int64_t& IP);
std::int64_t IBWT02(FileSystemContext& fs, std::int64_t INDX, std::int64_t NW, std::span<const std::int64_t> A,
                    std::int64_t& IP);
// FLSH02: the control information (not for a file that may only be read), every modified buffer and a
// commit, for file IFIL (modulo 2**30) and its extension files; the buffers stay, clean.
// CLOS02: every modified buffer written, every buffer of the pool freed, the table emptied, stamps from 1.
// HCHK02: the table against the buffers and the MD-files' chains, with its statistics; IERR -255 (-204 a
// loop) on damage.
void FLSH02(FileSystemContext& fs, std::int64_t IFIL);
void CLOS02(FileSystemContext& fs);
void HCHK02(FileSystemContext& fs);
void IBTR02(FileSystemContext& fs, std::int64_t step);
void ICPY02(std::span<const std::int64_t> FROM, std::span<std::int64_t> TO, std::int64_t N);
// Finishes the outstanding write-behind of file INDX (before its chain is walked): 0, or -11 (ICHK00) /
// -12 (IWAT00) with IST the failing status. The buffer becomes clean and goes back into its chain.
std::int64_t finish_pending_write(FileSystemContext& fs, std::int64_t INDX, std::int64_t& IST);
// A further IO packet for the file INDX (asynchronous transfers of unbuffered files, LMASY only).
std::int64_t MAXE02(FileSystemContext& fs, std::int64_t INDX);

}  // namespace feldok
