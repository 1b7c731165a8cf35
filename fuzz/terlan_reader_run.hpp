// What the harnesses of the analysis' data-file readers share: the listing and the message log of the
// run, and the run of a reader that tells its own ends from an index outside a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"

namespace fuzzrun {

inline std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// TERLAN.LIS on NF14 and TERLAN.MLG on NF16, as the run control opens them.
inline void open_listing_and_log(frame::FrameContext& fc, const terlan::RUNCOM& rc) {
  platform::OpenRequest log;
  log.path = "TERLAN.MLG";
  log.status = "NEW";
  fc.io.open(rc.nftab.NF16, log);
  platform::OpenRequest lis;
  lis.path = "TERLAN.LIS";
  lis.status = "NEW";
  fc.io.open(rc.nftab.NF14, lis);
}

// Runs `reader`. Every end the readers take sets the error flag first; an end without it is an index
// outside a table, and aborts so that the fuzzer reports it.
template <class Reader>
void run_flagged_reader(const terlan::RUNCOM& rc, Reader&& reader) {
  try {
    reader();
  } catch (const platform::ProgramEnd&) {
    if (rc.IERR == 0) {
      std::fputs("fuzz harness: the run ended without its error flag (an index outside a table)\n", stderr);
      std::abort();
    }
    throw;
  }
}

}  // namespace fuzzrun
