// The load-vector routine LOAD on the LOAD.09 route: vectors read in sequence, the faults of the file and
// their ends, the group loads moved to their head, the print switch, the listing blocks, the calls of
// ZERJAC and the restart condition; and a LOAD.09 written by the pile-model generator.
// With a jacket: the superstructure's load vectors of an M-file written in-process, turned into the
// analysis axes (checked against the turning worked out by hand), added to LOAD.09's loads or standing
// alone, missing records, the faults of the file and LOAD_KDMR's addressing by the M-file node.
#include "terlan/solve/load_vectors.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/load_file.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/support_matching.hpp"
#include "terlan/model/work_arrays.hpp"
#include "tests/support/load_file_writer.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/mfile_builder.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/wodrix/generator_fixture.hpp"
#include "wodrix/input_reader.hpp"
#include "wodrix/load_vectors.hpp"
#include "wodrix/pilctl.hpp"

namespace {

using testsupport::LoadVectorDesc;
using testsupport::PileLoad;

constexpr std::int32_t kReturned = -9999;

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// A run with NPH piles, NLPH of them loaded from LOAD.09, three load vectors of 10, 20 and 30 increments
// (keep code 0, factors 1), heads at the origin and no restart.
struct LoadRun : terlantest::TerlanRun {
  explicit LoadRun(std::int32_t nph = 3, std::int32_t nlph = 3) {
    terlan::RUNCOM& r = ctx.rc();
    r.NPH = nph;
    r.NLPH = nlph;
    r.LOAPIL = 1;
    r.NUMVEC = 3;
    for (std::int32_t k = 1; k <= 3; ++k) {
      terlan::LoadVector& lv = ctx.lvtab(k);
      lv.NUMINC = 10 * k;
      lv.KEEP = 0;
      lv.VECFAC = {1.0, 1.0, 1.0};
    }
    for (std::int32_t k = 1; k <= 3; ++k) r.COS(k, k) = 1.0;
  }

  terlan::RUNCOM& rc() { return ctx.rc(); }
  terlan::HEADVL& hv() { return *ctx.headvl; }

  // LOAD.09 on NF9, opened as the run control opens it.
  void open_file() {
    platform::OpenRequest r;
    r.path = "LOAD.09";
    r.status = "OLD";
    r.form = platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(rc().nftab.NF9, r), 0);
  }
  void file(const std::vector<LoadVectorDesc>& vectors) {
    testsupport::write_load_file(dir.file("LOAD.09"), vectors);
    open_file();
  }
  void raw_file(const std::string& bytes) {
    testsupport::write_file(dir.file("LOAD.09"), bytes);
    open_file();
  }

  // LOAD for load vector LC; the exit code when it ended the run, kReturned when it returned.
  std::int32_t load(std::int32_t LC) {
    rc().LVEC = LC;
    return ends_with([&] { terlan::LOAD(ctx); });
  }
};

// The vector of three loaded piles used by most cases: pile k carries (k, 10k, 100k, -k, -10k, -100k).
LoadVectorDesc three_piles(const std::string& label, double scale = 1.0) {
  LoadVectorDesc v;
  v.label = label;
  for (std::int32_t k = 1; k <= 3; ++k) {
    const double a = scale * k;
    v.loads.push_back({k, {a, 10 * a, 100 * a, -a, -10 * a, -100 * a}});
  }
  return v;
}

std::string framed(const std::string& data) {
  const auto n = static_cast<std::int32_t>(data.size());
  return testsupport::le_i32(n) + data + testsupport::le_i32(n);
}
std::string pile_record(std::int32_t pile, std::size_t reals) {
  std::string s = testsupport::le_i32(pile);
  for (std::size_t k = 0; k < reals; ++k) s += testsupport::le_f64(1.0);
  return s;
}

TEST(LOAD, ThreeVectorsInSequence) {
  LoadRun run;
  run.ctx.lvtab(2).VECFAC = {2.0, 0.5, 0.25};
  run.ctx.lvtab(3).KEEP = 1;
  LoadVectorDesc third;
  third.label = "THIRD";
  third.loads = {{2, {7, 0, 0, 0, 0, 0}}, {2, {0, 0, 8, 0, 0, 0}}, {3, {0, 0, 0, 0, 0, 9}}};
  run.file({three_piles("FIRST"), three_piles("SECOND", 3.0), third});
  for (std::int32_t i = 1; i <= 3; ++i) run.hv().HLCORR(i, 2) = 5.0;

  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "FIRST");
  EXPECT_EQ(run.rc().NUMINC, 10);
  EXPECT_EQ(run.hv().FIXLOD(2, 3), 200.0);
  EXPECT_EQ(run.hv().FIXLOD(3, 6), -300.0);
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(run.hv().HLCORR(i, 2), 0.0) << i;

  ASSERT_EQ(run.load(2), kReturned) << run.mlg();
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "SECOND");
  EXPECT_EQ(run.rc().NUMINC, 20);
  EXPECT_EQ(run.rc().VFACT(1), 2.0);
  EXPECT_EQ(run.rc().VFACT(2), 0.5);
  EXPECT_EQ(run.rc().VFACT(3), 0.25);
  EXPECT_EQ(run.hv().FIXLOD(1, 1), 6.0);  // 3 x 1 in the file, times the vector factor 2
  EXPECT_EQ(run.hv().FIXLOD(3, 5), -180.0);

  // The same pile twice: its second record gives its loads; a pile without a record has none.
  ASSERT_EQ(run.load(3), kReturned) << run.mlg();
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "THIRD");
  EXPECT_EQ(run.rc().KEEP, 1);
  for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(run.hv().FIXLOD(1, c), 0.0) << c;
  EXPECT_EQ(run.hv().FIXLOD(2, 1), 0.0);
  EXPECT_EQ(run.hv().FIXLOD(2, 3), 8.0);
  EXPECT_EQ(run.hv().FIXLOD(3, 6), 9.0);

  const std::string mlg = run.mlg();
  const std::string dashes(20, '-');
  EXPECT_TRUE(contains(mlg, "\n\n " + dashes + "\n LOAD VECTOR NO =   2\n " + dashes + "\n\n SECOND" +
                                std::string(74, ' ') + "\n\n"))
      << mlg;
  const std::string lis = run.lis();
  const std::string d24(24, '-');
  EXPECT_TRUE(contains(lis, "\n\n " + d24 + "\n LOAD VECTOR NUMBER =   2\n " + d24 +
                                "\n\n LOAD VECTOR LABEL (WODRIX) : SECOND" + std::string(74, ' ') +
                                "\n LOAD VECTOR LABEL (JACKET) : " + std::string(80, ' ') +
                                "\n\n NUMBER OF LOAD INCREMENTS =     20\n\n START CONDITION CODE      =      0\n\n"
                                " LOAD VECTOR MULTIPLIER    =    2.000\n\n SOIL DISPL  MULTIPLIER    =    0.500\n\n"
                                " POINT FORCE MULTIPLIER    =    0.250\n"))
      << lis;
  EXPECT_TRUE(contains(lis, " LOAD VECTOR NUMBER =   3\n"));
  EXPECT_FALSE(contains(lis, "FIXED INTERFACE LOAD VECTOR"));
}

