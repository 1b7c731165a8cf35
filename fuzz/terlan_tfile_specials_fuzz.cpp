// Fuzz harness: the fuzzer's bytes as the T-file "T1.FEM", copied onto MD-file 2 by MRES73 as the
// analysis opens it, then read by TINFO1 (springs, loads, boundary records and prescribed displacements)
// and STFRCDIS for a pile of ten elements on internal nodes 1..11 and for a dummy pile, in-process with a
// fresh run context in a directory of its own. The model tables PILEIN_KDMR would leave are fixed: 20
// nodes with external numbers 101..120, one T-file pile.
// A file whose records carry a reference value beyond 2000 is passed over (a copy of a reference of some
// millions spends its time filling the pointer table, not in the readers); so is one the copy refuses.
// Checked on every call: every entry counted in the tables lies inside them and names a node of the file
// and at most six components; TINFO1's status is 0, a positive warning or negative after a report. An end
// of the run without the error flag (an index outside a table) aborts, so the fuzzer reports it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "frame/numbers.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/tfile_specials.hpp"
#include "tests/feldok/results/tfile_loader.hpp"

namespace {

constexpr std::int32_t kTFile = 2;
constexpr std::int32_t kScanUnit = 41;
constexpr std::int32_t kNodes = 20;
constexpr std::int32_t kLargestReference = 2000;

using fuzzrun::fail;

// Whether every record's reference values (values 2 and, for the nodal groups, 6) stay within the bound.
bool small_references(terlan::TerlanContext& ctx) {
  platform::OpenRequest r;
  r.path = "T1.FEM";
  r.status = "OLD";
  r.form = platform::Form::Formatted;
  if (ctx.fc.io.open(kScanUnit, r) != 0) return false;
  std::int32_t st = 0;
  const std::vector<testsupport::TRecord> records = testsupport::read_tfile(ctx.results, kScanUnit, 10, st, 5000);
  ctx.fc.io.close(kScanUnit);
  for (const testsupport::TRecord& rec : records) {
    for (const std::size_t k : {std::size_t{1}, std::size_t{5}}) {
      if (rec.q.size() > k && !(rec.q[k] > -kLargestReference && rec.q[k] < kLargestReference)) return false;
    }
  }
  return st == feldok::status73::kEndOfResultFile || st == feldok::status73::kEndOfSuperelement;
}

bool copy_onto_md_file(terlan::TerlanContext& ctx) {
  terlan::RUNCOM& rc = ctx.rc();
  std::int32_t st = 0;
  frame::OPENRF(ctx.fc, rc.nftab.NF29, "", "T1", ".FEM", "OLD", "FORMATTED", st);
  if (st != 0) return false;
  std::int32_t nin = rc.nftab.NF29, nout = kTFile;
  feldok::SRES73(ctx.results, nin, feldok::kTypeFormatted, nout, feldok::kTypeFeldok, 0, st);
  if (st != 0) return false;
  feldok::MRES73(ctx.results, 0, st);
  if (st != feldok::status73::kEndOfResultFile && st != feldok::status73::kEndOfSuperelement) return false;
  nin = kTFile;
  feldok::SRES73(ctx.results, nin, feldok::kTypeFeldok, nout, feldok::kTypeFeldok, 0, st);
  return st == 0;
}

void fixed_model(terlan::TerlanContext& ctx) {
  terlan::RUNCOM& rc = ctx.rc();
  const double cos[3][3] = {{0.6, 0.8, 0.0}, {-0.8, 0.6, 0.0}, {0.0, 0.0, 1.0}};
  for (std::int32_t i = 1; i <= 3; ++i)
    for (std::int32_t j = 1; j <= 3; ++j) rc.COS(i, j) = cos[i - 1][j - 1];
  terlan::TFileModel& m = ctx.route.model;
  m.NTFNOD = kNodes;
  m.I_GNODE = platform::OneBasedDynamic<std::int32_t, 1>("fuzz", kNodes);
  for (std::int32_t k = 1; k <= kNodes; ++k) m.I_GNODE(k) = 100 + k;
  m.NPILTF = 1;
  m.INTERFNODNO = platform::OneBasedDynamic<std::int32_t, 2>("fuzz", 101, 1);
  for (std::int32_t n = 1; n <= 11; ++n) m.INTERFNODNO(n, 1) = n;
}

void check_tables(const terlan::TerlanContext& ctx) {
  const terlan::TFileSpecials& s = ctx.route.specials;
  if (s.NSPRNG < 0 || s.NBNLOD < 0 || s.NBNBCD < 0) fail("a negative count");
  if (s.NSPRNG > 0 && s.NSPRNG > s.I_SPRING.extent(0)) fail("more springs than the table holds");
  if (s.NBNLOD > 0 && s.NBNLOD > s.I_BNLOAD.extent(1)) fail("more loads than the table holds");
  if (s.NBNBCD > 0 && s.NBNBCD > s.I_BNBCD.extent(1)) fail("more boundary records than the table holds");
  for (std::int32_t k = 1; k <= s.NSPRNG; ++k) {
    if (s.I_SPRING(k) < 1 || s.I_SPRING(k) > kNodes) fail("a spring at a node the file does not have");
  }
  for (std::int32_t k = 1; k <= s.NBNLOD; ++k) {
    if (s.I_BNLOAD(2, k) < 0 || s.I_BNLOAD(2, k) > 6) fail("a load of more than six components");
  }
  for (std::int32_t k = 1; k <= s.NBNBCD; ++k) {
    if (s.I_BNBCD(1, k) < 1 || s.I_BNBCD(1, k) > kNodes) fail("a boundary record at a node the file does not have");
    if (s.I_BNBCD(2, k) < 0 || s.I_BNBCD(2, k) > 6) fail("a boundary record of more than six codes");
  }
}

void read_specials(const std::uint8_t* data, std::size_t size) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  terlan::TerlanContext ctx(fc);
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  fuzzrun::open_listing_and_log(fc, rc);
  frame::MESSAG(fc, rc.nftab.NF16, 5, 2);
  rc.LTFILE = true;
  rc.TFPATH = "T1.FEM";
  fuzzrun::write_whole_file("T1.FEM", data, size);

  std::int32_t iw = rc.nftab.NF16, iwstart = -1, narr = 50, nmd = 2, st = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, st);
  if (st != 0) fail("toolkit not started");
  if (small_references(ctx) && copy_onto_md_file(ctx)) {
    fixed_model(ctx);
    try {
      fuzzrun::run_flagged_reader(rc, [&] {
        terlan::TINFO1(ctx);
        check_tables(ctx);
        std::int32_t pile = 1, nel = 10;
        terlan::STFRCDIS(ctx, pile, nel);
        if (rc.IERR != 0) fail("STFRCDIS refused its matrices");
        pile = 2;
        nel = 0;
        terlan::STFRCDIS(ctx, pile, nel);
      });
    } catch (const platform::ProgramEnd&) {
    }
  }
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
  fc.io.close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::in_fresh_directory("tfile-specials-fuzz", [&] { read_specials(data, size); });
  return 0;
}
