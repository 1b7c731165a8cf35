// The jacket run's log and what it writes back to the M-file: the superstructure's description and the
// support table on the log with the toolkit's version line; the rewritten file keeps the original as
// ".bak", holds the input's groups in order, the displacement matrix's entry in AMATRIX, a second DATE
// record with this program's header lines and one AMDDISP record per support and load vector, equal to
// the support's head displacement turned into the superstructure's axes; a second run on that file
// replaces the displacements (and says so), also when it has one load vector fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/banner.hpp"
#include "frame/frame_context.hpp"
#include "platform/cio.hpp"
#include "terlan/model/run_control.hpp"
#include "tests/terlan/interface/mfile_reader.hpp"
#include "tests/terlan/interface/superstructure_fixture.hpp"

namespace {

using namespace interfacetest;
using testsupport::Rec;

constexpr std::string_view kIend1 = "IEND                1.00            0.00            0.00            0.00";
constexpr std::string_view kIend2 = "IEND                2.00            0.00            0.00            0.00";

std::string trim_right(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The superstructure of the log test: its own DATE lines, level 2 and type 13.
MFileModel described() {
  MFileModel m = four_supports();
  m.date = testsupport::mfile_date_lines("FRAMESOLVER", "01-02-27", "TOWER-9", "NORTHSE");
  m.level = 2;
  m.type = 13;
  return m;
}

TEST(JacketRun, LogNamesTheSuperstructureAndItsSupports) {
  const MFileModel jacket = described();
  const Outcome o = run_recorded(four_piles(), 1, 0, MFileForm::Formatted, &jacket);
  ASSERT_TRUE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
  std::vector<std::string> lines;
  for (const std::string& l : terlantest::split_lines(o.mlg)) lines.push_back(trim_right(l));
  const auto at = std::find(lines.begin(), lines.end(), " SUPERSTRUCTURE USED :");
  ASSERT_NE(at, lines.end()) << o.mlg;
  ASSERT_LT(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), " TOWER-9NORTHSE, STRUCTURE, LEVEL    2 TYPE    13 OF FRAMESOLVER 01-02-27");
  const std::vector<std::string> table{" NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS =    4",
                                       " SUP.STRUCT NODE  PILE HEAD NO.",
                                       "           1           1",
                                       "           2           2",
                                       "           3           3",
                                       "           4           4"};
  const auto t = std::search(lines.begin(), lines.end(), table.begin(), table.end());
  EXPECT_NE(t, lines.end()) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, "Plidkit    version D8.3-07  30-MAR-2011")) << o.mlg;
}

class WriteBack : public testsupport::MFileReader {
 protected:
  // The written-back file of a run, as the reader's own copy.
  std::string place(const Outcome& o, MFileForm form, const std::string& name = "BACK") {
    const std::string path = name + std::string(testsupport::mfile_extension(form));
    const auto f = o.files.find(mfile_name(form));
    EXPECT_NE(f, o.files.end());
    if (f != o.files.end()) testsupport::write_file(path, f->second);
    return path;
  }

  // AMDDISP(1, k, lc) of the file opened.
  std::vector<double> displacement_record(std::int32_t k, std::int32_t lc) { return get("AMDDISP", {1, k, lc}); }

