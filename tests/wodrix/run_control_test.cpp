// The pile-model generator as a program: the road of a run from the empty directory to the normal exit,
// the data files of the four battered piles checked against hand values, the golden listing, the switches
// and the error exits.
#include "wodrix/run_control.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "frame/run_frame.hpp"

#include "tests/wodrix/generator_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using wodrixtest::base_deck;
using wodrixtest::count_of;
using wodrixtest::set_line;

const std::string kFourPiles = std::string(testsupport::fixtures_dir()) + "/wodrix/four_piles.inp";
const std::string kFourPilesDummy = std::string(testsupport::fixtures_dir()) + "/wodrix/four_piles_dummy.inp";

struct ProgramRun {
  testsupport::TempDir dir;
  testsupport::RunResult result;
  std::string log() const { return testsupport::read_file(dir.file("WODRIX.MLG")); }
  std::string listing() const { return testsupport::read_file(dir.file("WODRIX.LIS")); }
};

void run_wodrix(ProgramRun& run, const std::string& input) {
  if (!input.empty()) testsupport::write_file(run.dir.file("WODRIX.INP"), input);
  run.result = testsupport::run_program(testsupport::wodrix_exe(), {}, run.dir.path());
}

TEST(CONTRLWDRX, EmptyDirectoryEndsWithTheErrorExit) {
  ProgramRun run;
  testsupport::write_file(run.dir.file("PILE.07"), "an older pile data file");
  run_wodrix(run, "");
  EXPECT_EQ(run.result.exit_status, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find("\n\n **** SR/CONTRL  FILE WODRIX.INP OPEN PROBLEM  IERR=   29\n"
                     " ABOVE ERROR CODE MEANS FILE WODRIX.INP NOT FOUND\n"
                     " ERROR EXIT FROM WODRIX"),
            std::string::npos)
      << log;
  EXPECT_TRUE(testsupport::file_exists(run.dir.file("PILE.07")));
  EXPECT_EQ(testsupport::read_file(run.dir.file("PILE.07")), "");
  EXPECT_EQ(testsupport::read_file(run.dir.file("PILE.07.bak")), "an older pile data file");
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("WODRIX.LIS")));
}

TEST(CONTRLWDRX, FixtureIsTheStandardDeck) {
  EXPECT_EQ(testsupport::read_file(kFourPiles), wodrixtest::join(base_deck()));
}