// The faults of LOAD.09 and of its contents: each prints its text on the message log and ends the run as
// an error, with a non-zero status.
struct FileFault {
  std::string name;
  std::string bytes;  // the file; "<none>" leaves LOAD.09 unopened
  std::int32_t LC;    // the load vector that meets the fault (vectors before it read well)
  std::string text;
  std::int32_t status;  // IERR at the end
};

class LOADFileFaults : public testing::TestWithParam<FileFault> {};

TEST_P(LOADFileFaults, EndTheRunWithTheirText) {
  const FileFault& f = GetParam();
  LoadRun run;
  if (f.bytes != "<none>") run.raw_file(f.bytes);
  for (std::int32_t lc = 1; lc < f.LC; ++lc) ASSERT_EQ(run.load(lc), kReturned) << run.mlg();
  const std::int32_t code = run.load(f.LC);
  EXPECT_NE(code, kReturned);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_EQ(run.rc().IERR, f.status);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, f.text)) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT")) << mlg;
}

std::string good_vector(std::int32_t first_pile = 1) {
  std::string s = framed("LABEL" + std::string(75, ' ')) + framed(testsupport::le_i32(3));
  for (std::int32_t k = 0; k < 3; ++k) s += framed(pile_record(first_pile + k, 6));
  return s;
}
std::string vector_with_piles(std::int32_t a, std::int32_t b, std::int32_t c) {
  return framed(std::string(80, 'L')) + framed(testsupport::le_i32(3)) + framed(pile_record(a, 6)) +
         framed(pile_record(b, 6)) + framed(pile_record(c, 6));
}

const std::string kEndOfFile = "\n **** SR/LOAD : END-OF-FILE AT UNIT \"9\"\n";
const std::string kReadError = "\n **** SR/LOAD : ERROR TRYING TO READ FILE \"9\"\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, LOADFileFaults,
    testing::Values(
        FileFault{"CountNotNlph", framed(std::string(80, ' ')) + framed(testsupport::le_i32(2)), 1,
                  "\n ***** ERROR MESSAGE :      820       2       3   0.000E+00\n", 1},
        FileFault{"EndOfFileAtSecondVector", good_vector(), 2, kEndOfFile, platform::iostat::kEndOfFile},
        FileFault{"EndOfFileInsidePileRecords",
                  framed(std::string(80, ' ')) + framed(testsupport::le_i32(3)) + framed(pile_record(1, 6)), 1,
                  kEndOfFile, platform::iostat::kEndOfFile},
        FileFault{"MissingFileNeverOpened", "<none>", 1, kReadError, platform::iostat::kNotOpen},
        FileFault{"CountRecordOfEightBytes",
                  framed(std::string(80, ' ')) + framed(testsupport::le_i32(3) + testsupport::le_i32(0)), 1,
                  kReadError, 1},
        FileFault{"PileRecordOfFortyEightBytes",
                  framed(std::string(80, ' ')) + framed(testsupport::le_i32(3)) + framed(pile_record(1, 6)) +
                      framed(std::string(48, '\0')),
                  1, kReadError, 1},
        FileFault{"LabelOfEightyOneBytes", framed(std::string(81, ' ')), 1, kReadError, 1},
        FileFault{"BrokenFrame", framed(std::string(80, ' ')).substr(0, 60), 1, kReadError,
                  platform::iostat::kBadUnformattedStructure},
        FileFault{"PileNumberZero", vector_with_piles(1, 0, 3), 1,
                  "\n **** SR/LOAD : PILE NUMBER OUT OF RANGE AT UNIT \"9\"\n  LOAD VECTOR,RECORD,PILE,NPH=    1    2"
                  "    0    3\n",
                  1},
        FileFault{"PileNumberPastNph", good_vector() + vector_with_piles(4, 1, 2), 2,
                  "\n **** SR/LOAD : PILE NUMBER OUT OF RANGE AT UNIT \"9\"\n  LOAD VECTOR,RECORD,PILE,NPH=    2    1"
                  "    4    3\n",
                  1}),
    [](const testing::TestParamInfo<FileFault>& info) { return info.param.name; });

// ---- the count of the load vectors at the open ---------------------------------------------------------

