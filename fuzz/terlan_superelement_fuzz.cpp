// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", read by the
// interface equations of a coupled run in-process with a fresh run context, in a directory of its own.
// The toolkit starts as the interface-file open starts it, the file is opened "OLD" as MD-file 1,
// selected as input and output and its superelement 0 restored; then four piles with unit head
// stiffness are coupled through it (JACK 1, supports 1..4 on piles 1..4, the block rows printed): the
// last byte's lowest bit chooses the pile-file route (BUILD) or the T-file route (BUILD_KDMR, the
// supports on M-file nodes 4, 2, 3, 1, so that both orientations of the blocks are read). The run's own
// error end is caught by the run frame; an end without the error flag set (the end an index outside a
// table takes) aborts, so that the fuzzer reports it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/interface_equations.hpp"

namespace {

constexpr std::int32_t kSupports = 4;

void couple_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile);

// Every MD-file is closed on the way out, as the run's end closes them.
void couple(frame::FrameContext& fc, bool tfile) {
  terlan::TerlanContext ctx(fc);
  couple_on(ctx, fc, tfile);
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
}

void couple_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile) {
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  fuzzrun::open_listing_and_log(fc, rc);
  // The message module reports on the log as the run sets it up; the toolkit starts only with it.
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  std::int32_t status = 0;
  frame::OPNDIR(fc, rc.nftab.NF18, "", "SCRATCH", ".18", "SCRATCH", 256, "UNFORMATTED", status);
  if (status != 0) return;
  // The M-file is opened as the run opens it: the toolkit started, the file OLD as MD-file 1, selected
  // as input and output and its superelement 0 restored.
  rc.LMFILE = true;
  rc.MFNAME = "M21";
  rc.MFEXT = ".JXD";
  rc.MFFORM = "FELDOK";
  std::int32_t open_status = 0;
  frame::OPNFMT(fc, rc.nftab.NF27, "", "FELDOK", ".MNT", "NEW", open_status);
  if (open_status != 0) return;
  terlan::open_interface_files(ctx, open_status);
  if (open_status != 0) return;

  rc.MFPATH = "M21.JXD";
  rc.JACK = 1;
  rc.NPH = kSupports;
  rc.NSUPRT = kSupports;
  rc.QINC = 1.0;
  rc.MISC(1) = 2;
  for (std::int32_t k = 1; k <= 3; ++k) rc.COS(k, k) = 1.0;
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
  fuzzrun::run_flagged_reader(rc, [&] {
    if (tfile) {
      terlan::BUILD_KDMR(ctx, rc.nftab.NF8, rc.nftab.NF18, w.EQWORK, w.EQLOAD);
    } else {
      terlan::BUILD(ctx, rc.nftab.NF8, rc.nftab.NF18, w.EQWORK, w.EQLOAD);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool tfile = size > 0 && (data[size - 1] & 1) != 0;
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXD", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [tfile](frame::FrameContext& fc) { couple(fc, tfile); });
  return 0;
}
