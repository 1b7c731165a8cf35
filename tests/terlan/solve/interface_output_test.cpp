// Tests of the interface output file INTERF.15: over a sequence of increments with their option T, the file
// must hold, byte for byte, record 1 and the head records of the latest increment that asked for head values
// and, from record NPH + 2 on, the pile records of every increment that asked for them, in the order read
// from the pile data storage file, none overwritten; every byte behind the values zero. The file opens at
// the first increment that asks for it; a failed open leaves it out for the rest of the run.
#include "terlan/solve/interface_output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/units.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"
#include "tests/terlan/solve/results_fixture.hpp"

namespace {

using resultstest::kBlockBytes;
using resultstest::kRecordsPerPile;
using resultstest::PileSpec;
using resultstest::ResultsRun;

// Three piles: two with elements around one without (records of piles 1 and 3 only).
const std::vector<PileSpec> kPiles = {{4, 0}, {0, 2}, {3, 2}};
constexpr std::int32_t kPilesWithElements = 2;

void put_le(std::vector<std::byte>& file, std::size_t at, std::uint64_t v, int bytes) {
  for (int b = 0; b < bytes; ++b) file[at + b] = static_cast<std::byte>((v >> (8 * b)) & 0xFFu);
}

std::uint64_t bits(double v) {
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

void place(std::vector<std::byte>& file, std::size_t at, const std::vector<std::byte>& bytes) {
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string label(const char* what, std::int32_t n) {
  std::string s = std::string(what) + " " + std::to_string(n);
  s.resize(80, ' ');
  return s;
}

// Prepares increment n (load vector 1) with values of its own and returns the pile records the pass reads.
std::vector<std::byte> prepare_increment(ResultsRun& run, std::int32_t n) {
  run.rc().LVEC = 1;
  run.rc().NINC = n;
  run.rc().TITLE2 = label("LOAD VECTOR LABEL", n);
  run.rc().TITLE3 = label("SUPERSTRUCTURE LOAD CASE", n);
  run.put_head_values(n);
  run.put_pile_records(n);
  return run.direct_records(run.rc().NFOLD, 1, kRecordsPerPile * kPilesWithElements);
}

// Record 1 and the head records of increment n, laid out by hand.
void place_head_records(std::vector<std::byte>& file, ResultsRun& run, std::int32_t n) {
  const std::int32_t nph = run.rc().NPH;
  if (file.size() < (nph + 1) * kBlockBytes) file.resize((nph + 1) * kBlockBytes);
  std::fill(file.begin(), file.begin() + static_cast<std::ptrdiff_t>((nph + 1) * kBlockBytes), std::byte{0});
  const std::string t2 = label("LOAD VECTOR LABEL", n), t3 = label("SUPERSTRUCTURE LOAD CASE", n);
  for (std::size_t c = 0; c < 80; ++c) {
    file[c] = static_cast<std::byte>(t2[c]);
    file[80 + c] = static_cast<std::byte>(t3[c]);
  }
  put_le(file, 160, 1, 4);
  put_le(file, 164, static_cast<std::uint64_t>(n), 4);
  for (std::int32_t j = 1; j <= nph; ++j) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      const std::size_t at = j * kBlockBytes + (k - 1) * 16;
      put_le(file, at, bits(run.hv().DSPRES(j, k)), 8);
      put_le(file, at + 8, bits(run.hv().FRCRES(j, k)), 8);
    }
  }
}

struct SequenceCase {
  const char* name;
  std::vector<std::int32_t> T;  // the option of each increment
};

class InterfaceOutputSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(InterfaceOutputSequence, FileHoldsLatestHeadsAndEveryPileRecord) {
  const SequenceCase& c = GetParam();
  ResultsRun run(kPiles);
  const std::int32_t nph = run.rc().NPH;
  std::vector<std::byte> want;
  bool opened = false;
  std::size_t next_pile_block = static_cast<std::size_t>(nph + 1);  // 0-based block of record NPH + 2
  for (std::size_t inc = 0; inc < c.T.size(); ++inc) {
    const std::int32_t n = static_cast<std::int32_t>(inc + 1);
    const std::int32_t T = c.T[inc];
    const std::vector<std::byte> records = prepare_increment(run, n);
    run.rc().IPRT3 = T * 1000 + 121;
    terlan::write_interface_output(run.ctx, "PRT6");
    if (T >= 1 && T <= 3) opened = true;
    if (T == 1 || T == 3) place_head_records(want, run, n);
    if (T == 2 || T == 3) {
      place(want, next_pile_block * kBlockBytes, records);
      next_pile_block += records.size() / kBlockBytes;
      EXPECT_EQ(run.ctx.IRECPT(run.rc().NFOLD), 1) << "the pile data file is rewound after the pass";
    }
    EXPECT_EQ(run.ctx.nf15_open, opened);
  }
  EXPECT_EQ(run.rc().IERR, 0);
  run.fc.io.close(run.rc().nftab.NF15);
  const std::string path = run.dir.file("INTERF.15");
  if (!opened) {
    EXPECT_FALSE(testsupport::file_exists(path));
    return;
  }
  const std::string got = testsupport::read_file(path);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t b = 0; b < want.size(); ++b) {
    ASSERT_EQ(static_cast<std::byte>(got[b]), want[b]) << "byte " << b << " (record " << b / kBlockBytes + 1 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, InterfaceOutputSequence,
    testing::Values(SequenceCase{"HeadsTwice", {1, 1}}, SequenceCase{"PilesTwice", {2, 2}},
                    SequenceCase{"BothTwice", {3, 3}}, SequenceCase{"PilesThenHeadsThenBoth", {2, 1, 3}},
                    SequenceCase{"NothingThenHeads", {0, 1}}, SequenceCase{"NothingThenPiles", {0, 2}},
                    SequenceCase{"BothThenNothingThenBoth", {3, 0, 3}}, SequenceCase{"FourAndAbove", {4, 5}},
                    SequenceCase{"NeverAsked", {0, 0}}),
    [](const testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

TEST(WriteInterfaceOutput, ExistingFileIsKeptAsBackup) {
  ResultsRun run(kPiles);
  testsupport::write_file(run.dir.file("INTERF.15"), "EARLIER RUN");
  prepare_increment(run, 1);
  run.rc().IPRT3 = 1000;
  terlan::write_interface_output(run.ctx, "PRT6");
  run.fc.io.close(run.rc().nftab.NF15);
  EXPECT_EQ(testsupport::read_file(run.dir.file("INTERF.15.bak")), "EARLIER RUN");
  EXPECT_EQ(testsupport::read_file(run.dir.file("INTERF.15")).size(), (run.rc().NPH + 1) * kBlockBytes);
}

// A failed open is reported once; IERR is set back to 0, no later increment tries again and the run goes on.
TEST(WriteInterfaceOutput, FailedOpenIsReportedOnceAndTheFileLeftOut) {
  ResultsRun run(kPiles);
  run.fc.io.fail_after(platform::IoOp::Open, 1, EACCES);
  for (std::int32_t n = 1; n <= 2; ++n) {
    prepare_increment(run, n);
    run.rc().IPRT3 = 3000;
    terlan::write_interface_output(run.ctx, "PRT6");
    EXPECT_EQ(run.rc().IERR, 0);
  }
  EXPECT_TRUE(run.ctx.nf15_disabled);
  EXPECT_FALSE(run.ctx.nf15_open);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("INTERF.15")));
  const std::vector<std::string> log = run.mlg_lines();
  const std::string first = " **** SR/TERLA1 : FILE \"INTERF.15\" NOT POSSIBLE TO OPEN, NO PILE/STRUCT. INTERF. SOLUTION ";
  ASSERT_EQ(std::count(log.begin(), log.end(), first), 1);
  const auto at = std::find(log.begin(), log.end(), first);
  ASSERT_NE(at, log.begin());
  EXPECT_EQ(*(at - 1), "");
  ASSERT_NE(at + 1, log.end());
  EXPECT_EQ(*(at + 1), "      NEITHER/NOR NF12/NF13 DATA MAY BE STORED. IERR=  600");
}

// The message names the results routine of the route.
TEST(WriteInterfaceOutput, UnreadablePileRecordEndsTheRun) {
  for (const std::string routine : {"PRT6", "PRT6_KDMR"}) {
    ResultsRun run(kPiles);
    run.rc().NINC = 1;
    run.rc().LVEC = 1;
    run.rc().IPRT3 = 2000;  // nothing was written to the pile data file
    const std::int32_t code = run.ends_with([&] { terlan::write_interface_output(run.ctx, routine); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -9999);
    const std::string line = " ERROR OCCURED IN SR/" + routine + "    PILE,LOCATION =    1    1";
    for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << routine;
    }
    const std::vector<std::string> lis = run.lis_lines();
    EXPECT_NE(std::find(lis.begin(), lis.end(), " ERROR EXIT FROM TERLAN"), lis.end());
  }
}

// ---- whole runs ----------------------------------------------------------------------------------------

// One pile on linear springs under a head load, two increments with the given options T.
solvetest::LinearModel one_pile_model(std::int32_t t1, std::int32_t t2) {
  solvetest::LinearModel m;
  m.piles = {solvetest::vertical_pile(0.0, 0.0, 0.0, 12.0, 6)};
  solvetest::ModelLoadVector v;
  v.loads = {{1, {50.0, 0.0, 400.0, 0.0, 0.0, 0.0}}};
  v.increments = {solvetest::IncrementLine{}, solvetest::IncrementLine{}};
  v.increments[0].qtot = 0.5;
  v.increments[0].iprt3 = t1 * 1000;
  v.increments[1].iprt3 = t2 * 1000;
  m.vectors = {v};
  return m;
}

TEST(WriteInterfaceOutput, WholeRunOpensTheFileAtTheFirstIncrementThatAsks) {
  terlantest::TerlanRun run(false);
  solvetest::write_linear_model(run.dir.path(), one_pile_model(0, 1));
  EXPECT_EQ(run.ends_with([&] { terlan::TERLA1(run.ctx); }), 0) << run.mlg();
  const std::string file = testsupport::read_file(run.dir.file("INTERF.15"));
  ASSERT_EQ(file.size(), 2 * kBlockBytes);
  EXPECT_EQ(file.substr(160, 8), std::string("\x01\0\0\0\x02\0\0\0", 8)) << "load vector 1, increment 2";
  EXPECT_EQ(file.substr(0, 80), std::string(run.ctx.rc().TITLE2.view()));
}

// INTERF.15 cannot be moved aside (its backup name is taken by a directory): the open fails, the message
// comes once, nothing is written and the run ends normally.
TEST(WriteInterfaceOutput, WholeRunGoesOnWithoutTheFileWhenItCannotBeOpened) {
  terlantest::TerlanRun run(false);
  solvetest::write_linear_model(run.dir.path(), one_pile_model(1, 3));
  testsupport::write_file(run.dir.file("INTERF.15"), "KEPT");
  std::filesystem::create_directories(run.dir.file("INTERF.15.bak") + "/inside");
  EXPECT_EQ(run.ends_with([&] { terlan::TERLA1(run.ctx); }), 0);
  const std::string mlg = run.mlg();
  const std::string message = "\n **** SR/TERLA1 : FILE \"INTERF.15\" NOT POSSIBLE TO OPEN, NO PILE/STRUCT. INTERF. "
                              "SOLUTION \n      NEITHER/NOR NF12/NF13 DATA MAY BE STORED. IERR=  601\n";
  const std::size_t at = mlg.find(message);
  ASSERT_NE(at, std::string::npos) << mlg;
  EXPECT_EQ(mlg.find("INTERF.15\" NOT POSSIBLE", at + message.size()), std::string::npos) << "one attempt only";
  EXPECT_NE(mlg.find(" NORMAL EXIT FROM TERLAN"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(run.dir.file("INTERF.15")), "KEPT");
}

}  // namespace
