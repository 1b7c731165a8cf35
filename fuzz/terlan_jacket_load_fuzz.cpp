// Fuzz harness: the fuzzer's bytes as the FORMATTED matrix interface file "M21.JXT", opened and copied into
// MD-file 1 by the interface-file open as the run control calls it, then read by the load-vector routines
// in-process with a fresh run context, in a directory of its own: LOAD for load vectors 1 and 2 (support k
// on pile 3 - k), then LOAD_KDMR for vectors 1 and 2 with the supports on the M-file nodes in reverse order.
// The run has two piles, both loaded, the superstructure turned by a cosine matrix that is not symmetric,
// the fixed-load table printed and the loads of LOAD.09 absent. The routines' own program end (an error
// end of the run, which writes the M-file back) is caught by the run frame; an end of the run without the
// error flag set (the end an index outside a table takes) aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/load_vectors.hpp"

namespace {

constexpr std::int32_t kPiles = 2;
constexpr std::int32_t kVectors = 2;

void read_jacket_loads(frame::FrameContext& fc) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.NPH = kPiles;
  rc.NLPH = kPiles;
  rc.JACK = 1;
  rc.LOAPIL = 0;
  rc.NUMVEC = kVectors;
  rc.SUBMODE = 1;
  const double cos[3][3] = {{0.6, -0.8, 0.0}, {0.0, 0.0, -1.0}, {0.8, 0.6, 0.0}};
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t j = 1; j <= 3; ++j) rc.COS(i, j) = cos[i - 1][j - 1];
  }
  for (std::int32_t k = 1; k <= kVectors; ++k) {
    terlan::LoadVector& lv = ctx.lvtab(k);
    lv.NUMINC = 1;
    lv.KEEP = k - 1;
    lv.VECFAC = {1.5, 1.0, 1.0};
  }
  terlan::PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= kPiles; ++i) {
    geo.XNOD(1, i) = 10.0 * (3 - 2 * i);
    geo.ZNOD(1, i) = 0.0;
  }
  rc.NSUPRT = kPiles;
  for (std::int32_t k = 1; k <= kPiles; ++k) rc.ISUPPL(k) = kPiles + 1 - k;
  rc.SSDESC = " SUPERSTRUCTURE DESCRIPTION";
  rc.LMFILE = true;
  rc.MFNAME = "M21";
  rc.MFEXT = ".JXT";
  rc.MFFORM = "FORMATTED";
  fuzzrun::open_listing_and_log(fc, rc);
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  frame::OPNFMT(fc, rc.nftab.NF27, "", "FELDOK", ".MNT", "NEW", rc.IERR);
  if (rc.IERR != 0) return;
  std::int32_t status = 0;
  terlan::open_interface_files(ctx, status);
  if (status != 0) return;
  fuzzrun::run_flagged_reader(rc, [&] {
    for (std::int32_t lc = 1; lc <= kVectors; ++lc) {
      rc.LVEC = lc;
      terlan::LOAD(ctx);
    }
    rc.LTFILE = true;
    std::int32_t st = 0;
    if (!terlan::allocate_work_array(ctx, "ZERJAC_KDMR", ctx.route.support.NODE_COUPL, st, kPiles)) return;
    for (std::int32_t k = 1; k <= kPiles; ++k) ctx.route.support.NODE_COUPL(k) = kPiles + 1 - k;
    for (std::int32_t lc = 1; lc <= kVectors; ++lc) {
      rc.LVEC = lc;
      terlan::LOAD_KDMR(ctx);
    }
  });
  terlan::close_interface_files(ctx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXT", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [](frame::FrameContext& fc) { read_jacket_loads(fc); });
  return 0;
}
