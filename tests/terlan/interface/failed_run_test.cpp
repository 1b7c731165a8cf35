// A run that fails never writes its matrix interface file back. examples/jacket as a user runs it, failed
// in its second load vector in the ways a user meets (a full disk, a faulty increment line, a damaged
// M-file whose superstructure makes a mechanism), and a run on a direct-access M-file that cannot open its
// scratch files: each ends as an error with the M-file byte for byte as the run found it, no ".bak" or
// ".new" of it, and one line on the message log and the listing saying that it was left as read. The same
// example undisturbed writes the file back, keeping the file read as ".bak".
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "terlan/model/mindlin.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/summaries.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/terlan/interface/example_runs.hpp"
#include "tests/terlan/interface/superstructure_fixture.hpp"

namespace {

using exampletest::contains;

const std::string kLeftAsRead = "\n **** SR/RUNTRC : MATRIX INTERFACE FILE NOT WRITTEN BACK, LEFT AS READ: ./M21";

using exampletest::jacket_analysis_files;

// The damaged M21.JXT: the coupling block of supports 1 and 2 of the condensed stiffness ten times what the
// jacket gives, so that the superstructure with its piles is no longer positive definite (a mechanism).
std::string with_coupling_ten_times(const std::string& text) {
  const std::string head =
      "AMDSTIFF  4.1000000000000000E+01  1.0000000000000000E+00  1.0000000000000000E+00  2.0000000000000000E+00";
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  bool in_block = false;
  bool first_value = true;
  int blocks = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ') in_block = false;
    if (line == head) {
      in_block = true;
      ++blocks;
    } else if (in_block) {
      // Eight blanks, then values in fields of 24; the block's first value is its storage code.
      std::string changed = "        ";
      for (std::size_t at = 8; at + 24 <= line.size(); at += 24) {
        double v = std::strtod(line.substr(at, 24).c_str(), nullptr);
        if (!first_value) v *= 10.0;
        first_value = false;
        char field[32];
        std::snprintf(field, sizeof field, "%24.16E", v);
        changed += field;
      }
      line = changed;
    }
    out << line << '\n';
  }
  EXPECT_EQ(blocks, 1);
  return out.str();
}

// The full disk: the message log's first line after the first load vector is refused.
class FullDiskInSecondVector : public terlan::IterationSteps {
 public:
  bool armed = false;
  void end_increment(terlan::TerlanContext& ctx) override {
    terlan::IterationSteps::end_increment(ctx);
    const terlan::RUNCOM& rc = ctx.rc();
    if (armed && rc.LVEC == 1 && rc.NINC == rc.NUMINC) ctx.fc.io.fail_after(platform::IoOp::LineWrite, 1, ENOSPC);
  }
};

struct FailedCase {
  const char* name;
  std::string deck_from, deck_to;  // an increment line of TERLAN.INP changed
  bool damaged_mfile;
  bool full_disk;
  std::int32_t code;   // the run's code (608 leaves the process as 96)
  std::string reason;  // a line of the log that tells why the run failed
};
void PrintTo(const FailedCase& c, std::ostream* os) { *os << c.name; }
class JacketFailedRun : public testing::TestWithParam<FailedCase> {};

// The road of TERLA1 in-process, its driver's steps in the test's hands, the message log line by line as
// the frame opens it.
struct JacketRun {
  terlantest::TerlanRun run{false};
  std::int32_t code = -9999;
  std::string mlg, lis, mfile_before;

  explicit JacketRun(const FailedCase* c) {
    EXPECT_EQ(run.fc.io.set_message_log(6), 0);
    for (const auto& [name, text] : jacket_analysis_files()) testsupport::write_file(run.dir.file(name), text);
    if (c != nullptr && !c->deck_from.empty()) {
      std::string deck = jacket_analysis_files().at("TERLAN.INP");
      const std::size_t at = deck.find(c->deck_from);
      EXPECT_NE(at, std::string::npos);
      if (at != std::string::npos) deck.replace(at, c->deck_from.size(), c->deck_to);
      testsupport::write_file(run.dir.file("TERLAN.INP"), deck);
    }
    if (c != nullptr && c->damaged_mfile) {
      testsupport::write_file(run.dir.file("M21.JXT"), with_coupling_ten_times(jacket_analysis_files().at("M21.JXT")));
    }
    mfile_before = testsupport::read_file(run.dir.file("M21.JXT"));
    FullDiskInSecondVector steps;
    steps.armed = c != nullptr && c->full_disk;
    code = run.ends_with([&] {
      terlan::TerlanContext& ctx = run.ctx;
      terlan::run_to_pile_records(ctx);
      terlan::RUNCOM& rc = ctx.rc();
      if (rc.INTER > 0) {
        terlan::MINDL1(ctx);
        terlan::RUNTRC(ctx, 4, rc.KZERO, rc.KZERO);
      }
      rc.INTER = std::abs(rc.INTER);
      if (rc.IPRT1 != 0) terlan::PRT2(ctx);
      terlan::INCDRV(ctx, steps);
    });
    mlg = testsupport::read_file(run.dir.file("TERLAN.MLG"));
    lis = testsupport::read_file(run.dir.file("TERLAN.LIS"));
  }
  bool has(const std::string& name) const { return testsupport::file_exists(run.dir.file(name)); }
  std::string file(const std::string& name) const { return testsupport::read_file(run.dir.file(name)); }
};

