// The open and close of the interface files in one process: the M-file in its three forms and the
// T-file copied into their MD-files and read back through the results layer, the sequential M-file
// written anew (the file read kept as ".bak", the end records "IEND" 1.0 and 2.0), the direct-access
// M-file updated on its work copy, the T-file never written; each failure with its report, and a failed
// close ending the run as an error; a write-back failed or killed at each of its steps, and the signals
// that wait for it.
#include "terlan/model/interface_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/file_units.hpp"
#include "platform/iostat.hpp"
#include "platform/output_guard.hpp"
#include "platform/word_order.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_trace.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::child_status;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whatever stands under a name, a symbolic link itself included.
bool stands(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

// The lines of the M-file left as read and written back, the extension of its name apart.
const std::string kLeftAsRead = " **** SR/RUNTRC : MATRIX INTERFACE FILE NOT WRITTEN BACK, LEFT AS READ: ./M21";
const std::string kWrittenBack =
    " **** SR/RUNTRC : MATRIX INTERFACE FILE WRITTEN BACK, THE FILE AS READ KEPT AS ITS .bak: ./M21";

std::string fixture(const std::string& name) { return testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/" + name); }

enum class Form { Formatted, Unformatted, Feldok };

std::string form_word(Form f) {
  return f == Form::Formatted ? "FORMATTED" : f == Form::Unformatted ? "UNFORMATTED" : "FELDOK";
}
std::string extension(Form f) { return f == Form::Formatted ? ".JXT" : f == Form::Unformatted ? ".JXB" : ".JXD"; }

// A run whose interface files are described in RUNCOM as the input reader leaves them (directory "./",
// names "M21" and "T1"), with FELDOK.MNT open on NF27 as TERLA1 opens it.
struct InterfaceRun : terlantest::TerlanRun {
  InterfaceRun() {
    terlan::RUNCOM& rc = ctx.rc();
    std::int32_t status = 0;
    frame::OPNFMT(fc, rc.nftab.NF27, "", "FELDOK", ".MNT", "NEW", status);
    rc.MFDIR = "./";
    rc.TFDIR = "./";
    rc.MFNAME = "M21";
    rc.MFFORM = "UNFORMATTED";
    rc.MFEXT = ".JXB";
    frame::FILNAM(rc.MFDIR, rc.MFNAME, rc.MFEXT, rc.MFPATH.span());
    rc.TFNAME = "T1";
    rc.TFEXT = ".FEM";
    rc.TFFORM = "FORMATTED";
    frame::FILNAM(rc.TFDIR, rc.TFNAME, rc.TFEXT, rc.TFPATH.span());
  }
  // The M-file in use in form f (JACK 1); the file itself written from `contents` unless empty.
  void use_mfile(Form f, const std::string& contents) {
    terlan::RUNCOM& rc = ctx.rc();
    rc.JACK = 1;
    rc.LMFILE = true;
    rc.MFFORM = form_word(f);
    rc.MFEXT = extension(f);
    frame::FILNAM(rc.MFDIR, rc.MFNAME, rc.MFEXT, rc.MFPATH.span());
    if (!contents.empty()) testsupport::write_file(dir.file("M21" + extension(f)), contents);
  }
  // The M-file named by an absolute directory (which must end in "/"), as two runs in two directories
  // name one M-file.
  void use_mfile_in(Form f, const std::string& directory, const std::string& contents) {
    terlan::RUNCOM& rc = ctx.rc();
    rc.MFDIR = directory;
    use_mfile(f, "");
    if (!contents.empty()) testsupport::write_file(directory + "M21" + extension(f), contents);
  }
  // The M-file of form f as a symbolic link "M21.<ext>" to "store/M21.<ext>", which holds `contents`.
  void use_linked_mfile(Form f, const std::string& contents) {
    use_mfile(f, "");
    std::filesystem::create_directory(dir.file("store"));
    testsupport::write_file(dir.file("store/M21" + extension(f)), contents);
    std::filesystem::create_symlink("store/M21" + extension(f), dir.file("M21" + extension(f)));
  }
  void use_tfile(const std::string& contents) {
    ctx.rc().LTFILE = true;
    if (!contents.empty()) testsupport::write_file(dir.file("T1.FEM"), contents);
  }
  std::int32_t open() {
    std::int32_t status = 0;
    terlan::open_interface_files(ctx, status);
    return status;
  }
  void close() { terlan::close_interface_files(ctx); }

  // The toolkit started as OPEMIF starts it (a later start returns the first one's outcome).
  void start_toolkit() {
    std::int32_t iw = 6, iwstart = 27, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
    ASSERT_EQ(ierr, 0);
  }
  // M21.JXD: the text M-file of the fixtures copied into a new direct-access file, saved as superelement 0.
  void make_direct_mfile() {
    start_toolkit();
    feldok::ResultsContext& rc = ctx.results;
    std::array<char, 50> status{};
    platform::assign_text(status, "NEW");
    feldok::OPEN73(rc, 1, "", "M21", ".JXD", status);
    ASSERT_NE(std::string(status.data(), 5), "ERROR");
    testsupport::write_file(dir.file("SOURCE.JXT"), fixture("mfile/M21.JXT"));
    std::int32_t ios = 0;
    frame::OPENRF(fc, 30, "", "SOURCE", ".JXT", "OLD", "FORMATTED", ios);
    ASSERT_EQ(ios, 0);
    std::int32_t nin = 30, nout = 1, st = 0;
    feldok::SRES73(rc, nin, "FORMATTED", nout, "FELDOK", 0, st);
    feldok::MRES73(rc, 0, st);
    ASSERT_EQ(st, 7301);
    frame::CLOSRF(fc, 30, ios);
    feldok::PSEL73(rc, 0, st);
    ASSERT_EQ(st, 0);
    feldok::RSEL73(rc, st);
    ASSERT_EQ(st, 0);
    feldok::MACL02(ctx.fs, 1);
  }

  // Record counts and values from the selected input file.
  std::int32_t records(std::string_view group) {
    std::int32_t nrec = 0, nref = 0, st = 0;
    std::array<std::int32_t, 3> ext{};
    feldok::GNRC73(ctx.results, group, nrec, ext, nref, st);
    return st == 0 ? nrec : -st;
  }
  std::vector<float> record(std::string_view group, std::int32_t ref) {
    std::vector<float> q(200);
    std::int32_t nw = 0, st = 0;
    const std::array<std::int32_t, 1> r{ref};
    feldok::GRES73(ctx.results, group, nw, r, 1, q, 200, st);
    if (st != 0) return {};
    q.resize(static_cast<std::size_t>(nw));
    return q;
  }
  // A displacement record written into the selected output (MD-file 1), as the write-back adds one.
  void add_displacements() {
    std::int32_t st = 0;
    const std::array<std::int32_t, 3> maxima{1, 2, 1};
    feldok::PTAB73(ctx.results, "AMDDISP", maxima, 203, st);
    ASSERT_EQ(st, 0);
    const std::vector<double> d{12, 1, 2, 1, 0, 6, 0.5, -0.25, 0.125, 1.0 / 1024, 0, -1.0 / 512};
    std::int32_t ndim = 12;
    feldok::PRES73_D(ctx.results, "AMDDISP", 12, d, ndim, st);
    ASSERT_EQ(st, 0);
  }
  std::string log() { return mlg(); }
};

std::vector<std::string> lines_of(const std::string& text) { return terlantest::split_lines(text); }

// ---- neither file in use ---------------------------------------------------------------------------------

TEST(OPEMIF, NeitherFileInUseLeavesStatusAndStartsNothing) {
  InterfaceRun run;
  std::int32_t status = 4711;
  terlan::open_interface_files(run.ctx, status);
  EXPECT_EQ(status, 4711);
  EXPECT_FALSE(run.ctx.fs.started);
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0);
  EXPECT_FALSE(contains(run.log(), "Plidkit"));
}

// ---- the T-file ------------------------------------------------------------------------------------------

// Without a superstructure only MD-file 2 is opened: the T-file's records are read from it, its unit stays
// open, and the M-file's unit is never used. The close shuts unit and MD-file and leaves the file as it was.
TEST(OPEMIF, TFileAloneBecomesMDFileTwo) {
  InterfaceRun run;
  const std::string tfile = fixture("tfile/pile.jxt");
  run.use_tfile(tfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  EXPECT_TRUE(contains(run.log(), "Plidkit    version D8.3-07  30-MAR-2011"));
  EXPECT_EQ(run.ctx.results.input_number(), 2);
  EXPECT_EQ(run.ctx.results.output_number(), 2);
  EXPECT_EQ(run.ctx.results.input().code, "FELDOK");
  EXPECT_TRUE(run.fc.io.is_open(29));
  EXPECT_FALSE(run.fc.io.is_open(28));
  EXPECT_EQ(run.records("GCOORD"), 4);
  EXPECT_EQ(run.records("GELMNT1"), 2);
  const std::vector<float> node3 = run.record("GCOORD", 3);
  ASSERT_EQ(node3.size(), 5U);
  EXPECT_EQ(node3[4], -5.0F);

  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  EXPECT_FALSE(run.fc.io.is_open(29));
  EXPECT_EQ(testsupport::read_file(run.dir.file("T1.FEM")), tfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("T1.FEM.bak")));
  EXPECT_FALSE(contains(run.log(), "NOT POSSIBLE"));
}

TEST(OPEMIF, MissingTFileReportsFileTwo) {
  InterfaceRun run;
  run.use_tfile("");
  EXPECT_EQ(run.open(), 29);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, " ** WARNING ** NOT POSSIBLE TO OPEN PILE INPUT INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " FILENAME: ./T1.FEM\n"));
  EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       2\n"));
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPENRF      ,\n"));
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =       29\n"));
}

// ---- the M-file in its three forms -----------------------------------------------------------------------

// ---- a reference value beyond what the file can hold ------------------------------------------------------

// The fixture's text with the value at byte `column` (0-based) of line `line` (1-based) replaced; empty when
// the line is not there.
std::string changed(const std::string& text, std::size_t line, std::size_t column, std::string_view value) {
  std::size_t at = 0;
  for (std::size_t k = 1; k < line; ++k) {
    at = text.find('\n', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  std::string out = text;
  if (at + column + value.size() > out.size()) return {};
  out.replace(at + column, value.size(), value);
  return out;
}

// The bytes of the binary M-file of the fixtures with the second node numbered `node` (the first value of
// its second GCOORD record); empty when the record is not there.
std::string binary_second_node(float node) {
  std::string bytes = fixture("mfile/M21.JXB");
  const std::size_t first = bytes.find("GCOORD  ");
  const std::size_t second = first == std::string::npos ? first : bytes.find("GCOORD  ", first + 1);
  if (second == std::string::npos || second + 12 > bytes.size()) return {};
  platform::put_file_value(node, reinterpret_cast<std::byte*>(bytes.data() + second + 8));
  return bytes;
}

// A damaged node or element number in a small interface file: the copy into its MD-file is refused with
// -7335 and the line of the reference before the group's table grows, and the open reports it under
// MRES73. The MD-file and the scratch arrays hold no more than the tables a file of this size may lay out
// (2^18 positions and 64 to each byte of it), once on the file and once in the scratch arrays.
enum class Interface { TFile, MFileText, MFileBinary };
struct DamagedReference {
  std::string_view label;
  Interface file;
  std::string text;
  std::string line;  // the toolkit's line
};
void PrintTo(const DamagedReference& c, std::ostream* os) { *os << c.label; }
class OPEMIFReferences : public testing::TestWithParam<DamagedReference> {};

TEST_P(OPEMIFReferences, BeyondWhatTheFileCanHoldEndTheOpen) {
  const DamagedReference& c = GetParam();
  ASSERT_FALSE(c.text.empty());
  InterfaceRun run;
  std::int64_t md = 1;
  switch (c.file) {
    case Interface::TFile:
      run.use_tfile(c.text);
      md = 2;
      break;
    case Interface::MFileText: run.use_mfile(Form::Formatted, c.text); break;
    case Interface::MFileBinary: run.use_mfile(Form::Unformatted, c.text); break;
  }
  EXPECT_EQ(run.open(), -7335) << run.log();
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, c.line + "\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE MRES73      ,\n")) << log;
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =    -7335\n")) << log;
  feldok::FileSystemContext& fs = run.ctx.fs;
  const auto written = [&](std::int64_t indt) { return feldok::packet_word(fs, indt, feldok::packet::kWrittenLength); };
  const std::int64_t most = 262144 + 64 * static_cast<std::int64_t>(c.text.size());
  EXPECT_LE(written(feldok::kPacketWords * (md - 1) + 1), most);
  EXPECT_LE(written(fs.start.cd.master_packet) + written(fs.start.cd.cd_packet), most);
}

// Value 2 of GELMNT1 5 stands in columns 27 to 40 of line 9 of chains.jxt, value 2 of SCONMESH 6 in those of
// line 27; the second node of M21.JXT is the first value of its line 8.
std::string text_node(std::string_view node) { return changed(fixture("mfile/M21.JXT"), 8, 10, node); }
const std::string kNodeLine = "     Maximum reference value exceeded. IDGR:GCOORD    NREF:       1  IREF:";
INSTANTIATE_TEST_SUITE_P(
    Interfaces, OPEMIFReferences,
    testing::Values(
        DamagedReference{"GELMNT1 5 1.0E+08", Interface::TFile, changed(fixture("tfile/chains.jxt"), 9, 26, "1.00000000E+08"),
                         "     Maximum reference value exceeded. IDGR:GELMNT1   NREF:       1  IREF:********"},
        DamagedReference{"SCONMESH 6 1.0E+08", Interface::TFile, changed(fixture("tfile/chains.jxt"), 27, 26, "1.00000000E+08"),
                         "     Maximum reference value exceeded. IDGR:SCONMESH  NREF:       1  IREF:********"},
        // Each of the two tables alone fits what the file can hold, together they do not.
        DamagedReference{"GELMNT1 5 and SCONMESH 6 2.0E+05", Interface::TFile,
                         changed(changed(fixture("tfile/chains.jxt"), 9, 26, "2.00000000E+05"), 27, 26, "2.00000000E+05"),
                         "     Maximum reference value exceeded. IDGR:SCONMESH  NREF:       1  IREF:  200000"},
        DamagedReference{"M-file node 2.0E+07", Interface::MFileText, text_node("2.00000000E+07"), kNodeLine + "20000000"},
        DamagedReference{"M-file node 2.0E+08", Interface::MFileText, text_node("2.00000000E+08"), kNodeLine + "********"},
        DamagedReference{"M-file node 2.0E+09", Interface::MFileText, text_node("2.00000000E+09"), kNodeLine + "********"},
        DamagedReference{"binary M-file node 2.0E+08", Interface::MFileBinary, binary_second_node(2.0e8F),
                         kNodeLine + "********"}),
    [](const testing::TestParamInfo<DamagedReference>& i) { return "Case" + std::to_string(i.index); });

// Nodes 1, 1000 and 100000: a sparse numbering in a small M-file opens, and its nodes read back.
TEST(OPEMIF, SparseNodeNumbersOpen) {
  std::string text = changed(fixture("mfile/M21.JXT"), 8, 10, "1.00000000E+03");
  const std::size_t after = text.find('\n', text.find("GCOORD    1.00000000E+03")) + 1;
  text.insert(after, "GCOORD    1.00000000E+05 -2.00000000E+01  0.00000000E+00  0.00000000E+00\n");
  InterfaceRun run;
  run.use_mfile(Form::Formatted, text);
  ASSERT_EQ(run.open(), 0) << run.log();
  EXPECT_EQ(run.records("GCOORD"), 3);
  const std::vector<float> node = run.record("GCOORD", 100000);
  ASSERT_GE(node.size(), 3U);
  EXPECT_EQ(node[1], 100000.0F);
  EXPECT_EQ(node[2], -20.0F);
  EXPECT_EQ(run.record("GCOORD", 1000).at(2), -10.0F);
}

class MFileForms : public testing::TestWithParam<Form> {};

// The M-file copied into (or opened as) MD-file 1 holds the superstructure's records; a record the run
// adds reaches the file at the close. A sequential file is written anew and ends with "IEND" 1.0 (the
// copy's) and 2.0 (the close's), the file read kept byte for byte as ".bak"; a direct-access file is
// updated on its work copy, which takes its name, the file read kept byte for byte as ".bak" as well. No
// work file is left.
TEST_P(MFileForms, OpenReadAddCloseAndReadBack) {
  const Form f = GetParam();
  InterfaceRun run;
  const std::string original = f == Form::Formatted ? fixture("mfile/M21.JXT") : fixture("mfile/M21.JXB");
  std::string direct_before;
  if (f == Form::Feldok) {
    run.make_direct_mfile();
    if (HasFatalFailure()) return;
    run.use_mfile(f, "");
    direct_before = testsupport::read_file(run.dir.file("M21.JXD"));
  } else {
    run.use_mfile(f, original);
  }
  ASSERT_EQ(run.open(), 0) << run.log();
  // The library works on a copy of a direct-access M-file, the file itself as it was read.
  EXPECT_EQ(testsupport::file_exists(run.dir.file("M21.JXD.new")), f == Form::Feldok);
  if (f == Form::Feldok) {
    EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXD.new")) == direct_before);
  }
  EXPECT_EQ(run.ctx.results.input_number(), 1);
  EXPECT_EQ(run.ctx.results.output_number(), 1);
  EXPECT_EQ(run.fc.io.is_open(28), f != Form::Feldok);
  EXPECT_FALSE(run.fc.io.is_open(29));
  EXPECT_EQ(run.records("GCOORD"), 2);
  const std::vector<float> node2 = run.record("GCOORD", 2);
  ASSERT_EQ(node2.size(), 5U);
  EXPECT_EQ(node2[2], -10.0F);
  run.add_displacements();
  if (HasFatalFailure()) return;

  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  EXPECT_FALSE(contains(run.log(), "NOT POSSIBLE")) << run.log();
  EXPECT_FALSE(run.fc.io.is_open(28));
  const std::string path = run.dir.file("M21" + extension(f));
  EXPECT_FALSE(testsupport::file_exists(path + ".new"));
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  if (f == Form::Feldok) {
    ASSERT_TRUE(testsupport::file_exists(path + ".bak"));
    EXPECT_TRUE(testsupport::read_file(path + ".bak") == direct_before);
    EXPECT_FALSE(testsupport::read_file(path) == direct_before);
    // Opened again as a new run opens it: the added record is there.
    run.ctx.rc().LTFILE = false;
    ASSERT_EQ(run.open(), 0) << run.log();
    std::vector<double> d(200);
    std::int32_t nw = 0, st = 0;
    const std::array<std::int32_t, 3> ref{1, 2, 1};
    feldok::GRES73_D(run.ctx.results, "AMDDISP", nw, ref, 3, d, 200, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(nw, 12);
    EXPECT_EQ(d[9], 1.0 / 1024);
    EXPECT_EQ(run.records("GCOORD"), 2);
    return;
  }
  EXPECT_EQ(testsupport::read_file(path + ".bak"), original);
  const std::string rewritten = testsupport::read_file(path);
  if (f == Form::Formatted) {
    const std::vector<std::string> lines = lines_of(rewritten);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2], "IEND                1.00            0.00            0.00            0.00");
    EXPECT_EQ(lines[lines.size() - 1], "IEND                2.00            0.00            0.00            0.00");
    EXPECT_TRUE(contains(rewritten, "\nAMDDISP ")) << rewritten;
  } else {
    // The last two records: "IEND" with 1.0 and with 2.0, four single-precision values each.
    ASSERT_GE(rewritten.size(), 64U);
    const std::string tail = rewritten.substr(rewritten.size() - 64);
    EXPECT_EQ(tail.substr(4, 8), "IEND    ");
    EXPECT_EQ(tail.substr(12, 4), std::string("\x00\x00\x80\x3f", 4));
    EXPECT_EQ(tail.substr(36, 8), "IEND    ");
    EXPECT_EQ(tail.substr(44, 4), std::string("\x00\x00\x00\x40", 4));
    EXPECT_TRUE(contains(rewritten, "AMDDISP "));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MFileForms, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// Both files in use: MD-file 1 the M-file, MD-file 2 the T-file; MD-file 2 is left selected, each file
// holds its own records, and the close writes the M-file back and leaves the T-file alone.
TEST(OPEMIF, BothFilesEachOnItsMDFile) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXB");
  const std::string tfile = fixture("tfile/pile.jxt");
  run.use_mfile(Form::Unformatted, mfile);
  run.use_tfile(tfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  EXPECT_EQ(run.ctx.results.input_number(), 2);
  EXPECT_EQ(run.records("GCOORD"), 4);
  std::int32_t nin = 1, nout = 1, st = 0;
  feldok::SRES73(run.ctx.results, nin, "FELDOK", nout, "FELDOK", 0, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(run.records("GCOORD"), 2);
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  EXPECT_FALSE(run.fc.io.is_open(28));
  EXPECT_FALSE(run.fc.io.is_open(29));
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXB.bak")), mfile);
  EXPECT_EQ(testsupport::read_file(run.dir.file("T1.FEM")), tfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("T1.FEM.bak")));
}

// ---- open failures ---------------------------------------------------------------------------------------

TEST(OPEMIF, MissingUnformattedMFileReportsOpenOfFileOne) {
  InterfaceRun run;
  run.use_mfile(Form::Unformatted, "");
  EXPECT_EQ(run.open(), 29);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, " ** WARNING ** NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXB\n"));
  EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n"));
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPENRF      ,\n"));
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =       29\n"));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB")));
}