TEST(CONTRLWDRX, FourBatteredPilesByHand) {
  ProgramRun run;
  run_wodrix(run, testsupport::read_file(kFourPiles));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  const std::string log = run.log();
  EXPECT_NE(log.find(" NORMAL EXIT FROM WODRIX"), std::string::npos);
  for (const char* line : {" +++++ INPUT FILE READ , LABEL LINE :\n FOUR BATTERED PILES",
                           "\n +++++ PILE GEOMETRY VALUES COMPUTED\n", "\n +++++ RESULT FILE WODRIX.LIS HAS BEEN PRINTED\n",
                           "\n +++++ TERLAN INPUT FILE PILE.07 HAS BEEN GENERATED\n",
                           "\n +++++ TERLAN INPUT FILE LOAD.09 HAS BEEN GENERATED\n \n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }

  const auto pile = wodrixtest::read_records(run.dir.file("PILE.07"));
  ASSERT_EQ(pile.size(), 3u + 4u * 24u);
  const std::vector<double> row = wodrixtest::f64s(pile[2]);
  ASSERT_EQ(row.size(), 15u);
  // By hand: A = pi (D - t) t with D 1.524, t 0.05; I = pi/64 (D^4 - (D - 2t)^4); E 2.1e8, G 8.1e7.
  EXPECT_NEAR(row[2], 0.2315354, 1e-7);
  EXPECT_NEAR(row[3], 0.08261650, 1e-8);
  EXPECT_NEAR(row[4] / 4.862243e7, 1.0, 1e-6);
  EXPECT_NEAR(row[6] / 1.322029e7, 1.0, 1e-6);
  EXPECT_NEAR(row[7] / 1.019851e7, 1.0, 1e-6);
  EXPECT_EQ(row[10], 1.2e-5);
  // Pile 1's tip node: x and y by s / L2 with s the running length 36.0625, z exactly the tip's.
  const double l2 = std::sqrt(2 * 1.5 * 1.5 + 36.0 * 36.0);
  const std::vector<double> x = wodrixtest::f64s(pile[4]);
  const std::vector<double> z = wodrixtest::f64s(pile[6]);
  ASSERT_EQ(x.size(), 19u);
  EXPECT_NEAR(x[18], 10.0 + 1.5 * 36.0625 / l2, 1e-12);
  EXPECT_NEAR(x[18], 11.5000023, 5e-8);
  EXPECT_EQ(z[18], 36.0);
  // Pile 4 is pile 2 mirrored in x, pile 2 is pile 1 mirrored in y.
  EXPECT_EQ(wodrixtest::f64s(pile[3 + 3 * 24 + 1])[18], -x[18]);
  EXPECT_EQ(wodrixtest::f64s(pile[3 + 3 * 24 + 2])[18], -x[18]);
  // Record 10: (1, 2.4e-4) per element.
  platform::RecordReader r10(pile[3 + 23]);
  for (int e = 0; e < 18; ++e) {
    std::int32_t sec = 0;
    double strain = 0.0;
    ASSERT_TRUE(r10.i32(sec) && r10.f64(strain));
    EXPECT_EQ(sec, 1);
    EXPECT_NEAR(strain, 2.4e-4, 1e-18);
  }
  // Batter arctan(sqrt(2) 1.5 / 36) = 3.37 degrees, going down with levels measured downwards.
  const std::string lis = run.listing();
  EXPECT_EQ(count_of(lis, " TRUE PILE BATTER =    3.37 DEGREES"), 4u);
  EXPECT_NEAR(std::atan(std::sqrt(2.0) * 1.5 / 36.0) * 180.0 / 3.141592653589793, 3.37, 0.005);

  const auto load = wodrixtest::read_records(run.dir.file("LOAD.09"));
  ASSERT_EQ(load.size(), 2u + 4u);
  EXPECT_EQ(wodrixtest::i32s(load[1]), std::vector<std::int32_t>{4});
}

TEST(CONTRLWDRX, GoldenListingOfTheFourBatteredPiles) {
  ProgramRun run;
  run_wodrix(run, testsupport::read_file(kFourPiles));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  EXPECT_EQ(testsupport::compare_golden("wodrix_four_piles.LIS", run.listing()), "");
}

TEST(CONTRLWDRX, HeadsFixedToADummyPile) {
  ProgramRun run;
  run_wodrix(run, testsupport::read_file(kFourPilesDummy));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  const auto pile = wodrixtest::read_records(run.dir.file("PILE.07"));
  ASSERT_EQ(pile.size(), 3u + 4u * 24u + 22u);
  for (std::int32_t np = 1; np <= 4; ++np) {
    EXPECT_EQ(wodrixtest::i32s(pile[3 + static_cast<std::size_t>(np - 1) * 24]),
              (std::vector<std::int32_t>{np, 5, 18, 0}));
  }
  EXPECT_EQ(wodrixtest::i32s(pile[3 + 4 * 24]), (std::vector<std::int32_t>{5, 0, 0, 0}));
  const std::string lis = run.listing();
  EXPECT_NE(lis.find("\n   5        0.0000       0.0000       0.0000       001 002 003 004\n"), std::string::npos)
      << lis;
}

TEST(CONTRLWDRX, NoLoadVectorsNoPrintNoEcho) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 10, "0");
  set_line(deck, 11, "0");
  deck.resize(40);
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  EXPECT_NE(run.log().find("\n +++++ NO LOAD VECTOR WAS GIVEN\n \n NORMAL EXIT FROM WODRIX"), std::string::npos)
      << run.log();
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("LOAD.09")));
  const std::string lis = run.listing();
  EXPECT_EQ(lis.find("CROSS SECTION VALUES"), std::string::npos);
  EXPECT_EQ(lis.find("BELOW SKETCH"), std::string::npos);
  EXPECT_EQ(lis.find("ECHO PRINT"), std::string::npos);
  EXPECT_NE(lis.find(" THIS RUN WAS STARTED :  "), std::string::npos);
  EXPECT_EQ(run.log().find("RESULT FILE WODRIX.LIS"), std::string::npos);
}