  // Each support's record is TRAN66 DSPRES of its pile at the last increment of the vector.
  void expect_displacements(const Outcome& o, std::int32_t vectors) {
    for (std::int32_t lc = 1; lc <= vectors; ++lc) {
      const Heads& end = o.increments.at(static_cast<std::size_t>(2 * lc - 1));
      ASSERT_EQ(end.lvec, lc);
      for (std::int32_t k = 1; k <= kPiles; ++k) {
        const std::vector<double> d = displacement_record(k, lc);
        ASSERT_EQ(d.size(), 12u) << k << " " << lc;
        EXPECT_EQ((std::vector<double>(d.begin(), d.begin() + 6)),
                  (std::vector<double>{12, 1, static_cast<double>(k), static_cast<double>(lc), 0, 6}));
        std::array<double, 6> u{};
        for (std::int32_t c = 1; c <= 6; ++c) u[static_cast<std::size_t>(c - 1)] = displacement(end, k, c);
        const std::array<double, 6> want = turned(u);  // COS is its own transpose
        for (std::size_t c = 0; c < 6; ++c) {
          EXPECT_NEAR(d[6 + c], want[c], 1e-15 * std::max(1.0, std::abs(want[c])) + 1e-15 * std::abs(want[c]))
              << "support " << k << " vector " << lc << " component " << c + 1;
        }
      }
    }
  }
};