// A direct-access M-file that cannot be opened comes back from OPEN73 as "ERROR": status -1, an error.
TEST(OPEMIF, FeldokOpenErrorIsMinusOne) {
  InterfaceRun run;
  run.use_mfile(Form::Feldok, "");
  EXPECT_EQ(run.open(), -1);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_FALSE(contains(log, "** WARNING ** NOT POSSIBLE")) << log;
  EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXD\n"));
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPEN73      ,\n"));
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =       -1\n"));
}

// The toolkit serves both files: when it cannot start, the report names the M-file (file 1 and its path)
// even though only the T-file is in use.
TEST(OPEMIF, FailedToolkitStartIsReportedUnderTheMFile) {
  InterfaceRun run;
  run.use_tfile(fixture("tfile/pile.jxt"));
  run.ctx.fs.cio.fail_after(platform::CioOp::Open, 1, ENOSPC);
  const std::int32_t status = run.open();
  EXPECT_NE(status, 0);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXB\n")) << log;
  EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE JXTTOL      ,\n")) << log;
  EXPECT_FALSE(run.fc.io.is_open(29));
}

// A T-file that is not a results file: the copy's failure is reported under MRES73 for file 2.
TEST(OPEMIF, UnreadableTFileReportsTheCopy) {
  InterfaceRun run;
  run.use_tfile("NOT A RESULTS FILE\n");
  const std::int32_t status = run.open();
  EXPECT_NE(status, 0);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN PILE INPUT INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE MRES73      ,\n")) << log;
  EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       2\n"));
}

// ---- close failures --------------------------------------------------------------------------------------

// The first record write into the new UNFORMATTED M-file fails: the close reports it under MRES73, IERR
// takes the status, the end of the run chooses the error exit and a non-zero exit code, and the M-file
// read at the start stays under its name, intact, the new file's work name gone.
TEST(CLOMIF, FailedRewriteEndsTheRunAsAnError) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, mfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  // Writes at the close before the M-file's first record: the output selection's note on the log.
  run.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
  const std::int32_t code = run.ends_with([&] { terlan::end_run(run.ctx, -1); });
  EXPECT_NE(code, 0);
  EXPECT_NE(run.ctx.rc().IERR, 0);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING CLOSED:       1\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE MRES73      ,\n")) << log;
  EXPECT_TRUE(contains(log, " CALLED FROM CLOMIF")) << log;
  EXPECT_FALSE(contains(log, "NORMAL EXIT")) << log;
  const std::string lis = run.lis();
  EXPECT_TRUE(contains(lis, "\n ERROR EXIT FROM TERLAN\n")) << lis;
  EXPECT_FALSE(contains(lis, "NORMAL EXIT"));
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXB")), mfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.new")));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.bak")));
}