TEST(JacketRun, UndisturbedRunWritesTheFileBack) {
  const JacketRun r(nullptr);
  EXPECT_EQ(r.code, 0) << r.mlg;
  EXPECT_TRUE(r.file("M21.JXT.bak") == r.mfile_before);
  EXPECT_FALSE(r.file("M21.JXT") == r.mfile_before);
  EXPECT_FALSE(contains(r.mlg, "LEFT AS READ"));
}

TEST_P(JacketFailedRun, LeavesTheMFileAsRead) {
  const FailedCase& c = GetParam();
  const JacketRun r(&c);
  EXPECT_EQ(r.code, c.code) << r.mlg;
  EXPECT_TRUE(contains(r.mlg, c.reason)) << r.mlg;
  EXPECT_TRUE(contains(r.mlg, " LOAD VECTOR NO =   1\n")) << r.mlg;
  EXPECT_TRUE(r.file("M21.JXT") == r.mfile_before) << "the failed run wrote the M-file back";
  EXPECT_FALSE(r.has("M21.JXT.bak"));
  EXPECT_FALSE(r.has("M21.JXT.new"));
  EXPECT_TRUE(r.has(".M21.JXT.lock"));
  EXPECT_TRUE(contains(r.mlg, kLeftAsRead + ".JXT\n")) << r.mlg;
  EXPECT_TRUE(contains(r.lis, kLeftAsRead + ".JXT\n")) << r.lis;
  EXPECT_TRUE(contains(r.lis, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(r.mlg, "NORMAL EXIT"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, JacketFailedRun,
    testing::Values(
        // The log line refused is the first of load vector 2; the loss is told on standard error.
        FailedCase{"FullDiskInLoadVector2", "", "", false, true, 608, "\n ERROR EXIT FROM TERLAN\n"},
        FailedCase{"FaultyIncrementLineOfLoadVector2", "\n2 1 50 11 1000 0 0.25 0.0001", "\n2 1 50 11 1000 0 0.2x5 0.0001",
                   false, false, 1, "\n **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION =   604\n"},
        FailedCase{"MechanismInADamagedMFile", "", "", true, false, 1, "\n ***** ERROR MESSAGE :     1420"}),
    [](const testing::TestParamInfo<FailedCase>& i) { return std::string(i.param.name); });

// A run on a direct-access M-file that cannot open its scratch files (the system refuses the first of them,
// SCRATCH.12, for want of space) ends at their open, after the M-file's: its work copy goes and the M-file
// stays as it was found.
TEST(DirectMFile, RunWithoutScratchFilesLeavesTheFileAsRead) {
  const std::string refused = "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"SCRATCH.12\"  IERR=  608\n";
  bool met = false;
  for (int n = 1; n <= 12 && !met; ++n) {
    terlantest::TerlanRun run(false);
    interfacetest::write_jacket_run(run.dir.path(), interfacetest::four_piles(), interfacetest::four_supports(),
                                    testsupport::MFileForm::Feldok);
    const std::string before = testsupport::read_file(run.dir.file("M21.JXD"));
    run.fc.io.fail_after(platform::IoOp::Open, n, ENOSPC);
    const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
    const std::string mlg = run.mlg();
    if (!contains(mlg, refused)) continue;
    met = true;
    EXPECT_EQ(code, 608);
    EXPECT_TRUE(testsupport::read_file(run.dir.file("M21.JXD")) == before);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXD.bak")));
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("M21.JXD.new")));
    EXPECT_TRUE(contains(mlg, kLeftAsRead + ".JXD\n")) << mlg;
    EXPECT_TRUE(contains(testsupport::read_file(run.dir.file("TERLAN.LIS")), kLeftAsRead + ".JXD\n"));
  }
  EXPECT_TRUE(met) << "no run came to the open of SCRATCH.12";
}

}  // namespace