struct CountCase {
  const char* name;
  std::string bytes;
  std::int32_t numvec;
  std::int32_t status;  // of the end; 0: the count takes the file
  std::int32_t held;    // load vectors read whole before the end
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
class LoadFileCount : public testing::TestWithParam<CountCase> {};

// The count at the open reads the file as the vector reading does. A file that holds the NUMVEC load
// vectors the deck asks for (or more) is taken, and LOAD then reads each of them; one that holds fewer, or
// one whose record is cut short or has another length, ends the run with the line that names what it
// holds and what the deck asks for, and with the status that the vector reading, left to itself, ends
// with at that load vector (so that the run's exit status is what it was, only sooner).
TEST_P(LoadFileCount, TakesTheFileOrEndsTheRunWithTheReadingsStatus) {
  const CountCase& c = GetParam();
  LoadRun run;
  run.rc().NUMVEC = c.numvec;
  run.raw_file(c.bytes);
  const std::int32_t code = run.ends_with([&] { terlan::count_load_vectors(run.ctx); });
  const std::string mlg = run.mlg();
  if (c.status == 0) {
    ASSERT_EQ(code, kReturned) << mlg;
    EXPECT_FALSE(contains(mlg, "SR/TERLA1")) << mlg;
    for (std::int32_t lc = 1; lc <= c.numvec; ++lc) ASSERT_EQ(run.load(lc), kReturned) << lc << run.mlg();
    EXPECT_EQ(run.rc().TITLE2.trimmed(), "LABEL");
    return;
  }
  EXPECT_EQ(run.rc().IERR, c.status);
  EXPECT_EQ(platform::exit_status(code), platform::exit_status(c.status));
  const auto i5 = [](std::int32_t v) {
    const std::string t = std::to_string(v);
    return std::string(5 - t.size(), ' ') + t;
  };
  EXPECT_TRUE(contains(mlg, "\n **** SR/TERLA1 : FILE \"LOAD.09\" HOLDS FEWER LOAD VECTORS THAN NUMVEC  HELD,NUMVEC=" +
                                i5(c.held) + i5(c.numvec) + "  IERR=" + i5(c.status) + "\n\n ERROR EXIT FROM TERLAN\n"))
      << mlg;
  EXPECT_FALSE(contains(mlg, "SR/LOAD")) << mlg;

  // The vector reading on the same file: the earlier vectors are read, and the one the count stopped at
  // ends the run with the same status.
  LoadRun reading;
  reading.rc().NUMVEC = c.numvec;
  reading.raw_file(c.bytes);
  for (std::int32_t lc = 1; lc <= c.held; ++lc) ASSERT_EQ(reading.load(lc), kReturned) << lc << reading.mlg();
  EXPECT_NE(reading.load(c.held + 1), kReturned);
  EXPECT_EQ(reading.rc().IERR, c.status) << reading.mlg();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadFileCount,
    testing::Values(
        CountCase{"AsManyAsAsked", good_vector() + good_vector() + good_vector(), 3, 0, 3},
        CountCase{"MoreThanAsked", good_vector() + good_vector() + good_vector(), 2, 0, 2},
        CountCase{"OneOfThree", good_vector(), 3, platform::iostat::kEndOfFile, 1},
        CountCase{"Empty", "", 1, platform::iostat::kEndOfFile, 0},
        CountCase{"EndsInsidePileRecords",
                  good_vector() + framed(std::string(80, ' ')) + framed(testsupport::le_i32(3)) +
                      framed(pile_record(1, 6)),
                  2, platform::iostat::kEndOfFile, 1},
        CountCase{"RecordCutShort", good_vector() + good_vector() + good_vector().substr(0, 150), 3,
                  platform::iostat::kBadUnformattedStructure, 2},
        CountCase{"PileRecordOfFortyEightBytes",
                  good_vector() + framed(std::string(80, ' ')) + framed(testsupport::le_i32(3)) +
                      framed(std::string(48, '\0')),
                  3, 1, 1}),
    [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// A count record other than NLPH stops the count without a word: the vector reading reports it at its
// load vector (error 820), as it did before the count.
TEST(LoadFileCount, CountOtherThanTheLoadedPilesIsLeftToItsVector) {
  LoadRun run;
  run.raw_file(good_vector() + framed(std::string(80, ' ')) + framed(testsupport::le_i32(2)));
  ASSERT_EQ(run.ends_with([&] { terlan::count_load_vectors(run.ctx); }), kReturned) << run.mlg();
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  EXPECT_NE(run.load(2), kReturned);
  EXPECT_TRUE(contains(run.mlg(), "\n ***** ERROR MESSAGE :      820       2       3   0.000E+00\n")) << run.mlg();
}

// A failed read of NF9 (the record layer's EIO) ends with the read-error text and the read's status.
TEST(LOAD, InjectedReadFailureIsAnErrorEnd) {
  LoadRun run;
  run.file({three_piles("FIRST"), three_piles("SECOND")});
  ASSERT_EQ(run.load(1), kReturned);
  run.fc.io.fail_after(platform::IoOp::Read, 3, EIO);
  const std::int32_t code = run.load(2);
  EXPECT_NE(code, kReturned);
  EXPECT_EQ(run.rc().IERR, platform::iostat::kReadError);
  EXPECT_EQ(platform::exit_status(code), platform::iostat::kReadError);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, kReadError + "\n ERROR EXIT FROM TERLAN\n")) << mlg;
}

// The file is rewound at the first load vector only: a second start of vector 1 reads it from the top,
// any later vector goes on where the previous one stopped.
TEST(LOAD, RewindsOnlyAtTheFirstVector) {
  LoadRun run;
  run.file({three_piles("FIRST"), three_piles("SECOND"), three_piles("THIRD")});
  ASSERT_EQ(run.load(1), kReturned);
  ASSERT_EQ(run.load(2), kReturned);
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "SECOND");
  ASSERT_EQ(run.load(1), kReturned);
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "FIRST");
}

TEST(LOAD, NoLoadedPilesReadsNothing) {
  LoadRun run(3, 0);  // LOAD.09 never opened: a read would fail
  run.hv().FIXLOD(2, 3) = 4.0;
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(run.hv().FIXLOD(2, c), 0.0);
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "");
}

// A refused INSM11 call while TRAN66 is built (here its trace line cannot be written) ends the run with
// INSM11's status.
TEST(LOAD, MatrixInsertionFailureEndsTheRun) {
  LoadRun run;
  run.file({three_piles("FIRST")});
  run.ctx.fs.IPSW01 = 1;
  run.ctx.fs.IW = 77;
  const std::int32_t code = run.load(1);
  EXPECT_NE(code, kReturned);
  EXPECT_EQ(run.rc().IERR, -1);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

TEST(BuildTran66, CosineMatrixTwiceOnTheDiagonal) {
  LoadRun run;
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t j = 1; j <= 3; ++j) run.rc().COS(i, j) = 10.0 * i + j;
  }
  platform::OneBased<double, 6, 6> T{"TRAN66"};
  T.fill(99.0);
  std::int64_t status = 5;
  terlan::build_tran66(run.ctx, T, status);
  EXPECT_EQ(status, 0);
  for (std::int32_t i = 1; i <= 6; ++i) {
    for (std::int32_t j = 1; j <= 6; ++j) {
      const bool same_block = (i <= 3) == (j <= 3);
      const double want = same_block ? 10.0 * ((i - 1) % 3 + 1) + ((j - 1) % 3 + 1) : 0.0;
      EXPECT_EQ(T(i, j), want) << i << "," << j;
    }
  }
}

// Pile 1 is the head of a group, at (2, 3); pile 2 lies 10 in x from it, pile 3 at (-1, 7).
struct GroupRun : LoadRun {
  GroupRun() : LoadRun(3, 3) {
    terlan::RUNCOM& r = rc();
    r.IGROUP = 1;
    r.IFIX(1) = 1;
    r.IFIX(2) = 1;
    r.IFIX(3) = 1;
    terlan::PILGEO& g = *ctx.pilgeo;
    g.XNOD(1, 1) = 2.0;
    g.YNOD(1, 1) = 3.0;
    g.XNOD(1, 2) = 12.0;
    g.YNOD(1, 2) = 3.0;
    g.XNOD(1, 3) = 1.0;
    g.YNOD(1, 3) = 10.0;
  }
};

