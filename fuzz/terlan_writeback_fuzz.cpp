// Fuzz harness: the fuzzer's bytes as a direct-access matrix interface file "M21.JXD", written back by the
// results routine of a coupled run in-process with a fresh run context, in a directory of its own.
// The M-file is opened through the run's own interface-file open (the toolkit started, the file "OLD" as
// MD-file 1, selected as input and output, its superelement 0 restored); then the first increment of the
// first of two load vectors, its last, writes back four supports on piles 1..4: the AMDDISP table (an old
// one found there is deleted), the DATE record, the entry in the file's AMATRIX and the records. The last
// byte's lowest bit chooses the pile-file route or the T-file route (the supports on M-file nodes 4, 2,
// 3, 1, no pile nodes). The run's own error end is caught by the run frame; an end without the error flag
// set (the end an index outside a table takes) aborts, so that the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_mfile_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/matrix_writeback.hpp"

namespace {

constexpr std::int32_t kSupports = 4;

void write_back(terlan::TerlanContext& ctx, bool tfile) {
  fuzzrun::start_run(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  if (!fuzzrun::open_feldok_mfile(ctx)) return;
  rc.NPH = kSupports;
  rc.NSUPRT = kSupports;
  rc.NUMVEC = 2;
  rc.LVEC = 1;
  rc.NINC = 1;
  rc.NUMINC = 1;
  terlan::HEADVL& hv = *ctx.headvl;
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    rc.ISUPPL(k) = k;
    for (std::int32_t c = 1; c <= 6; ++c) hv.DSPRES(k, c) = 1e-3 * (k + 0.1 * c);
  }
  if (tfile) {
    terlan::SupportTables& st = ctx.route.support;
    std::int32_t status = 0;
    if (!terlan::allocate_work_array(ctx, "ZERJAC_KDMR", st.NODE_COUPL, status, kSupports)) return;
    const std::int32_t nodes[kSupports] = {4, 2, 3, 1};
    for (std::int32_t k = 1; k <= kSupports; ++k) st.NODE_COUPL(k) = nodes[k - 1];
  }
  fuzzrun::run_flagged_reader(rc, [&] { terlan::write_back_displacements(ctx, tfile); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool tfile = size > 0 && (data[size - 1] & 1) != 0;
  fuzzrun::run_in_fresh_directory(data, size, {"M21.JXD", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID,
                                  [tfile](frame::FrameContext& fc) { fuzzrun::on_fresh_run(fc, write_back, tfile); });
  return 0;
}