TEST(CONTRLWDRX, EchoComesBeforeTheResultPages) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 11, "1");
  set_line(deck, 12, "1");
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  const std::string lis = run.listing();
  const std::size_t echo = lis.find("ECHO PRINT OF INPUT DATA TO PROGRAM");
  ASSERT_NE(echo, std::string::npos) << lis;
  EXPECT_LT(lis.find(" THIS RUN WAS STARTED"), echo);
  EXPECT_LT(echo, lis.find("CROSS SECTION VALUES"));
  EXPECT_EQ(lis.find("PILE NUMBER ="), std::string::npos);  // JPRINT 1: no pile pages
  EXPECT_NE(lis.find("BELOW SKETCH SHOWS PILE HEADS (001 - 004) AND PILE TIPS (005 - 008)"), std::string::npos);
}

struct ErrorExit {
  std::string name;
  std::size_t line;
  std::string text;
  std::string message;
  bool load_file_empty;  // LOAD.09 opened (load vectors announced) but not written
};
class CONTRLWDRXErrors : public testing::TestWithParam<ErrorExit> {};

TEST_P(CONTRLWDRXErrors, EndWithTheErrorExitAndStatusOne) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, GetParam().line, GetParam().text);
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  EXPECT_EQ(run.result.exit_status, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find(GetParam().message), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR EXIT FROM WODRIX"), std::string::npos);
  EXPECT_EQ(log.find("NORMAL EXIT"), std::string::npos);
  if (GetParam().load_file_empty) {
    EXPECT_TRUE(testsupport::file_exists(run.dir.file("LOAD.09")));
    EXPECT_EQ(testsupport::read_file(run.dir.file("LOAD.09")), "");
  }
}
INSTANTIATE_TEST_SUITE_P(
    Steps, CONTRLWDRXErrors,
    testing::Values(
        ErrorExit{"Reader", 6, "0", "\n\n **** SR/CONTRL  ERROR FROM SR/READPI  IERR=    1\n", false},
        ErrorExit{"Build", 24, "1 1 1 40 18", "\n\n **** SR/CONTRL  ERROR FROM SR/BUILD  IERR=    1\n", true},
        ErrorExit{"Save", 39, "1 4 1 25 4 20 0 0 0 0 0", "\n\n **** SR/CONTRL  ERROR FROM SR/SAVE  IERR=    1\n", true},
        ErrorExit{"Loads", 47, "9 100 0 1000 0 0 0",
                  "\n\n **** SR/CONTRL  ERROR RETURN FROM SR/LOADS  IERR=    1\n", false}),
    [](const testing::TestParamInfo<ErrorExit>& info) { return info.param.name; });

