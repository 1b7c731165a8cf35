// Fuzz harness: the fuzzer's bytes as RESTART.17, the state a run with ISTART 2 continues from, read by
// RSTART(1) in-process with a fresh run context, in a directory of its own. The model is fixed: a pile of
// three elements, a pile without elements and a pile of 52 elements (NPH 3), so that a file reaches the
// records that follow the layout for the nodes and elements beyond 51 and 50 (or ends where they begin);
// both pile data storage files open with the two pile records written to NFOLD, as the run control leaves
// them. A file that passes is read a second time, as the start of a later load vector does. The reader's
// program end is caught by the run frame; an end of the run without the error flag set (the end an index
// outside a table takes) aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/restart_file.hpp"

namespace {

constexpr std::int32_t kDirectRecordWords = 256;

void read_restart_values(frame::FrameContext& fc) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.NPH = 3;
  rc.NEL(1) = 3;
  rc.NEL(2) = 0;
  rc.IFIX(2) = 2;
  rc.NEL(3) = 52;
  rc.ISTART = 2;
  fuzzrun::open_listing_and_log(fc, rc);
  for (const std::int32_t unit : {rc.nftab.NF12, rc.nftab.NF13}) {
    frame::OPNDIR(fc, unit, "", "SCRATCH", unit == rc.nftab.NF12 ? ".12" : ".13", "SCRATCH", kDirectRecordWords,
                  "UNFORMATTED", rc.IERR);
    if (rc.IERR != 0) return;
  }
  rc.NFOLD = rc.nftab.NF12;
  rc.NFNEW = rc.nftab.NF13;
  std::int32_t status = 0;
  terlan::PILREC& rec = *ctx.pilrec;
  for (int pile = 0; pile < 2; ++pile) {
    terlan::SPEED_DA(ctx, terlan::kSpeedWrite, rc.NFOLD, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
  }
  terlan::REWIND_DA(ctx, rc.NFOLD, status);
  terlan::open_restart_unit(ctx);
  rc.IERR = 0;
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::RSTART(ctx, 1);
    terlan::RSTART(ctx, 1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"RESTART.17", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [](frame::FrameContext& fc) { read_restart_values(fc); });
  return 0;
}
