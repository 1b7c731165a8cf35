// State of the library start kept in the file-system context (fs.start): the toolkit's start counter and
// start flag, the scalars of the file area and the buffer pool, the CD storage's bookkeeping and the flags
// that hold for the whole run.
// Lifecycle: a fresh context holds the values of a process that has not started the library. OPEN00
// lays the file area out from the bottom (NEXT moves up packet by packet), BUOP01 builds the pool on top of
// it; the extended buffer area is looked for at the first start only and kept for the rest of the run.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/one_based.hpp"

namespace feldok {

// The largest number of MD-files of one start.
inline constexpr std::int64_t kMaxStartFiles = 25;

// The CD storage: the Master-file (the directory) and the CD-file (the data blocks) and what the layer
// keeps of them for the run (set by CDOP00).
struct CdStorage {
  std::int64_t master_blocks = 0;   // Master-file blocks in use (NCDA after opening)
  std::int64_t cd_blocks = 0;       // CD-file blocks in use
  std::int64_t master_packet = 0;   // IO packet base of the Master-file
  std::int64_t cd_packet = 0;       // IO packet base of the CD-file
  std::int64_t entry_size = 4;      // words of one array entry
  std::int64_t highest_array = 0;   // highest CD-array number (NCDA)
  bool writing = false;             // transfer direction of the next NCDR01 call: false read, true write
  std::int64_t NWR = 0;             // block size of both files
  std::int64_t master_unit = 0;     // units given for the two files
  std::int64_t cd_unit = 0;
};

// The extended buffer area taken from the heap at the first start of the run.
struct ExtendedArea {
  std::int64_t offset = 0;  // byte offset of the heap block from the file area (0: none)
  std::int64_t S = 0;       // anchor of its first buffer
  std::int64_t length = 0;  // Lx, its length in words (0 or below: no area)
};

struct StartState {
  // ---- the toolkit's start counter and flag (NXST00, ISTC00, SSTF00, ISTF00) ----
  std::int32_t counter = 0;  // toolkit starts so far
  std::int32_t flag = 0;     // bit 0: a new start is asked for, with a fresh scratch-file name

  // ---- the file area and the pool ----
  std::int64_t NEXT = 0;         // while the start lays out the file area: the last word in use (the base
                                 // of the next IO packet); after BUOP01 the first buffer's anchor
  std::int64_t NBUF = 0;         // number of buffers
  std::int64_t HEAD = 0;         // index H of the buffer control block
  std::int64_t use_counter = 1;  // the pool's access stamp
  std::int64_t trace_lines = 0;  // line counter of the pool's trace

  // ---- once per run ----
  bool opened = false;         // the context's first OPEN00 has run (the pool's shape is fixed from then on)
  bool extended_done = false;  // the extended buffer area has been looked for
  ExtendedArea extended;

  // ---- the current start ----
  bool restart = false;  // the start re-opens existing storage (NSF given negative)
  platform::OneBased<std::int64_t, kMaxStartFiles> LMAX{"LMAX"};  // maximum length of each MD-file
  CdStorage cd;
};

// Entry i (from 1) of an array the caller hands to the start routines; an index beyond the array ends the
// run with the internal-error message of a 1-based table.
inline std::int64_t& caller_entry(std::span<std::int64_t> a, std::int64_t i, const char* name) {
  if (i < 1 || static_cast<std::uint64_t>(i) > a.size()) {
    const std::array<std::int64_t, 1> index{i};
    const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(a.size())};
    platform::index_outside(name, index, extent);
  }
  return a[static_cast<std::size_t>(i - 1)];
}

}  // namespace feldok
