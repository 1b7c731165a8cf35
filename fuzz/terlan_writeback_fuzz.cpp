// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", written back by the
// results routine of a coupled run in-process with a fresh run context, in a directory of its own.
// The toolkit starts as the interface-file open starts it, the file is opened "OLD" as MD-file 1, selected
// as input and output and its superelement 0 restored; then the first increment of the first of two load
// vectors, its last, writes back four supports on piles 1..4: the AMDDISP table (an old one found there
// is deleted), the DATE record, the entry in the file's AMATRIX and the records. The last byte's lowest
// bit chooses the pile-file route or the T-file route (the supports on M-file nodes 4, 2, 3, 1, no pile
// nodes). The run's own error end is caught by the run frame; an end without the error flag set (the end
// an index outside a table takes) aborts, so that the fuzzer reports it.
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
#include "terlan/model/head_values.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/matrix_writeback.hpp"

namespace {

constexpr std::int32_t kSupports = 4;

void write_back_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile);

// Every MD-file is closed on the way out, as the run's end closes them.
void write_back(frame::FrameContext& fc, bool tfile) {
  terlan::TerlanContext ctx(fc);
  write_back_on(ctx, fc, tfile);
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
}

void write_back_on(terlan::TerlanContext& ctx, frame::FrameContext& fc, bool tfile) {
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  fuzzrun::open_listing_and_log(fc, rc);
  // The message module reports on the log as the run sets it up; the toolkit starts only with it.
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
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
  rc.NUMVEC = 2;
  rc.LVEC = 1;
  rc.NINC = 1;
  rc.NUMINC = 1;
  for (std::int32_t k = 1; k <= 3; ++k) rc.COS(k, k) = 1.0;
  terlan::HEADVL& hv = *ctx.headvl;
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    rc.ISUPPL(k) = k;
    for (std::int32_t c = 1; c <= 6; ++c) hv.DSPRES(k, c) = 1e-3 * (k + 0.1 * c);
  }
  if (tfile) {
    terlan::SupportTables& st = ctx.route.support;
    if (!terlan::allocate_work_array(ctx, "ZERJAC_KDMR", st.NODE_COUPL, open_status, kSupports)) return;
    const std::int32_t nodes[kSupports] = {4, 2, 3, 1};
    for (std::int32_t k = 1; k <= kSupports; ++k) st.NODE_COUPL(k) = nodes[k - 1];
  }
  fuzzrun::run_flagged_reader(rc, [&] { terlan::write_back_displacements(ctx, tfile); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool tfile = size > 0 && (data[size - 1] & 1) != 0;
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXD", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [tfile](frame::FrameContext& fc) { write_back(fc, tfile); });
  return 0;
}