TEST(LOAD, MemberLoadMovesToItsGroupHead) {
  GroupRun run;
  LoadVectorDesc v;
  v.label = "GROUP";
  v.loads = {{1, {}}, {2, {0, 0, 1, 0, 0, 0}}, {3, {}}};
  run.file({v});
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  EXPECT_EQ(run.hv().FIXLOD(1, 3), 1.0);
  EXPECT_EQ(run.hv().FIXLOD(1, 5), -10.0);
  for (const std::int32_t c : {1, 2, 4, 6}) EXPECT_EQ(run.hv().FIXLOD(1, c), 0.0) << c;
  for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(run.hv().FIXLOD(2, c), 0.0) << c;
}

// The moved load is statically equivalent: at the head it adds the member's forces and the moment of those
// forces about the head, r x F with r = (dx, dy, 0), to the member's own moments.
TEST(LOAD, GroupLoadsAreStaticallyEquivalentAtTheHead) {
  GroupRun run;
  LoadVectorDesc v;
  v.label = "GROUP";
  const std::array<double, 6> head{1, 2, 3, 4, 5, 6};
  const std::array<double, 6> m2{0.5, -1.5, 2.5, 3.0, -4.0, 0.25};
  const std::array<double, 6> m3{-2, 4, -8, 1, 1, 1};
  v.loads = {{1, head}, {2, m2}, {3, m3}};
  run.file({v});
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  std::array<double, 6> want = head;
  for (const auto& [F, dx, dy] : {std::tuple{m2, 10.0, 0.0}, std::tuple{m3, -1.0, 7.0}}) {
    for (int c = 0; c < 3; ++c) want[c] += F[c];
    want[3] += F[3] + (dy * F[2] - 0.0 * F[1]);
    want[4] += F[4] + (0.0 * F[0] - dx * F[2]);
    want[5] += F[5] + (dx * F[1] - dy * F[0]);
  }
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_NEAR(run.hv().FIXLOD(1, c), want[static_cast<std::size_t>(c - 1)], 1e-12) << c;
    EXPECT_EQ(run.hv().FIXLOD(2, c), 0.0);
    EXPECT_EQ(run.hv().FIXLOD(3, c), 0.0);
  }
}

// The print switch comes from SUBMODE at the first load vector only, and is kept.
struct PrintSwitch {
  std::string name;
  std::int32_t submode_first, submode_second;
  bool table_first, table_second;
  std::int32_t submode_after_second;
};

class LOADPrintSwitch : public testing::TestWithParam<PrintSwitch> {};

