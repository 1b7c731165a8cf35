// The write-back of the results to the matrix interface file, read back through the toolkit: the entry
// (5, 1, 0, ...) in AMATRIX, the second DATE record with this program's header lines, one AMDDISP record
// per support and load case equal to TRAN66·DSPRES of the vector's last increment, nothing at the other
// increments; a second run on the same file (7310: the entry reused, the records rewritten; 7333 with
// the counts); NOPOS; an old table without a type-5 entry; AMATRIX that cannot take another entry; every
// failure row by injected failures; and PRT6_KDMR's pile-node records, a pile head at its own connection
// node included.
#include "terlan/solve/matrix_writeback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/text_records.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/banner.hpp"
#include "frame/file_units.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/pile_listing.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

constexpr std::int32_t kMFile = 1;
constexpr std::string_view kMName = "M21";
constexpr std::string_view kMExt = ".JXD";

// The message module writes each line after its carriage-control column and 6 columns of prefix.
const std::string P(7, ' ');
const std::string I15(15, ' ');

std::string right_trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The AMATRIX of the superelement program: NV 24, entry length 8, a stiffness matrix (type 1, number 1,
// storage code 1) and a load matrix (type 4, number 1).
std::vector<float> two_entries() {
  std::vector<float> v(24, 0.0f);
  v[0] = 24.0f;
  v[1] = 1.0f;
  v[4] = 8.0f;
  v[8] = 1.0f, v[9] = 1.0f, v[10] = 1.0f;
  v[16] = 4.0f, v[17] = 1.0f;
  return v;
}

// The turning matrix of the pile group: a rotation that is not symmetric, so that a transposed TRAN66
// shows.
constexpr double kCos[3][3] = {{0.6, 0.8, 0.0}, {0.0, 0.0, 1.0}, {0.8, -0.6, 0.0}};

// COS applied to the translations and to the rotations of u apart: TRAN66·u, formed here by hand.
std::array<double, 6> turned(const std::array<double, 6>& u) {
  std::array<double, 6> d{};
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < 3; ++i) {
      double s = 0.0;
      for (int j = 0; j < 3; ++j) s += kCos[i][j] * u[static_cast<std::size_t>(3 * half + j)];
      d[static_cast<std::size_t>(3 * half + i)] = s;
    }
  }
  return d;
}

// One run of the analysis on the M-file M21.JXD in its directory: the toolkit started as the interface
// files' open starts it, the message log on NF16, the M-file open as MD-file 1 for input and output.
struct WritebackRun : terlantest::TerlanRun {
  WritebackRun() {
    terlan::RUNCOM& r = ctx.rc();
    std::int32_t st = 0;
    frame::OPNFMT(fc, r.nftab.NF27, "", "FELDOK", ".MNT", "NEW", st);
    EXPECT_EQ(st, 0);
    std::int32_t iw = r.nftab.NF16, iwstart = r.nftab.NF27, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
    EXPECT_EQ(ierr, 0);
    r.JACK = 1;
    r.MFPATH = "./M21.JXD";
    r.LVEC = 1;
    r.NINC = 1;
    r.NUMINC = 1;
    r.NUMVEC = 2;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r.COS(i, j) = kCos[i - 1][j - 1];
    // Four supports on piles 3, 1, 4, 2 of five (pile 5 carries none).
    supports({3, 1, 4, 2}, 5);
  }

  terlan::RUNCOM& rc() { return ctx.rc(); }

  void supports(const std::vector<std::int32_t>& piles, std::int32_t nph) {
    rc().NPH = nph;
    rc().NSUPRT = static_cast<std::int32_t>(piles.size());
    for (std::size_t k = 0; k < piles.size(); ++k) rc().ISUPPL(static_cast<std::int32_t>(k + 1)) = piles[k];
  }

  // The resulting head displacements of increment `inc` of load vector `lc`: a value of its own for every
  // pile, component, increment and vector.
  static double dspres(std::int32_t j, std::int32_t c, std::int32_t inc, std::int32_t lc) {
    return 1e-3 * (j + 0.1 * c) * (c % 2 ? 1.0 : -1.0) * (1.0 + 0.25 * inc) * (lc == 1 ? 1.0 : -3.0);
  }
  void set_dspres(std::int32_t inc, std::int32_t lc) {
    for (std::int32_t j = 1; j <= rc().NPH; ++j)
      for (std::int32_t c = 1; c <= 6; ++c) ctx.headvl->DSPRES(j, c) = dspres(j, c, inc, lc);
  }