// Every write of the close is checked. A failure at each write in turn is reported by the routine that
// made it (the copy's records under MRES73, the end record under PRES73 with its own texts); the file
// read at the start is intact under its name whichever write failed.
TEST(CLOMIF, EachFailedWriteOfTheRewriteIsReported) {
  const std::string mfile = fixture("mfile/M21.JXB");
  std::map<std::string, int> named;
  for (int n = 1; n <= 45; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun run;
    run.use_mfile(Form::Unformatted, mfile);
    ASSERT_EQ(run.open(), 0) << run.log();
    run.fc.io.fail_after(platform::IoOp::Write, n, ENOSPC);
    run.close();
    run.fc.io.clear_failures();
    const std::string log = run.log();
    const std::size_t at = log.find("STATUS RETURNED FROM ROUTINE ");
    if (at != std::string::npos) {
      EXPECT_NE(run.ctx.rc().IERR, 0);
      named[log.substr(at + 29, 6)] += 1;
    }
    EXPECT_EQ(testsupport::read_file(run.dir.file(at == std::string::npos ? "M21.JXB.bak" : "M21.JXB")), mfile);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.new")));
    if (contains(log, "ROUTINE PRES73")) {
      EXPECT_TRUE(contains(log, "NOT POSSIBLE TO WRITE 'END OF FILE' 'IEND'\n")) << log;
      EXPECT_TRUE(contains(log, " RECORD TO MATRIX INTERFACE FILE.\n")) << log;
      EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXB\n")) << log;
      EXPECT_FALSE(contains(log, "BEING CLOSED")) << log;
    }
  }
  EXPECT_GT(named["MRES73"], 1);
  EXPECT_EQ(named["PRES73"], 1);
  EXPECT_EQ(named.size(), 2U);
}

// MD-file 1, which the new sequential M-file was written from, is closed before the new file takes the
// name: a close that fails (its words perhaps never on the disk) is reported under MACL02 and leaves the
// M-file as read, the new file's work name gone.
TEST(CLOMIF, FailedCloseOfTheMDFileAfterTheRewriteIsReported) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXT");
  run.use_mfile(Form::Formatted, mfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  run.ctx.fs.cio.fail_after(platform::CioOp::Close, 1, EIO);
  run.close();
  EXPECT_NE(run.ctx.rc().IERR, 0);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE MACL02      ,\n")) << log;
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXT")), mfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXT.new")));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXT.bak")));
}

// The same run without the failure ends normally: the close itself leaves IERR at 0.
TEST(CLOMIF, RewriteAtTheEndOfANormalRun) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, mfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  const std::int32_t code = run.ends_with([&] { terlan::end_run(run.ctx, -1); });
  EXPECT_EQ(code, 0) << run.log();
  EXPECT_TRUE(contains(run.log(), "\n NORMAL EXIT FROM TERLAN\n"));
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXB.bak")), mfile);
}

// Code -2 never closes the interface files: the M-file stays as it was, without a ".bak".
TEST(CLOMIF, NotCalledForRunCodeMinusTwo) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, mfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  run.ends_with([&] { terlan::end_run(run.ctx, -2); });
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXB")), mfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.bak")));
}

// A run stopped before the interface files were opened (a lost line of the input copy ends with -1)
// leaves the user's M-file untouched.
TEST(CLOMIF, NotCalledBeforeTheFilesWereOpened) {
  InterfaceRun run;
  const std::string mfile = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, mfile);
  run.ends_with([&] { terlan::end_run(run.ctx, -1); });
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXB")), mfile);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.bak")));
}

// Without a superstructure on the T-file route CLOMIF is not called; the library's final close shuts
// MD-file 2 and the run ends normally.
TEST(CLOMIF, TFileWithoutJacketClosedByTheLibrary) {
  InterfaceRun run;
  const std::string tfile = fixture("tfile/pile.jxt");
  run.use_tfile(tfile);
  ASSERT_EQ(run.open(), 0) << run.log();
  const std::int32_t code = run.ends_with([&] { terlan::end_run(run.ctx, -1); });
  EXPECT_EQ(code, 0) << run.log();
  EXPECT_FALSE(contains(run.log(), "CLOMIF"));
  EXPECT_EQ(feldok::packet_word(run.ctx.fs, feldok::kPacketWords + 1, feldok::packet::kMaxLength), 0);
  EXPECT_EQ(testsupport::read_file(run.dir.file("T1.FEM")), tfile);
}

// The library's final close is checked before the exit text is chosen: an MD-file whose unit cannot be
// closed (written words perhaps not on the disk) ends the run as an error with the library's status.
TEST(RUNTRC, FailedFinalLibraryCloseEndsTheRunAsAnError) {
  InterfaceRun run;
  run.use_tfile(fixture("tfile/pile.jxt"));
  ASSERT_EQ(run.open(), 0) << run.log();
  run.ctx.fs.cio.fail_after(platform::CioOp::Close, 1, EIO);
  const std::int32_t code = run.ends_with([&] { terlan::end_run(run.ctx, -1); });
  EXPECT_EQ(code, -2);
  EXPECT_EQ(run.ctx.rc().IERR, -2);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, " *** Error writing buffer to disk.")) << log;
  EXPECT_FALSE(contains(log, "NORMAL EXIT")) << log;
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
}

// ---- a write-back cut short --------------------------------------------------------------------------------

// The M-file of form f as a run finds it (the fixture's file, or for FELDOK that file copied into a new
// direct-access file) and as an undisturbed write-back of the run below leaves it.
struct MFileStates {
  Form form;
  std::string as_read;
  std::string written_back;
};

// A run up to its write-back: the M-file opened and the displacement record added.
void open_and_add(InterfaceRun& run, const MFileStates& m) {
  run.use_mfile(m.form, m.as_read);
  ASSERT_EQ(run.open(), 0) << run.log();
  run.add_displacements();
}

MFileStates states_of(Form f) {
  MFileStates m{f, {}, {}};
  if (f == Form::Feldok) {
    InterfaceRun maker;
    maker.make_direct_mfile();
    m.as_read = testsupport::read_file(maker.dir.file("M21.JXD"));
  } else {
    m.as_read = fixture(f == Form::Formatted ? "mfile/M21.JXT" : "mfile/M21.JXB");
  }
  InterfaceRun run;
  open_and_add(run, m);
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  m.written_back = testsupport::read_file(run.dir.file("M21" + extension(f)));
  EXPECT_FALSE(m.written_back == m.as_read);
  return m;
}

// What a write-back may leave, however it ended: under the name the file as read or the complete new one,
// and a ".bak" (when there is one, and always beside the new one) holding the file as read. `finished`: the
// write-back was not cut short.
void expect_as_read_or_new(const std::string& dir, const MFileStates& m, bool finished) {
  const std::string path = dir + "/M21" + extension(m.form);
  ASSERT_TRUE(testsupport::file_exists(path));
  const std::string now = testsupport::read_file(path);
  const bool complete = now == m.written_back;
  EXPECT_TRUE(now == m.as_read || complete) << "the M-file is neither the file as read nor the new one";
  if (finished) {
    EXPECT_TRUE(complete);
  }
  if (testsupport::file_exists(path + ".bak")) {
    EXPECT_TRUE(testsupport::read_file(path + ".bak") == m.as_read) << "the .bak is not the file as read";
  } else {
    EXPECT_FALSE(complete) << "the new file took the name, and the file as read is gone";
  }
}

// One kind of file operation of the write-back, failed with an error number: one of the direct-access
// layer (the library's files, the copy and the names) or one of the record layer (the sequential file's
// new file). `refused_link`: besides, the system has no second names, so that the backup is a copy.
struct PlantedStep {
  const char* name;
  Form form;
  std::optional<platform::CioOp> cio;
  std::optional<platform::IoOp> io;
  int err;
  bool refused_link = false;
};
void PrintTo(const PlantedStep& c, std::ostream* os) { *os << c.name; }

class WriteBackFailure : public testing::TestWithParam<PlantedStep> {};

// The n-th operation of the kind fails, for every n up to the first that the write-back does not reach:
// each failure is reported and ends the run as an error, the M-file is the file as read or (a failure
// after its rename) the complete new one, the ".bak" if any the file as read, and no work file is left.
// The write-back that the failure no longer reaches leaves the new file and the file as read as ".bak".
TEST_P(WriteBackFailure, LeavesTheFileAsReadOrTheNewOne) {
  const PlantedStep& c = GetParam();
  const std::string ext = extension(c.form);
  const MFileStates m = states_of(c.form);
  int failures = 0;
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun run;
    open_and_add(run, m);
    if (HasFatalFailure()) return;
    if (c.refused_link) run.ctx.fs.cio.fail_after(platform::CioOp::Link, 1, EPERM);
    if (c.cio) run.ctx.fs.cio.fail_after(*c.cio, n, c.err);
    if (c.io) run.fc.io.fail_after(*c.io, n, c.err);
    run.close();
    run.ctx.fs.cio.clear_failures();
    run.fc.io.clear_failures();
    const bool failed = run.ctx.rc().IERR != 0;
    if (failed) {
      ++failures;
      const std::string log = run.log();
      EXPECT_TRUE(contains(log, "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE.\n") ||
                  contains(log, "NOT POSSIBLE TO WRITE 'END OF FILE' 'IEND'"))
          << log;
    }
    expect_as_read_or_new(run.dir.path(), m, !failed);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21" + ext + ".new")));
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21" + ext + ".bak.tmp")));
    if (!failed) break;
  }
  EXPECT_GT(failures, 0) << "the write-back never met the planted failure";
}

using platform::CioOp;
using platform::IoOp;
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteBackFailure,
    testing::Values(
        PlantedStep{"NewFileNotOpened", Form::Formatted, {}, IoOp::Open, EACCES},
        PlantedStep{"NewFileOnAFullDisk", Form::Formatted, {}, IoOp::BlockWrite, ENOSPC},
        PlantedStep{"NewUnformattedFileOnAFullDisk", Form::Unformatted, {}, IoOp::BlockWrite, ENOSPC},
        PlantedStep{"NewFileNotFlushed", Form::Formatted, CioOp::Commit, {}, EIO},
        PlantedStep{"SequentialOpenForTheFlush", Form::Formatted, CioOp::Open, {}, EMFILE},
        PlantedStep{"SequentialClose", Form::Formatted, CioOp::Close, {}, EIO},
        PlantedStep{"SequentialLink", Form::Formatted, CioOp::Link, {}, EIO},
        PlantedStep{"SequentialRename", Form::Formatted, CioOp::Rename, {}, EIO},
        PlantedStep{"SequentialDirectoryFlush", Form::Formatted, CioOp::SyncDirectory, {}, EIO},
        PlantedStep{"SequentialBackupCopyOnAFullDisk", Form::Formatted, CioOp::Write, {}, ENOSPC, true},
        PlantedStep{"SequentialBackupCopyWithoutPermissions", Form::Formatted, CioOp::SamePermissions, {}, EPERM,
                    true},
        PlantedStep{"DirectWriteOnAFullDisk", Form::Feldok, CioOp::Write, {}, ENOSPC},
        PlantedStep{"DirectWrite", Form::Feldok, CioOp::Write, {}, EIO},
        PlantedStep{"DirectFlush", Form::Feldok, CioOp::Commit, {}, EIO},
        PlantedStep{"DirectOpen", Form::Feldok, CioOp::Open, {}, EMFILE},
        PlantedStep{"DirectClose", Form::Feldok, CioOp::Close, {}, EIO},
        PlantedStep{"DirectLink", Form::Feldok, CioOp::Link, {}, EIO},
        PlantedStep{"DirectRename", Form::Feldok, CioOp::Rename, {}, EIO},
        PlantedStep{"DirectDirectoryFlush", Form::Feldok, CioOp::SyncDirectory, {}, EIO},
        PlantedStep{"DirectBackupCopyOnAFullDisk", Form::Feldok, CioOp::Write, {}, ENOSPC, true}),
    [](const testing::TestParamInfo<PlantedStep>& i) { return std::string(i.param.name); });

