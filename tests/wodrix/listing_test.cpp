// Listing and plan sketch: page layout, node-row blank lines, batter and length, dummy-pile groups,
// check sums, and the character grid of the sketch (hand-drawn grids and golden grids).
#include "wodrix/listing.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wodrix/generator_fixture.hpp"

namespace {

using wodrixtest::GeneratorRun;

// Runs the listing writer and the sketch routine on small models built in memory, then compares
// the text read back from the output file with literal lines or golden files. The listing tests
// fill the shared control block through one_section and straight_pile, then let print open the
// unit, run the pages with the fixed stamp below, close the unit and return the lines. The sketch
// tests skip the control block's pile data and pass coordinate vectors straight to the sketch
// helper. The last tests inject a failing write and compare what is left in the file with an
// undisturbed run or a known line count.
constexpr std::array<std::int32_t, 6> kStamp = {2024, 3, 7, 9, 5, 2};

// A straight pile of nel elements of section 1 from head to tip (nel = 0: a dummy pile at the head).
void straight_pile(wodrix::PILCTL& pc, std::int32_t p, std::array<double, 3> h, std::array<double, 3> t,
                   std::int32_t nel) {
  // Taking the larger number lets a test add piles in any order without shrinking the pile count.
  pc.NUMPIL = std::max(pc.NUMPIL, p);
  pc.NEL(p) = nel;
  for (std::int32_t j = 1; j <= nel + 1; ++j) {
    // The test for nel = 0 keeps the single node of a dummy pile from dividing 0 by 0; f = 0 puts
    // it at the head, so t has no effect there.
    const double f = nel == 0 ? 0.0 : static_cast<double>(j - 1) / nel;
    pc.XNODE(j, p) = h[0] + (t[0] - h[0]) * f;
    pc.YNODE(j, p) = h[1] + (t[1] - h[1]) * f;
    pc.ZNODE(j, p) = h[2] + (t[2] - h[2]) * f;
    // The section belongs to an element, not a node, so the last node gets none.
    if (j <= nel) pc.ISECEL(j, p) = 1;
  }
}

// The 15 section values are cleared first and the two that matter set afterwards; the reverse
// order would wipe the diameter and the thickness.
void one_section(wodrix::PILCTL& pc) {
  pc.NUMCRS = 1;
  pc.SECMAT(1) = 1;
  pc.EMOD(1) = 2.1e8;
  pc.EPSTMP(1) = 1.2e-5;
  for (std::int32_t c = 1; c <= 15; ++c) pc.SECROW(c, 1) = 0.0;
  pc.SECROW(wodrix::seccol::kDiameter, 1) = 1.0;
  pc.SECROW(wodrix::seccol::kThickness, 1) = 0.05;
  pc.LABEL = "LISTING TEST";
  // Value 2 asks for the pile pages and the dummy-pile page, which most tests here look at; with 1
  // they are left out.
  pc.JPRINT = 2;
}

// The unit has to be closed before the file is read back, so that the lines returned are the
// finished listing.
std::vector<std::string> print(GeneratorRun& run) {
  run.open_output(run.pc().NFLIS, "WODRIX.LIS", false);
  wodrix::PRINT_WDRX(run.wc(), "27-APR-2011", "V6.4-04", kStamp);
  run.fc().io.close(run.pc().NFLIS);
  return testsupport::read_lines(run.dir().file("WODRIX.LIS"));
}

// Matches only at the start of a line. Without a match the result is lines.size(), which tests use
// both to guard an index and to prove that a heading is absent.
std::size_t find_line(const std::vector<std::string>& lines, std::string_view start, std::size_t from = 0) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (lines[k].rfind(start, 0) == 0) return k;
  }
  return lines.size();
}

