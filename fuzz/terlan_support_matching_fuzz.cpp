// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", read by the
// support matching of a coupled run in-process with a fresh run context, in a directory of its own.
// The M-file is opened through the run's own interface-file open: the toolkit started, the file "OLD" as
// MD-file 1, selected as input and output and its superelement 0 restored; then the matching runs with
// LVEC -1 and 0. The seeds are the four-pile superelement of the tests and an M-file of the eight nodes
// of the T-file model below, both in FELDOK form. The last byte's lowest bit chooses the route: ZERJAC
// on four piles with heads at (+-5, +-5, 0), or ZERJAC_KDMR on two T-file piles of two elements with a
// connection node 2 above each head (eight nodes). The run's own error end is caught by the run frame;
// an end without the error flag set (the end an index outside a table takes) aborts, so that the fuzzer
// reports it.
#include <cstddef>
#include <cstdint>

#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_mfile_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/support_matching.hpp"

namespace {

void head(terlan::TerlanContext& ctx, std::int32_t i, std::int32_t n, double x, double y, double z) {
  ctx.pilgeo->XNOD(n, i) = x;
  ctx.pilgeo->YNOD(n, i) = y;
  ctx.pilgeo->ZNOD(n, i) = z;
}

void match(terlan::TerlanContext& ctx, bool tfile) {
  fuzzrun::start_run(ctx);
  if (!fuzzrun::open_feldok_mfile(ctx)) return;
  terlan::RUNCOM& rc = ctx.rc();
  ctx.soilcv->PYDIAM(1) = 1.0;
  if (tfile) {
    rc.LTFILE = true;
    rc.NPH = 2;
    rc.NSUPRT = 2;
    terlan::TFileModel& model = ctx.route.model;
    model.NPILTF = 2;
    model.NPCNOD = 8;
    model.XYZG_COUPL = platform::OneBasedDynamic<double, 2>("XYZG_COUPL", 3, 2);
    for (std::int32_t i = 1; i <= 2; ++i) {
      rc.NEL(i) = 2;
      for (std::int32_t n = 1; n <= 3; ++n) head(ctx, i, n, 10.0 * (i - 1), 0.0, 5.0 * (n - 1));
      model.XYZG_COUPL(1, i) = 10.0 * (i - 1);
      model.XYZG_COUPL(3, i) = -2.0;
    }
  } else {
    rc.NPH = 4;
    const double at[4][2] = {{5, 5}, {-5, 5}, {-5, -5}, {5, -5}};
    for (std::int32_t i = 1; i <= 4; ++i) {
      rc.NEL(i) = 4;
      head(ctx, i, 1, at[i - 1][0], at[i - 1][1], 0.0);
    }
  }
  fuzzrun::run_flagged_reader(rc, [&] {
    for (const std::int32_t lvec : {-1, 0}) {
      rc.LVEC = lvec;
      if (tfile) {
        terlan::ZERJAC_KDMR(ctx);
      } else {
        terlan::ZERJAC(ctx);
      }
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool tfile = size > 0 && (data[size - 1] & 1) != 0;
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXD", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID,
                                  [tfile](frame::FrameContext& fc) { fuzzrun::on_fresh_run(fc, match, tfile); });
  return 0;
}
