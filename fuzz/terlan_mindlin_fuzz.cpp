// Fuzz harness: the fuzzer's bytes as MINDL.11, the interaction values that a run with a negative
// interaction code takes over from an earlier run, read back by MINSUM in-process with a fresh run context,
// in a directory of its own. The model is fixed: two vertical piles of four 10 m elements, every node below
// scour, one point force; MINSUM sums the file's entries for pile 1, and a file that passes is read a
// second time from its start, as the next iteration does. The reader's program end is caught by the run
// frame; an end of the run without the error flag set (the end an index outside a table takes) aborts, so
// the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/soil_springs.hpp"

namespace {

constexpr std::int32_t kMindlinRecordWords = 64;

void read_interaction_values(frame::FrameContext& fc) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.NPH = 2;
  rc.IFRC = 1;
  rc.QINC = 1.0;
  rc.VFACT(3) = 1.0;
  terlan::PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t p = 1; p <= 2; ++p) {
    rc.NEL(p) = 4;
    ctx.pforce.SCOURL(p) = -1.0;
    for (std::int32_t n = 1; n <= 5; ++n) {
      geo.XNOD(n, p) = 5.0 * (p - 1);
      geo.ZNOD(n, p) = 10.0 * (n - 1);
    }
    for (std::int32_t m = 1; m <= 9; m += 4) geo.TRMAT(m, p) = 1.0;
    for (std::int32_t e = 1; e <= 4; ++e) ctx.NODFRC(p, e, 1) = 1.0;
  }
  ctx.pforce.PFFX(1) = 1.0;
  fuzzrun::open_listing_and_log(fc, rc);
  frame::OPNDIR(fc, rc.nftab.NF11, "", "MINDL", ".11", "OLD", kMindlinRecordWords, "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) return;
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::MINSUM(ctx, 1);
    std::int32_t status = 0;
    terlan::REWIND_DA(ctx, rc.nftab.NF11, status);
    if (status == 0) terlan::MINSUM(ctx, 1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"MINDL.11", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [](frame::FrameContext& fc) { read_interaction_values(fc); });
  return 0;
}