  // ---- the M-file ----
  void open_mfile(const char* status) {
    platform::FixedText<8> st(status);
    feldok::OPEN73(ctx.results, kMFile, "", kMName, kMExt, st.span());
    ASSERT_NE(st.trimmed(), "ERROR");
  }
  // The M-file as another program leaves it: a DATE record, the given AMATRIX (none when empty), and
  // optionally an AMDDISP table of an earlier run of one record.
  void new_mfile(const std::vector<float>& amatrix, bool old_table = false) {
    open_mfile("NEW");
    const std::array<std::int32_t, 2> ref{1, 0};
    const std::string l1 = "SUPERELEMENT ANALYSIS", l2 = "LEVEL 1 TYPE 70";
    const std::array<std::string_view, 2> lines{l1, l2};
    std::int32_t st = 0;
    feldok::PTXT73(ctx.results, "DATE", ref, 0, "", 0, lines, 2, st);
    ASSERT_EQ(st, 0);
    if (!amatrix.empty()) {
      std::int32_t ndim = static_cast<std::int32_t>(amatrix.size());
      feldok::PRES73_R(ctx.results, "AMATRIX", ndim, amatrix, ndim, st);
      ASSERT_EQ(st, 0);
    }
    if (old_table) {
      const std::array<std::int32_t, 3> maxima{1, 4, 2};
      feldok::PTAB73(ctx.results, "AMDDISP", maxima, 203, st);
      ASSERT_EQ(st, 0);
      const std::array<double, 12> rec{12, 1, 1, 1, 0, 6, 9, 9, 9, 9, 9, 9};
      std::int32_t ndim = 12;
      feldok::PRES73_D(ctx.results, "AMDDISP", 12, rec, ndim, st);
      ASSERT_EQ(st, 0);
    }
    close_mfile();
    open_old();
  }
  // As the interface files' open opens a FELDOK M-file.
  void open_old() {
    open_mfile("OLD");
    std::int32_t in = kMFile, out = kMFile, st = 0;
    feldok::SRES73(ctx.results, in, "FELDOK", out, "FELDOK", 0, st);
    ASSERT_EQ(st, 0);
    std::int32_t sel = 0;
    feldok::CSEL73(ctx.results, sel, st);
    ASSERT_EQ(st, 0);
  }
  // As the interface files' close closes it.
  void close_mfile() {
    std::int32_t st = 0;
    feldok::PSEL73(ctx.results, 0, st);
    ASSERT_TRUE(st == 0 || st == feldok::status73::kSuperelementExists) << st;
    feldok::RSEL73(ctx.results, st);
    ASSERT_EQ(st, 0);
    feldok::MACL02(ctx.fs, kMFile);
    ASSERT_EQ(ctx.fs.IERR, 0);
  }
  // Another run in this directory takes over the file: it is closed here and copied there.
  void hand_over(WritebackRun& next) {
    close_mfile();
    testsupport::write_file(next.dir.file("M21.JXD"), testsupport::read_file(dir.file("M21.JXD")));
    next.open_old();
  }

  // ---- reading back ----
  std::vector<float> amatrix() {
    const std::array<std::int32_t, 1> ref{1};
    std::array<float, 200> q{};
    std::int32_t nw = 0, st = 0;
    feldok::GRES73_R(ctx.results, "AMATRIX", nw, ref, 1, q, 200, st);
    EXPECT_EQ(st, 0);
    return {q.begin(), q.begin() + std::clamp(nw, 0, 200)};
  }
  // The AMDDISP record of a node and load case; empty when there is none.
  std::vector<double> amddisp(std::int32_t node, std::int32_t lc) {
    const std::array<std::int32_t, 3> ref{1, node, lc};
    std::array<double, 20> q{};
    std::int32_t nw = 0, st = 0;
    feldok::GRES73_D(ctx.results, "AMDDISP", nw, ref, 3, q, 20, st);
    if (st != 0) return {};
    return {q.begin(), q.begin() + std::clamp(nw, 0, 20)};
  }
  // The extents of AMDDISP's pointer table; 0s when it has none.
  std::array<std::int64_t, 3> amddisp_extents() {
    std::int32_t idgr = 0, nref = 0, type = 0, st = 0;
    feldok::GDGR73(ctx.results, "AMDDISP", idgr, nref, type, st);
    if (idgr <= 0) return {0, 0, 0};
    auto w = [&](std::int32_t word) { return ctx.results.catalogue.word(idgr, word); };
    return {w(feldok::catword::NWALL), w(feldok::catword::NWALL2), w(feldok::catword::NWALL3)};
  }
  // The text lines of DATE record n (80 characters each, trailing blanks cut).
  std::vector<std::string> date(std::int32_t n) {
    const std::array<std::int32_t, 1> ref{n};
    std::array<char, 80> head{};
    std::array<char, 8 * 80> lines{};
    std::int32_t nhead = 0, nlin = 0, st = 0;
    feldok::GTXT73(ctx.results, "DATE", ref, 1, head, nhead, 8, lines, 80, nlin, st);
    if (st != 0) return {};
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < nlin; ++i)
      out.push_back(right_trimmed(std::string(lines.data() + 80 * i, 80)));
    return out;
  }

  // The header lines of this program as HDRTXT makes them: name, version and implementation update.
  std::vector<std::string> header_lines() {
    platform::FixedText<10> name, version, update;
    platform::FixedText<100> title, notes;
    platform::FixedText<11> release;
    terlan::PROGID(name.span(), title.span(), version.span(), update.span(), notes.span(), release.span());
    std::int32_t n = 4;
    std::array<platform::FixedText<72>, 4> lines;
    frame::HDRTXT(fc, name.view(), version.view(), update.view(), n, lines);
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(right_trimmed(l.str()));
    return out;
  }

  bool logged(const std::string& text) {
    for (const auto& l : mlg_lines())
      if (right_trimmed(l) == right_trimmed(text)) return true;
    return false;
  }

  // PRT6's write-back (IPRT3 0: nothing else of PRT6 runs); the exit code when it ended the run.
  std::int32_t prt6() {
    rc().IPRT3 = 0;
    return ends_with([&] { terlan::PRT6(ctx); });
  }
  std::int32_t write_back(bool pile_nodes, const terlan::ResultsCallHook& hook) {
    return ends_with([&] { terlan::write_back_displacements(ctx, pile_nodes, hook); });
  }

  // Makes the M-file read-only, as a file the library found protected against writing.
  void protect_mfile() {
    std::int64_t& length = feldok::packet_word(ctx.fs, 1, feldok::packet::kMaxLength);
    ASSERT_GT(length, 0);
    length = -length;
  }
};