TEST_F(WriteBack, FormattedFileReadsBackLineByLineAndThroughTheToolkit) {
  const MFileModel jacket = four_supports();
  const Outcome o = run_recorded(four_piles(), 1, 0, MFileForm::Formatted, &jacket);
  ASSERT_TRUE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
  ASSERT_EQ(o.increments.size(), 4u);
  // The file read at the start survives byte for byte.
  ASSERT_TRUE(o.files.count("M21.JXT.bak"));
  EXPECT_EQ(o.files.at("M21.JXT.bak"), o.mfile_before);

  const std::string path = place(o, MFileForm::Formatted);
  const std::vector<std::string> lines = testsupport::read_lines(path);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], kIend1);
  EXPECT_EQ(lines.back(), kIend2);
  // AMDDISP declared double with (1, 4, 2) between FORMAT24 and FORMAT16, one record per support and
  // vector at 24 columns (a first line and two continuation lines each).
  const auto decl = std::find(lines.begin(), lines.end(),
                              "AMDDISP  -6.00000000E+00  2.03000000E+02  1.00000000E+00  4.00000000E+00");
  ASSERT_NE(decl, lines.end());
  ASSERT_LT(decl + 2, lines.end());
  EXPECT_EQ(*(decl + 1), "          2.00000000E+00  2.41599998E+01");
  EXPECT_EQ(*(decl + 2), "FORMAT24            2.00           24.16");
  std::int32_t written = 0;
  auto l = decl + 3;
  for (; l < lines.end() && (l->starts_with("AMDDISP ") || l->starts_with("        ")); ++l) {
    if (l->starts_with("AMDDISP ")) {
      ++written;
      EXPECT_EQ(l->size(), 8u + 4u * 24u) << *l;
    }
  }
  EXPECT_EQ(written, 2 * kPiles);
  ASSERT_LT(l, lines.end());
  EXPECT_TRUE(l->starts_with("FORMAT16")) << *l;

  // The groups of the input in their order, the analysis' DATE and the displacements after them.
  std::vector<std::string> groups;
  std::int32_t dates = 0;
  for (const Rec& r : records(path, true)) {
    if (!is_record(r.status)) continue;  // the end records
    const std::string name = platform::trimmed(r.name);
    if (name == "DATE") ++dates;
    if (groups.empty() || groups.back() != name) groups.push_back(name);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"IDENT", "DATE", "GCOORD", "GELMNT1", "AMATRIX", "AMDSTIFF",
                                              "AMDLOAD", "AMDDISP"}));
  EXPECT_EQ(dates, 2);

  open_mfile(path, MFileForm::Formatted);
  const std::vector<double> a = get("AMATRIX", {1});
  ASSERT_EQ(a.size(), 32u);
  EXPECT_EQ((std::vector<double>(a.begin() + 24, a.end())), (std::vector<double>{5, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ((std::vector<double>(a.begin(), a.begin() + 24)), (std::vector<double>{32, 1, 2, 0, 8, 0, 0, 0, 1, 1, 1, 0,
                                                                                 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0}));
  // The second DATE record holds the header lines of this program.
  std::array<char, 80> head{};
  std::vector<char> text(4 * 80, ' ');
  std::int32_t nhead = 0, nlin = 0, st = 0;
  const std::array<std::int32_t, 1> second{2};
  feldok::GTXT73(rc, "DATE", second, 1, head, nhead, 4, text, 80, nlin, st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(nlin, 4);
  terlantest::FixedClock clock;
  frame::FrameContext fc2;
  fc2.sys = &clock;
  platform::FixedText<10> name, version, update;
  platform::FixedText<100> title, notes;
  platform::FixedText<11> release;
  terlan::PROGID(name.span(), title.span(), version.span(), update.span(), notes.span(), release.span());
  std::int32_t n = 4;
  std::array<platform::FixedText<72>, 4> want;
  frame::HDRTXT(fc2, name.view(), version.view(), update.view(), n, want);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(trim_right(std::string(text.data() + 80 * i, 80)), trim_right(std::string(want[i].view()))) << i;
  EXPECT_TRUE(contains(std::string(text.data() + 80, 80), platform::trimmed(name.view())));
  expect_displacements(o, 2);
}

class WriteBackForms : public WriteBack, public testing::WithParamInterface<MFileForm> {};

// Every form holds the displacements after the run; a second run on the written file says that it
// replaces them, keeps AMATRIX's number of values and writes them anew; with one vector fewer it says
// that the old table is larger.
TEST_P(WriteBackForms, SecondRunReplacesTheDisplacements) {
  const MFileForm form = GetParam();
  const MFileModel jacket = four_supports();
  const Outcome first = run_recorded(four_piles(), 1, 0, form, &jacket);
  ASSERT_TRUE(contains(first.mlg, "NORMAL EXIT")) << first.mlg;
  if (form != MFileForm::Feldok) {
    EXPECT_EQ(first.files.at(mfile_name(form) + ".bak"), first.mfile_before);
  }
  {
    SCOPED_TRACE("first run");
    open_mfile(place(first, form, "FIRST"), form);
    expect_displacements(first, 2);
    EXPECT_EQ(get("AMATRIX", {1}).size(), 32u);
  }
  const auto again = [&](const std::string& dir) {
    testsupport::write_file(dir + "/" + mfile_name(form), first.files.at(mfile_name(form)));
  };
  const Outcome second = run_recorded(four_piles(), 1, 0, form, nullptr, again);
  ASSERT_TRUE(contains(second.mlg, "NORMAL EXIT")) << second.mlg;
  EXPECT_TRUE(contains(second.mlg, "DISPLACEMENT RECORDS EXIST ALREADY ON MATR. INTERF.")) << second.mlg;
  EXPECT_TRUE(contains(second.mlg, "FILE. THEY ARE DELETED BEFORE NEW ARE WRITTEN.")) << second.mlg;
  EXPECT_TRUE(contains(second.mlg, "7310")) << second.mlg;
  const Outcome fewer = run_recorded(four_piles(1), 1, 0, form, nullptr, [&](const std::string& dir) {
    testsupport::write_file(dir + "/" + mfile_name(form), second.files.at(mfile_name(form)));
  });
  ASSERT_TRUE(contains(fewer.mlg, "NORMAL EXIT")) << fewer.mlg;
  EXPECT_TRUE(contains(fewer.mlg, "DISPL. REC.S EXIST ALREADY ON MATR. INTERF. FILE")) << fewer.mlg;
  EXPECT_TRUE(contains(fewer.mlg, "WITH LESS NODES OR LOADC. - DELETED BEFORE NEW WRITTEN.")) << fewer.mlg;
  EXPECT_TRUE(contains(fewer.mlg, "7333")) << fewer.mlg;
  EXPECT_TRUE(contains(fewer.mlg, " NUMBER OF 'NODES' TO BE WRITTEN:       4\n")) << fewer.mlg;
  EXPECT_TRUE(contains(fewer.mlg, " NUMBER OF LOADCASES TO BE WRITTEN:       1\n")) << fewer.mlg;

  // The second run's file: the entry reused, the displacements its own; the third run's: one vector.
  SCOPED_TRACE("second run");
  open_mfile(place(second, form, "SECOND"), form);
  EXPECT_EQ(get("AMATRIX", {1}).size(), 32u);
  expect_displacements(second, 2);
  SCOPED_TRACE("third run");
  open_mfile(place(fewer, form, "THIRD"), form);
  EXPECT_EQ(get("AMATRIX", {1}).size(), 32u);
  expect_displacements(fewer, 1);
  std::int32_t st = 0;
  get("AMDDISP", {1, 1, 2}, st);
  EXPECT_NE(st, 0);  // the old second vector went with the old table
}

INSTANTIATE_TEST_SUITE_P(Forms, WriteBackForms,
                         testing::Values(MFileForm::Formatted, MFileForm::Unformatted, MFileForm::Feldok),
                         [](const testing::TestParamInfo<MFileForm>& i) {
                           return std::string(testsupport::mfile_form_name(i.param));
                         });

// ---- the work copy and the backup of a direct-access M-file -------------------------------------------------

// A jacket run on a direct-access M-file whose data-handling library fails its n-th system write counted
// from the start of the last increment (n 0: none), with `setup` changing the directory and `arm` the run's
// context first; the outcome as run_recorded gives it.
class FailingFlush : public HeadRecorder {
 public:
  int nth = 0;
  void end_increment(terlan::TerlanContext& ctx) override {
    const terlan::RUNCOM& rc = ctx.rc();
    if (nth > 0 && rc.LVEC == rc.NUMVEC && rc.NINC == rc.NUMINC) ctx.fs.cio.fail_after(platform::CioOp::Write, nth, ENOSPC);
    HeadRecorder::end_increment(ctx);
  }
};

Outcome direct_run(int nth, const std::function<void(const std::string& dir)>& setup = {},
                   const std::function<void(terlan::TerlanContext&)>& arm = {}) {
  const solvetest::LinearModel piles = four_piles();
  terlantest::TerlanRun run(false);
  write_jacket_run(run.dir.path(), piles, four_supports(), MFileForm::Feldok);
  if (setup) setup(run.dir.path());
  FailingFlush steps;
  steps.nth = nth;
  steps.path = run.dir.file("INTERF.15");
  Outcome o;
  o.mfile_before = testsupport::read_file(run.dir.file("M21.JXD"));
  if (arm) arm(run.ctx);
  o.code = run.ends_with([&] {
    terlan::run_to_pile_records(run.ctx);
    terlan::INCDRV(run.ctx, steps);
  });
  o.mlg = run.mlg();
  for (const auto& e : std::filesystem::directory_iterator(run.dir.path()))
    if (e.is_regular_file()) o.files[e.path().filename().string()] = testsupport::read_file(e.path().string());
  return o;
}

// The direct-access M-file is updated on a work copy, which takes its name only when the write-back is
// done: a run that succeeds leaves the new file under the name and the file as the run found it as its
// ".bak"; one whose system refuses a write in the last increment or the write-back ends as an error with
// the file under its name byte for byte as read and no work file left.
TEST(DirectMFile, FailedWriteBackLeavesTheFileAsRead) {
  const Outcome good = direct_run(0);
  ASSERT_EQ(good.code, 0) << good.mlg;
  ASSERT_TRUE(good.files.count("M21.JXD.bak"));
  EXPECT_TRUE(good.files.at("M21.JXD.bak") == good.mfile_before);
  EXPECT_FALSE(good.files.at("M21.JXD") == good.mfile_before);  // the displacements went into the file
  EXPECT_FALSE(good.files.count("M21.JXD.bak.tmp"));
  EXPECT_FALSE(good.files.count("M21.JXD.new"));
  for (const int nth : {1, 2, 3}) {
    SCOPED_TRACE(nth);
    const Outcome o = direct_run(nth);
    EXPECT_NE(o.code, 0) << o.mlg;
    EXPECT_TRUE(contains(o.mlg, "ERROR/WARNING STATUS RETURNED FROM ROUTINE")) << o.mlg;
    EXPECT_FALSE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
    ASSERT_TRUE(o.files.count("M21.JXD"));
    EXPECT_TRUE(o.files.at("M21.JXD") == o.mfile_before);
    EXPECT_FALSE(o.files.count("M21.JXD.bak"));
    EXPECT_FALSE(o.files.count("M21.JXD.new"));
  }
}

void directory_named(const std::string& dir, const std::string& name) { std::filesystem::create_directory(dir + "/" + name); }

// A work copy that cannot be made (a directory stands under its name) leaves the M-file unopened: the open
// is refused with the line on standard error that names the work name and why, reports it for the M-file
// and the run ends at once as an error, the file as it was.
TEST(DirectMFile, NoWorkCopyNoOpen) {
  testing::internal::CaptureStderr();
  const Outcome o = direct_run(0, [](const std::string& d) { directory_named(d, "M21.JXD.new"); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(o.code, 0) << o.mlg;
  EXPECT_TRUE(contains(err, "TERLAN cannot lock the matrix interface file ./M21.JXD: M21.JXD.new cannot be made in "
                            ".: Is a directory\n"))
      << err;
  EXPECT_TRUE(contains(o.mlg, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n")) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n")) << o.mlg;
  EXPECT_FALSE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
  ASSERT_TRUE(o.files.count("M21.JXD"));
  EXPECT_TRUE(o.files.at("M21.JXD") == o.mfile_before);
  EXPECT_FALSE(o.files.count("M21.JXD.bak"));
}

// A backup that cannot be made at the write-back leaves the new file under its work name unused: the close
// reports the failed file operation for the M-file and the run ends as an error, the file under its name as
// it was read, no work file left.
struct NoBackupCase {
  const char* name;
  const char* directory;  // a directory that stands under this name
  std::string routine;
};
void PrintTo(const NoBackupCase& c, std::ostream* os) { *os << c.name; }
class NoBackupNoReplacement : public testing::TestWithParam<NoBackupCase> {};

TEST_P(NoBackupNoReplacement, FileAsItWas) {
  const NoBackupCase& c = GetParam();
  const Outcome o = direct_run(0, [&](const std::string& d) { directory_named(d, c.directory); });
  EXPECT_NE(o.code, 0) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE.\n")) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, " 'MD-file' NUMBER (INTERNAL) BEING CLOSED:       1\n")) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, " ERROR/WARNING STATUS RETURNED FROM ROUTINE " + c.routine + ",\n")) << o.mlg;
  EXPECT_FALSE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
  ASSERT_TRUE(o.files.count("M21.JXD"));
  EXPECT_TRUE(o.files.at("M21.JXD") == o.mfile_before);
  EXPECT_FALSE(o.files.count("M21.JXD.new"));
  EXPECT_FALSE(o.files.count("M21.JXD.bak.tmp"));
  // What stands under the backup's work name cannot be removed as a file: the log says where it is left.
  EXPECT_EQ(contains(o.mlg, " **** SR/CLOMIF : WORK FILE OF THE BACKUP LEFT AS ./M21.JXD.bak.tmp\n"),
            std::string(c.directory) == "M21.JXD.bak.tmp")
      << o.mlg;
}

INSTANTIATE_TEST_SUITE_P(Failures, NoBackupNoReplacement,
                         testing::Values(NoBackupCase{"DirectoryUnderTheBackupName", "M21.JXD.bak", "CioRename   "},
                                         NoBackupCase{"DirectoryUnderTheBackupWorkName", "M21.JXD.bak.tmp",
                                                      "CioLink     "}),
                         [](const testing::TestParamInfo<NoBackupCase>& i) { return std::string(i.param.name); });

}  // namespace
