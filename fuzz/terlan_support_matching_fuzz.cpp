// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", read by the
// support matching of a coupled run in-process with a fresh run context, in a directory of its own.
// The toolkit starts as the interface-file open starts it, the file is opened "OLD" as MD-file 1,
// selected as input and output and its superelement 0 restored; then the matching runs with LVEC -1 and
// 0. The seeds are the four-pile superelement of the tests and an M-file of the eight nodes of the T-file
// model below, both in FELDOK form. The last byte's lowest bit chooses the route: ZERJAC on four piles with heads at (+-5, +-5, 0), or
// ZERJAC_KDMR on two T-file piles of two elements with a connection node 2 above each head (eight nodes).
// The run's own error end is caught by the run frame; an end without the error flag set (the end an
// index outside a table takes) aborts, so that the fuzzer reports it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/support_matching.hpp"

namespace {

void match_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile);

// Every MD-file is closed on the way out, as the run's end closes them.
void match(frame::FrameContext& fc, bool tfile) {
  terlan::TerlanContext ctx(fc);
  match_on(ctx, fc, tfile);
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
}

void head(terlan::TerlanContext& ctx, std::int32_t i, std::int32_t n, double x, double y, double z) {
  ctx.pilgeo->XNOD(n, i) = x;
  ctx.pilgeo->YNOD(n, i) = y;
  ctx.pilgeo->ZNOD(n, i) = z;
}

void match_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile) {
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  fuzzrun::open_listing_and_log(fc, rc);
  // The message module writes on the log, as the run control sets it up: the matching's coordinate
  // messages and the reports go through it.
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  platform::OpenRequest mnt;
  mnt.path = "FELDOK.MNT";
  mnt.status = "NEW";
  if (fc.io.open(27, mnt) != 0) return;
  std::int32_t iw = rc.nftab.NF16, iwstart = 27, narr = 50, nmd = 2, ierr = 0, status = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
  if (ierr != 0) return;
  std::array<char, 8> word{};
  platform::assign_text(word, "OLD");
  feldok::OPEN73(ctx.results, 1, "", "M21", ".JXD", word);
  if (platform::trimmed(std::string_view(word.data(), word.size())) == "ERROR") return;
  std::int32_t nin = 1, nout = 1;
  feldok::SRES73(ctx.results, nin, "FELDOK", nout, "FELDOK", 0, status);
  if (status != 0) return;
  std::int32_t isel = 0;
  feldok::CSEL73(ctx.results, isel, status);
  if (status != 0) return;

  rc.MFPATH = "M21.JXD";
  rc.JACK = 1;
  rc.LMFILE = true;
  for (std::int32_t k = 1; k <= 3; ++k) rc.COS(k, k) = 1.0;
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
                                  terlan::PROGID, [tfile](frame::FrameContext& fc) { match(fc, tfile); });
  return 0;
}