TEST(PRINTWDRX, PageHeaderWithTheRunStamp) {
  GeneratorRun run;
  one_section(run.pc());
  straight_pile(run.pc(), 1, {0, 0, 0}, {0, 0, 10}, 2);
  const auto lines = print(run);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "1");
  // The stamp 2024, 3, 7, 9, 5, 2 becomes 07-MAR-2024 09:05:02: the month turns into a name, and
  // day, hour, minute and second are padded to two digits.
  EXPECT_EQ(lines[2], " WODRIX Output   Program Version = 27-APR-2011     Time = 07-MAR-2024  09:05:02");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4].substr(0, 13), " LISTING TEST");
  EXPECT_EQ(lines[5], " ");
  EXPECT_EQ(lines[6], " CROSS SECTION VALUES");
  EXPECT_EQ(lines[7], " ********************");
  // The last page header has no label block.
  EXPECT_EQ(lines[lines.size() - 2], "1");
  EXPECT_EQ(lines.back().substr(0, 22), " WODRIX Output   Progr");
}

TEST(PRINTWDRX, BatterOfAPileGoingUpIsNegative) {
  GeneratorRun run;
  one_section(run.pc());
  straight_pile(run.pc(), 1, {0, 0, 0}, {3, 4, -50}, 4);
  const auto lines = print(run);
  // The head offset of 3 and 4 gives the horizontal distance 5 used below. Z falls from 0 to -50,
  // which is what makes the angle negative.
  const std::size_t k = find_line(lines, " TRUE PILE BATTER =");
  ASSERT_LT(k + 2, lines.size());
  // arctan(5 / -50) = -5.71 degrees; length sqrt(9 + 16 + 2500) = 50.2494.
  EXPECT_EQ(lines[k], " TRUE PILE BATTER =   -5.71 DEGREES");
  EXPECT_EQ(lines[k + 1], "");
  EXPECT_EQ(lines[k + 2], " PILE LENGTH      =      50.2494");
  EXPECT_EQ(lines[k - 1], "");
  EXPECT_EQ(lines[k - 2], "");
}

TEST(PRINTWDRX, BatterOfALevelPileIsNinety) {
  GeneratorRun run;
  one_section(run.pc());
  // Head and tip share z = 5, so the quotient of horizontal distance over height would be 10 / 0;
  // the angle must come out as 90 all the same.
  straight_pile(run.pc(), 1, {0, 0, 5}, {10, 0, 5}, 2);
  const auto lines = print(run);
  EXPECT_EQ(lines[find_line(lines, " TRUE PILE BATTER =")], " TRUE PILE BATTER =   90.00 DEGREES");
}

TEST(PRINTWDRX, BlankLineAfterEveryFifthNodeRowButTheLast) {
  // Ten elements give 11 nodes, so rows follow the fifth and the tenth blank line position. Four
  // elements give 5 nodes, where the fifth row is also the last and must not be followed by a
  // blank.
  for (const std::int32_t nel : {10, 4}) {
    GeneratorRun run;
    one_section(run.pc());
    straight_pile(run.pc(), 1, {0, 0, 0}, {0, 0, 10}, nel);
    run.pc().TNODE(1, 1) = 20.0;
    run.pc().TNODE(2, 1) = 30.0;
    const auto lines = print(run);
    const std::size_t head = find_line(lines, " NODE    X-COORD");
    ASSERT_LT(head, lines.size());
    EXPECT_EQ(lines[head], " NODE    X-COORD    Y-COORD    Z-COORD     ELM CRS   DIAMETER   LENGTH      TEMP-STRN");
    EXPECT_EQ(lines[head + 1], " ");
    // The slice starts after the heading and its blank line and stops before the two blank lines
    // that precede the batter, leaving node rows and their separators only.
    std::vector<std::string> rows(lines.begin() + static_cast<std::ptrdiff_t>(head) + 2,
                                  lines.begin() + static_cast<std::ptrdiff_t>(find_line(lines, " TRUE PILE")) - 2);
    // Node 1's element strain: 0.5 (20 + 30) 1.2e-5 = 3.0e-4.
    EXPECT_EQ(rows[0].substr(rows[0].size() - 12), "   3.000E-04");
    if (nel == 10) {
      // 11 node rows plus the blanks after nodes 5 and 10 make 13 lines; the blanks are therefore
      // at indexes 5 and 11, and node 11 is at index 12.
      ASSERT_EQ(rows.size(), 13u);
      EXPECT_EQ(rows[5], " ");
      EXPECT_EQ(rows[11], " ");
      EXPECT_EQ(rows[12].substr(0, 5), "   11");
      EXPECT_EQ(rows[12].size(), 39u);  // the tip row holds its number and coordinates only
    } else {
      ASSERT_EQ(rows.size(), 5u);
      EXPECT_EQ(rows[4].substr(0, 5), "    5");
    }
  }
}

