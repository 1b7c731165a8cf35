// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", read by the
// interface equations of a coupled run in-process with a fresh run context, in a directory of its own.
// The M-file is opened through the run's own interface-file open (the toolkit started, the file "OLD" as
// MD-file 1, selected as input and output, its superelement 0 restored); then four piles with unit head
// stiffness are coupled through it twice, as two iterations couple them (JACK 1, supports 1..4 on piles
// 1..4, the block rows printed; the second build takes the rows the first holds): the
// last byte's lowest bit chooses the pile-file route (BUILD) or the T-file route (BUILD_KDMR, the
// supports on M-file nodes 4, 2, 3, 1, so that both orientations of the blocks are read). The run's own
// error end is caught by the run frame; an end without the error flag set (the end an index outside a
// table takes) aborts, so that the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_mfile_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/interface_equations.hpp"

namespace {

constexpr std::int32_t kSupports = 4;

void couple(terlan::TerlanContext& ctx, bool tfile) {
  fuzzrun::start_run(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  std::int32_t status = 0;
  frame::OPNDIR(ctx.fc, rc.nftab.NF18, "", "SCRATCH", ".18", "SCRATCH", 256, "UNFORMATTED", status);
  if (status != 0) return;
  if (!fuzzrun::open_feldok_mfile(ctx)) return;
  rc.NPH = kSupports;
  rc.NSUPRT = kSupports;
  rc.QINC = 1.0;
  rc.MISC(1) = 2;
  terlan::HEADVL& hv = *ctx.headvl;
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    rc.ISUPPL(k) = k;
    for (std::int32_t r = 1; r <= 6; ++r) hv.HSTIFF(k, r, r) = 1.0;
  }
  if (tfile) {
    rc.LTFILE = true;
    terlan::SupportTables& st = ctx.route.support;
    if (!terlan::allocate_work_array(ctx, "ZERJAC_KDMR", st.NODE_COUPL, status, kSupports)) return;
    const std::int32_t nodes[kSupports] = {4, 2, 3, 1};
    for (std::int32_t k = 1; k <= kSupports; ++k) st.NODE_COUPL(k) = nodes[k - 1];
  }
  terlan::EQUATION_WORK& w = *ctx.eqwork;
  // Two builds, as two iterations make them: the second takes the superstructure rows the first holds.
  fuzzrun::run_flagged_reader(rc, [&] {
    for (int build = 1; build <= 2; ++build) {
      if (tfile) {
        terlan::BUILD_KDMR(ctx, rc.nftab.NF8, rc.nftab.NF18, w.EQWORK, w.EQLOAD);
      } else {
        terlan::BUILD(ctx, rc.nftab.NF8, rc.nftab.NF18, w.EQWORK, w.EQLOAD);
      }
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool tfile = size > 0 && (data[size - 1] & 1) != 0;
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXD", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID,
                                  [tfile](frame::FrameContext& fc) { fuzzrun::on_fresh_run(fc, couple, tfile); });
  return 0;
}