// The child's part: the run up to its write-back, `arm`, the write-back, and 0 when it went well.
int child_write_back(InterfaceRun& run, const MFileStates& m, const std::function<void()>& arm) {
  run.use_mfile(m.form, m.as_read);
  if (run.open() != 0) return 2;
  std::int32_t st = 0;
  const std::array<std::int32_t, 3> maxima{1, 2, 1};
  feldok::PTAB73(run.ctx.results, "AMDDISP", maxima, 203, st);
  const std::vector<double> d{12, 1, 2, 1, 0, 6, 0.5, -0.25, 0.125, 1.0 / 1024, 0, -1.0 / 512};
  std::int32_t ndim = 12;
  if (st == 0) feldok::PRES73_D(run.ctx.results, "AMDDISP", 12, d, ndim, st);
  if (st != 0) return 3;
  arm();
  run.close();
  return run.ctx.rc().IERR == 0 ? 0 : 4;
}

struct KillCase {
  Form form;
  platform::CioOp op;
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << form_word(c.form) << " " << static_cast<int>(c.op); }
class WriteBackKill : public testing::TestWithParam<KillCase> {};
std::string kill_case_name(const testing::TestParamInfo<KillCase>& i) {
  constexpr std::array<const char*, 8> kOps{"Open", "Read", "Write", "Commit", "Close", "Rename", "Link", "SyncDirectory"};
  return form_word(i.param.form) + kOps.at(static_cast<std::size_t>(i.param.op));
}

// A kill (SIGKILL) just before the n-th operation of the kind, for every n the write-back reaches: what
// the killed run leaves is the file as read or the complete new one under the M-file's name, and a ".bak"
// (if any) that is the file as read; a next run in that directory opens the M-file, writes it back and
// keeps what it read as ".bak", leaving no work file.
TEST_P(WriteBackKill, LeavesAFileTheNextRunTakes) {
  const KillCase& c = GetParam();
  const std::string name = "M21" + extension(c.form);
  const MFileStates m = states_of(c.form);
  int kills = 0;
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun killed;
    const int status = child_status([&] {
      return child_write_back(killed, m, [&] { killed.ctx.fs.cio.signal_after(c.op, n, SIGKILL); });
    });
    if (status == 0) break;  // the write-back no longer reaches the n-th operation
    ASSERT_EQ(status, 128 + SIGKILL) << killed.log();
    ++kills;
    expect_as_read_or_new(killed.dir.path(), m, false);
    InterfaceRun next;
    for (const auto& e : std::filesystem::directory_iterator(killed.dir.path())) {
      const std::string file = e.path().filename().string();
      if (file.starts_with("M21")) std::filesystem::copy_file(e.path(), next.dir.file(file));
    }
    const std::string read = testsupport::read_file(next.dir.file(name));
    next.use_mfile(c.form, "");
    ASSERT_EQ(next.open(), 0) << next.log();
    EXPECT_EQ(next.records("GCOORD"), 2);
    next.close();
    EXPECT_EQ(next.ctx.rc().IERR, 0) << next.log();
    EXPECT_TRUE(testsupport::read_file(next.dir.file(name + ".bak")) == read);
    EXPECT_FALSE(testsupport::file_exists(next.dir.file(name + ".new")));
    EXPECT_FALSE(testsupport::file_exists(next.dir.file(name + ".bak.tmp")));
  }
  EXPECT_GT(kills, 0) << "the write-back never came to the operation";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WriteBackKill,
    testing::Values(KillCase{Form::Formatted, CioOp::Open}, KillCase{Form::Formatted, CioOp::Commit},
                    KillCase{Form::Formatted, CioOp::Close}, KillCase{Form::Formatted, CioOp::Link},
                    KillCase{Form::Formatted, CioOp::Rename}, KillCase{Form::Formatted, CioOp::SyncDirectory},
                    KillCase{Form::Feldok, CioOp::Write}, KillCase{Form::Feldok, CioOp::Commit},
                    KillCase{Form::Feldok, CioOp::Open}, KillCase{Form::Feldok, CioOp::Close},
                    KillCase{Form::Feldok, CioOp::Link}, KillCase{Form::Feldok, CioOp::Rename},
                    KillCase{Form::Feldok, CioOp::SyncDirectory}),
    kill_case_name);

struct HeldCase {
  Form form;
  int sig;
  bool rename_fails = false;  // the new file's rename fails (after the backup is made)
};
void PrintTo(const HeldCase& c, std::ostream* os) { *os << form_word(c.form) << " " << c.sig; }
class WriteBackSignal : public testing::TestWithParam<HeldCase> {};

// SIGTERM, SIGINT or SIGHUP arriving in the middle of the write-back (between the backup and the rename)
// waits until it is done and then ends the run as it ends any run (status 128 + the signal): the M-file is
// the complete new one, the file read its ".bak", no work file left, and the kill log (after the signal's
// line) and standard error say that the M-file was written back and where the file as read is. Where the
// new file never takes the name (its rename fails) the M-file and its ".bak" are the file as read and the
// kill log says that it was left as read, standard error nothing of a write-back.
TEST_P(WriteBackSignal, WaitsUntilTheWriteBackIsDoneAndSaysWhatItLeft) {
  const HeldCase& c = GetParam();
  const std::string ext = extension(c.form);
  const std::string name = "M21" + ext;
  const MFileStates m = states_of(c.form);
  InterfaceRun run;
  const std::string kill_log = run.dir.file("KILL.LOG");
  const std::string err_file = run.dir.file("STDERR");
  const int status = child_status([&] {
    platform::install_kill_handlers();
    platform::set_kill_log(::open(kill_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), "TERLAN");
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) return 90;
    return child_write_back(run, m, [&] {
      run.ctx.fs.cio.signal_after(platform::CioOp::Link, 1, c.sig);
      if (c.rename_fails) run.ctx.fs.cio.fail_after(platform::CioOp::Rename, 2, EIO);
    });
  });
  EXPECT_EQ(status, 128 + c.sig);
  const std::string signal_line = " **** TERLAN : RUN ENDED BY SIGNAL " + std::to_string(c.sig) + "\n";
  const std::string err = testsupport::read_file(err_file);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".new")));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".bak.tmp")));
  if (c.rename_fails) {
    EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
    EXPECT_TRUE(testsupport::read_file(run.dir.file(name + ".bak")) == m.as_read);
    EXPECT_EQ(testsupport::read_file(kill_log), signal_line + kLeftAsRead + ext + "\n");
    EXPECT_FALSE(contains(err, "WRITTEN BACK")) << err;
    return;
  }
  expect_as_read_or_new(run.dir.path(), m, true);
  EXPECT_EQ(testsupport::read_file(kill_log), signal_line + kWrittenBack + ext + "\n");
  EXPECT_TRUE(contains(err, kWrittenBack + ext + "\n")) << err;
}

INSTANTIATE_TEST_SUITE_P(Signals, WriteBackSignal,
                         testing::Values(HeldCase{Form::Formatted, SIGTERM}, HeldCase{Form::Unformatted, SIGINT},
                                         HeldCase{Form::Feldok, SIGTERM}, HeldCase{Form::Feldok, SIGHUP},
                                         HeldCase{Form::Formatted, SIGTERM, true},
                                         HeldCase{Form::Feldok, SIGTERM, true}),
                         [](const testing::TestParamInfo<HeldCase>& i) {
                           return form_word(i.param.form) + std::to_string(i.param.sig) +
                                  (i.param.rename_fails ? "RenameFails" : "");
                         });