// In the run's own process, the message log of a normal run line by line: the steps in their order.
TEST(CONTRLWDRX, MessageLogOfANormalRunInStepOrder) {
  wodrixtest::GeneratorRun run;
  testsupport::write_file(run.dir().file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  wodrix::CONTRL_WDRX(run.wc());
  std::vector<std::string> lines = run.message_lines();
  for (std::string& l : lines) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
  }
  const std::vector<std::string> want = {
      "",
      " +++++ START PROGRAM WODRIX   VERSION =  V6.4-04   27-APR-2011",
      " +++++ INPUT FILE READ , LABEL LINE :",
      " FOUR BATTERED PILES",
      " +++++ PILE GEOMETRY VALUES COMPUTED",
      " +++++ RESULT FILE WODRIX.LIS HAS BEEN PRINTED",
      " +++++ TERLAN INPUT FILE PILE.07 HAS BEEN GENERATED",
      " VECTOR  1 LABEL : FIRST LOAD VECTOR",
      " +++++ TERLAN INPUT FILE LOAD.09 HAS BEEN GENERATED",
      "",
      " NORMAL EXIT FROM WODRIX",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(run.fc().run.outcome, 0);
}

// The opens in their order PILE.07, WODRIX.INP, WODRIX.TMP, WODRIX.LIS and (after the input) LOAD.09: the
// n-th open fails, its error line follows, no later open is tried and the error exit closes the run.
struct OpenFailure {
  std::string name;
  int open;                 // the failing open, counted from the first of the run
  int err;                  // the system error it fails with
  std::string message;      // the lines that must follow one another in the log
  bool listing;             // WODRIX.LIS was created
  bool input_read;          // the input was read before the failing open
};
class CONTRLWDRXOpens : public testing::TestWithParam<OpenFailure> {};

TEST_P(CONTRLWDRXOpens, FailedOpenEndsTheRun) {
  const OpenFailure& c = GetParam();
  wodrixtest::GeneratorRun run;
  testsupport::write_file(run.dir().file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  run.fc().io.fail_after(platform::IoOp::Open, c.open, c.err);
  wodrix::CONTRL_WDRX(run.wc());
  const std::string log = run.messages();
  EXPECT_NE(log.find("\n\n" + c.message + "\n ERROR EXIT FROM WODRIX"), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "OPEN PROBLEM"), 1u) << log;
  EXPECT_EQ(run.fc().run.outcome, 1);
  EXPECT_EQ(testsupport::file_exists(run.dir().file("WODRIX.LIS")), c.listing);
  EXPECT_EQ(log.find(" +++++ INPUT FILE READ") != std::string::npos, c.input_read) << log;
  EXPECT_FALSE(testsupport::file_exists(run.dir().file("LOAD.09")));
}
INSTANTIATE_TEST_SUITE_P(
    Files, CONTRLWDRXOpens,
    testing::Values(
        OpenFailure{"PileFile", 1, EIO, " **** SR/CONTRL  FILE PILE.O7 OPEN PROBLEM  IERR=   30", false, false},
        OpenFailure{"InputMissing", 2, ENOENT,
                    " **** SR/CONTRL  FILE WODRIX.INP OPEN PROBLEM  IERR=   29\n"
                    " ABOVE ERROR CODE MEANS FILE WODRIX.INP NOT FOUND",
                    false, false},
        OpenFailure{"InputUnreadable", 2, EACCES, " **** SR/CONTRL  FILE WODRIX.INP OPEN PROBLEM  IERR=  600", false,
                    false},
        OpenFailure{"Scratch", 3, EIO, " **** SR/CONTRL  FILE WODRIX.TMP OPEN PROBLEM  IERR=   30", false, false},
        OpenFailure{"Listing", 4, EIO, " **** SR/CONTRL  FILE WODRIX.LIS OPEN PROBLEM  IERR=   30", false, false},
        OpenFailure{"LoadFile", 5, EIO, " **** SR/CONTRL  FILE LOAD.09 OPEN PROBLEM  IERR=   30", true, true}),
    [](const testing::TestParamInfo<OpenFailure>& info) { return info.param.name; });

// Twelve vertical piles: the sketch heading names the heads 001 to 012 and the tips 013 to 024, and each
// tip label covers its head label.
TEST(CONTRLWDRX, SketchHeadingOfTwelvePiles) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 6, "12");
  set_line(deck, 28, "1 0 0 0 0 0 0 0 36.0625");
  set_line(deck, 29, "12 0 0 22 11 0 22 11 36.0625");  // piles 2 to 11 on the line between 1 and 12
  deck.erase(deck.begin() + 29, deck.begin() + 31);
  std::vector<std::string> segments;
  for (int p = 1; p <= 12; ++p) segments.push_back(std::to_string(p) + " 1 1");
  deck.erase(deck.begin() + 30);  // the row of pile 1
  deck.insert(deck.begin() + 30, segments.begin(), segments.end());
  set_line(deck, 44, "1 12 0 0");
  set_line(deck, 47, "1 12 1 19 4 20 0 0 0 0 0");
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  const std::string lis = run.listing();
  EXPECT_NE(lis.find("\n BELOW SKETCH SHOWS PILE HEADS (001 - 012) AND PILE TIPS (013 - 024)\n"), std::string::npos)
      << lis;
  const std::string grid = lis.substr(lis.find("(013 - 024)") + 12);
  for (int tip = 13; tip <= 24; ++tip) EXPECT_EQ(count_of(grid, "0" + std::to_string(tip)), 1u) << tip;
  for (int head = 1; head <= 9; ++head) EXPECT_EQ(count_of(grid, "00" + std::to_string(head)), 0u) << head;
}

