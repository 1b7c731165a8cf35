// Fuzz harness: the fuzzer's bytes as LOAD.09, in-process with a fresh run context, in a directory of its
// own: counted at its open as the run control counts it (for four load vectors), then, where the count
// takes it, read by the analysis' load-vector routine LOAD for the four load vectors in turn.
// The run's pile count and loaded-pile count are taken from the file's second record where it gives a
// count of 1..100 (else 3), so that the fuzzer reaches the pile records. The run holds one pile group
// (pile 2 fixed to pile 1, heads apart in plan), the fixed-load table is printed, and the vectors carry
// keep codes 0, 1, 0, 1 with factors other than 1. The count's and LOAD's own program ends (error ends of
// the run) are caught by the run frame; an end of the run without the error flag set (the end an index
// outside a table takes) aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/load_file.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/load_vectors.hpp"

namespace {

using fuzzrun::le32;

constexpr std::int32_t kVectors = 4;

// The count of record 2, when the first two records are framed and record 2 holds it.
bool file_count(const std::uint8_t* data, std::size_t size, std::int32_t& count) {
  if (size < 4) return false;
  const std::uint64_t second = 8ull + le32(data);
  if (second + 8 > size) return false;
  if (le32(data + second) < 4) return false;
  count = static_cast<std::int32_t>(le32(data + second + 4));
  return true;
}

void read_load_file(frame::FrameContext& fc, std::int32_t piles) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.NPH = piles;
  rc.NLPH = piles;
  rc.LOAPIL = 1;
  rc.NUMVEC = kVectors;
  rc.SUBMODE = 1;
  for (std::int32_t k = 1; k <= 3; ++k) rc.COS(k, k) = 1.0;
  for (std::int32_t k = 1; k <= kVectors; ++k) {
    terlan::LoadVector& lv = ctx.lvtab(k);
    lv.NUMINC = k;
    lv.KEEP = (k + 1) % 2;
    lv.VECFAC = {0.5 * k, 1.0, 2.0};
  }
  terlan::PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= piles; ++i) {
    geo.XNOD(1, i) = 3.0 * i;
    geo.YNOD(1, i) = -1.0 * i;
    geo.ZNOD(1, i) = 2.0;
  }
  if (piles >= 2) {
    rc.IGROUP = 1;
    rc.IFIX(1) = 1;
    rc.IFIX(2) = 1;
  }
  fuzzrun::open_listing_and_log(fc, rc);
  frame::OPNSEQ(fc, rc.nftab.NF9, "", "LOAD", ".09", "OLD", "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) return;
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::count_load_vectors(ctx);
    for (std::int32_t lc = 1; lc <= kVectors; ++lc) {
      rc.LVEC = lc;
      terlan::LOAD(ctx);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t piles = 3;
  std::int32_t count = 0;
  if (file_count(data, size, count) && count >= 1 && count <= 100) piles = count;
  fuzzrun::run_in_fresh_directory(data, size, {"LOAD.09", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [piles](frame::FrameContext& fc) { read_load_file(fc, piles); });
  return 0;
}