TEST_P(LOADPrintSwitch, TakenAtTheFirstVectorOnly) {
  const PrintSwitch& p = GetParam();
  LoadRun run;
  run.file({three_piles("FIRST"), three_piles("SECOND")});
  const auto tables = [&] {
    const std::string lis = run.lis();
    std::size_t n = 0;
    for (std::size_t at = lis.find("FIXED INTERFACE LOAD VECTOR"); at != std::string::npos;
         at = lis.find("FIXED INTERFACE LOAD VECTOR", at + 1)) {
      ++n;
    }
    return n;
  };
  run.rc().SUBMODE = p.submode_first;
  ASSERT_EQ(run.load(1), kReturned);
  EXPECT_EQ(run.rc().SUBMODE, 0);
  EXPECT_EQ(tables(), p.table_first ? 1u : 0u);
  run.rc().SUBMODE = p.submode_second;
  ASSERT_EQ(run.load(2), kReturned);
  EXPECT_EQ(run.rc().SUBMODE, p.submode_after_second);
  EXPECT_EQ(tables(), (p.table_first ? 1u : 0u) + (p.table_second ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Rows, LOADPrintSwitch,
                         testing::Values(PrintSwitch{"SetAtFirstKept", 1, 0, true, true, 0},
                                         PrintSwitch{"SetOnlyLaterIgnored", 0, 1, false, false, 1},
                                         PrintSwitch{"NeitherPrints", 0, 0, false, false, 0}),
                         [](const testing::TestParamInfo<PrintSwitch>& info) { return info.param.name; });

// The table of six piles: a blank line after the fifth, then the resultant about the origin. Pile i has
// its head at (i, 2i, 3) and carries Fz = i, pile 1 also Fx = 1: S3 = 21, S4 = sum 2i.i = 182,
// S5 = 3.1 - sum i.i = -88, S6 = -2.1 = -2.
TEST(LOAD, FixedLoadTableAndResultant) {
  LoadRun run(6, 6);
  LoadVectorDesc v;
  v.label = "TABLE";
  for (std::int32_t i = 1; i <= 6; ++i) {
    v.loads.push_back({i, {i == 1 ? 1.0 : 0.0, 0, static_cast<double>(i), 0, 0, 0}});
    run.ctx.pilgeo->XNOD(1, i) = i;
    run.ctx.pilgeo->YNOD(1, i) = 2.0 * i;
    run.ctx.pilgeo->ZNOD(1, i) = 3.0;
  }
  run.file({v});
  run.rc().SUBMODE = 1;
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  const std::string zero = "  0.000E+00";
  const auto line = [&](const std::string& pile, const std::string& fx, const std::string& fz) {
    return pile + " " + fx + zero + fz + zero + zero + zero + "\n";
  };
  const std::string want =
      "\n\n FIXED INTERFACE LOAD VECTOR\n " + std::string(27, '*') +
      "\n\n  PILE     X          Y          Z         XX         YY         ZZ\n\n" +
      line("   1", "  1.000E+00", "  1.000E+00") + line("   2", zero, "  2.000E+00") +
      line("   3", zero, "  3.000E+00") + line("   4", zero, "  4.000E+00") + line("   5", zero, "  5.000E+00") +
      " \n" + line("   6", zero, "  6.000E+00") +
      "\n       SUM OF FIXED FORCES AND MOMENTS WITH RESPECT TO ORIGIN\n\n       1.000E+00  0.000E+00  2.100E+01"
      "  1.820E+02 -8.800E+01 -2.000E+00\n";
  const std::string lis = run.lis();
  EXPECT_TRUE(contains(lis, want)) << lis;
}

// The start of a vector against its keep code: KEEP 0 clears the resulting head values (ZERJAC), KEEP 1
// goes on from them. The restart file is read at the first vector and at every later one whose keep code
// is not 1, when a restart file was given for reading (ISTART neither 0 nor 10). The file given here holds
// the three piles without elements: head values (1, 2, ..., 12) x pile and interaction forces 7 x pile, so
// that a read shows in NODFRC of elements 1..50, and with units digit 2 in the resulting head values.
struct StartCase {
  std::int32_t LC, KEEP, ISTART;
  bool cleared;
  bool reads_restart;
};

class LOADStart : public testing::TestWithParam<StartCase> {};

std::string restart_of_three_dummy_piles() {
  std::string first = std::string(80, 'R') + testsupport::le_i32(3);
  for (std::int32_t i = 1; i <= 3; ++i) first += testsupport::le_i32(0);
  std::string s = framed(first);
  for (std::int32_t i = 1; i <= 3; ++i) {
    std::string head;
    for (std::int32_t v = 1; v <= 12; ++v) head += testsupport::le_f64(static_cast<double>(v * i));
    s += framed(head);
    for (std::int32_t k = 1; k <= 3; ++k) {
      std::string forces;
      for (std::int32_t e = 1; e <= 50; ++e) forces += testsupport::le_f64(7.0 * i);
      s += framed(forces);
    }
  }
  return s;
}

TEST_P(LOADStart, ClearsAndReadsRestartByKeepCode) {
  const StartCase& s = GetParam();
  LoadRun run;
  run.rc().NFOLD = run.rc().nftab.NF12;
  run.rc().NFNEW = run.rc().nftab.NF13;
  std::vector<LoadVectorDesc> vectors;
  for (std::int32_t k = 1; k <= s.LC; ++k) vectors.push_back(three_piles("V"));
  run.file(vectors);
  for (std::int32_t lc = 1; lc < s.LC; ++lc) ASSERT_EQ(run.load(lc), kReturned);
  // The restart unit as the run control opens it for this start code.
  testsupport::write_file(run.dir.file("RESTART.17"), restart_of_three_dummy_piles());
  run.rc().ISTART = s.ISTART;
  terlan::open_restart_unit(run.ctx);
  ASSERT_EQ(run.rc().IERR, 0) << run.mlg();
  run.ctx.lvtab(s.LC).KEEP = s.KEEP;
  for (std::int32_t i = 1; i <= 3; ++i) {
    run.hv().DSPRES(i, 3) = 1.0;
    run.hv().FRCRES(i, 6) = 2.0;
    run.ctx.NODFRC(i, 1, 1) = 3.0;
    run.ctx.NODFRC(i, 100, 3) = 3.0;
  }
  ASSERT_EQ(run.load(s.LC), kReturned) << run.mlg();
  const bool read = contains(run.lis(), " RE-START VALUES HAVE BEEN READ FROM FILE NF17=   17");
  EXPECT_EQ(read, s.reads_restart);
  const bool resulting_kept = s.ISTART % 10 == 2;
  for (std::int32_t i = 1; i <= 3; ++i) {
    // Beyond the 50 elements of the file only ZERJAC acts.
    EXPECT_EQ(run.ctx.NODFRC(i, 100, 3), s.cleared ? 0.0 : 3.0) << i;
    if (s.reads_restart) {
      EXPECT_EQ(run.ctx.NODFRC(i, 1, 1), 7.0 * i) << i;
      EXPECT_EQ(run.hv().DSPRES(i, 3), resulting_kept ? 5.0 * i : 0.0) << i;
      EXPECT_EQ(run.hv().FRCRES(i, 6), resulting_kept ? 12.0 * i : 0.0) << i;
    } else {
      EXPECT_EQ(run.ctx.NODFRC(i, 1, 1), s.cleared ? 0.0 : 3.0) << i;
      EXPECT_EQ(run.hv().DSPRES(i, 3), s.cleared ? 0.0 : 1.0) << i;
      EXPECT_EQ(run.hv().FRCRES(i, 6), s.cleared ? 0.0 : 2.0) << i;
    }
  }
  EXPECT_EQ(terlan::restart_read_at_load(s.LC, s.KEEP, s.ISTART), s.reads_restart);
}

INSTANTIATE_TEST_SUITE_P(Rows, LOADStart,
                         testing::Values(StartCase{1, 0, 0, true, false}, StartCase{1, 1, 1, false, true},
                                         StartCase{1, 0, 10, true, false}, StartCase{1, 0, 11, true, true},
                                         StartCase{1, 0, 12, true, true}, StartCase{2, 1, 1, false, false},
                                         StartCase{2, 0, 1, true, true}, StartCase{2, 0, 2, true, true},
                                         StartCase{3, 1, 11, false, false}, StartCase{3, 1, 12, false, false},
                                         StartCase{3, 0, 10, true, false}));

// ZERJAC at the start of a vector clears every pile 1..NPH and nothing beyond.
TEST(ZERJAC, StartOfVectorClearsResultsOfEveryPile) {
  LoadRun run(2, 2);
  terlan::HEADVL& hv = run.hv();
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t c = 1; c <= 6; ++c) {
      hv.DSPRES(i, c) = 1.0;
      hv.FRCRES(i, c) = 1.0;
      hv.DSPINC(i, c) = 1.0;
    }
    for (std::int32_t n = 1; n <= 100; ++n) run.ctx.NODFRC(i, n, 2) = 1.0;
  }
  run.rc().LVEC = 4;
  terlan::ZERJAC(run.ctx);
  for (std::int32_t i = 1; i <= 2; ++i) {
    for (std::int32_t c = 1; c <= 6; ++c) {
      EXPECT_EQ(hv.DSPRES(i, c), 0.0);
      EXPECT_EQ(hv.FRCRES(i, c), 0.0);
      EXPECT_EQ(hv.DSPINC(i, c), 1.0);
    }
    for (std::int32_t n = 1; n <= 100; ++n) EXPECT_EQ(run.ctx.NODFRC(i, n, 2), 0.0);
  }
  EXPECT_EQ(hv.DSPRES(3, 1), 1.0);
  EXPECT_EQ(run.ctx.NODFRC(3, 50, 2), 1.0);
}

// The writer of the tests and the analysis' reader agree record for record.
TEST(LOAD, WriterRecordSizes) {
  testsupport::TempDir dir;
  LoadVectorDesc v = three_piles("X");
  v.count = 7;
  testsupport::write_load_file(dir.file("LOAD.09"), {v});
  const auto sizes = testsupport::framed_sizes(testsupport::read_file(dir.file("LOAD.09")));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{80, 4, 52, 52, 52}));
  const auto records = testsupport::framed_records(testsupport::read_file(dir.file("LOAD.09")));
  EXPECT_EQ(testsupport::i32_at(records[1], 0), 7);
}

