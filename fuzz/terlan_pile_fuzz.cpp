// Fuzz harness: the fuzzer's bytes as PILE.07, read by the analysis' pile data readers PILEIN and CRNF12
// in-process with a fresh run context, in a directory of its own, and built into pile records on the two
// pile data storage files.
// The run's pile count is taken from the file's own record 2 where it gives a count the input reader would
// accept (else 2), so that the fuzzer reaches the records after the counts. The soil data are fixed in
// memory: three layers with bottoms 5, 15 and 1000, fifty p-y diameters 0.5, 1.0, ... with one gap
// curve each, one soil displacement level with an open hole of 2.0, the soil surface and every scour
// level at 0. The readers' program end is caught by the run frame; an end of the run without the error
// flag set (the end an index outside a table takes) aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/units.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"

namespace {

using fuzzrun::le32;

// NUMPIL of record 2, when the first two records are framed and record 2 holds it.
bool file_pile_count(const std::uint8_t* data, std::size_t size, std::int32_t& numpil) {
  if (size < 4) return false;
  const std::uint64_t second = 8ull + le32(data);
  if (second + 8 > size) return false;
  if (le32(data + second) < 4) return false;
  numpil = static_cast<std::int32_t>(le32(data + second + 4));
  return true;
}

void fixed_soil(terlan::TerlanContext& ctx) {
  terlan::RUNCOM& rc = ctx.rc();
  terlan::SOILCV& cv = *ctx.soilcv;
  rc.LAYER = 3;
  rc.NSDSP = 1;
  rc.SCOUR = 0.0;
  rc.ACCZ = 1.0;
  const double bottoms[3] = {5.0, 15.0, 1000.0};
  for (std::int32_t nl = 1; nl <= 3; ++nl) {
    cv.ZBOTM(nl) = bottoms[nl - 1];
    cv.LAYVAL(4, nl) = 1000.0 * nl;
    cv.LAYVAL(5, nl) = 0.3;
    for (std::int32_t nd = 1; nd <= terlan::kSoilDiams; ++nd) {
      cv.IPY0(nd, nl) = 12;
      cv.NPY(nd, nl) = 23;
      cv.PYSUM(2, nd, nl) = 200.0;
      for (std::int32_t j = 1; j <= terlan::kSoilSlots; ++j) {
        cv.PYDSP(j, nd, nl) = 0.01 * (j - 12);
        cv.PYSTR(j, nd, nl) = j < 12 ? -1.0 : (j == 12 ? 0.0 : 1.0 + 0.01 * j);
      }
    }
  }
  for (std::int32_t nd = 1; nd <= terlan::kSoilDiams; ++nd) cv.PYDIAM(nd) = 0.5 * nd;
  cv.SDLEV(1) = 0.0;
  cv.SDVAL(1, 1) = 0.01;
  cv.SDVAL(4, 1) = 2.0;
}

void read_pile_file(frame::FrameContext& fc, std::int32_t piles) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.NPH = piles;
  fixed_soil(ctx);
  fuzzrun::open_listing_and_log(fc, rc);
  frame::OPNSEQ(fc, rc.nftab.NF7, "", "PILE", ".07", "OLD", "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) return;
  for (const std::int32_t unit : {rc.nftab.NF12, rc.nftab.NF13}) {
    frame::OPNDIR(fc, unit, "", "SCRATCH", unit == rc.nftab.NF12 ? ".12" : ".13", "SCRATCH", 256, "UNFORMATTED",
                  rc.IERR);
    if (rc.IERR != 0) return;
  }
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::PILEIN(ctx);
    terlan::CRNF12(ctx);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t piles = 2;
  std::int32_t numpil = 0;
  if (file_pile_count(data, size, numpil) && numpil >= 1 && numpil <= 100) piles = numpil;
  fuzzrun::run_in_fresh_directory(data, size, {"PILE.07", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [piles](frame::FrameContext& fc) { read_pile_file(fc, piles); });
  return 0;
}