// The signal handler's change under the backup's work name: the path set before the signal is planted, and
// whether a directory or a regular file is put there.
std::array<char, 512> backup_work_name{};
extern "C" void make_backup_work_directory(int) { ::mkdir(backup_work_name.data(), 0700); }
extern "C" void make_backup_work_file(int) {
  const int fd = ::open(backup_work_name.data(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) ::close(fd);
}

class BackupWorkName : public testing::TestWithParam<Form> {};

// Something appears under "<name>.bak.tmp" just before the backup's second name is made there, so that the
// write-back fails (CioLink): a regular file there is removed with the failed write-back; a directory,
// which no removal of a file takes, is left and named, with its path, on the message log and on standard
// error. Either way the M-file is left as read.
TEST_P(BackupWorkName, IsRemovedOrSaidToBeLeftAfterAFailedWriteBack) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  const std::string line = " **** SR/CLOMIF : WORK FILE OF THE BACKUP LEFT AS ./" + name + ".bak.tmp\n";
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory);
    InterfaceRun run;
    open_and_add(run, m);
    if (HasFatalFailure()) return;
    const std::string tmp = run.dir.file(name + ".bak.tmp");
    ASSERT_LT(tmp.size(), backup_work_name.size());
    std::snprintf(backup_work_name.data(), backup_work_name.size(), "%s", tmp.c_str());
    struct sigaction make {}, before {};
    make.sa_handler = directory ? make_backup_work_directory : make_backup_work_file;
    ASSERT_EQ(::sigaction(SIGUSR1, &make, &before), 0);
    run.ctx.fs.cio.signal_after(platform::CioOp::Link, 1, SIGUSR1);
    testing::internal::CaptureStderr();
    run.close();
    const std::string err = testing::internal::GetCapturedStderr();
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_NE(run.ctx.rc().IERR, 0);
    EXPECT_TRUE(contains(run.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLink     ,\n")) << run.log();
    EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
    EXPECT_FALSE(stands(run.dir.file(name + ".new")));
    EXPECT_EQ(std::filesystem::is_directory(tmp), directory);
    EXPECT_EQ(stands(tmp), directory);
    EXPECT_EQ(contains(run.log(), "\n" + line), directory) << run.log();
    EXPECT_EQ(err == line, directory) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, BackupWorkName, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// The work copy of a direct-access M-file that meets a full disk is not made: the open reports the copy's
// failed transfer with the status of a full disk, the M-file is not opened and stays as it is.
TEST(OPEMIF, WorkCopyOnAFullDisk) {
  const MFileStates m = states_of(Form::Feldok);
  InterfaceRun run;
  run.use_mfile(Form::Feldok, m.as_read);
  run.start_toolkit();
  run.ctx.fs.cio.fail_after(platform::CioOp::Write, 1, ENOSPC);
  EXPECT_EQ(run.open(), 608);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioTransfer ,\n")) << log;
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXD.new")));
  EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXD")) == m.as_read);
}

// Whether the read failure planted in `cio` is still to come: a read of the file at `path` meets it.
bool read_failure_pending(platform::CioFiles& cio, const std::string& path) {
  std::int64_t size = 0;
  int err = 0;
  const int h = cio.open(path, platform::CioMode::ReadOnly, size, err);
  if (h < 0) return false;
  std::array<std::byte, 8> bytes{};
  const bool failed = cio.read(h, bytes, 0, err) < 0;
  cio.close(h, err);
  return failed;
}

// Every read of a direct-access M-file's open that fails ends the open, the first read of its work copy
// (the byte-order test) among them: the open reports the failed step with the M-file named and a status
// that is not 0, the M-file stays as it was read and no work copy stays behind once the run drops them.
// An open that ends well has not come to the planted failure.
TEST(OPEMIF, EachFailedReadOfADirectMFileEndsTheOpen) {
  const MFileStates m = states_of(Form::Feldok);
  int failures = 0;
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun run;
    run.use_mfile(Form::Feldok, m.as_read);
    run.start_toolkit();
    run.ctx.fs.cio.fail_after(platform::CioOp::Read, n, EIO);
    const std::int32_t status = run.open();
    if (status == 0) {
      EXPECT_TRUE(read_failure_pending(run.ctx.fs.cio, run.dir.file("M21.JXD"))) << "a failed read passed over";
      break;
    }
    ++failures;
    const std::string log = run.log();
    EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
    EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXD\n")) << log;
    EXPECT_TRUE(contains(log, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n")) << log;
    terlan::drop_interface_work_files(run.ctx);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXD.new")));
    EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXD")) == m.as_read);
  }
  EXPECT_GE(failures, 3) << "the copy, the byte-order test and the control block each read the file";
}

// The first read of the work copy is the byte-order test: its failure is reported as the failed read of
// the file it is and ends the open as the library's open of the file, status -1.
TEST(OPEMIF, FailedByteOrderReadOfTheWorkCopyEndsTheOpen) {
  const MFileStates m = states_of(Form::Feldok);
  InterfaceRun run;
  run.use_mfile(Form::Feldok, m.as_read);
  run.start_toolkit();
  run.ctx.fs.cio.fail_after(platform::CioOp::Read, 2, EIO);  // the copy's read, then the work copy's first
  EXPECT_EQ(run.open(), -1);
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPEN73      ,\n")) << log;
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =       -1\n")) << log;
  EXPECT_TRUE(contains(log, " FILENAME: ./M21.JXD\n")) << log;
}

// A run ended by a signal before its write-back leaves the direct-access M-file as it was read and its
// work copy gone; so does a run that ends without the write-back (code -2).
TEST(OPEMIF, WorkCopyGoesWithARunEndedEarly) {
  const MFileStates m = states_of(Form::Feldok);
  InterfaceRun killed;
  const int status = child_status([&] {
    platform::install_kill_handlers();
    killed.use_mfile(Form::Feldok, m.as_read);
    if (killed.open() != 0) return 2;
    if (!testsupport::file_exists(killed.dir.file("M21.JXD.new"))) return 3;
    ::raise(SIGTERM);
    return 4;
  });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_FALSE(testsupport::file_exists(killed.dir.file("M21.JXD.new")));
  EXPECT_TRUE(testsupport::read_file(killed.dir.file("M21.JXD")) == m.as_read);

  InterfaceRun stopped;
  open_and_add(stopped, m);
  stopped.ends_with([&] { terlan::end_run(stopped.ctx, -2); });
  EXPECT_FALSE(testsupport::file_exists(stopped.dir.file("M21.JXD.new")));
  EXPECT_FALSE(testsupport::file_exists(stopped.dir.file("M21.JXD.bak")));
  EXPECT_TRUE(testsupport::read_file(stopped.dir.file("M21.JXD")) == m.as_read);
}

// ---- a failed run, a second run, a file replaced, a link ----------------------------------------------------


// Every file of a directory (below it too) with its bytes, symbolic links as their targets.
std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    if (e.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[name] = testsupport::read_file(e.path().string());
    }
  }
  return files;
}

class FailedRun : public testing::TestWithParam<Form> {};

// A run that ends with an error after the M-file was read never writes it back: the M-file and its
// ".bak" stay as they were, the work copy goes, the lock is given up (its file stays), and the message log
// and the listing say that the M-file was left as read. So does a run ended with code -2 (the out-of-memory
// end) after the open. The note for a kill is there from the open to the end of the run.
TEST_P(FailedRun, LeavesTheFileAsRead) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  for (const std::int32_t code : {-1, -2}) {
    SCOPED_TRACE(code);
    InterfaceRun run;
    testsupport::write_file(run.dir.file(name + ".bak"), "an older backup\n");
    open_and_add(run, m);
    if (HasFatalFailure()) return;
    EXPECT_EQ(platform::kill_note(), kLeftAsRead + extension(f));
    run.ctx.rc().IERR = code == -1 ? 1 : 41;
    const std::int32_t exit = run.ends_with([&] { terlan::end_run(run.ctx, code); });
    EXPECT_EQ(exit, run.ctx.rc().IERR);
    EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
    EXPECT_EQ(testsupport::read_file(run.dir.file(name + ".bak")), "an older backup\n");
    EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".new")));
    EXPECT_TRUE(testsupport::file_exists(run.dir.file("." + name + ".lock")));
    EXPECT_EQ(run.ctx.fs.cio.open_count(), 0u);
    EXPECT_TRUE(contains(run.log(), "\n" + kLeftAsRead + extension(f) + "\n")) << run.log();
    EXPECT_TRUE(contains(run.lis(), "\n" + kLeftAsRead + extension(f) + "\n")) << run.lis();
    EXPECT_EQ(platform::kill_note(), "");
  }
  // The run that goes well writes the file back and says nothing of the kind; from the write-back to the
  // process's end (where the frame clears it) the note of a kill is that the file was written back.
  InterfaceRun good;
  open_and_add(good, m);
  EXPECT_EQ(good.ends_with([&] { terlan::end_run(good.ctx, -1); }), 0) << good.log();
  EXPECT_TRUE(testsupport::read_file(good.dir.file(name)) == m.written_back);
  EXPECT_FALSE(contains(good.log(), "LEFT AS READ"));
  EXPECT_EQ(platform::kill_note(), kWrittenBack + extension(f));
  platform::set_kill_note("");
}

INSTANTIATE_TEST_SUITE_P(Forms, FailedRun, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// A signal that ends the run after the M-file was read says so on the kill log after its own line.
TEST(FailedRun, KillBeforeTheWriteBackSaysTheFileWasLeftAsRead) {
  InterfaceRun run;
  const std::string kill_log = run.dir.file("KILL.LOG");
  const int status = child_status([&] {
    platform::install_kill_handlers();
    const int fd = ::open(kill_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    platform::set_kill_log(fd, "TERLAN");
    run.use_mfile(Form::Formatted, fixture("mfile/M21.JXT"));
    if (run.open() != 0) return 2;
    ::raise(SIGTERM);
    return 3;
  });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(testsupport::read_file(kill_log),
            " **** TERLAN : RUN ENDED BY SIGNAL 15\n" + kLeftAsRead + ".JXT\n");
  EXPECT_EQ(testsupport::read_file(run.dir.file("M21.JXT")), fixture("mfile/M21.JXT"));
}

class SecondRun : public testing::TestWithParam<Form> {};

// Two runs in two directories whose decks name one M-file by its absolute path: the second is refused at
// its open with status 1 and the line on standard error, before it touches any file of the M-file (the
// first run's work copy included); once the first run has written the file back, a next run takes it.
TEST_P(SecondRun, IsRefusedWhileTheFirstHoldsTheFile) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  InterfaceRun first;
  const std::string shared = first.dir.path() + "/";
  first.use_mfile_in(f, shared, m.as_read);
  ASSERT_EQ(first.open(), 0) << first.log();
  first.add_displacements();
  const std::map<std::string, std::string> before = files_of(first.dir.path());
  {
    InterfaceRun second;
    second.use_mfile_in(f, shared, "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(second.open(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string path = shared + "M21" + extension(f);
    EXPECT_EQ(err, "another TERLAN run is using the matrix interface file " + path + "\n");
    const std::string log = second.log();
    EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
    EXPECT_TRUE(contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n")) << log;
    EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =        1\n")) << log;
  }
  EXPECT_TRUE(files_of(first.dir.path()) == before) << "the refused run touched a file";
  first.close();
  EXPECT_EQ(first.ctx.rc().IERR, 0) << first.log();
  const std::string name = "M21" + extension(f);
  EXPECT_TRUE(testsupport::read_file(first.dir.file(name + ".bak")) == m.as_read);
  InterfaceRun next;
  next.use_mfile_in(f, shared, "");
  EXPECT_EQ(next.open(), 0) << next.log();
}

INSTANTIATE_TEST_SUITE_P(Forms, SecondRun, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// A lock file that cannot be made beside the M-file is refused at the open, the line naming the lock file
// and the directory; a directory that is not there holds no M-file, and the open says that.
TEST(SecondRun, LockFileThatCannotBeMadeEndsTheOpen) {
  InterfaceRun run;
  run.use_mfile(Form::Unformatted, fixture("mfile/M21.JXB"));
  run.ctx.fs.cio.fail_after(platform::CioOp::Lock, 1, EACCES);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.open(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TERLAN cannot lock the matrix interface file ./M21.JXB: .M21.JXB.lock cannot be made in .: Permission "
            "denied\n");
  EXPECT_TRUE(contains(run.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n")) << run.log();
  EXPECT_FALSE(run.fc.io.is_open(28));

  InterfaceRun nowhere;
  nowhere.ctx.rc().MFDIR = "./nowhere/";
  nowhere.use_mfile(Form::Unformatted, "");
  EXPECT_EQ(nowhere.open(), 29);
  EXPECT_TRUE(contains(nowhere.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPENRF      ,\n")) << nowhere.log();
}

class LockOfAFifo : public testing::TestWithParam<int> {};

// A FIFO under the lock file's name is refused at the open with the line naming it, by the read-write open
// of the lock file (root) and by the read-only one that follows where the first is refused (an
// unprivileged run and a FIFO it may not write), which would wait for a writer for ever if it waited. The
// open runs in a child with a short alarm, so that a lock that waits fails the test instead of hanging the
// suite. The M-file is not touched.
TEST_P(LockOfAFifo, IsRefusedAtTheOpenWithoutWaiting) {
  const int first_err = GetParam();
  InterfaceRun run;
  const std::string as_read = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, as_read);
  ASSERT_TRUE(testsupport::make_fifo(run.dir.file(".M21.JXB.lock")));
  const std::int32_t outcome = testsupport::in_bounded_child([&]() -> std::int32_t {
    ::alarm(10);
    if (first_err != 0) run.ctx.fs.cio.fail_after(platform::CioOp::LockOpen, 1, first_err);
    testing::internal::CaptureStderr();
    const std::int32_t status = run.open();
    const std::string err = testing::internal::GetCapturedStderr();
    if (status != 1) return 100 + status;
    if (err != "TERLAN cannot lock the matrix interface file ./M21.JXB: ./.M21.JXB.lock: not a regular file\n") {
      return -1;
    }
    return contains(run.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n") ? 0 : -2;
  });
  EXPECT_EQ(outcome, 0) << "100 + the open's status; -1: another line on standard error; -2: no CioLock report";
  EXPECT_TRUE(std::filesystem::is_fifo(run.dir.file(".M21.JXB.lock")));
  EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXB")) == as_read);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXB.new")));
}

INSTANTIATE_TEST_SUITE_P(FirstOpens, LockOfAFifo, testing::Values(0, EACCES, EROFS),
                         [](const testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? std::string("AsTheSystemAnswers") : std::string(strerrorname_np(i.param));
                         });

struct LockNameCase {
  const char* name;
  std::function<bool(const std::string& lock)> make;
  const char* what;
};
void PrintTo(const LockNameCase& c, std::ostream* os) { *os << c.name; }
class LockNameOfTheMFile : public testing::TestWithParam<LockNameCase> {};

// Whatever stands under the M-file's lock file's name but a lock file is refused at the open with the line
// naming the lock file and what stands there, not the directory and the system's indirect reason for it
// (ELOOP, ENXIO, EISDIR); the M-file is not touched, and nothing is made where a link leads.
TEST_P(LockNameOfTheMFile, IsRefusedWithWhatStandsThere) {
  const LockNameCase& c = GetParam();
  InterfaceRun run;
  const std::string as_read = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, as_read);
  ASSERT_TRUE(c.make(run.dir.file(".M21.JXB.lock")));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.open(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "TERLAN cannot lock the matrix interface file ./M21.JXB: ./.M21.JXB.lock: " + std::string(c.what) + "\n");
  EXPECT_TRUE(contains(run.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n")) << run.log();
  EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXB")) == as_read);
  for (const char* beside : {"M21.JXB.new", "M21.JXB.bak", "nowhere"}) {
    EXPECT_FALSE(testsupport::file_exists(run.dir.file(beside))) << beside;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Things, LockNameOfTheMFile,
    testing::Values(LockNameCase{"LinkToTheMFile",
                                 [](const std::string& lock) {
                                   std::filesystem::create_symlink("M21.JXB", lock);
                                   return true;
                                 },
                                 "a symbolic link"},
                    LockNameCase{"DanglingLink",
                                 [](const std::string& lock) {
                                   std::filesystem::create_symlink("nowhere", lock);
                                   return true;
                                 },
                                 "a symbolic link"},
                    LockNameCase{"Socket", [](const std::string& lock) { return testsupport::make_socket(lock); },
                                 "a socket"},
                    LockNameCase{"Directory",
                                 [](const std::string& lock) { return std::filesystem::create_directory(lock); },
                                 "not a regular file"}),
    [](const testing::TestParamInfo<LockNameCase>& i) { return std::string(i.param.name); });

// Another user's lock file of mode 600 beside the M-file (as runs under the mask 077 left them) is refused
// at the open with the line naming the lock file, its owner and its mode, not the directory. Needs root, to
// hand the file to one user and to open as another.
TEST(SecondRun, AnotherUsersLockFileIsNamedWithItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a lock file of one user and a run of another";
  InterfaceRun run;
  const std::string as_read = fixture("mfile/M21.JXB");
  run.use_mfile(Form::Unformatted, as_read);
  ASSERT_EQ(::chmod(run.dir.path().c_str(), 0755), 0);
  const std::string lock = run.dir.file(".M21.JXB.lock");
  testsupport::write_file(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), testsupport::kFileOwnerUid, testsupport::kFileOwnerUid), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  run.start_toolkit();  // its work files are made in the directory, which the other user may not write
  const passwd* pw = ::getpwuid(testsupport::kFileOwnerUid);
  const std::string owner = pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(testsupport::kFileOwnerUid);
  const std::int32_t outcome = testsupport::in_bounded_child([&]() -> std::int32_t {
    if (!testsupport::become_user(testsupport::kOtherUserUid)) return -1;
    testing::internal::CaptureStderr();
    const std::int32_t status = run.open();
    const std::string err = testing::internal::GetCapturedStderr();
    if (status != 1) return 100 + status;
    if (err != "TERLAN cannot lock the matrix interface file ./M21.JXB: ./.M21.JXB.lock: may not be opened: owner " +
                   owner + ", mode 600\n") {
      return -2;
    }
    return contains(run.log(), " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n") ? 0 : -3;
  });
  EXPECT_EQ(outcome, 0) << "100 + the open's status; -1: not another user; -2: another line; -3: no CioLock report";
  EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXB")) == as_read);
}

class BareName : public testing::TestWithParam<Form> {};

// An M-file named without a directory (a blank directory line) has its lock file beside it under the
// hidden name ".M21.<ext>.lock", as a name with a directory has; no visible "M21.<ext>.lock" is made.
TEST_P(BareName, LockFileIsHiddenBesideTheFile) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  run.ctx.rc().MFDIR = "";
  open_and_add(run, m);
  if (HasFatalFailure()) return;
  EXPECT_EQ(run.ctx.rc().MFPATH.trimmed(), name);
  EXPECT_TRUE(testsupport::file_exists(run.dir.file("." + name + ".lock")));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".lock")));
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.written_back);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".lock")));
}