// A LOAD.09 written by the pile-model generator from its four-pile example with a second vector passes
// the reader: forces and moments as the generator scaled them, times the analysis' vector factor.
TEST(LOAD, FileOfThePileModelGenerator) {
  std::string bytes;
  {
    wodrixtest::GeneratorRun gen;
    auto deck = terlantest::split_lines(
        testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/wodrix/four_piles_dummy.inp"));
    ASSERT_EQ(deck[9], "  1");
    deck[9] = "  2";  // NLOAD
    ASSERT_EQ(deck.back(), "END");
    deck.insert(deck.end() - 1, {"SECOND LOAD VECTOR", "  4", "  0.5", "  NP FX FY FZ MX MY MZ", "  4 0 0 10 0 0 0",
                                 "  3 0 2 0 0 0 0", "  2 0 0 0 6 0 0", "  1 0 0 0 0 0 8"});
    gen.open_input(deck);
    wodrix::INITPL(gen.wc());
    wodrix::READPI(gen.wc());
    ASSERT_EQ(gen.pc().IERR, 0) << gen.messages();
    gen.open_output(gen.pc().NFLOAD, "LOAD.09", true);
    wodrix::LOADS(gen.wc());
    ASSERT_EQ(gen.pc().IERR, 0) << gen.messages();
    bytes = gen.closed_text(gen.pc().NFLOAD, "LOAD.09");
  }
  LoadRun run(5, 4);
  run.ctx.lvtab(2).VECFAC = {3.0, 1.0, 1.0};
  run.raw_file(bytes);
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "FIRST LOAD VECTOR");
  EXPECT_EQ(run.hv().FIXLOD(1, 1), 100.0);
  EXPECT_EQ(run.hv().FIXLOD(3, 1), -100.0);
  EXPECT_EQ(run.hv().FIXLOD(4, 3), 1000.0);
  EXPECT_EQ(run.hv().FIXLOD(4, 6), 50.0);
  ASSERT_EQ(run.load(2), kReturned) << run.mlg();
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "SECOND LOAD VECTOR");
  EXPECT_EQ(run.hv().FIXLOD(4, 3), 15.0);  // 10 x 0.5 x 3
  EXPECT_EQ(run.hv().FIXLOD(3, 2), 3.0);
  EXPECT_EQ(run.hv().FIXLOD(2, 4), 9.0);
  EXPECT_EQ(run.hv().FIXLOD(1, 6), 12.0);
  EXPECT_EQ(run.hv().FIXLOD(1, 1), 0.0);
}

// ---- The superstructure's loads from the M-file -------------------------------------------------------------

// Four supports on four piles, each support k resting on pile ISUPPL(k) = 2, 1, 4, 3, with the M-file
// nodes 1..4 and two load cases. Node n of case lc carries s (10, 20, 30, 1, 2, 3), s = 10 lc + n.
// The superstructure's axes: COS, rows (0.6, -0.8, 0), (0, 0, -1), (0.8, 0.6, 0), a proper rotation that
// is not symmetric, so that turning by COS in place of its transpose gives other loads. By hand,
// w = COS^T v: forces (0.6 x 10 + 0.8 x 30, -0.8 x 10 + 0.6 x 30, -20) = (30, 10, -20) and moments
// (0.6 + 2.4, -0.8 + 1.8, -2) = (3, 1, -2), each times s.
constexpr std::array<std::int32_t, 4> kSupportPile{2, 1, 4, 3};
constexpr std::array<double, 6> kTurned{30, 10, -20, 3, 1, -2};
constexpr std::array<double, 6> kUnturned{10, 20, 30, 1, 2, 3};
// The turning is exact to a few units in the last place of values of size 1000.
constexpr double kTurnTolerance = 1e-12;

double load_scale(std::int32_t lc, std::int32_t node) { return 10.0 * lc + node; }

struct JacketRun : LoadRun {
  testsupport::MFileModel model;

