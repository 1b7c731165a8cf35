#include "feldok/results/toolkit_start.hpp"

#include <cstdlib>
#include <vector>

#include "feldok/files/system_start.hpp"
#include "feldok/results/array_slots.hpp"
#include "feldok/results/results_context.hpp"

namespace feldok {

// The start without its messages and checks: slots, MD-file table, library start.
void JXTTOL(ResultsContext& rc, std::int32_t& IW, std::int32_t& IWSTART, std::int32_t& NARR,
            std::span<std::int32_t> MCDFU, std::int32_t& NMD, std::span<std::int32_t> MMDFU, std::int32_t& IERR) {
  FileSystemContext& fs = rc.fs;
  if (ISTC00(fs) > 0) {
    IERR = rc.toolkit.start_status;
    return;
  }
  NXST00(fs);
  IERR = 0;
  fs.IW = IWSTART == -1 ? IW : IWSTART;
  if (NARR == 10) NARR = 30;
  rc.toolkit.internal_slots = set_up_slots(rc, NARR);
  rc.toolkit.NMD = NMD;
  rc.toolkit.md_units.assign(static_cast<std::size_t>(NMD), 0);
  rc.toolkit.words_per_sector.assign(static_cast<std::size_t>(NMD), 1);
  std::vector<std::int64_t> units(static_cast<std::size_t>(NMD), 0);
  for (std::int32_t i = 0; i < NMD; ++i) {
    units[static_cast<std::size_t>(i)] = MMDFU[static_cast<std::size_t>(i)] < 0 ? 0 : MMDFU[static_cast<std::size_t>(i)];
  }
  std::vector<std::int64_t> cd{MCDFU[0], MCDFU[1]};
  std::int64_t NCDA = NARR, NMDF = NMD, NSF = 0, NWR = 0;
  OPEN00(fs, NCDA, NMDF, NSF, NWR, {}, rc.toolkit.words_per_sector, cd, units, {});
  fs.IW = IW;
  for (std::int32_t i = 0; i < NMD; ++i) {
    rc.toolkit.md_units[static_cast<std::size_t>(i)] = std::abs(MMDFU[static_cast<std::size_t>(i)]);
  }
  if (fs.IERR < 0) IERR = static_cast<std::int32_t>(fs.IERR);
  rc.toolkit.start_status = IERR;
}

}  // namespace feldok
