#include "feldok/results/record_space.hpp"

#include <algorithm>
#include <cstdint>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/results_context.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

constexpr std::int64_t kAllocationProtected = -319;

// The library's refusal of an allocation as CHNK73's status: -7319 on a protected file (the library's
// flag reset), else -7318 with its lines.
void allocation_failed(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::int64_t NW,
                       std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  if (rc.fs.IERR == kAllocationProtected) {
    ISTAT = -status73::kWriteNotAllowed;
    p.write("('     Writing is not allowed on this file.')");
    rc.fs.IERR = 0;
    return;
  }
  ISTAT = -status73::kRecordAllocation;
  p.write("(' *** ERROR CHNK73, FLAG=',I6,' GVR ERROR FLAG=',I6)", ISTAT, rc.fs.IERR);
  p.write("('     Error in allocation of result file record.',A8,I6,I12)", platform::FixedText<8>(NAME).view(), IFILE,
          NW);
}

// A plain allocation of NW units; false after a refusal (ISTAT set).
bool plain(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::int64_t NW, std::int64_t& IADDR,
           std::int32_t& ISTAT) {
  std::int64_t f = IFILE;
  const std::int64_t a = IAMS03(rc.fs, f, NW);
  if (rc.fs.IERR < 0) {
    allocation_failed(rc, NAME, IFILE, NW, ISTAT);
    return false;
  }
  IADDR = a;
  return true;
}

// A new chunk of CS units for chunk j, cut so that it ends on a chunk boundary.
bool new_chunk(ResultsContext& rc, std::string_view NAME, std::int64_t j, std::int32_t& ISTAT) {
  ChunkSet& set = rc.chunk_set;
  std::int64_t S = 0;
  if (!plain(rc, NAME, set.file, set.size, S, ISTAT)) return false;
  Chunk& c = set.chunks(j);
  c.next = S;
  const std::int64_t d = S % set.size - 1;
  if (d > 0) {
    c.free = set.size - d;
    REMS03(rc.fs, set.file, S + set.size - d, d);
  } else {
    c.free = set.size;
  }
  return true;
}

// The whole sectors of a chunk's free rest go back to the account; a rest inside a sector the records of
// the chunk hold some of stays allocated with them.
void release_rest(ResultsContext& rc, const Chunk& c, std::int64_t file) {
  if (c.free <= 0) return;
  const std::int64_t S = NWSI02(rc.fs, file);
  const std::int64_t nspi = std::max<std::int64_t>(rc.fs.NSPI, 1);
  if (S <= 0) return;
  const std::int64_t sector_units = S * nspi;
  const std::int64_t first = c.next;
  const std::int64_t end = c.next + c.free;  // first unit after the rest
  const std::int64_t from = ((first - 1 + sector_units - 1) / sector_units) * sector_units + 1;
  if (from >= end) return;
  REMS03(rc.fs, file, from, end - from);
}

}  // namespace

void CHNK73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NREF,
            std::int64_t IFILE, std::int64_t& IADDR, std::int64_t NW, std::int32_t& ISTAT) {
  (void)NREF;
  ISTAT = 0;
  ChunkSet& set = rc.chunk_set;
  if (IFILE == 0) {
    if (set.file > 0) {
      const std::int64_t last = std::min<std::int64_t>(set.NCHNK, kChunks);
      for (std::int64_t j = 1; j <= last; ++j) release_rest(rc, set.chunks(j), set.file);
    }
    set = ChunkSet{};
    return;
  }
  if (set.name.is_blank() && set.file == 0 && IFILE > 0) {
    set = ChunkSet{};
    set.name = NAME;
    set.file = IFILE;
    set.size = rc.fs.NWR * rc.fs.NSPI;
  }
  if (IFILE != set.file) {
    if (IFILE > 0 && NW > 0) plain(rc, NAME, IFILE, NW, IADDR, ISTAT);
    return;
  }
  const std::int64_t f = IREF.empty() ? 1 : std::max<std::int64_t>(IREF[0], 1);
  if (f > set.NCHNK) {
    for (std::int64_t j = set.NCHNK + 1; j <= std::min<std::int64_t>(f, kChunks); ++j) {
      if (!new_chunk(rc, NAME, j, ISTAT)) return;
    }
    set.NCHNK = f;
  }
  if (NW <= 0) return;
  if (NW >= set.size) {
    plain(rc, NAME, IFILE, NW, IADDR, ISTAT);
    return;
  }
  const std::int64_t j = set.NCHNK <= kChunks ? f : (kChunks * f - kChunks) / set.NCHNK + 1;
  const std::int64_t nspi = std::max<std::int64_t>(rc.fs.NSPI, 1);
  const std::int64_t w = ((NW - 1) / nspi) * nspi + nspi;
  Chunk& c = set.chunks(j);
  if (c.free < w) {
    // The rest of the old chunk stays free until the set is closed.
    if (!new_chunk(rc, NAME, j, ISTAT)) return;
    if (c.free < w) {
      plain(rc, NAME, IFILE, NW, IADDR, ISTAT);
      return;
    }
  }
  IADDR = c.next;
  c.next += w;
  c.free -= w;
}

}  // namespace feldok