TEST(PRINTWDRX, DummyPileGroupContinuesAfterFortyFourBlanks) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_section(pc);
  for (std::int32_t p = 1; p <= 9; ++p) {
    straight_pile(pc, p, {static_cast<double>(p), 0, 0}, {static_cast<double>(p), 0, 10}, 1);
    // Ties piles 1 to 9 to pile 10, the dummy pile added below. Nine members are one more than the
    // eight that fit on a line, which forces the continuation.
    pc.IFIX(p) = 10;
  }
  straight_pile(pc, 10, {1.5, -2.25, 0}, {0, 0, 0}, 0);
  const auto lines = print(run);
  const std::size_t k = find_line(lines, " DUMMY PILE HEAD COORDINATES");
  ASSERT_LT(k + 6, lines.size());
  EXPECT_EQ(lines[k + 1], " ***************************");
  EXPECT_EQ(lines[k + 3], " PILE X-HEAD       Y-HEAD       Z-HEAD       PILES RIGIDLY CONNECTED");
  EXPECT_EQ(lines[k + 4], "");
  EXPECT_EQ(lines[k + 5], "  10        1.5000      -2.2500       0.0000       001 002 003 004 005 006 007 008");
  EXPECT_EQ(lines[k + 6], std::string(44, ' ') + " 009");
}

TEST(PRINTWDRX, ListingSwitchOneLeavesOutPilePagesAndDummyPage) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_section(pc);
  pc.JPRINT = 1;
  straight_pile(pc, 1, {0, 0, 0}, {0, 0, 10}, 2);
  straight_pile(pc, 2, {5, 0, 0}, {0, 0, 0}, 0);
  const auto lines = print(run);
  // An index equal to lines.size() means the heading was not found. The check sums are looked for
  // as well, to show that the switch drops the pile pages but not the whole listing.
  EXPECT_EQ(find_line(lines, " PILE NUMBER ="), lines.size());
  EXPECT_EQ(find_line(lines, " DUMMY PILE HEAD"), lines.size());
  EXPECT_LT(find_line(lines, " CHECK SUMS FOR PILE NODE COORDINATES"), lines.size());
}

TEST(PRINTWDRX, CheckSumsLeaveTheDummyPileOutOfTheTips) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_section(pc);
  straight_pile(pc, 1, {1, 2, 3}, {4, 5, 30}, 2);
  // The dummy pile has only its head node, and the zeros given as its tip are never stored. If
  // that node were counted as a tip, SUM-X of the tips would be 13 instead of 14.
  straight_pile(pc, 2, {-1, -2, 6}, {0, 0, 0}, 0);
  straight_pile(pc, 3, {10, 20, 0}, {10, 20, 40}, 3);
  const auto lines = print(run);
  const std::size_t k = find_line(lines, " PILE HEADS :");
  ASSERT_LT(k + 6, lines.size());
  // Heads include the dummy pile: 1 - 1 + 10 = 10, 2 - 2 + 20 = 20 and 3 + 6 + 0 = 9. Tips add
  // piles 1 and 3 only: 4 + 10, 5 + 20 and 30 + 40.
  EXPECT_EQ(lines[k], " PILE HEADS :         SUM-X =      10.0000");
  EXPECT_EQ(lines[k + 1], "                      SUM-Y =      20.0000");
  EXPECT_EQ(lines[k + 2], "                      SUM-Z =       9.0000");
  EXPECT_EQ(lines[k + 3], "");
  EXPECT_EQ(lines[k + 4], " PILE TIPS :          SUM-X =      14.0000");
  EXPECT_EQ(lines[k + 5], "                      SUM-Y =      25.0000");
  EXPECT_EQ(lines[k + 6], "                      SUM-Z =      70.0000");
}

// ---- sketch --------------------------------------------------------------------------------------------
std::vector<std::string> sketch(GeneratorRun& run, const std::vector<double>& x, const std::vector<double>& y,
                                std::int32_t rows, std::int32_t cols) {
  run.open_output(run.pc().NFLIS, "SKETCH.LIS", false);
  wodrix::SKETCH(run.fc(), x, y, static_cast<std::int32_t>(x.size()), rows, cols, run.pc().NFLIS);
  run.fc().io.close(run.pc().NFLIS);
  return testsupport::read_lines(run.dir().file("SKETCH.LIS"));
}