constexpr std::int32_t kReturned = -9999;

// The record of support k of load case lc: (12, 1, k, lc, 0, 6, d) with d = TRAN66·DSPRES within 1e-15 of
// the largest displacement (the products are summed in another order than here).
void expect_record(const std::vector<double>& got, std::int32_t node, std::int32_t lc, const std::array<double, 6>& d) {
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(got[0], 12.0);
  EXPECT_EQ(got[1], 1.0);
  EXPECT_EQ(got[2], node);
  EXPECT_EQ(got[3], lc);
  EXPECT_EQ(got[4], 0.0);
  EXPECT_EQ(got[5], 6.0);
  double scale = 0.0;
  for (const double v : d) scale = std::max(scale, std::abs(v));
  for (std::size_t c = 0; c < 6; ++c) EXPECT_NEAR(got[6 + c], d[c], 1e-15 * scale) << "component " << c + 1;
}

std::array<double, 6> support_displacements(std::int32_t pile, std::int32_t inc, std::int32_t lc) {
  std::array<double, 6> u{};
  for (std::int32_t c = 1; c <= 6; ++c) u[static_cast<std::size_t>(c - 1)] = WritebackRun::dspres(pile, c, inc, lc);
  return u;
}

// ---- the first run on a file ----------------------------------------------------------------------------

