// Fuzz harness: the fuzzer's bytes as the pile input interface file T1.FEM, opened as the analysis opens
// its T-file (toolkit started, the file copied by MRES73 onto MD-file 2, MD-file 2 selected) and read by
// the T-file pile reader PILEIN_KDMR in-process with a fresh run context, in a directory of its own.
// A file the copy refuses ends there, as the open would end the run. The pile-group axes are the global
// ones. The reader's program end is caught by the run frame; an end of the run without the error flag set
// (the end an index outside a table takes) aborts, so the fuzzer reports it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/tfile_piles.hpp"

namespace {

void read_tfile(frame::FrameContext& fc) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  for (std::int32_t i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
  rc.LTFILE = true;
  rc.TFPATH = "T1.FEM";
  fuzzrun::open_listing_and_log(fc, rc);
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  std::int32_t iw = rc.nftab.NF16, iwstart = -1, narr = 50, nmd = 2, st = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, st);
  if (st != 0) return;
  std::int32_t unit = rc.nftab.NF29;
  frame::OPENRF(fc, unit, "", "T1", ".FEM", "OLD", "FORMATTED", st);
  if (st != 0) return;
  std::int32_t md2 = 2;
  feldok::SRES73(ctx.results, unit, "FORMATTED", md2, "FELDOK", 0, st);
  if (st != 0) return;
  feldok::MRES73(ctx.results, 0, st);
  if (st != 7301 && st != 7302) {
    feldok::MACL02(ctx.fs, 0);
    return;
  }
  fuzzrun::run_flagged_reader(rc, [&] { terlan::PILEIN_KDMR(ctx); });
  feldok::MACL02(ctx.fs, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"T1.FEM", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [](frame::FrameContext& fc) { read_tfile(fc); });
  return 0;
}