TEST(SKETCH, CornerPointsMoveInsideTheGrid) {
  GeneratorRun run;
  // Box (-0.01..10.01)^2 widened by the single-precision 0.01; column width 10.02 / 10.
  const auto lines = sketch(run, {0.0, 10.0}, {0.0, 10.0}, 2, 10);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], "  001       ");  // column 1 moves to 2: characters 1-3
  EXPECT_EQ(lines[2], "         002");  // column NCOL: characters NCOL-2..NCOL
}

TEST(SKETCH, PointOnABandBoundaryIsDrawnInBothRows) {
  GeneratorRun run;
  const double m = static_cast<double>(0.01f);
  const double ymin = 0.0 - m;
  // Built with the same float margin and halving as the grid, because the point has to equal the
  // band edge exactly. A difference in the last bit would place it in one row only.
  const double boundary = ymin + ((10.0 + m) - ymin) / 2.0;
  const auto lines = sketch(run, {0.0, 10.0, 5.5}, {0.0, 10.0, boundary}, 2, 10);
  ASSERT_EQ(lines.size(), 3u);
  // With a column width of 1.002, x = 5.5 lies 5.51 from the left edge, which is column 6; label
  // 003 covers characters 5 to 7 in both rows.
  EXPECT_EQ(lines[1], "  001 003   ");
  EXPECT_EQ(lines[2], "      003002");
}

TEST(SKETCH, BoxGrowsOnlyBeyondTheBoundAsGrown) {
  GeneratorRun run;
  // The second point lies beyond the first but inside the bound already grown, so the box stays
  // (-0.01, 0.01) in x: column width 0.002 puts it into column 8 (a box grown to 0.015: column 7).
  const auto lines = sketch(run, {0.0, 0.005}, {0.0, 0.0}, 1, 10);
  ASSERT_EQ(lines.size(), 2u);
  // Column 8 centres the label on characters 7 to 9, so it starts at offset 6 after the two
  // leading blanks.
  EXPECT_EQ(lines[1].substr(2 + 6, 3), "002");
}

TEST(SKETCH, LaterLabelOverwritesTheEarlierAtTheSamePlace) {
  GeneratorRun run;
  // Points 2 and 4 coincide. The box height of 10.02 over 3 rows gives bands of 3.34, and y = 3
  // lies 3.01 from the lower edge, hence row 1.
  const auto lines = sketch(run, {0.0, 5.0, 10.0, 5.0}, {0.0, 3.0, 10.0, 3.0}, 3, 20);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(wodrixtest::count_of(lines[1], "004"), 1u);
  EXPECT_EQ(wodrixtest::count_of(lines[1], "002"), 0u);
}

TEST(SKETCH, GoldenTwelvePilesWithAVerticalOne) {
  GeneratorRun run;
  // Heads take labels 001 to 012 and tips 013 to 024, so the tip of a pile is 12 places after its
  // head.
  std::vector<double> x(24), y(24);
  for (int p = 0; p < 12; ++p) {
    const double a = 2.0 * 3.141592653589793 * p / 12.0;
    const double tip_radius = p == 11 ? 10.0 : 13.0;  // pile 12 is vertical: its tip hides its head
    x[static_cast<std::size_t>(p)] = 10.0 * std::cos(a);
    y[static_cast<std::size_t>(p)] = 10.0 * std::sin(a);
    x[static_cast<std::size_t>(p) + 12] = tip_radius * std::cos(a);
    y[static_cast<std::size_t>(p) + 12] = tip_radius * std::sin(a);
  }
  std::string text;
  for (const auto& l : sketch(run, x, y, 25, 80)) text += l + "\n";
  // Tip 024 falls exactly on head 012 and is drawn later, so the head label must be gone and the
  // tip label present once.
  EXPECT_EQ(wodrixtest::count_of(text, "012"), 0u);
  EXPECT_EQ(wodrixtest::count_of(text, "024"), 1u);
  EXPECT_EQ(testsupport::compare_golden("wodrix_sketch_twelve_piles.txt", text), "");
}