INSTANTIATE_TEST_SUITE_P(Forms, BareName, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// A directory that takes no new names (a read-only mount, as the system reports it when the open makes
// the work name) where an earlier run left its lock file, so that the lock is had read-only: the open is
// refused for every form, with status 1 and the line naming the work name and the directory, before the
// analysis runs, and nothing of the M-file is touched.
class ReadOnlyDirectory : public testing::TestWithParam<Form> {};

TEST_P(ReadOnlyDirectory, IsRefusedAtTheOpenWithALockFileThere) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  run.use_mfile(f, m.as_read);
  testsupport::write_file(run.dir.file("." + name + ".lock"), "");
  run.start_toolkit();
  run.ctx.fs.cio.fail_after(platform::CioOp::Open, 1, EROFS);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.open(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TERLAN cannot lock the matrix interface file ./" + name + ": " +
                                                        name + ".new cannot be made in .: Read-only file system\n");
  const std::string log = run.log();
  EXPECT_TRUE(contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << log;
  EXPECT_TRUE(contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =        1\n")) << log;
  EXPECT_FALSE(run.ctx.mfile.read);
  EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
  for (const char* beside : {".new", ".bak"}) EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + beside)));
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadOnlyDirectory, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// ---- the work name and the write-back's names, judged at the open -------------------------------------------

// The line on standard error of an open refused for the name `made` beside the M-file `name` of directory
// `dir`, with the system's reason.
std::string refusal(const std::string& dir, const std::string& name, const std::string& made,
                    const std::string& reason) {
  return "TERLAN cannot lock the matrix interface file " + dir + "/" + name + ": " + made + " cannot be made in " +
         dir + ": " + reason + "\n";
}

// The open's report of a refusal on the message log.
bool reports_refused_open(const std::string& log) {
  return contains(log, "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n") &&
         contains(log, " ERROR/WARNING STATUS RETURNED FROM ROUTINE CioLock     ,\n") &&
         contains(log, " CALLED FROM OPEMIF       . STATUS FLAG =        1\n");
}

// What stands under the work name, or how the system refuses the create of it, and the reason the open
// gives. `stays`: what was planted is still there, as it was (none: nothing was planted).
struct WorkNameCase {
  const char* name;
  std::function<void(InterfaceRun&, const std::string& work)> plant;
  const char* reason;
  std::function<bool(const std::string& work)> stays;
};
void PrintTo(const WorkNameCase& c, std::ostream* os) { *os << c.name; }
class WorkNameRefused : public testing::TestWithParam<std::tuple<Form, WorkNameCase>> {};

// The work name cannot take the write-back's new file: the open is refused for every form, before the
// M-file is read, with status 1, the line naming the work name and the system's reason, and the open's
// report; the M-file stays as read, no ".bak" or ".bak.tmp" is made, and what stands under the work name
// stays as it is.
TEST_P(WorkNameRefused, AtTheOpen) {
  const auto& [f, c] = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  run.use_mfile(f, m.as_read);
  run.start_toolkit();
  const std::string work = run.dir.file(name + ".new");
  c.plant(run, work);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run.open(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal(".", name, name + ".new", c.reason));
  run.ctx.fs.cio.clear_failures();
  EXPECT_TRUE(reports_refused_open(run.log())) << run.log();
  EXPECT_FALSE(run.ctx.mfile.read);
  EXPECT_FALSE(run.fc.io.is_open(28));
  EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
  for (const char* beside : {".bak", ".bak.tmp"}) EXPECT_FALSE(stands(run.dir.file(name + beside))) << beside;
  if (c.stays) {
    EXPECT_TRUE(c.stays(work));
  } else {
    EXPECT_FALSE(stands(work));
  }
}

void refuse_create(InterfaceRun& run, int err) { run.ctx.fs.cio.fail_after(platform::CioOp::Open, 1, err); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkNameRefused,
    testing::Combine(
        testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
        testing::Values(
            WorkNameCase{"Taken", [](InterfaceRun& r, const std::string&) { refuse_create(r, EEXIST); }, "File exists",
                         nullptr},
            WorkNameCase{"FullDisk", [](InterfaceRun& r, const std::string&) { refuse_create(r, ENOSPC); },
                         "No space left on device", nullptr},
            WorkNameCase{"FullQuota", [](InterfaceRun& r, const std::string&) { refuse_create(r, EDQUOT); },
                         "Disk quota exceeded", nullptr},
            WorkNameCase{"Directory",
                         [](InterfaceRun&, const std::string& work) {
                           std::filesystem::create_directory(work);
                           testsupport::write_file(work + "/kept", "a file of the directory\n");
                         },
                         "Is a directory",
                         [](const std::string& work) {
                           return std::filesystem::is_directory(work) &&
                                  testsupport::read_file(work + "/kept") == "a file of the directory\n";
                         }},
            WorkNameCase{"Fifo",
                         [](InterfaceRun&, const std::string& work) { ASSERT_TRUE(testsupport::make_fifo(work)); },
                         "File exists", [](const std::string& work) { return std::filesystem::is_fifo(work); }},
            WorkNameCase{"DanglingLink",
                         [](InterfaceRun&, const std::string& work) {
                           std::filesystem::create_symlink("nowhere", work);
                         },
                         "File exists",
                         [](const std::string& work) {
                           return std::filesystem::is_symlink(work) && std::filesystem::read_symlink(work) == "nowhere";
                         }})),
    [](const testing::TestParamInfo<std::tuple<Form, WorkNameCase>>& i) {
      return form_word(std::get<0>(i.param)) + std::get<1>(i.param).name;
    });

class LeftOverWorkFile : public testing::TestWithParam<Form> {};

// A regular file under the work name is a work file of a killed run: the open removes it, says so in one
// line of the message log and goes on, and a run that then fails leaves nothing under the work name.
TEST_P(LeftOverWorkFile, IsRemovedAtTheOpenAndNeverOutlivesAFailedRun) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  testsupport::write_file(run.dir.file(name + ".new"), "half a new file of a killed run\n");
  open_and_add(run, m);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(contains(run.log(), "\n **** SR/OPEMIF : WORK FILE OF THE MATRIX INTERFACE FILE LEFT BY AN EARLIER "
                                  "RUN, REMOVED: ./" + name + ".new\n"))
      << run.log();
  run.ctx.rc().IERR = 1;
  EXPECT_EQ(run.ends_with([&] { terlan::end_run(run.ctx, -1); }), 1);
  EXPECT_FALSE(stands(run.dir.file(name + ".new")));
  EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.as_read);
  EXPECT_FALSE(stands(run.dir.file(name + ".bak")));
}

INSTANTIATE_TEST_SUITE_P(Forms, LeftOverWorkFile, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// The unprivileged user the tests of another user's files run as, in a child process: none unless the
// test runs as root (the child could not change its user otherwise) and the system has a user "nobody".
struct OtherUser {
  uid_t uid;
  gid_t gid;
};
std::optional<OtherUser> unprivileged_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
  return OtherUser{pw->pw_uid, pw->pw_gid};
}

// The child process takes on the user for good: 0, or -1 when it cannot.
int become(const OtherUser& user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 ? 0 : -1;
}

// Whether every directory above the test's directory `dir` may be passed through by any user; `dir`
// itself is made so.
bool open_to_all(const std::string& dir) {
  if (::chmod(dir.c_str(), 0711) != 0) return false;
  for (std::filesystem::path p = std::filesystem::absolute(dir); ; p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    if (p == p.root_path()) return true;
  }
}

// What the child of a test as another user saw of its open: the open's status and standard error.
std::string child_outcome(const std::string& file) {
  return testsupport::file_exists(file) ? testsupport::read_file(file) : "(the child wrote nothing)";
}

// A run as the unprivileged user on its M-file "M21.<ext>" in `dir` (absolute, ending in "/"), which the
// caller has laid out as root: the open, whose status and standard error the child writes into `outcome`
// (a file in a directory the user may write); with `write_back`, after an open that went well, the
// displacements added and the close. The child's status: 0 when the open (and the write-back) went as
// `write_back` asks and the log holds what it should, else a number that says what went wrong.
int run_as(const OtherUser& user, InterfaceRun& run, Form f, const std::string& dir, const std::string& outcome,
           bool write_back) {
  return child_status([&] {
    run.use_mfile_in(f, dir, "");
    run.start_toolkit();
    if (become(user) != 0) return 90;
    testing::internal::CaptureStderr();
    const std::int32_t status = run.open();
    const std::string err = testing::internal::GetCapturedStderr();
    testsupport::write_file(outcome, std::to_string(status) + "\n" + err);
    if (!write_back) return status == 1 && reports_refused_open(run.log()) ? 0 : 91;
    if (status != 0) return 92;
    run.add_displacements();
    run.close();
    return run.ctx.rc().IERR == 0 ? 0 : 93;
  });
}

// Which name beside the M-file belongs to another user (root, as the test makes it) in a directory with the
// sticky bit (mode 1777, a directory shared by several users): none, or the M-file's ".new" (a work file
// another user's killed run left), its ".bak", its ".bak.tmp", or the M-file itself.
struct StickyCase {
  const char* name;
  const char* root_owns;  // the suffix of the name root owns; none: every name is the user's
};
void PrintTo(const StickyCase& c, std::ostream* os) { *os << c.name; }
class StickyDirectory : public testing::TestWithParam<std::tuple<Form, StickyCase>> {};