// The pile data file against the checks of the analysis' reader: pile count, the position of every head
// record (410), the fixed-to pile (420), the element count (430), the tip code (440), dummy piles fixed to
// themselves (450), heads fixed only to dummy piles (460) at the level of the dummy pile's head (470).
struct PileHead {
  std::int32_t np = 0, ifix = 0, nel = 0, ictip = 0;
  double head_z = 0.0;
};

std::vector<PileHead> read_pile_heads(const std::vector<std::vector<std::byte>>& records) {
  std::vector<PileHead> heads;
  EXPECT_GE(records.size(), 2u);
  if (records.size() < 2) return heads;
  const std::vector<std::int32_t> counts = wodrixtest::i32s(records[1]);
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_LE(counts[1], 100);
  std::size_t at = 2 + static_cast<std::size_t>(counts[1]);
  while (at < records.size()) {
    const std::vector<std::int32_t> h = wodrixtest::i32s(records[at]);
    EXPECT_EQ(h.size(), 4u);
    PileHead p{h[0], h[1], h[2], h[3], 0.0};
    const std::size_t nodes = static_cast<std::size_t>(p.nel) + 1;
    for (std::size_t k = 1; k <= 21; ++k) EXPECT_EQ(records[at + k].size(), 8 * nodes) << p.np << " " << k;
    p.head_z = wodrixtest::f64s(records[at + 3])[0];
    at += 22;
    if (p.nel > 0) {
      EXPECT_EQ(records[at].size(), 16u * static_cast<std::size_t>(p.nel));
      EXPECT_EQ(records[at + 1].size(), 12u * static_cast<std::size_t>(p.nel));
      at += 2;
    }
    heads.push_back(p);
  }
  EXPECT_EQ(at, records.size());
  EXPECT_EQ(static_cast<std::int32_t>(heads.size()), counts[0]);
  return heads;
}

class CONTRLWDRXReaderContract : public testing::TestWithParam<std::string> {};