TEST(SKETCH, GoldenFourBatteredPiles) {
  GeneratorRun run;
  // The first four points are the heads at 10 and the next four the tips, 1.5 further out in both
  // directions.
  const std::vector<double> x = {10, 10, -10, -10, 11.5, 11.5, -11.5, -11.5};
  const std::vector<double> y = {10, -10, 10, -10, 11.5, -11.5, 11.5, -11.5};
  std::string text;
  for (const auto& l : sketch(run, x, y, 50, 100)) text += l + "\n";
  EXPECT_EQ(testsupport::compare_golden("wodrix_sketch_four_piles.txt", text), "");
}

// Every line of the result pages is checked: a failed one (the first, one in the pile page, the last) stops
// the pages there, and is reported with the unit and its status; IERR = 1 turns the run into the error
// exit.
class PRINTWDRXWriteFailure : public testing::TestWithParam<int> {};

TEST_P(PRINTWDRXWriteFailure, StopsAndReportsTheUnitAndStatus) {
  // Both runs are filled by the same function, so any difference between their listings comes from
  // the injected failure.
  const auto model = [](GeneratorRun& run) {
    one_section(run.pc());
    straight_pile(run.pc(), 1, {0, 0, 0}, {0, 0, 10}, 10);
  };
  GeneratorRun whole;
  model(whole);
  const std::vector<std::string> all = print(whole);
  // Keeps parameter 40 a real line that is not the last one, so the three kinds of position stay
  // distinct.
  ASSERT_GT(all.size(), 40u);
  ASSERT_EQ(whole.pc().IERR, 0);
  // Parameter 0 stands for the last line, whose number is known only after the undisturbed run.
  const std::size_t n = GetParam() > 0 ? static_cast<std::size_t>(GetParam()) : all.size();

  GeneratorRun run;
  model(run);
  // Only the pages are written while they print: the n-th write is the n-th listing line.
  run.fc().io.fail_after(platform::IoOp::Write, static_cast<int>(n), ENOSPC);
  const std::vector<std::string> cut = print(run);
  EXPECT_EQ(run.pc().IERR, 1);
  // The failed line itself is not in the file: for n = 40 the first 39 lines remain, and for n = 1
  // the listing is empty.
  EXPECT_EQ(cut, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n) - 1));
  EXPECT_NE(run.messages().find("\n **** SR/PRINT : WRITE ERROR ON UNIT   13  IERR=  608\n"), std::string::npos)
      << run.messages();
}
INSTANTIATE_TEST_SUITE_P(Lines, PRINTWDRXWriteFailure, testing::Values(1, 2, 40, 0),
                         [](const testing::TestParamInfo<int>& i) {
                           // Test name suffixes must be unique and alphanumeric, so the 0 is
                           // spelled out instead of appearing as a line number.
                           return i.param == 0 ? std::string("Last") : "Line" + std::to_string(i.param);
                         });

// A failed row of the sketch stops it and comes back as the status; the rows before it stay.
TEST(SKETCH, FailedRowStopsAndReturnsTheStatus) {
  GeneratorRun run;
  run.open_output(run.pc().NFLIS, "WODRIX.LIS", false);
  const std::vector<double> x = {0.0, 10.0};
  const std::vector<double> y = {0.0, 10.0};
  EXPECT_EQ(wodrix::SKETCH(run.fc(), x, y, 2, 10, 20, run.pc().NFLIS), 0);
  // Counting starts here, after the first sketch has finished, so the fifth write is the fourth
  // grid row of the second sketch.
  run.fc().io.fail_after(platform::IoOp::Write, 5, ENOSPC);
  EXPECT_EQ(wodrix::SKETCH(run.fc(), x, y, 2, 10, 20, run.pc().NFLIS), platform::iostat::kNoSpace);
  run.fc().io.close(run.pc().NFLIS);
  // The whole sketch leaves a blank line and 10 rows, 11 lines; the cut one leaves its blank line
  // and 3 rows.
  EXPECT_EQ(testsupport::read_lines(run.dir().file("WODRIX.LIS")).size(), 11u + 4u);
}

}  // namespace
