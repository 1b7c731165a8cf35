// Fuzz harness for the pointer-table routines on a damaged direct-access results file: the toolkit is
// started, the fuzzer's bytes are the file "model.jxd", opened with OPEN73 "OLD" and selected as input
// and output, and CSEL73 restores its first superelement. Then, for every group restored: DREC73 of the
// record (1, 1, 1), PTAB73 with its first extent one larger (when the new table stays small), PHED73 and
// DTAB73; then a new temporary table is made, given an arrival and completed with PTCL73. MACL02(0) closes
// everything. Each run works in a fresh directory under $TMPDIR (else /tmp), removed afterwards.
// Checked: every call returns (a hang is reported by the fuzzer); the statuses are those the routines
// give; NCAT stays within the catalogue; no handle is left open after the close. A fault aborts with a
// line naming it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace {

namespace cw = feldok::catword;

// A table of more positions than this is not made by the harness (its clearing would outlast a run).
constexpr std::int64_t kLargestTable = 1000000;

using toolkitrun::fail;

bool one_of(std::int32_t st, std::initializer_list<std::int32_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), st) != allowed.end();
}

void check_ncat(const feldok::ResultsContext& rc) {
  if (rc.catalogue.NCAT < 0 || rc.catalogue.NCAT > feldok::kCatalogueEntries) fail("NCAT outside the catalogue");
}

void exercise(feldok::ResultsContext& rc) {
  feldok::FileSystemContext& fs = rc.fs;
  std::vector<std::string> names;
  for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
    if (!rc.catalogue.names(e).is_blank()) names.push_back(rc.catalogue.names(e).str());
  }
  for (const std::string& name : names) {
    std::int32_t nw = 0, st = 0;
    const std::array<std::int32_t, 3> ref{1, 1, 1};
    feldok::DREC73(rc, name, nw, ref, 3, st);
    if (!one_of(st, {0, 7305, 7306, 7309, -7324, -7325, -7328, -7337})) fail("DREC73 gave a status it does not give");
    fs.IERR = 0;

    const std::int64_t entry = [&] {
      for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
        if (rc.catalogue.names(e) == name && rc.catalogue.word(feldok::catalogue_index(e), cw::IFTAB) == 1) return e;
      }
      return std::int64_t{0};
    }();
    if (entry > 0) {
      const std::int64_t IDGR = feldok::catalogue_index(entry);
      const std::int64_t code = rc.catalogue.word(IDGR, cw::NRTAB);
      const std::int64_t nref = code % 10;
      std::array<std::int32_t, 3> ext{};
      std::int64_t positions = 1;
      for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t w = k == 0 ? cw::NWALL : (k == 1 ? cw::NWALL2 : cw::NWALL3);
        const std::int64_t e = std::clamp<std::int64_t>(rc.catalogue.word(IDGR, w), 0, 1000000) + (k == 0 ? 1 : 0);
        ext[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(e);
        if (k < std::max<std::int64_t>(nref, 1)) positions *= std::max<std::int64_t>(e, 1);
      }
      if (positions <= kLargestTable) {
        feldok::PTAB73(rc, name, std::span<const std::int32_t>(ext.data(), static_cast<std::size_t>(std::max<std::int64_t>(nref, 1))),
                       static_cast<std::int32_t>(code), st);
        if (!one_of(st, {0, 7310, 7333, -7311, -7312, -7313, -7314, -7319, -7322, -7324, -7334, -7335, -7337, -7399}))
          fail("PTAB73 gave a status it does not give");
        fs.IERR = 0;
      }
      check_ncat(rc);
    }
    for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
      if (!(rc.catalogue.names(e) == name)) continue;
      feldok::PHED73(rc, name, static_cast<std::int32_t>(feldok::catalogue_index(e)),
                     static_cast<std::int32_t>(rc.catalogue.word(feldok::catalogue_index(e), cw::NRTAB) % 10), st);
      if (!one_of(st, {0, -7313, -7314, -7319, -7324, -7337, -7399})) fail("PHED73 gave a status it does not give");
      fs.IERR = 0;
      break;
    }
    feldok::DTAB73(rc, name, st);
    if (!one_of(st, {0, 7306, 7309, -7311, -7313, -7314, -7322, -7324, -7328, -7337, -7399}))
      fail("DTAB73 gave a status it does not give");
    fs.IERR = 0;
    check_ncat(rc);
  }
  std::int32_t st = 0;
  const std::array<std::int32_t, 3> unknown{-1, 0, 0};
  feldok::PTAB73(rc, "FUZZTEMP", unknown, 2, st);
  if (!one_of(st, {0, -7311, -7313, -7314, -7334})) fail("PTAB73 of a temporary table gave a status it does not give");
  fs.IERR = 0;
  feldok::PTCL73(rc, "FUZZTEMP", st);
  if (!one_of(st, {0, 7307, -7311, -7313, -7314, -7319, -7324, -7337, -7399})) fail("PTCL73 gave a status it does not give");
  fs.IERR = 0;
  check_ncat(rc);
}

void run() {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_lists(fc);
  fs.LENGT = 40000;  // a pool of a few dozen buffers
  feldok::ResultsContext rc(fs);
  toolkitrun::start_toolkit(rc);

  const std::string answer = toolkitrun::open_old_model(rc);
  if (answer == "RESULTS") {
    std::int32_t in = 1, out = 1, sel = 0;
    feldok::SRES73(rc, in, feldok::kTypeFeldok, out, feldok::kTypeFeldok, 0, sel);
    std::int32_t isel = 0, st = 0;
    feldok::CSEL73(rc, isel, st);
    fs.IERR = 0;
    check_ncat(rc);
    exercise(rc);
  }
  toolkitrun::close_checked(fc, fs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toolkitrun::on_model_file("tables-fuzz", data, size, run);
  return 0;
}
