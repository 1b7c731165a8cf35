// BUOP01: the buffer pool of the library start, built on top of the IO packets and tables that the start
// laid out (fs.start.NEXT is the last word in use).
// Layout in the file area, from H = NEXT + 2: the free chain's links at H-1 (backward) and H (forward),
// at H+1 the anchor of the first extended buffer (0: none), at H+2 the size NH of the hashing table, H+3
// left 0, the NH hashing slots from H+4 (all cleared here, whatever an earlier start left in them), then
// the buffers of NWR + 5 words, each on the free chain. About three slots per buffer, NH a prime.
// The extended buffer area: at the first start of the run only, the larger of LENEXT and the memory-size
// setting of "GVRBUF" (bytes / NBYIN) gives its length; when above NWR one heap block is taken, numbered
// after IA(LENGT+1), with its first buffer anchor at S = offset / NBYIN + 3. Later starts reuse it. An
// area that holds fewer than three buffers is kept but not used.
// Lines (IPSWAL >= 0): " HASHING TABLE WITH ", " BUFFER AREA=" and, with an extended area in use,
// " EXTENDED BUFFER AREA="; with IPSWAL >= 2 the entry and exit traces.
// Failure: fewer than 3 fixed buffers fit: IERR -5, its three lines and "LEAVING BUOP01".
#pragma once

#include "feldok/files/md_files.hpp"

namespace feldok {

// Words of a buffer beyond its data: two links, the block address, the owner and the time stamp.
inline constexpr std::int64_t kBufferControlWords = 5;
// Words left free at the top of the file area.
inline constexpr std::int64_t kTopReserve = 199;

void BUOP01(FileSystemContext& fs);

}  // namespace feldok