  explicit JacketRun(std::int32_t nph = 4, std::int32_t nlph = 4) : LoadRun(nph, nlph) {
    terlan::RUNCOM& r = rc();
    r.JACK = 1;
    r.LOAPIL = 0;
    r.NSUPRT = 4;
    for (std::int32_t k = 1; k <= 4; ++k) r.ISUPPL(k) = kSupportPile[static_cast<std::size_t>(k - 1)];
    const double cos[3][3] = {{0.6, -0.8, 0.0}, {0.0, 0.0, -1.0}, {0.8, 0.6, 0.0}};
    for (std::int32_t i = 1; i <= 3; ++i) {
      for (std::int32_t j = 1; j <= 3; ++j) r.COS(i, j) = cos[i - 1][j - 1];
    }
    r.SSDESC = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    model.nodes = {{5, -5, 0}, {-5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    for (std::int32_t lc = 1; lc <= 2; ++lc) {
      std::vector<double> v;
      for (std::int32_t n = 1; n <= 4; ++n) {
        for (const double c : kUnturned) v.push_back(load_scale(lc, n) * c);
      }
      model.loads.push_back(v);
    }
  }

  // The model as the FELDOK M-file M21.JXD, opened as MD-file 1 and selected as the run's interface
  // routines leave it.
  void mfile() {
    const std::string path = dir.file("M21.JXD");
    ASSERT_EQ(testsupport::write_mfile(model, path, testsupport::MFileForm::Feldok), "");
    rc().MFPATH = path;
    std::int32_t iw = 6, iwstart = 6, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(ctx.results, iw, iwstart, narr, cd, nmd, md, ierr);
    ASSERT_EQ(ierr, 0);
    std::array<char, 50> status{};
    platform::assign_text(status, "OLD");
    feldok::OPEN73(ctx.results, 1, dir.path() + "/", "M21", ".JXD", status);
    ASSERT_NE(std::string_view(status.data(), 5), "ERROR");
    std::int32_t nin = 1, nout = 1, st = 0;
    feldok::SRES73(ctx.results, nin, "FELDOK", nout, "FELDOK", 0, st);
    ASSERT_EQ(st, 0);
    std::int32_t sel = 0;
    feldok::CSEL73(ctx.results, sel, st);
    ASSERT_EQ(st, 0);
  }

  // The loads expected at support k (M-file node `node`) of case lc, turned or not, times `factor`.
  void expect_support(std::int32_t k, std::int32_t node, std::int32_t lc, bool turned, double factor,
                      const std::array<double, 6>& added = {}) {
    const std::int32_t P = kSupportPile[static_cast<std::size_t>(k - 1)];
    for (std::int32_t c = 1; c <= 6; ++c) {
      const auto i = static_cast<std::size_t>(c - 1);
      const double want = added[i] + factor * load_scale(lc, node) * (turned ? kTurned[i] : kUnturned[i]);
      EXPECT_NEAR(hv().FIXLOD(P, c), want, kTurnTolerance) << "support " << k << " pile " << P << " c " << c;
    }
  }
  void expect_no_loads() {
    for (std::int32_t i = 1; i <= rc().NPH; ++i) {
      for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(hv().FIXLOD(i, c), 0.0) << i << "," << c;
    }
  }
};

struct JacketCase {
  std::string name;
  std::int32_t LC;
  bool NOPOS;
  double factor;  // VFACT(1)
};

class LOADJacket : public testing::TestWithParam<JacketCase> {};

// Each support's load lands on its own pile, turned into the analysis axes unless NOPOS, times VFACT(1);
// title line 3 holds the load case and both heading blocks show it.
TEST_P(LOADJacket, SupportLoadsOnTheirPiles) {
  const JacketCase& j = GetParam();
  JacketRun run;
  run.mfile();
  run.rc().NOPOS = j.NOPOS;
  run.ctx.lvtab(j.LC).VECFAC = {j.factor, 1.0, 1.0};
  for (std::int32_t c = 1; c <= 6; ++c) run.hv().FIXLOD(1, c) = 99.0;  // cleared before the loads
  ASSERT_EQ(run.load(j.LC), kReturned) << run.mlg();
  for (std::int32_t k = 1; k <= 4; ++k) run.expect_support(k, k, j.LC, !j.NOPOS, j.factor);

  const std::string title = "ABCDEFGLOADCASE NO.:    " + std::to_string(j.LC) + "Z0123456789";
  EXPECT_EQ(run.rc().TITLE3.trimmed(), title);
  EXPECT_EQ(run.rc().TITLE2.trimmed(), "");
  const std::string padded = title + std::string(80 - title.size(), ' ');
  const std::string dashes(20, '-');
  EXPECT_TRUE(contains(run.mlg(), " LOAD VECTOR NO =   " + std::to_string(j.LC) + "\n " + dashes + "\n\n " +
                                      padded + "\n\n"))
      << run.mlg();
  EXPECT_TRUE(contains(run.lis(), "\n LOAD VECTOR LABEL (JACKET) : " + padded + "\n")) << run.lis();
}

INSTANTIATE_TEST_SUITE_P(Rows, LOADJacket,
                         testing::Values(JacketCase{"FirstCaseTurned", 1, false, 1.0},
                                         JacketCase{"SecondCaseTurnedAndScaled", 2, false, 2.5},
                                         JacketCase{"NoTurningWithNopos", 2, true, 1.0}),
                         [](const testing::TestParamInfo<JacketCase>& info) { return info.param.name; });

// With LOAD.09 as well, the superstructure's loads are added to the pile-head loads of the same pile.
TEST(LOAD, JacketLoadsAddToThePileHeadLoads) {
  JacketRun run;
  run.mfile();
  run.rc().LOAPIL = 1;
  LoadVectorDesc v;
  v.label = "PILE HEADS";
  for (std::int32_t p = 1; p <= 4; ++p) v.loads.push_back({p, {1.0 * p, 0, 0, 0, 0, -1.0 * p}});
  run.file({v});
  run.ctx.lvtab(1).VECFAC = {2.0, 1.0, 1.0};
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  for (std::int32_t k = 1; k <= 4; ++k) {
    const double P = kSupportPile[static_cast<std::size_t>(k - 1)];
    run.expect_support(k, k, 1, true, 2.0, {2.0 * P, 0, 0, 0, 0, -2.0 * P});
  }
  // Both title lines on the message log.
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n PILE HEADS" + std::string(70, ' ') + "\n ABCDEFGLOADCASE NO.:    1")) << mlg;
}

// No loaded piles: no fixed loads at all, even with a jacket; the M-file is not even read (none is open).
TEST(LOAD, NoLoadedPilesReadsNoMatrixFile) {
  JacketRun run(4, 0);
  run.hv().FIXLOD(3, 2) = 7.0;
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  run.expect_no_loads();
  EXPECT_TRUE(run.rc().TITLE3.is_blank());
}

// The fixed-load table of a jacket without LOAD.09 lists only the piles that carry a support (pile 5 has
// none), and the resultant sums every pile: with all heads at the origin, the turned loads times
// 11 + 12 + 13 + 14 = 50.
TEST(LOAD, JacketLoadTableListsTheSupportPiles) {
  JacketRun run(5, 4);
  run.mfile();
  run.rc().SUBMODE = 1;
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  const std::string lis = run.lis();
  const std::size_t table = lis.find(" FIXED INTERFACE LOAD VECTOR\n");
  const std::size_t sum = lis.find("SUM OF FIXED FORCES AND MOMENTS");
  ASSERT_NE(table, std::string::npos) << lis;
  ASSERT_NE(sum, std::string::npos) << lis;
  const std::string rows = lis.substr(table, sum - table);
  // Pile 1 carries support 2: 12 x (30, 10, -20, 3, 1, -2).
  EXPECT_TRUE(contains(rows, "\n   1   3.600E+02  1.200E+02 -2.400E+02  3.600E+01  1.200E+01 -2.400E+01\n")) << rows;
  for (const char* pile : {"\n   2  ", "\n   3  ", "\n   4  "}) EXPECT_TRUE(contains(rows, pile)) << pile;
  EXPECT_FALSE(contains(rows, "\n   5  ")) << rows;
  EXPECT_TRUE(contains(lis, "ORIGIN\n\n       1.500E+03  5.000E+02 -1.000E+03  1.500E+02  5.000E+01 -1.000E+02\n"))
      << lis;
}

// A missing AMDLOAD record: with entries of 8 values it stands for a zero load vector at that support; with
// 4 values the zero record holds no degrees of freedom where they are looked for, so the check fails.
TEST(LOAD, MissingLoadRecordIsZeroWithEightValueEntries) {
  JacketRun run;
  run.model.missing_loads = {{3, 1}};
  run.mfile();
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(run.hv().FIXLOD(4, c), 0.0) << c;
  for (const std::int32_t k : {1, 2, 4}) run.expect_support(k, k, 1, true, 1.0);
}

// The faults of the M-file and of the loads: each is reported with its texts under LOAD and ends the run
// as an error, with nothing stored into FIXLOD past the support that met it.
struct MatrixFault {
  std::string name;
  std::function<void(JacketRun&)> mutate;
  std::vector<std::string> texts;
  std::int32_t status;           // IERR at the end
  std::int32_t loaded_supports;  // supports whose loads were stored before the fault
};

class LOADMatrixFaults : public testing::TestWithParam<MatrixFault> {};

TEST_P(LOADMatrixFaults, EndTheRunWithTheirTexts) {
  const MatrixFault& f = GetParam();
  JacketRun run(5, 4);
  f.mutate(run);
  run.mfile();
  const std::int32_t code = run.load(1);
  EXPECT_NE(code, kReturned);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_EQ(run.rc().IERR, f.status);
  const std::string mlg = run.mlg();
  for (const std::string& t : f.texts) EXPECT_TRUE(contains(mlg, t)) << t << "\n" << mlg;
  if (contains(mlg, "CALLED FROM")) {
    EXPECT_TRUE(contains(mlg, "FILENAME: " + run.rc().MFPATH.trimmed() + "\n"));
  }
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  // The supports before the one that met the fault keep their loads; nothing is stored from there on.
  for (std::int32_t k = 1; k <= 4; ++k) {
    if (k <= f.loaded_supports) {
      run.expect_support(k, k, 1, true, 1.0);
    } else {
      const std::int32_t P = kSupportPile[static_cast<std::size_t>(k - 1)];
      for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(run.hv().FIXLOD(P, c), 0.0) << k << "," << c;
    }
  }
}

const std::string kReading = "WHEN READING FROM MATRIX INTERFACE FILE.";

INSTANTIATE_TEST_SUITE_P(
    Rows, LOADMatrixFaults,
    testing::Values(
        MatrixFault{"MoreLoadedPilesThanSupports", [](JacketRun& r) { r.rc().NLPH = 5; },
                    {"\n **** SR/LOAD : MORE LOADED PILES THAN SUPERSTRUCTURE SUPPORTS\n  NLPH,NSUPRT=    5    4\n"},
                    1, 0},
        MatrixFault{"NoControlData", [](JacketRun& r) { r.model.write_amatrix = false; },
                    {"NOT FOUND MATRIX CONTROL DATA FOR LOAD VECTORS FOR SUPER-\n",
                     "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE (NF8).\n", "CALLED FROM LOAD "},
                    feldok::status73::kTableNotEstablished, 0},
        MatrixFault{"NoSuperelement", [](JacketRun& r) { r.model.element_type = 15; },
                    {"NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.\n", "CALLED FROM LOAD "}, 1, 0},
        MatrixFault{"NoLoadRecords", [](JacketRun& r) { r.model.loads.clear(); },
                    {"NODAL LOAD VECTORS FOR SUPERSTRUCTURE NOT FOUND\n", kReading + "\n",
                     "NODE I:       1\n",
                     "LOCAL LOADCASE:       1\n", "FROM ROUTINE GRES73", "CALLED FROM LOAD "},
                    feldok::status73::kTableNotEstablished, 0},
        MatrixFault{"DofsNotSix", [](JacketRun& r) { r.model.load_dof = 5; },
                    {"*** ERROR *** NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD\n", kReading + "\n",
                     "NODE NO.:       1\n", "DEGREES OF FREEDOM:       5\n", "LOCAL LOADCASE:       1\n",
                     "CALLED FROM LOAD "},
                    -1, 0},
        MatrixFault{"MissingRecordWithFourValueEntries",
                    [](JacketRun& r) {
                      r.model.entry_length = 4;
                      r.model.missing_loads = {{3, 1}};
                    },
                    {"NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD\n", "NODE NO.:       3\n",
                     "DEGREES OF FREEDOM:       0\n"},
                    -1, 2}),
    [](const testing::TestParamInfo<MatrixFault>& info) { return info.param.name; });

// An AMATRIX without a load-vector matrix is a warning: the loads of LOAD.09 stand alone and title line 3
// is blank again.
TEST(LOAD, NoLoadVectorMatrixLeavesThePileHeadLoads) {
  JacketRun run;
  run.model.load_entry = false;
  run.mfile();
  run.rc().LOAPIL = 1;
  run.file({three_piles("ALONE")});
  run.rc().NLPH = 3;
  ASSERT_EQ(run.load(1), kReturned) << run.mlg();
  EXPECT_EQ(run.hv().FIXLOD(2, 3), 200.0);
  EXPECT_EQ(run.hv().FIXLOD(4, 1), 0.0);
  EXPECT_TRUE(run.rc().TITLE3.is_blank());
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "SUPERSTRUCTURE (JACKET) LOAD VECTOR(S) NOT FOUND")) << mlg;
  EXPECT_TRUE(contains(mlg, "ERROR/WARNING IN ROUTINE LOAD")) << mlg;
  EXPECT_FALSE(contains(mlg, "ERROR EXIT")) << mlg;
}

