// Fuzz harness: the fuzzer's bytes as SOIL.10, read by the analysis' soil data reader SOILIN in-process with
// a fresh run context, in a directory of its own; a file that passes is also interpolated by INTSDP.
// The run's layer and level counts are taken from the file's own record 2 where it gives counts the input
// reader would accept (else 1 layer, no levels), so that the fuzzer reaches the records after the counts.
// The soil surface is level 0. The reader's program end is caught by the run frame; an end of the run
// without the error flag set (the end an index outside a table takes) aborts, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"

namespace {

using fuzzrun::le32;

// The counts NUMLAY and NUMDSP of record 2, when the first two records are framed and record 2 holds them.
bool file_counts(const std::uint8_t* data, std::size_t size, std::int32_t& numlay, std::int32_t& numdsp) {
  if (size < 4) return false;
  const std::uint64_t second = 8ull + le32(data);
  if (second + 4 > size) return false;
  const std::uint32_t length = le32(data + second);
  if (length < 8 || second + 4 + 8 > size) return false;
  numlay = static_cast<std::int32_t>(le32(data + second + 4));
  numdsp = static_cast<std::int32_t>(le32(data + second + 8));
  return true;
}

struct Counts {
  std::int32_t layers = 1;
  std::int32_t levels = 0;
};

void read_soil_file(frame::FrameContext& fc, Counts counts) {
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  rc.LAYER = counts.layers;
  rc.NSDSP = counts.levels;
  rc.SCOUR = 0.0;
  fuzzrun::open_listing_and_log(fc, rc);
  frame::OPNSEQ(fc, rc.nftab.NF10, "", "SOIL", ".10", "OLD", "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) return;
  fuzzrun::run_flagged_reader(rc, [&] {
    terlan::SOILIN(ctx);
    double dx = 0.0, dy = 0.0, dz = 0.0, dh = 0.0;
    const terlan::SOILCV& cv = *ctx.soilcv;
    for (const double z : {-1.0e30, cv.SDLEV(1), 0.5 * (cv.SDLEV(1) + cv.SDLEV(2)), cv.ZBOTM(1), 1.0e30}) {
      terlan::INTSDP(ctx, z, dx, dy, dz, dh);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Counts counts;
  std::int32_t numlay = 0;
  std::int32_t numdsp = 0;
  if (file_counts(data, size, numlay, numdsp)) {
    if (numlay >= 1 && numlay <= terlan::kSoilLayers) counts.layers = numlay;
    if (numdsp >= 0 && numdsp <= terlan::kSoilLevels) counts.levels = numdsp;
  }
  fuzzrun::run_in_fresh_directory(data, size, {"SOIL.10", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, [counts](frame::FrameContext& fc) { read_soil_file(fc, counts); });
  return 0;
}