TEST_P(CONTRLWDRXReaderContract, PileDataFilePassesTheAnalysisChecks) {
  ProgramRun run;
  run_wodrix(run, testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/wodrix/" + GetParam()));
  ASSERT_EQ(run.result.exit_status, 0) << run.log();
  const std::vector<PileHead> heads = read_pile_heads(wodrixtest::read_records(run.dir.file("PILE.07")));
  const auto n = static_cast<std::int32_t>(heads.size());
  const bool any_dummy = std::any_of(heads.begin(), heads.end(), [](const PileHead& h) { return h.nel == 0; });
  for (std::int32_t k = 1; k <= n; ++k) {
    const PileHead& p = heads[static_cast<std::size_t>(k) - 1];
    EXPECT_EQ(p.np, k);                           // 410
    EXPECT_LE(p.ifix, n);                         // 420
    EXPECT_LE(p.nel, 100);                        // 430
    EXPECT_TRUE(p.ictip < 4 && p.ictip > -p.nel - 1) << k;  // 440
    const std::int32_t fixed_to = p.nel == 0 ? k : p.ifix;
    if (fixed_to == k) {
      EXPECT_EQ(p.nel, 0) << k;  // 450
    }
    if (fixed_to != 0 && fixed_to != k) {
      EXPECT_GT(p.nel, 0) << k;                    // 460
      EXPECT_EQ(heads[static_cast<std::size_t>(fixed_to) - 1].nel, 0) << k;
      if (any_dummy) {
        EXPECT_NEAR(p.head_z, heads[static_cast<std::size_t>(fixed_to) - 1].head_z, 1.0e-6) << k;  // 470
      }
    }
  }
  // The load file: one group of records a, b and NLP records c per vector.
  const auto load = wodrixtest::read_records(run.dir.file("LOAD.09"));
  ASSERT_GE(load.size(), 2u);
  EXPECT_EQ(load[0].size(), 80u);
  const std::int32_t nlp = wodrixtest::i32s(load[1])[0];
  EXPECT_EQ(load.size(), 2u + static_cast<std::size_t>(nlp));
}
INSTANTIATE_TEST_SUITE_P(Fixtures, CONTRLWDRXReaderContract,
                         testing::Values("four_piles.inp", "four_piles_dummy.inp"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param == "four_piles.inp" ? std::string("FourPiles") : std::string("DummyPile");
                         });

// In the run's own process: a failed close of the pile data file is a write error of its writer.
TEST(CONTRLWDRX, FailedCloseOfThePileDataFileIsAnErrorExit) {
  wodrixtest::GeneratorRun run;
  testsupport::write_file(run.dir().file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  // Closes of the wind-up: WODRIX.INP, WODRIX.TMP, WODRIX.LIS, then PILE.07.
  run.fc().io.fail_after(platform::IoOp::Close, 4, EIO);
  wodrix::CONTRL_WDRX(run.wc());
  const std::string log = run.messages();
  EXPECT_NE(log.find("\n **** SR/SAVE : WRITE ERROR ON UNIT    7\n ERROR EXIT FROM WODRIX"), std::string::npos) << log;
  EXPECT_EQ(run.fc().run.outcome, 1);
}

// ---- bounded reads, checked writes, whole data files ------------------------------------------------------

// An input that is a device without line ends: the read of its first line ends at the record limit and is
// the read error at the label's location; the run ends with status 1 and leaves PILE.07 empty.
TEST(CONTRLWDRX, InputWithoutLineEndsIsAReadError) {
  ProgramRun run;
  ASSERT_EQ(::symlink("/dev/zero", run.dir.file("WODRIX.INP").c_str()), 0);
  run_wodrix(run, "");
  EXPECT_EQ(run.result.exit_status, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find("\n **** SR/READPI : FORMAT ERROR AT LOCATION =  200\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("END-OF-FILE"), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR EXIT FROM WODRIX"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(run.dir.file("PILE.07")), "");
}

// A modulus of 1e308 times the force factor 10 is no finite number: the material row's message, the error
// exit and status 1, and no pile data file holding infinity.
TEST(CONTRLWDRX, ModulusBeyondFiniteIsAnErrorExit) {
  std::vector<std::string> deck = base_deck();
  set_line(deck, 4, "  10.0");
  set_line(deck, 16, "  1 1E308 8.1E7 3.55E5 78.5 1.2E-5");
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  EXPECT_EQ(run.result.exit_status, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find("\n **** SR/READPI : MATERIAL ERROR  MAT,IERR=    1    7\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ERROR EXIT FROM WODRIX"), std::string::npos);
  EXPECT_EQ(log.find("NORMAL EXIT"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(run.dir.file("PILE.07")), "");
}

// After the error exit both data files are left empty (never a whole PILE.07 and a part of LOAD.09 under
// their real names); a good run leaves both whole.
struct DataFilesCase {
  std::string name;
  std::size_t line;  // 0: the standard deck
  std::string text;
  int status;
  std::size_t pile_records, load_records;  // 0: the file is there and empty
};
void PrintTo(const DataFilesCase& c, std::ostream* os) { *os << c.name; }
class CONTRLWDRXDataFiles : public testing::TestWithParam<DataFilesCase> {};

TEST_P(CONTRLWDRXDataFiles, EmptyAfterTheErrorExitWholeAfterANormalRun) {
  const DataFilesCase& c = GetParam();
  std::vector<std::string> deck = base_deck();
  if (c.line > 0) set_line(deck, c.line, c.text);
  ProgramRun run;
  run_wodrix(run, wodrixtest::join(deck));
  EXPECT_EQ(run.result.exit_status, c.status) << run.log();
  for (const auto& [name, records] : {std::pair<std::string, std::size_t>{"PILE.07", c.pile_records},
                                      std::pair<std::string, std::size_t>{"LOAD.09", c.load_records}}) {
    ASSERT_TRUE(testsupport::file_exists(run.dir.file(name))) << name;
    const std::string raw = testsupport::read_file(run.dir.file(name));
    if (records == 0) {
      EXPECT_EQ(raw.size(), 0u) << name;
    } else {
      EXPECT_EQ(wodrixtest::framed_records(raw).size(), records) << name;
    }
  }
}
INSTANTIATE_TEST_SUITE_P(
    Runs, CONTRLWDRXDataFiles,
    testing::Values(DataFilesCase{"BadLoadRow", 50, "  9 -100 0 1000 0 0 50", 1, 0, 0},
                    DataFilesCase{"BadFirstLoadRow", 47, "  9 100 0 1000 0 0 0", 1, 0, 0},
                    DataFilesCase{"GoodRun", 0, "", 0, 3 + 4 * 24, 2 + 4}),
    [](const testing::TestParamInfo<DataFilesCase>& info) { return info.param.name; });

// The whole road in this process through the program frame, with the message log on a file and the n-th
// write of the run failing (0: none); returns the exit status.
int run_through_the_frame(const std::string& dir, int failing_write) {
  testsupport::ChangeDir cd(dir);
  char name[] = "WODRIX";
  char* argv[] = {name, nullptr};
  return frame::run_program(1, argv, "WODRIX", wodrix::PROGID, [&](frame::FrameContext& fc) {
    platform::OpenRequest log;
    log.path = "MSG.LOG";
    log.status = "UNKNOWN";
    ASSERT_EQ(fc.io.open(wodrixtest::kMessageUnit, log), 0);
    if (failing_write > 0) fc.io.fail_after(platform::IoOp::Write, failing_write, ENOSPC);
    wodrix::CONTRL_WDRX(fc);
  });
}

// A write that fails in the middle of PILE.07: the error exit leaves both data files empty.
TEST(CONTRLWDRX, WriteFailureInThePileDataFileLeavesBothFilesEmpty) {
  testsupport::TempDir good;
  testsupport::write_file(good.file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  ASSERT_EQ(run_through_the_frame(good.path(), 0), 0);
  // The writes before the pile data file: the log up to the listing's line, the 50 lines of the copy,
  // the whole listing; PILE.07 then takes 99 records.
  const std::vector<std::string> log = testsupport::read_lines(good.file("MSG.LOG"));
  const auto printed = std::find(log.begin(), log.end(), " +++++ RESULT FILE WODRIX.LIS HAS BEEN PRINTED");
  ASSERT_NE(printed, log.end());
  const auto before = static_cast<int>(printed - log.begin()) + 1 + 50 +
                      static_cast<int>(testsupport::read_lines(good.file("WODRIX.LIS")).size());
  EXPECT_EQ(wodrixtest::framed_records(testsupport::read_file(good.file("PILE.07"))).size(), 99u);

  testsupport::TempDir cut;
  testsupport::write_file(cut.file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  EXPECT_EQ(run_through_the_frame(cut.path(), before + 50), 1);
  const std::string messages = testsupport::read_file(cut.file("MSG.LOG"));
  EXPECT_NE(messages.find("\n **** SR/SAVE : WRITE ERROR ON UNIT    7\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find(" ERROR EXIT FROM WODRIX"), std::string::npos);
  for (const char* name : {"PILE.07", "LOAD.09"}) {
    ASSERT_TRUE(testsupport::file_exists(cut.file(name))) << name;
    EXPECT_EQ(testsupport::read_file(cut.file(name)), "") << name;
  }
}

// A failed write to the listing, at its first line and in the result pages, ends the run through the error
// exit with the unit and its status; the "PRINTED" line never follows.
TEST(CONTRLWDRX, ListingWriteFailureIsAnErrorExit) {
  // The clean run: the log lines written before the result pages, the listing lines before them.
  wodrixtest::GeneratorRun good;
  testsupport::write_file(good.dir().file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  wodrix::CONTRL_WDRX(good.wc());
  ASSERT_EQ(good.fc().run.outcome, 0);
  const std::vector<std::string> log = good.message_lines();
  const auto computed = std::find(log.begin(), log.end(), " +++++ PILE GEOMETRY VALUES COMPUTED");
  ASSERT_NE(computed, log.end());
  const std::vector<std::string> lis = testsupport::read_lines(good.dir().file("WODRIX.LIS"));
  const auto page = std::find(lis.begin(), lis.end(), "1");
  ASSERT_NE(page, lis.end());
  // Before the pages: those log lines, the 50 lines of the copy and the listing up to the empty line
  // before the first page's "1". The listing's own first line is the run's third write, after the two
  // lines of the start message.
  const int pages_start = static_cast<int>(computed - log.begin()) + 1 + 50 + static_cast<int>(page - lis.begin());

  struct Case {
    int write;
    std::string message;
  };
  for (const Case& c : {Case{3, "\n **** SR/CONTRL  WRITE ERROR ON UNIT   13  IERR=  608\n ERROR EXIT FROM WODRIX"},
                        Case{pages_start + 40, "\n **** SR/PRINT : WRITE ERROR ON UNIT   13  IERR=  608\n\n"
                                               " **** SR/CONTRL  ERROR FROM SR/PRINT  IERR=    1\n ERROR EXIT FROM WODRIX"}}) {
    wodrixtest::GeneratorRun run;
    testsupport::write_file(run.dir().file("WODRIX.INP"), testsupport::read_file(kFourPiles));
    run.fc().io.fail_after(platform::IoOp::Write, c.write, ENOSPC);
    wodrix::CONTRL_WDRX(run.wc());
    const std::string messages = run.messages();
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.write << "\n" << messages;
    EXPECT_EQ(messages.find("HAS BEEN PRINTED"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("NORMAL EXIT"), std::string::npos);
    EXPECT_EQ(run.fc().run.outcome, 1);
    if (c.write == 3) {
      EXPECT_EQ(run.closed_text(13, "WODRIX.LIS"), "");
    }
  }
}

// A gathered block that the system refuses (a full disk): the run takes the error exit of that file's write
// failure, ends with 1 and leaves the data files it made empty. Each file of the four-pile run fits one
// block; a unit's gathered lines go out before any open and at its own rewind or close (the log goes line
// by line and counts none). In the run's order: the listing's first lines (at the copy's open), the
// comment-free copy (at its rewind), LOAD.09, the rest of the listing (at its close), PILE.07.
struct LostBlockCase {
  const char* name;
  int nth_block;
  const char* message;
};
class CONTRLWDRXLostBlock : public testing::TestWithParam<LostBlockCase> {};

TEST_P(CONTRLWDRXLostBlock, ErrorExitOfTheFile) {
  const LostBlockCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("WODRIX.INP"), testsupport::read_file(kFourPiles));
  int status = 0;
  {
    testsupport::ChangeDir cd(dir.path());
    char name[] = "WODRIX";
    char* argv[] = {name, nullptr};
    status = frame::run_program(1, argv, "WODRIX", wodrix::PROGID, [&](frame::FrameContext& fc) {
      platform::OpenRequest log;
      log.path = "MSG.LOG";
      log.status = "UNKNOWN";
      ASSERT_EQ(fc.io.open(wodrixtest::kMessageUnit, log), 0);
      ASSERT_EQ(fc.io.set_message_log(wodrixtest::kMessageUnit), 0);
      fc.io.fail_after(platform::IoOp::BlockWrite, c.nth_block, ENOSPC);
      wodrix::CONTRL_WDRX(fc);
    });
  }
  EXPECT_EQ(status, 1);
  const std::string messages = testsupport::read_file(dir.file("MSG.LOG"));
  EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  EXPECT_NE(messages.find(" ERROR EXIT FROM WODRIX"), std::string::npos) << messages;
  for (const char* file : {"PILE.07", "LOAD.09"}) {
    if (testsupport::file_exists(dir.file(file))) {
      EXPECT_EQ(testsupport::read_file(dir.file(file)), "") << file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, CONTRLWDRXLostBlock,
                         testing::Values(
                             LostBlockCase{"ListingHead", 1,
                                           "\n **** SR/CONTRL  WRITE ERROR ON UNIT   13  IERR=  608\n"},
                             LostBlockCase{"InputCopy", 2,
                                           "\n **** SR/READPI : WRITE ERROR ON UNIT   12  IERR=  608\n\n"
                                           " **** SR/CONTRL  ERROR FROM SR/READPI  IERR=    1\n"},
                             LostBlockCase{"LoadFile", 3, "\n **** SR/LOADS : WRITE ERROR ON UNIT    9\n"},
                             LostBlockCase{"ListingAtItsClose", 4,
                                           "\n **** SR/CONTRL  WRITE ERROR ON UNIT   13  IERR=  608\n"},
                             LostBlockCase{"PileFile", 5, "\n **** SR/SAVE : WRITE ERROR ON UNIT    7\n"}),
                         [](const testing::TestParamInfo<LostBlockCase>& i) { return std::string(i.param.name); });

}  // namespace