// In a sticky directory only a name's owner (and the directory's owner, and root) may remove or replace
// it, so the write-back of an unprivileged user could rename none of another user's names there. Such a
// name refuses the run at the open, for every form, the line naming it with the system's reason for a
// refused rename, before the M-file is read, and the other user's file stays as it is. With every name the
// user's own the run writes the M-file back there, its permission bits kept.
TEST_P(StickyDirectory, AnotherUsersNameIsRefusedAtTheOpen) {
  const auto user = unprivileged_user();
  if (!user) GTEST_SKIP() << "needs root, to run the open as the unprivileged user \"nobody\" in a child";
  const auto& [f, c] = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  if (!open_to_all(run.dir.path())) GTEST_SKIP() << "the test's directory cannot be reached by another user";
  const std::string shared = run.dir.file("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string path = shared + "/" + name;
  testsupport::write_file(path, m.as_read);
  ASSERT_EQ(::chown(path.c_str(), user->uid, user->gid), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string others = "another user's file\n";
  if (c.root_owns != nullptr) {
    if (std::string(c.root_owns).empty()) {
      ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
      ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    } else {
      testsupport::write_file(path + c.root_owns, others);
    }
  }
  const std::string outcome = shared + "/OUTCOME";
  const int status = run_as(*user, run, f, shared + "/", outcome, c.root_owns == nullptr);
  EXPECT_EQ(status, 0) << child_outcome(outcome);
  if (c.root_owns == nullptr) {
    EXPECT_TRUE(testsupport::read_file(path) == m.written_back);
    EXPECT_TRUE(testsupport::read_file(path + ".bak") == m.as_read);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, user->uid);
    for (const char* beside : {".new", ".bak.tmp"}) EXPECT_FALSE(stands(path + beside)) << beside;
    return;
  }
  EXPECT_EQ(child_outcome(outcome), "1\n" + refusal(shared, name, name + c.root_owns, "Operation not permitted"));
  EXPECT_TRUE(testsupport::read_file(path) == m.as_read);
  if (!std::string(c.root_owns).empty()) {
    EXPECT_EQ(testsupport::read_file(path + c.root_owns), others);
  }
  for (const char* beside : {".new", ".bak", ".bak.tmp"}) {
    if (std::string(beside) != c.root_owns) {
      EXPECT_FALSE(stands(path + beside)) << beside;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StickyDirectory,
    testing::Combine(testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                     testing::Values(StickyCase{"EveryNameTheUsers", nullptr}, StickyCase{"WorkFile", ".new"},
                                     StickyCase{"Backup", ".bak"}, StickyCase{"BackupWorkFile", ".bak.tmp"},
                                     StickyCase{"MFile", ""})),
    [](const testing::TestParamInfo<std::tuple<Form, StickyCase>>& i) {
      return form_word(std::get<0>(i.param)) + std::get<1>(i.param).name;
    });

class UnwritableDirectory : public testing::TestWithParam<Form> {};

// An unprivileged user's M-file in a directory the user may read but not write, where a lock file already
// stands (so that the lock is had read-only): the write-back could make none of its names there, so the
// open is refused for every form, the line naming the work name with the system's reason.
TEST_P(UnwritableDirectory, IsRefusedAtTheOpen) {
  const auto user = unprivileged_user();
  if (!user) GTEST_SKIP() << "needs root, to run the open as the unprivileged user \"nobody\" in a child";
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  if (!open_to_all(run.dir.path())) GTEST_SKIP() << "the test's directory cannot be reached by another user";
  const std::string closed = run.dir.file("closed");
  std::filesystem::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
  testsupport::write_file(closed + "/" + name, m.as_read);
  testsupport::write_file(closed + "/." + name + ".lock", "");
  const std::string outcome = run.dir.file("outcome/OUTCOME");
  std::filesystem::create_directory(run.dir.file("outcome"));
  ASSERT_EQ(::chmod(run.dir.file("outcome").c_str(), 0777), 0);
  EXPECT_EQ(run_as(*user, run, f, closed + "/", outcome, false), 0) << child_outcome(outcome);
  EXPECT_EQ(child_outcome(outcome), "1\n" + refusal(closed, name, name + ".new", "Permission denied"));
  EXPECT_TRUE(testsupport::read_file(closed + "/" + name) == m.as_read);
}

INSTANTIATE_TEST_SUITE_P(Forms, UnwritableDirectory, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// ---- the permission bits of the file written back ---------------------------------------------------------

class WrittenBackMode : public testing::TestWithParam<std::tuple<Form, mode_t, mode_t>> {};

// The M-file written back has the permission bits of the file as read, for every form and whatever the
// run's file-mode mask: a private file does not become readable by others, a shared one does not become
// private. The ".bak" is the file as read, with its bits.
TEST_P(WrittenBackMode, IsTheModeOfTheFileAsRead) {
  const auto& [f, mode, mask] = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  run.use_mfile(f, m.as_read);
  ASSERT_EQ(::chmod(run.dir.file(name).c_str(), mode), 0);
  const mode_t before = ::umask(mask);
  const std::int32_t opened = run.open();
  run.add_displacements();
  run.close();
  ::umask(before);
  ASSERT_EQ(opened, 0) << run.log();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.written_back);
  for (const char* beside : {"", ".bak"}) {
    struct stat st {};
    ASSERT_EQ(::stat(run.dir.file(name + beside).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << name << beside;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WrittenBackMode,
                         testing::Combine(testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                                          testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0666}),
                                          testing::Values(mode_t{022}, mode_t{077})),
                         [](const testing::TestParamInfo<std::tuple<Form, mode_t, mode_t>>& i) {
                           char text[32];
                           std::snprintf(text, sizeof text, "%sMode%03oMask%03o", form_word(std::get<0>(i.param)).c_str(),
                                         static_cast<unsigned>(std::get<1>(i.param)),
                                         static_cast<unsigned>(std::get<2>(i.param)));
                           return std::string(text);
                         });

struct ReplacedCase {
  const char* name;
  Form form;
  bool in_place;  // the file changed where it stands (its time moved on) rather than another moved over it
};
void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }
class ReplacedDuringTheRun : public testing::TestWithParam<ReplacedCase> {};

// Another program moves a file over the M-file during the run, or changes it in place: the write-back
// leaves that file under the name and the backup as it was, keeps the run's complete new file under
// "<name>.new", which the error line names, and ends the run as an error with status 1. The next run on the
// file removes that work file and keeps the file it read as its ".bak".
TEST_P(ReplacedDuringTheRun, LeavesTheOtherFileAndTheNewOneBeside) {
  const ReplacedCase& c = GetParam();
  const MFileStates m = states_of(c.form);
  const std::string name = "M21" + extension(c.form);
  InterfaceRun run;
  open_and_add(run, m);
  if (HasFatalFailure()) return;
  const std::string path = run.dir.file(name);
  std::string other = "another program's file\n";
  if (c.in_place) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    other = m.as_read;
  } else {
    testsupport::write_file(run.dir.file("OTHER"), other);
    std::filesystem::rename(run.dir.file("OTHER"), path);
  }
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string line = " **** SR/CLOMIF : MATRIX INTERFACE FILE CHANGED BY ANOTHER PROGRAM DURING THE RUN, NOT "
                           "REPLACED: ./" + name + "\n                  THE NEW FILE IS LEFT AS ./" + name + ".new\n";
  EXPECT_TRUE(contains(run.log(), line)) << run.log();
  EXPECT_TRUE(contains(run.lis(), line)) << run.lis();
  EXPECT_TRUE(testsupport::read_file(path) == other);
  EXPECT_FALSE(testsupport::file_exists(path + ".bak"));
  ASSERT_TRUE(testsupport::file_exists(path + ".new"));
  EXPECT_TRUE(testsupport::read_file(path + ".new") == m.written_back);
  EXPECT_EQ(platform::work_file_count(), 0u);

  if (c.in_place) return;
  InterfaceRun next;
  std::filesystem::copy_file(path + ".new", next.dir.file(name + ".new"));
  open_and_add(next, m);
  next.close();
  EXPECT_EQ(next.ctx.rc().IERR, 0) << next.log();
  EXPECT_FALSE(testsupport::file_exists(next.dir.file(name + ".new")));
  EXPECT_TRUE(testsupport::read_file(next.dir.file(name + ".bak")) == m.as_read);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedDuringTheRun,
                         testing::Values(ReplacedCase{"FormattedMovedOver", Form::Formatted, false},
                                         ReplacedCase{"UnformattedChangedInPlace", Form::Unformatted, true},
                                         ReplacedCase{"FeldokMovedOver", Form::Feldok, false},
                                         ReplacedCase{"FeldokChangedInPlace", Form::Feldok, true}),
                         [](const testing::TestParamInfo<ReplacedCase>& i) { return std::string(i.param.name); });

// ---- the run's end around the write-back ------------------------------------------------------------------

// A run up to its end, the message log going line by line as the frame makes it go.
struct EndingRun {
  InterfaceRun run;
  std::int32_t code = -9999;
  std::string err;
  explicit EndingRun(const MFileStates& m) {
    EXPECT_EQ(run.fc.io.set_message_log(6), 0);
    open_and_add(run, m);
  }
  // The end of the run (code -1) after `before` (which may end it itself), standard error caught.
  void end(const std::function<void()>& before = [] {}) {
    testing::internal::CaptureStderr();
    code = run.ends_with([&] {
      before();
      terlan::end_run(run.ctx, -1);
    });
    err = testing::internal::GetCapturedStderr();
  }
  std::string mfile(const MFileStates& m, const char* beside = "") {
    const std::string path = run.dir.file("M21" + extension(m.form) + beside);
    return testsupport::file_exists(path) ? testsupport::read_file(path) : "(none)";
  }
};

class EndOfRun : public testing::TestWithParam<Form> {};

// A line the message log lost during the run (a warning of the frame's message module, which writes its
// lines without a status) and a last block of the listing that the system refused at the end each make the
// run a failed one: it ends with 1, the M-file and its ".bak" as they were with the line that says so, the
// error exit on the log (and the listing, where it takes it), and the lost write named on standard error. A
// line of the analysis' own that the log refuses (a progress line) ends the run at once, with the write's
// status, and leaves the M-file as read all the same.
TEST_P(EndOfRun, LostLogLineOrListingBlockLeavesTheFileAsRead) {
  const MFileStates m = states_of(GetParam());
  enum class Lost { WarningLine, ListingBlock, ProgressLine };
  for (const Lost lost : {Lost::WarningLine, Lost::ListingBlock, Lost::ProgressLine}) {
    SCOPED_TRACE(static_cast<int>(lost));
    EndingRun r(m);
    if (HasFatalFailure()) return;
    if (lost == Lost::ListingBlock) {
      // The listing holds a block not yet written out, the first that the end hands to the system.
      r.run.fc.io.write(r.run.ctx.rc().nftab.NF14, "(A)", " THE LAST LINES OF THE LISTING");
      r.run.fc.io.fail_after(platform::IoOp::BlockWrite, 1, ENOSPC);
      r.end();
    } else if (lost == Lost::WarningLine) {
      r.run.fc.io.fail_after(platform::IoOp::LineWrite, 1, ENOSPC);
      terlan::ERRWRN(r.run.fc, "TEST", "A WARNING", "OF THE RUN", {}, {}, 0, 0);
      r.end();
    } else {
      r.run.fc.io.fail_after(platform::IoOp::LineWrite, 1, ENOSPC);
      r.end([&] { terlan::RUNTRC(r.run.ctx, 6, 0, 0); });
    }
    EXPECT_EQ(r.code, lost == Lost::ProgressLine ? platform::iostat::kNoSpace : 1) << r.run.log();
    EXPECT_TRUE(r.mfile(m) == m.as_read) << "the failed run wrote the M-file back";
    EXPECT_EQ(r.mfile(m, ".bak"), "(none)");
    EXPECT_EQ(r.mfile(m, ".new"), "(none)");
    const std::string line = kLeftAsRead + extension(m.form) + "\n";
    EXPECT_TRUE(contains(r.run.log(), "\n" + line)) << r.run.log();
    EXPECT_TRUE(contains(r.run.log(), "\n ERROR EXIT FROM TERLAN\n")) << r.run.log();
    if (lost != Lost::ListingBlock) {
      EXPECT_TRUE(contains(r.run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
    }
    EXPECT_FALSE(contains(r.run.lis() + r.run.log(), "NORMAL EXIT"));
    EXPECT_TRUE(contains(r.err, lost == Lost::ListingBlock ? "write error on unit 14 (TERLAN.LIS): 608:"
                                                           : "write error on unit 6 (TERLAN.MLG): 608:"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "WRITTEN BACK")) << r.err;
  }
}

// A failed run whose message log refuses the very line that says the M-file was left as read: standard
// error has the line.
TEST_P(EndOfRun, LeftAsReadLineTheLogRefusesGoesToStandardError) {
  const MFileStates m = states_of(GetParam());
  EndingRun r(m);
  if (HasFatalFailure()) return;
  r.run.ctx.rc().IERR = 1;
  r.run.fc.io.fail_after(platform::IoOp::LineWrite, 1, ENOSPC);
  r.end();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.mfile(m) == m.as_read);
  EXPECT_FALSE(contains(r.run.log(), kLeftAsRead)) << r.run.log();
  EXPECT_TRUE(contains(r.err, kLeftAsRead + extension(m.form) + "\n")) << r.err;
}

// A write refused at each point of the run's end (each line of the log, each block of a gathered unit,
// each transfer and each close of the data-handling library's files, the library's final close among
// them, each flush of the directory), one point a run: a
// run that ends with a status other than 0 leaves the M-file as read and no ".bak" (where the directory's
// flush after the backup's rename fails, the ".bak" is the file as read too), with a line that says why
// (the line of the file left as read, on the log or on standard error, or the failed close's report),
// except where the failure comes after the new file took the name (an exit line, the directory's last
// flush): then standard error says that the M-file was written back. The first point the end no longer
// reaches writes the file back with status 0.
TEST_P(EndOfRun, FailedWriteAtEachPointLeavesTheFileAsReadOrSaysItWasWrittenBack) {
  const MFileStates m = states_of(GetParam());
  struct Kind {
    const char* name;
    std::optional<platform::IoOp> io;
    std::optional<platform::CioOp> cio;
    bool after_the_rename;  // the kind has points after the rename (the exit lines, the directory's flush)
  };
  for (const Kind& k : {Kind{"LineWrite", platform::IoOp::LineWrite, {}, true},
                        Kind{"BlockWrite", platform::IoOp::BlockWrite, {}, true},
                        Kind{"CioWrite", {}, platform::CioOp::Write, false},
                        Kind{"CioClose", {}, platform::CioOp::Close, false},
                        Kind{"DirectoryFlush", {}, platform::CioOp::SyncDirectory, true}}) {
    SCOPED_TRACE(k.name);
    int as_read = 0;
    int told = 0;
    bool reached_the_end = false;
    for (int n = 1; n <= 200 && !reached_the_end; ++n) {
      SCOPED_TRACE(n);
      EndingRun r(m);
      if (HasFatalFailure()) return;
      if (k.io) r.run.fc.io.fail_after(*k.io, n, ENOSPC);
      if (k.cio) r.run.ctx.fs.cio.fail_after(*k.cio, n, ENOSPC);
      r.end();
      const std::string log = r.run.log();
      if (r.code == 0) {
        reached_the_end = true;
        EXPECT_TRUE(r.mfile(m) == m.written_back);
        EXPECT_TRUE(r.mfile(m, ".bak") == m.as_read);
      } else if (r.mfile(m) == m.as_read) {
        ++as_read;
        // A failed flush of the directory after the backup's rename leaves the file as read in both names.
        const std::string bak = r.mfile(m, ".bak");
        EXPECT_TRUE(bak == "(none)" || (k.cio == platform::CioOp::SyncDirectory && bak == m.as_read))
            << "the failed run made a .bak that is not the file as read";
        EXPECT_TRUE(contains(log + r.err, kLeftAsRead) ||
                    contains(log, "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE.\n"))
            << log << r.err;
        EXPECT_FALSE(contains(r.err, "WRITTEN BACK")) << r.err;
      } else {
        ++told;
        // Only a failure after the rename may end a run with the M-file written back: one of the library's
        // files, closed before it, must leave the file as read.
        EXPECT_TRUE(k.after_the_rename) << "a failure before the rename let the M-file be written back";
        EXPECT_TRUE(r.mfile(m) == m.written_back);
        EXPECT_TRUE(r.mfile(m, ".bak") == m.as_read);
        EXPECT_TRUE(contains(r.err, kWrittenBack + extension(m.form) + "\n")) << r.err;
        EXPECT_FALSE(contains(log, kLeftAsRead)) << log;
      }
      EXPECT_EQ(r.mfile(m, ".new"), "(none)");
    }
    EXPECT_TRUE(reached_the_end);
    EXPECT_GT(as_read, 0);
    if (k.after_the_rename) {
      EXPECT_GT(told, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, EndOfRun, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// The signal handler's move of another program's file over the M-file: both paths set before the signal
// is planted.
std::array<char, 512> other_file{};
std::array<char, 512> mfile_name{};
extern "C" void move_other_over_the_mfile(int) { ::rename(other_file.data(), mfile_name.data()); }

class CopiedBackupMovedOver : public testing::TestWithParam<Form> {};

// On a file system without second names (the backup is a copy), another program moves its file over the
// M-file just before each open of a file of the direct-access layer that the write-back makes, one point a
// run, the copy of the backup's own open among them: wherever the move comes, the write-back finds it, the
// run ends with status 1 and the changed file's line, the other file stays under the name, no ".bak" is
// made and the new file is left under its work name. The first point the write-back no longer reaches
// writes the file back.
TEST_P(CopiedBackupMovedOver, OtherFileNeverBecomesTheBackup) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  const std::string other = "another program's file\n";
  int moved = 0;
  bool reached_the_end = false;
  for (int n = 1; n <= 40 && !reached_the_end; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun run;
    open_and_add(run, m);
    if (HasFatalFailure()) return;
    testsupport::write_file(run.dir.file("OTHER"), other);
    ASSERT_LT(run.dir.file(name).size(), mfile_name.size());
    std::snprintf(other_file.data(), other_file.size(), "%s", run.dir.file("OTHER").c_str());
    std::snprintf(mfile_name.data(), mfile_name.size(), "%s", run.dir.file(name).c_str());
    struct sigaction move {}, before {};
    move.sa_handler = move_other_over_the_mfile;
    ASSERT_EQ(::sigaction(SIGUSR1, &move, &before), 0);
    run.ctx.fs.cio.fail_after(platform::CioOp::Link, 1, EPERM);
    run.ctx.fs.cio.signal_after(platform::CioOp::Open, n, SIGUSR1);
    run.close();
    ::sigaction(SIGUSR1, &before, nullptr);
    run.ctx.fs.cio.clear_failures();
    if (testsupport::file_exists(run.dir.file("OTHER"))) {
      reached_the_end = true;
      EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
      EXPECT_TRUE(testsupport::read_file(run.dir.file(name)) == m.written_back);
      EXPECT_TRUE(testsupport::read_file(run.dir.file(name + ".bak")) == m.as_read);
      continue;
    }
    ++moved;
    EXPECT_EQ(run.ctx.rc().IERR, 1) << run.log();
    EXPECT_TRUE(contains(run.log(), "MATRIX INTERFACE FILE CHANGED BY ANOTHER PROGRAM DURING THE RUN")) << run.log();
    EXPECT_EQ(testsupport::read_file(run.dir.file(name)), other);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".bak")));
    EXPECT_FALSE(testsupport::file_exists(run.dir.file(name + ".bak.tmp")));
    ASSERT_TRUE(testsupport::file_exists(run.dir.file(name + ".new")));
    EXPECT_TRUE(testsupport::read_file(run.dir.file(name + ".new")) == m.written_back);
  }
  EXPECT_TRUE(reached_the_end);
  EXPECT_GT(moved, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, CopiedBackupMovedOver,
                         testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

// What a write-back through the link "M21.<ext>" -> "store/M21.<ext>" may leave, however it ended: the link
// as it was, the file it names as read or complete and new, that file's ".bak" (when there is one, and
// always beside the new one) the file as read, and nothing of the M-file's beside the link.
void expect_through_the_link(const std::string& dir, const MFileStates& m, bool finished) {
  const std::string name = "M21" + extension(m.form);
  ASSERT_TRUE(std::filesystem::is_symlink(dir + "/" + name));
  EXPECT_EQ(std::filesystem::read_symlink(dir + "/" + name).string(), "store/" + name);
  expect_as_read_or_new(dir + "/store", m, finished);
  for (const char* beside : {".bak", ".new", ".bak.tmp"}) EXPECT_FALSE(std::filesystem::exists(dir + "/" + name + beside));
  EXPECT_FALSE(testsupport::file_exists(dir + "/." + name + ".lock"));
}

class ThroughALink : public testing::TestWithParam<Form> {};

// A symbolic link under the M-file's name is followed for every form: the file it names is read and
// replaced, its work copy, ".bak" and lock file lie beside it, and the link stays.
TEST_P(ThroughALink, TheFileTheLinkNamesIsTheMFile) {
  const Form f = GetParam();
  const MFileStates m = states_of(f);
  const std::string name = "M21" + extension(f);
  InterfaceRun run;
  run.use_linked_mfile(f, m.as_read);
  ASSERT_EQ(run.open(), 0) << run.log();
  EXPECT_EQ(run.records("GCOORD"), 2);
  EXPECT_EQ(testsupport::file_exists(run.dir.file("store/" + name + ".new")), f == Form::Feldok);
  run.add_displacements();
  run.close();
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.log();
  expect_through_the_link(run.dir.path(), m, true);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("store/" + name + ".new")));
  EXPECT_TRUE(testsupport::file_exists(run.dir.file("store/." + name + ".lock")));
}

INSTANTIATE_TEST_SUITE_P(Forms, ThroughALink, testing::Values(Form::Formatted, Form::Unformatted, Form::Feldok),
                         [](const testing::TestParamInfo<Form>& i) { return form_word(i.param); });

class KillThroughALink : public testing::TestWithParam<KillCase> {};

// A kill (SIGKILL) just before the n-th operation of the kind, for every n the write-back through a link
// reaches: the link stays, the file it names is as read or complete and new, its ".bak" the file as read.
TEST_P(KillThroughALink, LeavesTheLinkedFileAsReadOrNew) {
  const KillCase& c = GetParam();
  const MFileStates m = states_of(c.form);
  int kills = 0;
  for (int n = 1; n <= 64; ++n) {
    SCOPED_TRACE(n);
    InterfaceRun killed;
    const int status = child_status([&] {
      killed.use_linked_mfile(c.form, m.as_read);
      if (killed.open() != 0) return 2;
      killed.add_displacements();
      killed.ctx.fs.cio.signal_after(c.op, n, SIGKILL);
      killed.close();
      return killed.ctx.rc().IERR == 0 ? 0 : 4;
    });
    if (status == 0) break;
    ASSERT_EQ(status, 128 + SIGKILL) << killed.log();
    ++kills;
    expect_through_the_link(killed.dir.path(), m, false);
  }
  EXPECT_GT(kills, 0) << "the write-back never came to the operation";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KillThroughALink,
    testing::Values(KillCase{Form::Formatted, CioOp::Open}, KillCase{Form::Formatted, CioOp::Commit},
                    KillCase{Form::Formatted, CioOp::Close}, KillCase{Form::Formatted, CioOp::Link},
                    KillCase{Form::Formatted, CioOp::Rename}, KillCase{Form::Formatted, CioOp::SyncDirectory},
                    KillCase{Form::Unformatted, CioOp::Rename}, KillCase{Form::Feldok, CioOp::Write},
                    KillCase{Form::Feldok, CioOp::Commit}, KillCase{Form::Feldok, CioOp::Open},
                    KillCase{Form::Feldok, CioOp::Close}, KillCase{Form::Feldok, CioOp::Link},
                    KillCase{Form::Feldok, CioOp::Rename}, KillCase{Form::Feldok, CioOp::SyncDirectory}),
    kill_case_name);

}  // namespace