// One increment per load vector: the preparation and the records at once, read back after the file was
// closed and opened again.
TEST(WriteBack, FirstRunAddsEntryDateAndOneRecordPerSupport) {
  WritebackRun run;
  run.new_mfile(two_entries());
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
  run.rc().LVEC = 2;
  run.set_dspres(1, 2);
  ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
  run.close_mfile();
  run.open_old();

  std::vector<float> want = two_entries();
  want[0] = 32.0f;
  want.insert(want.end(), {5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(run.amatrix(), want);

  EXPECT_EQ(run.date(1), (std::vector<std::string>{"SUPERELEMENT ANALYSIS", "LEVEL 1 TYPE 70"}));
  const std::vector<std::string> header = run.header_lines();
  EXPECT_EQ(run.date(2), header);
  EXPECT_NE(header[1].find("TERLAN"), std::string::npos);
  EXPECT_EQ(run.date(3), std::vector<std::string>{}) << "one DATE record per run";

  EXPECT_EQ(run.amddisp_extents(), (std::array<std::int64_t, 3>{1, 4, 2}));
  const std::array<std::int32_t, 4> piles{3, 1, 4, 2};
  for (std::int32_t lc = 1; lc <= 2; ++lc) {
    for (std::int32_t k = 1; k <= 4; ++k) {
      SCOPED_TRACE("support " + std::to_string(k) + ", load case " + std::to_string(lc));
      expect_record(run.amddisp(k, lc), k, lc, turned(support_displacements(piles[k - 1], 1, lc)));
    }
  }
  EXPECT_FALSE(run.logged(P + " ** WARNING ** DISPLACEMENT RECORDS EXIST ALREADY ON MATR. INTERF."));
}

// The header's second line holds the version and the implementation update, not the release date.
TEST(DATINF, HeaderNamesVersionAndUpdate) {
  WritebackRun run;
  run.new_mfile(two_entries());
  platform::FixedText<10> name, version, update;
  platform::FixedText<100> title, notes;
  platform::FixedText<11> release;
  terlan::PROGID(name.span(), title.span(), version.span(), update.span(), notes.span(), release.span());
  std::int32_t status = -5;
  terlan::DATINF(run.ctx, run.rc().MFPATH.span(), status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> lines = run.date(2);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines, run.header_lines());
  ASSERT_GE(lines[1].size(), 52u);
  EXPECT_EQ(platform::trimmed(lines[1].substr(52)), platform::trimmed(version.trimmed() + " " + update.trimmed()));
  EXPECT_EQ(lines[1].find(release.trimmed()), std::string::npos) << lines[1];
}

// A load vector of three increments writes its records once, at the third, with that increment's
// displacements; the preparation runs at the first increment of the first vector only.
TEST(WriteBack, OnlyTheLastIncrementWrites) {
  WritebackRun run;
  run.new_mfile(two_entries());
  run.rc().NUMINC = 3;
  for (std::int32_t lc = 1; lc <= 2; ++lc) {
    run.rc().LVEC = lc;
    for (std::int32_t inc = 1; inc <= 3; ++inc) {
      run.rc().NINC = inc;
      run.set_dspres(inc, lc);
      ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
      if (inc < 3) {
        for (std::int32_t k = 1; k <= 4; ++k) EXPECT_TRUE(run.amddisp(k, lc).empty()) << lc << " " << inc;
      }
    }
  }
  EXPECT_EQ(run.amatrix().size(), 32u);
  EXPECT_EQ(run.date(3), std::vector<std::string>{});
  const std::array<std::int32_t, 4> piles{3, 1, 4, 2};
  for (std::int32_t lc = 1; lc <= 2; ++lc)
    for (std::int32_t k = 1; k <= 4; ++k) expect_record(run.amddisp(k, lc), k, lc, turned(support_displacements(piles[k - 1], 3, lc)));
}

// With NOPOS the records hold the displacements in the analysis axes.
TEST(WriteBack, NoposWritesTheDisplacementsUnturned) {
  WritebackRun run;
  run.new_mfile(two_entries());
  run.rc().NOPOS = true;
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
  expect_record(run.amddisp(1, 1), 1, 1, support_displacements(3, 1, 1));
  expect_record(run.amddisp(4, 1), 4, 1, support_displacements(2, 1, 1));
}

// Without a coupled superstructure nothing is written, on either route.
TEST(WriteBack, NothingWithoutJacket) {
  for (const bool pile_nodes : {false, true}) {
    WritebackRun run;
    run.new_mfile(two_entries());
    run.rc().JACK = 0;
    run.set_dspres(1, 1);
    ASSERT_EQ(run.write_back(pile_nodes, {}), kReturned);
    EXPECT_EQ(run.amatrix(), two_entries());
    EXPECT_EQ(run.amddisp_extents(), (std::array<std::int64_t, 3>{0, 0, 0}));
    EXPECT_EQ(run.date(2), std::vector<std::string>{});
  }
}

// ---- a second run on the same file ----------------------------------------------------------------------

// The table of the first run is reported as a warning and made anew; the type-5 entry is reused, so that
// AMATRIX does not grow; the records hold the second run's displacements.
TEST(WriteBack, SecondRunReusesTheEntryAndRewritesTheRecords) {
  WritebackRun first;
  first.new_mfile(two_entries());
  first.set_dspres(1, 1);
  ASSERT_EQ(first.prt6(), kReturned) << first.mlg();
  const std::vector<float> after_first = first.amatrix();
  WritebackRun second;
  first.hand_over(second);
  second.set_dspres(2, 1);
  ASSERT_EQ(second.prt6(), kReturned) << second.mlg();

  EXPECT_TRUE(second.logged(P + " ** WARNING ** DISPLACEMENT RECORDS EXIST ALREADY ON MATR. INTERF.")) << second.mlg();
  EXPECT_TRUE(second.logged(P + I15 + "FILE. THEY ARE DELETED BEFORE NEW ARE WRITTEN."));
  EXPECT_TRUE(second.logged(P + I15 + "FILENAME: ./M21.JXD"));
  EXPECT_TRUE(second.logged(P + I15 + "CALLED FROM PRT6         . STATUS FLAG =     7310"));
  EXPECT_EQ(second.amatrix(), after_first);
  EXPECT_EQ(second.amatrix().size(), 32u);
  EXPECT_EQ(second.date(3), second.header_lines());
  const std::array<std::int32_t, 4> piles{3, 1, 4, 2};
  for (std::int32_t k = 1; k <= 4; ++k) expect_record(second.amddisp(k, 1), k, 1, turned(support_displacements(piles[k - 1], 2, 1)));
}

// A run with fewer load vectors than the table holds: the 7333 report with the two counts, then a fresh
// table of the smaller extents without the old records.
TEST(WriteBack, FewerLoadVectorsReportTheCounts) {
  WritebackRun first;
  first.new_mfile(two_entries());
  first.set_dspres(1, 1);
  ASSERT_EQ(first.prt6(), kReturned);
  first.rc().LVEC = 2;
  first.set_dspres(1, 2);
  ASSERT_EQ(first.prt6(), kReturned);
  WritebackRun second;
  first.hand_over(second);
  second.rc().NUMVEC = 1;
  second.set_dspres(1, 1);
  ASSERT_EQ(second.prt6(), kReturned) << second.mlg();
  EXPECT_TRUE(second.logged(P + " ** WARNING ** DISPL. REC.S EXIST ALREADY ON MATR. INTERF. FILE")) << second.mlg();
  EXPECT_TRUE(second.logged(P + I15 + "WITH LESS NODES OR LOADC. - DELETED BEFORE NEW WRITTEN."));
  EXPECT_TRUE(second.logged(P + I15 + "NUMBER OF 'NODES' TO BE WRITTEN:       4"));
  EXPECT_TRUE(second.logged(P + I15 + "NUMBER OF LOADCASES TO BE WRITTEN:       1"));
  EXPECT_TRUE(second.logged(P + I15 + "CALLED FROM PRT6         . STATUS FLAG =     7333"));
  EXPECT_EQ(second.amddisp_extents(), (std::array<std::int64_t, 3>{1, 4, 1}));
  EXPECT_EQ(second.amatrix().size(), 32u);
  EXPECT_FALSE(second.amddisp(1, 1).empty());
  EXPECT_TRUE(second.amddisp(1, 2).empty());
}

// An old table, but AMATRIX has no type-5 entry: the error report, then a new entry appended after the
// others, and the run goes on.
TEST(WriteBack, OldTableWithoutTypeFiveEntryAppendsOne) {
  WritebackRun run;
  run.new_mfile(two_entries(), true);
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
  EXPECT_TRUE(run.logged(P + " *** ERROR *** POINTER TABLES FOR DISPLACEMENTS EXIST ON 'MIF' FILE")) << run.mlg();
  EXPECT_TRUE(run.logged(P + I15 + "BUT NO REC.S FOUND ON 'AMATRIX' REC. WITH MATRTYP=5"));
  EXPECT_TRUE(run.logged(P + I15 + "ERROR/WARNING STATUS IS:       -1"));
  EXPECT_TRUE(run.logged(P + I15 + "ERROR/WARNING IN ROUTINE PRT6"));
  std::vector<float> want = two_entries();
  want[0] = 32.0f;
  want.insert(want.end(), {5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(run.amatrix(), want);
  expect_record(run.amddisp(1, 1), 1, 1, turned(support_displacements(3, 1, 1)));
}

// Entries longer than the eight values given get zeros behind them.
TEST(WriteBack, LongerEntriesEndInZeros) {
  WritebackRun run;
  std::vector<float> v(8 + 10, 0.0f);
  v[0] = 18.0f, v[1] = 1.0f, v[4] = 10.0f, v[8] = 1.0f, v[9] = 1.0f, v[10] = 1.0f, v[17] = 7.0f;
  run.new_mfile(v);
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6(), kReturned) << run.mlg();
  std::vector<float> want = v;
  want[0] = 28.0f;
  want.insert(want.end(), {5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(run.amatrix(), want);
}

// AMATRIX cannot take another entry of 8 beyond 196 values: the write row, before the old record is
// deleted, so that the file keeps AMATRIX as it was.
TEST(WriteBack, AmatrixPastTwoHundredValuesIsRefusedBeforeDeletion) {
  std::vector<float> v(196, 0.0f);
  v[0] = 196.0f, v[1] = 1.0f, v[4] = 8.0f;
  for (std::size_t e = 8; e + 8 <= 196; e += 8) v[e] = 1.0f, v[e + 1] = static_cast<float>(e / 8), v[e + 2] = 1.0f;
  WritebackRun run;
  run.new_mfile(v);
  run.set_dspres(1, 1);
  std::vector<std::string> calls;
  const std::int32_t code = run.write_back(false, [&](std::string_view routine, std::string_view group) {
    calls.push_back(std::string(routine) + " " + std::string(group));
  });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kReturned);
  EXPECT_TRUE(run.logged(P + " *** ERROR *** NOT POSSIBLE TO WRITE MATRIX CONTROL DATA ('AMATRIX') FOR")) << run.mlg();
  EXPECT_TRUE(run.logged(P + I15 + "SUPERSTRUCT. WHEN CHANGING MATRIX INTERFACE FILE."));
  EXPECT_TRUE(run.logged(P + I15 + "CALLED FROM PRT6         . STATUS FLAG =       -1"));
  EXPECT_TRUE(run.logged(" ERROR EXIT FROM TERLAN"));
  EXPECT_EQ(calls.back(), "GRES73 AMATRIX") << "nothing after the read";
  // The file, as the ended run left it, still holds the old AMATRIX.
  WritebackRun later;
  testsupport::write_file(later.dir.file("M21.JXD"), testsupport::read_file(run.dir.file("M21.JXD")));
  later.open_old();
  EXPECT_EQ(later.amatrix(), v);

  // Exactly at 200 values the entry still fits.
  WritebackRun fits;
  std::vector<float> w(192, 0.0f);
  w[0] = 192.0f, w[1] = 1.0f, w[4] = 8.0f;
  fits.new_mfile(w);
  fits.set_dspres(1, 1);
  ASSERT_EQ(fits.prt6(), kReturned) << fits.mlg();
  EXPECT_EQ(fits.amatrix().size(), 200u);
}

// ---- failure rows ---------------------------------------------------------------------------------------

struct FailureRow {
  const char* name;
  bool second_run;          // the file holds the table of an earlier run
  const char* routine;      // the results-layer routine made to fail
  const char* group;
  int call;                 // the how-manieth call of it on that group (from 1)
  std::vector<std::string> lines;  // the report's lines after the heading mark, in order
};

class WriteBackFailure : public testing::TestWithParam<FailureRow> {};

// Each failure is reported under PRT6 with its texts, values, the M-file path and the status, and the
// run ends with a non-zero status and the error exit. The failing call meets a file protected against
// writing, as the library finds one.
TEST_P(WriteBackFailure, ReportsItsRowAndEnds) {
  const FailureRow& row = GetParam();
  WritebackRun first;
  first.new_mfile(two_entries());
  // A second run starts in a directory of its own (and changes to it) only after the first is done.
  std::unique_ptr<WritebackRun> second;
  WritebackRun* run = &first;
  if (row.second_run) {
    first.set_dspres(1, 1);
    ASSERT_EQ(first.prt6(), kReturned);
    second = std::make_unique<WritebackRun>();
    first.hand_over(*second);
    run = second.get();
  }
  run->set_dspres(1, 1);
  int calls = 0;
  const std::int32_t code = run->write_back(false, [&](std::string_view routine, std::string_view group) {
    if (routine == row.routine && group == row.group && ++calls == row.call) run->protect_mfile();
  });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kReturned);
  const std::vector<std::string> log = run->mlg_lines();
  auto at = log.begin();
  for (const std::string& want : row.lines) {
    at = std::find_if(at, log.end(), [&](const std::string& l) { return right_trimmed(l) == right_trimmed(want); });
    ASSERT_NE(at, log.end()) << "missing: " << want << "\n" << run->mlg();
  }
  EXPECT_TRUE(run->logged(" ERROR EXIT FROM TERLAN"));
  EXPECT_FALSE(run->logged(" NORMAL EXIT FROM TERLAN"));
}

std::vector<std::string> row_lines(const std::string& text1, const std::string& text2,
                                   const std::vector<std::string>& values, const std::string& called,
                                   std::int32_t status, std::string caller = "PRT6") {
  caller.resize(12, ' ');
  std::string flag = std::to_string(status);
  flag.insert(0, 9 - flag.size(), ' ');
  std::vector<std::string> v = {P + " *** ERROR *** " + text1, P + I15 + text2, P + I15 + "FILENAME: ./M21.JXD"};
  for (const auto& x : values) v.push_back(P + I15 + x);
  v.push_back(P + I15 + "ERROR/WARNING STATUS RETURNED FROM ROUTINE " + called + ",");
  v.push_back(P + I15 + "CALLED FROM " + caller + " . STATUS FLAG =" + flag);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WriteBackFailure,
    testing::Values(
        FailureRow{"PointerTable", false, "PTAB73", "AMDDISP", 1,
                   row_lines("NOT POSSIBLE TO ESTABLISH POINTER TABLE FOR DATA",
                             "GROUP TYPE 'AMDDISP' ON MATR. INTERFACE FILE.",
                             {"NUMBER OF 'NODES':       4", "NUMBER OF LOADCASES:       2"}, "PTAB73      ",
                             -7314)},
        FailureRow{"DeleteTable", true, "DTAB73", "AMDDISP", 1,
                   row_lines("NOT POSSIBLE TO DELETE EXISTING DISPL. VECTORS ('AMDDISP')",
                             "WHEN UPDATING MATRIX INTERFACE FILE.", {}, "DTAB73      ", -7324)},
        FailureRow{"DateRecord", false, "PTXT73", "DATE", 1,
                   row_lines("NOT ABLE TO WRITE 'DATE' RECORD ON", "MATRIX INTERFACE FILE ('MIF').",
                             {"NLIN:       4"}, "PTXT73      ", -7314, "DATINF")},
        FailureRow{"DeleteAmatrix", false, "DREC73", "AMATRIX", 1,
                   row_lines("NOT POSSIBLE TO DELETE MATRIX CONTROL DATA ('AMATRIX') FOR",
                             "SUPERSTRUCT. WHEN UPDATING MATRIX INTERFACE FILE.", {}, "DREC73      ",
                             -7324)},
        FailureRow{"WriteAmatrix", false, "PRES73", "AMATRIX", 1,
                   row_lines("NOT POSSIBLE TO WRITE MATRIX CONTROL DATA ('AMATRIX') FOR",
                             "SUPERSTRUCT. WHEN CHANGING MATRIX INTERFACE FILE.", {}, "PRES73      ",
                             -7314)},
        FailureRow{"SupportRecord", false, "PRES73", "AMDDISP", 3,
                   row_lines("NOT POSSIBLE TO WRITE NODAL DISPL. VECTORS FROM", "'TERLAN' TO MATRIX INTERFACE FILE.",
                             {"PILE GROUP NODE NO.:       4", "SUPERSTRUCT. NODE NO.:       3",
                              "LOCAL LOADCASE:       1", "LOAD VECTOR INCREMENT NO:       1"},
                             "PRES73      ", -7314)}),
    [](const testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// AMATRIX not on the file: the read row.
TEST(WriteBack, MissingAmatrixIsTheReadRow) {
  WritebackRun run;
  run.new_mfile({});
  run.set_dspres(1, 1);
  const std::int32_t code = run.prt6();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kReturned);
  EXPECT_TRUE(run.logged(P + " ** WARNING ** NOT FOUND MATRIX CONTROL DATA ('AMATRIX') FOR SUPER-") ||
              run.logged(P + " *** ERROR *** NOT FOUND MATRIX CONTROL DATA ('AMATRIX') FOR SUPER-"))
      << run.mlg();
  EXPECT_TRUE(run.logged(P + I15 + "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE."));
  EXPECT_TRUE(run.logged(P + I15 + "ERROR/WARNING STATUS RETURNED FROM ROUTINE GRES73      ,"));
  EXPECT_TRUE(run.logged(" ERROR EXIT FROM TERLAN"));
}

// The table found again after its deletion (made here by another hand between the two calls): the
// failure row of the table, with the status that came back.
TEST(WriteBack, TableFoundAgainAfterDeletionFails) {
  WritebackRun first;
  first.new_mfile(two_entries());
  first.set_dspres(1, 1);
  ASSERT_EQ(first.prt6(), kReturned);
  WritebackRun second;
  first.hand_over(second);
  int calls = 0;
  const std::int32_t code = second.write_back(false, [&](std::string_view routine, std::string_view) {
    if (routine == "PTAB73" && ++calls == 2) {
      const std::array<std::int32_t, 3> maxima{1, 4, 2};
      std::int32_t st = 0;
      feldok::PTAB73(second.ctx.results, "AMDDISP", maxima, 203, st);
    }
  });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kReturned);
  EXPECT_TRUE(second.logged(P + " ** WARNING ** NOT POSSIBLE TO ESTABLISH POINTER TABLE FOR DATA")) << second.mlg();
  EXPECT_TRUE(second.logged(P + I15 + "CALLED FROM PRT6         . STATUS FLAG =     7310"));
  EXPECT_TRUE(second.logged(" ERROR EXIT FROM TERLAN"));
}

// ---- the T-file route -----------------------------------------------------------------------------------

// Two T-file piles of 2 and 3 elements, battered (their own TRMATT each), their pile records on NFOLD;
// supports 1 and 2 on piles 2 and 1 at the M-file nodes given; the pile nodes at the M-file nodes given.
struct TFileRun : WritebackRun {
  std::vector<std::unique_ptr<terlan::PILREC>> records;

  TFileRun(const std::vector<std::int32_t>& node_coupl, const std::vector<std::vector<std::int32_t>>& nodw_disp) {
    terlan::RUNCOM& r = rc();
    supports({2, 1}, 2);
    r.NEL(1) = 2;
    r.NEL(2) = 3;
    terlan::SupportTables& s = ctx.route.support;
    ctx.route.model.NPILTF = 2;
    s.NPNODE = 3 + 4;
    s.NODE_COUPL = platform::OneBasedDynamic<std::int32_t, 1>("NODE_COUPL", 2);
    for (std::int32_t k = 1; k <= 2; ++k) s.NODE_COUPL(k) = node_coupl[static_cast<std::size_t>(k - 1)];
    s.NODW_DISP = platform::OneBasedDynamic<std::int32_t, 2>("NODW_DISP", 4, 2);
    for (std::int32_t j = 1; j <= 2; ++j) {
      const auto& nodes = nodw_disp[static_cast<std::size_t>(j - 1)];
      for (std::size_t i = 0; i < nodes.size(); ++i) s.NODW_DISP(static_cast<std::int32_t>(i + 1), j) = nodes[i];
    }
    const double c = std::sqrt(0.96), b = 0.2;  // a batter of 0.2 about two different axes
    const std::array<std::array<double, 9>, 2> trmatt{
        std::array<double, 9>{c, 0.0, b, 0.0, 1.0, 0.0, -b, 0.0, c},
        std::array<double, 9>{1.0, 0.0, 0.0, 0.0, c, -b, 0.0, b, c}};
    for (std::int32_t j = 1; j <= 2; ++j) {
      for (std::int32_t m = 1; m <= 9; ++m) ctx.pilgeo->TRMATT(m, j) = trmatt[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(m - 1)];
      auto rec = std::make_unique<terlan::PILREC>();
      for (std::int32_t n = 1; n <= r.NEL(j) + 1; ++n)
        for (std::int32_t k = 1; k <= 6; ++k) rec->NDSRES(k, n) = 1e-3 * (k + 0.5 * n + 3.0 * j) * (k % 3 ? 1.0 : -1.0);
      records.push_back(std::move(rec));
    }
    std::int32_t st = 0;
    for (const std::int32_t unit : {r.nftab.NF12, r.nftab.NF13}) {
      frame::OPNDIR(fc, unit, "", "SCRATCH", ".12", "SCRATCH", 256, "UNFORMATTED", st);
      EXPECT_EQ(st, 0);
    }
    r.NFOLD = r.nftab.NF12;
    r.NFNEW = r.nftab.NF13;
    for (auto& p : records) {
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, r.NFOLD, r.NUMI, r.NUMR, p->ints(), p->reals(), st);
      EXPECT_EQ(st, 0);
    }
    terlan::REWIND_DA(ctx, r.NFOLD, st);
  }

  // TRAN66·TRMATT·NDSRES of node i of pile j, formed by hand.
  std::array<double, 6> pile_node(std::int32_t i, std::int32_t j) {
    std::array<double, 6> g{};
    for (int half = 0; half < 2; ++half)
      for (std::int32_t k = 1; k <= 3; ++k) {
        double s = 0.0;
        for (std::int32_t l = 1; l <= 3; ++l)
          s += ctx.pilgeo->TRMATT(3 * (k - 1) + l, j) * records[static_cast<std::size_t>(j - 1)]->NDSRES(3 * half + l, i);
        g[static_cast<std::size_t>(3 * half + k - 1)] = s;
      }
    return turned(g);
  }

  std::int32_t prt6_kdmr() {
    rc().IPRT3 = 0;
    return ends_with([&] { terlan::PRT6_KDMR(ctx); });
  }
};

// Supports at M-file nodes 9 and 1, pile nodes at 2..4 and 5..8: the table spans NSUPRT + NPNODE nodes,
// every record sits at its M-file node, and NFOLD is at its first record again afterwards.
TEST(WriteBackKDMR, SupportAndPileNodeRecordsAtTheirMFileNodes) {
  TFileRun run({9, 1}, {{2, 3, 4}, {5, 6, 7, 8}});
  run.new_mfile(two_entries());
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6_kdmr(), kReturned) << run.mlg();
  EXPECT_EQ(run.amddisp_extents(), (std::array<std::int64_t, 3>{1, 9, 2}));
  expect_record(run.amddisp(9, 1), 9, 1, turned(support_displacements(2, 1, 1)));
  expect_record(run.amddisp(1, 1), 1, 1, turned(support_displacements(1, 1, 1)));
  for (std::int32_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE("pile 1 node " + std::to_string(i));
    expect_record(run.amddisp(1 + i, 1), 1 + i, 1, run.pile_node(i, 1));
  }
  for (std::int32_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE("pile 2 node " + std::to_string(i));
    expect_record(run.amddisp(4 + i, 1), 4 + i, 1, run.pile_node(i, 2));
  }
  terlan::PILREC check;
  std::int32_t st = 0;
  terlan::SPEED_DA(run.ctx, terlan::kSpeedRead, run.rc().NFOLD, run.rc().NUMI, run.rc().NUMR, check.ints(),
                   check.reals(), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(check.NDSRES(1, 1), run.records[0]->NDSRES(1, 1));
}

// A pile head exactly at its connection node: both map to the lowest M-file node there, the pile-node
// record meets the support's (7307), and the run goes on; each M-file node holds at most one record.
TEST(WriteBackKDMR, HeadAtItsConnectionNodeIsNoFailure) {
  TFileRun run({1, 5}, {{5, 3, 4}, {1, 7, 8, 9}});
  run.new_mfile(two_entries());
  run.set_dspres(1, 1);
  ASSERT_EQ(run.prt6_kdmr(), kReturned) << run.mlg();
  EXPECT_FALSE(run.logged(" ERROR EXIT FROM TERLAN"));
  expect_record(run.amddisp(1, 1), 1, 1, turned(support_displacements(2, 1, 1)));
  expect_record(run.amddisp(5, 1), 5, 1, turned(support_displacements(1, 1, 1)));
  EXPECT_TRUE(run.amddisp(2, 1).empty());
  EXPECT_TRUE(run.amddisp(6, 1).empty());
  expect_record(run.amddisp(3, 1), 3, 1, run.pile_node(2, 1));
  expect_record(run.amddisp(9, 1), 9, 1, run.pile_node(4, 2));
}

// The failure rows of the T-file route name PRT6_KDMR; the support row gives the M-file node.
TEST(WriteBackKDMR, FailureRowsNameTheRoute) {
  struct Case {
    int failing_call;  // the how-manieth AMDDISP record
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {2, row_lines("NOT POSSIBLE TO WRITE CONN. DISPL. VECTORS FROM", "'TERLAN' TO MATRIX INTERFACE FILE.",
                    {"PILE HEAD NO.:       1", "SUPERSTRUCT. NODE NO.:       1", "LOCAL LOADCASE:       1",
                     "LOAD VECTOR INCREMENT NO:       1"},
                    "PRES73      ", -7314, "PRT6_KDMR")},
      {6, row_lines("NOT POSSIBLE TO WRITE PILE NODE DISPLACEM. FROM", "'TERLAN' TO MATRIX INTERFACE FILE.",
                    {"PILE NUMBER:       2", "NODE NUMBER ON PILE:       1", "SUPERSTRUCT. NODE NO.:       5",
                     "LOCAL LOADCASE:       1"},
                    "PRES73      ", -7314, "PRT6_KDMR")}};
  for (const Case& c : cases) {
    TFileRun run({9, 1}, {{2, 3, 4}, {5, 6, 7, 8}});
    run.new_mfile(two_entries());
    run.set_dspres(1, 1);
    int calls = 0;
    const std::int32_t code = run.write_back(true, [&](std::string_view routine, std::string_view group) {
      if (routine == "PRES73" && group == "AMDDISP" && ++calls == c.failing_call) run.protect_mfile();
    });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, kReturned);
    const std::vector<std::string> log = run.mlg_lines();
    auto at = log.begin();
    for (const std::string& want : c.lines) {
      at = std::find_if(at, log.end(), [&](const std::string& l) { return right_trimmed(l) == right_trimmed(want); });
      ASSERT_NE(at, log.end()) << "missing: " << want << "\n" << run.mlg();
    }
  }
}

// A pile record that cannot be read for the pile-node records names PRT6_KDMR, the pile and location 1.
TEST(WriteBackKDMR, UnreadablePileRecordEndsTheRun) {
  TFileRun run({9, 1}, {{2, 3, 4}, {5, 6, 7, 8}});
  run.new_mfile(two_entries());
  run.set_dspres(1, 1);
  run.rc().NFOLD = run.rc().nftab.NF13;  // nothing written there
  const std::int32_t code = run.prt6_kdmr();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kReturned);
  EXPECT_TRUE(run.logged(" ERROR OCCURED IN SR/PRT6_KDMR    PILE,LOCATION =    1    1")) << run.mlg();
}

}  // namespace