// LOAD_KDMR: support k takes the loads of its M-file node NODE_COUPL(k), here in reverse order.
struct KdmrRun : JacketRun {
  KdmrRun() {
    rc().LTFILE = true;
    std::int32_t status = 0;
    EXPECT_TRUE(terlan::allocate_work_array(ctx, "ZERJAC_KDMR", ctx.route.support.NODE_COUPL, status, 4));
    for (std::int32_t k = 1; k <= 4; ++k) ctx.route.support.NODE_COUPL(k) = 5 - k;
  }
  std::int32_t load_kdmr(std::int32_t LC) {
    rc().LVEC = LC;
    return ends_with([&] { terlan::LOAD_KDMR(ctx); });
  }
};

TEST(LOADKDMR, SupportsTakeTheLoadsOfTheirMatrixFileNodes) {
  KdmrRun run;
  run.mfile();
  ASSERT_EQ(run.load_kdmr(2), kReturned) << run.mlg();
  for (std::int32_t k = 1; k <= 4; ++k) run.expect_support(k, 5 - k, 2, true, 1.0);
  EXPECT_EQ(run.rc().TITLE3.trimmed(), "ABCDEFGLOADCASE NO.:    2Z0123456789");
}

// The reports of LOAD_KDMR name it: the texts of LOAD.09 and of the M-file.
TEST(LOADKDMR, ReportsNameTheRoutine) {
  {
    KdmrRun run;
    run.mfile();
    run.rc().LOAPIL = 1;
    run.raw_file(framed(std::string(80, ' ')));
    EXPECT_NE(run.load_kdmr(1), kReturned);
    const std::string mlg = run.mlg();
    EXPECT_TRUE(contains(mlg, "\n **** SR/LOAD_KDMR : END-OF-FILE AT UNIT \"9\"\n")) << mlg;
  }
  {
    KdmrRun run;
    run.model.load_dof = 3;
    run.mfile();
    EXPECT_NE(run.load_kdmr(1), kReturned);
    EXPECT_EQ(run.rc().IERR, -1);
    const std::string mlg = run.mlg();
    EXPECT_TRUE(contains(mlg, "NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD")) << mlg;
    EXPECT_TRUE(contains(mlg, "CALLED FROM LOAD_KDMR")) << mlg;
  }
  {
    KdmrRun run;
    run.mfile();
    run.rc().NLPH = 5;
    run.rc().NPH = 5;
    EXPECT_NE(run.load_kdmr(1), kReturned);
    EXPECT_TRUE(contains(run.mlg(), "\n **** SR/LOAD_KDMR : MORE LOADED PILES THAN SUPERSTRUCTURE SUPPORTS\n"));
  }
}

}  // namespace
