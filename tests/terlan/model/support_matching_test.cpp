// The support matching: the superstructure's description and supports read from an M-file, the supports
// matched to pile heads (pile data file route) or to the M-file's nodes (T-file route), and the checks.
#include "terlan/model/support_matching.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>
#include <tuple>
#include <string>
#include <vector>

#include "tests/terlan/model/support_matching_fixture.hpp"

namespace {

using terlantest::MatchingRun;
using terlantest::MFileRecords;
using terlantest::Point3;

// Four vertical piles at (+-5, +-5) in pile-group axes; the M-file's axes are turned by diag(1, -1, -1),
// so that M-file node (5, -5, 0) rests on the pile at (5, 5, 0).
class FourPiles : public MatchingRun {
 protected:
  // The base SetUp comes first, since it puts the identity into COS; run afterwards it would undo
  // the turned signs set here.
  void SetUp() override {
    MatchingRun::SetUp();
    terlan::RUNCOM& rc = run.ctx.rc();
    rc.COS(1, 1) = 1.0;
    rc.COS(2, 2) = -1.0;
    rc.COS(3, 3) = -1.0;
    // pile() also raises NPH to the pile's number, so NPH is 4 after these calls. Four elements
    // make the piles ordinary ones, and fixed-to pile 0 leaves them free, so each needs a support.
    pile(1, 4, 0, {5, 5, 0});
    pile(2, 4, 0, {-5, 5, 0});
    pile(3, 4, 0, {-5, -5, 0});
    pile(4, 4, 0, {5, -5, 0});
  }
  // M-file nodes in the M-file's axes resting on the piles in the order given.
  static std::vector<Point3> on_piles(const std::vector<int>& piles) {
    // These heads repeat the ones of SetUp and must be changed together with them.
    const Point3 heads[4] = {{5, 5, 0}, {-5, 5, 0}, {-5, -5, 0}, {5, -5, 0}};
    std::vector<Point3> n;
    // The piles are numbered from 1. diag(1, -1, -1) is its own inverse, so the same sign changes
    // lead from pile-group axes back to the M-file's: pile 3 at (-5, -5, 0) gives node (-5, 5, 0).
    for (const int p : piles) {
      const Point3& h = heads[p - 1];
      n.push_back({h[0], -h[1], -h[2]});
    }
    return n;
  }
};

std::string field(std::int64_t v, std::size_t width) {
  std::string t = std::to_string(v);
  return std::string(width > t.size() ? width - t.size() : 0, ' ') + t;
}
// The numbered error line of ERRMSG.
std::string errmsg(std::int32_t number, std::int32_t a, std::int32_t b, std::string_view value = "0.000E+00") {
  // The value is right-justified in 12 columns, so it may have at most 12 characters; "1.000E-02"
  // gets three blanks in front.
  return " ***** ERROR MESSAGE : " + field(number, 8) + field(a, 8) + field(b, 8) + std::string(12 - value.size(), ' ') +
         std::string(value);
}
// A row of the support table: the superstructure node ends in column 12 and the pile number in
// column 24.
std::string table_line(std::int32_t node, std::int32_t pile) {
  return std::string(8, ' ') + field(node, 4) + std::string(5, ' ') + field(pile, 7);
}

constexpr std::string_view kDescription =
    "JACKET1PLATFRM, STRUCTURE, LEVEL    1 TYPE     1 OF STRUCTSOLVE 15-12-26";

// The two calls are made apart to see what each leaves behind. The first numbers the supports 1 to
// N, and the second replaces these by pile numbers. No support in the order 3, 1, 4, 2 lies on the
// pile of its own number, so values left by the first call cannot pass for a match.
TEST_F(FourPiles, MatchesTheTurnedNodesToTheirPiles) {
  MFileRecords m;
  m.nodes = on_piles({3, 1, 4, 2});
  write_mfile(m);
  // -9999 stands for a routine that returned normally; another value is the exit code the run
  // ended with.
  ASSERT_EQ(zerjac(-1), -9999);
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.NSUPRT, 4);
  EXPECT_EQ(rc.SSDESC.trimmed(), kDescription);
  for (std::int32_t k = 1; k <= 4; ++k) EXPECT_EQ(rc.ISUPPL(k), k);
  ASSERT_EQ(zerjac(0), -9999);
  EXPECT_EQ(rc.ISUPPL(1), 3);
  EXPECT_EQ(rc.ISUPPL(2), 1);
  EXPECT_EQ(rc.ISUPPL(3), 4);
  EXPECT_EQ(rc.ISUPPL(4), 2);
  // Piles 1 to 4 carry elements, so none of them is taken for a dummy pile.
  EXPECT_EQ(rc.NDUMMY, 0);
  EXPECT_EQ(rc.IERR, 0);
  // The description is printed by the first call only, on both files; the support table by the second.
  for (const auto& lines : {log(), listing()}) {
    EXPECT_EQ(from(lines, " SUPERSTRUCTURE USED :", 2),
              (std::vector<std::string>{" SUPERSTRUCTURE USED :", " " + std::string(kDescription)}));
    // Both calls have run by now, so a count of one shows that the second did not print the
    // description again.
    EXPECT_EQ(count(lines, " SUPERSTRUCTURE USED :"), 1u);
    // The rows follow the order of the supports, not that of the piles.
    EXPECT_EQ(from(lines, " NUMBER OF SUPERSTRUCTURE", 6),
              (std::vector<std::string>{" NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS =    4",
                                        " SUP.STRUCT NODE  PILE HEAD NO.", table_line(1, 3), table_line(2, 1),
                                        table_line(3, 4), table_line(4, 2)}));
  }
}

// The M-files of the fixtures (two supports, the DATE words at their columns) give the description line
// that names the superstructure, its level and type and the program and date of its analysis.
class FixtureDescription : public MatchingRun, public testing::WithParamInterface<const char*> {};

// Reads ready-made M-files instead of records from write_mfile, so the description is checked on
// files that the results layer's writers did not produce within the test.
TEST_P(FixtureDescription, SuperstructureUsedLine) {
  const std::string name = GetParam();
  // The extension decides both the name of the copy and the form in which it is opened. The copy
  // is called M21 whatever the source's name, because load_sequential_mfile opens that name only.
  const bool binary = name.ends_with(".JXB");
  testsupport::write_file(run.dir.file(binary ? "M21.JXB" : "M21.JXT"),
                          testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/mfile/" + name));
  load_sequential_mfile(binary);
  // A failed ASSERT in load_sequential_mfile leaves only that helper. Without this check the test
  // would go on to ZERJAC with no M-file selected.
  if (HasFatalFailure()) return;
  ASSERT_EQ(zerjac(-1), -9999);
  EXPECT_EQ(run.ctx.rc().NSUPRT, 2);
  for (const auto& lines : {log(), listing()}) {
    EXPECT_EQ(from(lines, " SUPERSTRUCTURE USED :", 2), (std::vector<std::string>{" SUPERSTRUCTURE USED :", " " + std::string(kDescription)}));
  }
}

// The same two-support model in four files, two formatted and two unformatted; the one expected
// description holds for the four of them.
INSTANTIATE_TEST_SUITE_P(MFiles, FixtureDescription,
                         testing::Values("M21.JXT", "M21.JXB", "M21_DOUBLE.JXT", "M21_DOUBLE.JXB"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           // A test name may not hold a dot, so "M21_DOUBLE.JXB" becomes
                           // "M21DOUBLEJXB".
                           std::erase_if(n, [](char c) { return c == '.' || c == '_'; });
                           return n;
                         });

// The parameter interface is not itself a testing::Test, so adding it to FourPiles leaves a single
// test base and keeps the SetUp of the four piles.
class FourPilesForms : public FourPiles, public testing::WithParamInterface<terlantest::MForm> {};

// The form changes only the way the records reach MD-file 1; the expected values are the same for
// the three. The order 2, 4, 1, 3 again puts no support on the pile of its own number.
TEST_P(FourPilesForms, EveryFormOfTheMFileMatchesAlike) {
  MFileRecords m;
  m.nodes = on_piles({2, 4, 1, 3});
  write_mfile(m, GetParam());
  ASSERT_EQ(zerjac_both(), -9999);
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.SSDESC.trimmed(), kDescription);
  EXPECT_EQ(rc.NSUPRT, 4);
  EXPECT_EQ(rc.ISUPPL(1), 2);
  EXPECT_EQ(rc.ISUPPL(2), 4);
  EXPECT_EQ(rc.ISUPPL(3), 1);
  EXPECT_EQ(rc.ISUPPL(4), 3);
}

INSTANTIATE_TEST_SUITE_P(Forms, FourPilesForms,
                         testing::Values(terlantest::MForm::Formatted, terlantest::MForm::Unformatted,
                                         terlantest::MForm::Feldok),
                         [](const testing::TestParamInfo<terlantest::MForm>& info) {
                           // The values of MForm are turned into readable test names; without this
                           // the instances would be called 0, 1 and 2.
                           return info.param == terlantest::MForm::Formatted     ? std::string("Jxt")
                                  : info.param == terlantest::MForm::Unformatted ? std::string("Jxb")
                                                                                 : std::string("Jxd");
                         });

TEST_F(FourPiles, LaterCandidateWithinToleranceIsTaken) {
  // Pile 4 lies 0.004 from pile 1, which is fixed to it; both are within the tolerance of the first node.
  pile(4, 4, 0, {5.004, 5, 0});
  // Once fixed to pile 4, pile 1 needs no support of its own. Left free, it would fail the check
  // for free piles without support (340), as support 1 goes to pile 4.
  run.ctx.rc().IFIX(1) = 4;
  // Pile 4 has been moved away from (5, -5, 0), so a fifth pile takes its old place and carries
  // the fourth support.
  pile(5, 4, 0, {5, -5, 0});
  MFileRecords m;
  m.nodes = on_piles({1, 2, 3});
  m.nodes.push_back({5, 5, 0});  // on pile 5
  write_mfile(m);
  ASSERT_EQ(zerjac_both(), -9999);
  // Node 1 lies exactly on pile 1 and 0.004 from pile 4, yet pile 4 is expected: the last
  // candidate within 0.01 wins, not the nearest.
  EXPECT_EQ(run.ctx.rc().ISUPPL(1), 4);  // pile 4 comes after pile 1 in the list
  EXPECT_EQ(run.ctx.rc().ISUPPL(4), 5);
}

TEST_F(FourPiles, OnlyDummyPilesAreCandidates) {
  // Piles 5 and 6 carry no elements: the supports go to them even where a pile head is closer.
  terlan::RUNCOM& rc = run.ctx.rc();
  // No elements and a fixed-to number equal to its own make a dummy pile. Pile 5 is 0.005 from the
  // first node, still within the tolerance of 0.01, while pile 1 is exactly at it.
  pile(5, 0, 5, {5.005, 5, 0});
  pile(6, 0, 6, {-5, -5, 0});
  // Piles 1 and 2 hang on dummy pile 5, piles 3 and 4 on 6, so no pile with elements is left free
  // without a support.
  for (std::int32_t i = 1; i <= 4; ++i) rc.IFIX(i) = i <= 2 ? 5 : 6;
  MFileRecords m;
  m.nodes = on_piles({1, 3});
  write_mfile(m);
  ASSERT_EQ(zerjac_both(), -9999);
  // The test sets neither NDUMMY nor IDUMMY: in this route ZERJAC finds the dummy piles itself and
  // lists them in pile order.
  EXPECT_EQ(rc.NDUMMY, 2);
  EXPECT_EQ(rc.IDUMMY(1), 5);
  EXPECT_EQ(rc.IDUMMY(2), 6);
  EXPECT_EQ(rc.ISUPPL(1), 5);
  EXPECT_EQ(rc.ISUPPL(2), 6);
  for (const auto& lines : {log(), listing()}) {
    // Two dummy piles exist, but the message names just the first of them, pile 5.
    EXPECT_EQ(from(lines, " AT LEAST ONE DUMMY", 2),
              (std::vector<std::string>{
                  " AT LEAST ONE DUMMY PILE HEAD EXISTS (PILE NO.:    5), THE PROGRAM THEREFORE",
                  " ASSUMES THE SUPERSTRUCTURE TO BE CONNECTED TO DUMMY PILEHEADS."}));
  }
}

TEST_F(FourPiles, NoposComparesTheCoordinatesAsRead) {
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.NOPOS = true;
  // COS still holds diag(1, -1, -1) from SetUp. If offset and rotation were applied, node 1 at (5,
  // 5, 0) would become (-45, -5, 0) and match no pile.
  rc.DELTAX = 50.0;  // neither offset nor rotation applies
  MFileRecords m;
  m.nodes = {{5, 5, 0}, {-5, 5, 0}, {-5, -5, 0}, {5, -5, 0}};
  write_mfile(m);
  // The normal return is part of the proof: a support without a pile within the tolerance would
  // end the run with -1.
  ASSERT_EQ(zerjac_both(), -9999);
  for (std::int32_t k = 1; k <= 4; ++k) EXPECT_EQ(rc.ISUPPL(k), k);
}

TEST_F(FourPiles, OffsetAndRotationTurnTheNodes) {
  // x' = COS11 (X - DX) + COS21 (Y - DY) + COS31 (Z - DZ), ...: a quarter turn about the vertical axis
  // and an offset of (100, 200, 3).
  terlan::RUNCOM& rc = run.ctx.rc();
  // With these cosines x' = Y - 200, y' = -(X - 100) and z' = Z - 3. The matrix is not symmetric,
  // so a mix-up of rows and columns shows: it would turn node 1 into (-5, -5, 0), the head of pile
  // 3.
  rc.COS(1, 1) = 0.0, rc.COS(2, 2) = 0.0, rc.COS(3, 3) = 1.0;
  rc.COS(2, 1) = 1.0, rc.COS(1, 2) = -1.0;
  rc.DELTAX = 100.0, rc.DELTAY = 200.0, rc.DELTAZ = 3.0;
  // Pile 1 at (5, 5, 0): Y - 200 = 5 and -(X - 100) = 5.
  MFileRecords m;
  // Worked through, node 2 at (95, 195, 3) gives x' = -5, y' = 5 and z' = 0, the head of pile 2.
  // Node 3 gives (-5, -5, 0) and node 4 gives (5, -5, 0).
  m.nodes = {{95, 205, 3}, {95, 195, 3}, {105, 195, 3}, {105, 205, 3}};
  write_mfile(m);
  ASSERT_EQ(zerjac_both(), -9999);
  EXPECT_EQ(rc.ISUPPL(1), 1);
  EXPECT_EQ(rc.ISUPPL(2), 2);
  EXPECT_EQ(rc.ISUPPL(3), 3);
  EXPECT_EQ(rc.ISUPPL(4), 4);
}

TEST_F(FourPiles, SupportsBeyondTheToleranceAreAllReported) {
  // 1.5 tolerances (0.015 with PYDIAM(1) = 1) off their heads: supports 2 and 4.
  MFileRecords m;
  m.nodes = on_piles({1, 2, 3, 4});
  // The shifts are along one axis each, x for support 2 and z for support 4, so a comparison that
  // left out one of these coordinates would miss a support.
  m.nodes[1][0] += 0.015;
  m.nodes[3][2] -= 0.015;
  write_mfile(m);
  // -1 is the exit for supports without a pile; the consistency checks that follow the matching
  // end with 1. The run ends only after the last support has been compared, hence two messages.
  EXPECT_EQ(zerjac_both(), -1);
  EXPECT_EQ(run.ctx.rc().IERR, -1);
  const auto lines = log();
  EXPECT_EQ(count(lines, "*** ERROR ***"), 2u);
  EXPECT_TRUE(has(lines, "THE COORD. OF NODE NO.:       2 OF THE SUPERSTRUCTURE DOES NOT COINCIDE"));
  EXPECT_TRUE(has(lines, "THE COORD. OF NODE NO.:       4 OF THE SUPERSTRUCTURE DOES NOT COINCIDE"));
  EXPECT_EQ(count(lines, "WITH ANY OF THE PILE HEAD'S COORD. THE DIFFERENCE IS GT.:"), 2u);
  EXPECT_EQ(count(lines, "COORDINATES AFTER TRANSFORMATION TO PILE COORD. SYST.:"), 2u);
  // The support table is printed after a complete match only, so it must be absent here.
  EXPECT_FALSE(has(lines, " NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS"));
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

TEST_F(FourPiles, SupportAtExactlyTheToleranceFailsTheLastCheck) {
  // 0.01 in single precision is the tolerance itself: within it for the matching ("not above"), not below
  // it for the last check, which gives 350 and the support's listing.
  terlan::RUNCOM& rc = run.ctx.rc();
  // Taken as read, the coordinate reaches the comparison without offset or rotation, and no
  // arithmetic can move it off the limit.
  rc.NOPOS = true;
  MFileRecords m;
  // 0.01f is slightly less than 0.01 in double precision. Against a double tolerance the support
  // would pass the last check, so the test also pins the tolerance to single precision.
  m.nodes = {{0.01f, 0, 0}, {-5, 5, 0}, {-5, -5, 0}, {5, -5, 0}};
  // With the head at the origin the difference is 0.01f itself. At x = 5 the sum 5.01 would be
  // rounded when stored and the difference would no longer be exact.
  pile(1, 4, 0, {0, 0, 0});
  write_mfile(m);
  // The exit is 1 and not -1: the matching has accepted the support, which is why ISUPPL(1) is
  // set, and the check afterwards rejects it.
  EXPECT_EQ(zerjac_both(), 1);
  EXPECT_EQ(rc.ISUPPL(1), 1);
  for (const auto& lines : {log(), listing()}) {
    EXPECT_TRUE(has(lines, errmsg(350, 1, 1, "1.000E-02")));
    EXPECT_EQ(from(lines, " **** JACKET SUPPORT", 15),
              (std::vector<std::string>{" **** JACKET SUPPORT NUMBERING OR COORDINATE ERROR", "",
                                        "      JACKET SUPPORT NO =    1", "      SPECIFIED PILE NO =    1", "",
                                        "      SUPPORT COORDINATES X-Y-Z", "          0.010", "          0.000",
                                        "          0.000", "", "      PILE COORDINATES X-Y-Z", "          0.000",
                                        "          0.000", "          0.000", ""}));
  }
}

// ---- the consistency checks -----------------------------------------------------------------------------------

struct CheckCase {
  // Used as the test's name too, so it may hold letters, digits and underscores only.
  std::string name;
  // Piles: element count, fixed-to pile, head.
  std::vector<std::tuple<std::int32_t, std::int32_t, Point3>> piles;
  std::vector<Point3> nodes;
  // Compared as a whole list: a surplus line, a missing one or a changed order fails the test.
  std::vector<std::string> errors;   // the numbered error lines, in order
  // GoogleTest finds this function by the argument's type and prints the case's name in place of
  // the raw bytes of the struct.
  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

// Uses the identity axes of MatchingRun and no offset, so nodes and heads can be written in the
// same coordinates.
class Checks : public MatchingRun, public testing::WithParamInterface<CheckCase> {};

TEST_P(Checks, FailedChecksListTheCoordinatesAndEndTheRun) {
  const CheckCase& c = GetParam();
  for (std::size_t i = 0; i < c.piles.size(); ++i) {
    const auto& [nel, ifix, head] = c.piles[i];
    // A pile's number is its place in the row, counted from 1; the fixed-to numbers of the rows
    // refer to that.
    pile(static_cast<std::int32_t>(i + 1), nel, ifix, head);
  }
  MFileRecords m;
  m.nodes = c.nodes;
  write_mfile(m);
  // The nodes of these rows lie exactly on pile heads, so the matching succeeds and the run can
  // end with 1 only in the checks.
  EXPECT_EQ(zerjac_both(), 1);
  for (const auto& lines : {log(), listing()}) {
    std::vector<std::string> got;
    for (const auto& l : lines)
      if (l.starts_with(" ***** ERROR MESSAGE")) got.push_back(l);
    EXPECT_EQ(got, c.errors);
    const auto block = from(lines, " **** AT LEAST ONE OF THE SUPERSTRUCTURE NODES", 5);
    EXPECT_EQ(block, (std::vector<std::string>{
                         " **** AT LEAST ONE OF THE SUPERSTRUCTURE NODES DID NOT HAVE THE SAME COORDINATES",
                         "      AS ANY OF THE (DUMMY) PILEHEADS IN TERLAN.", "",
                         "      TRANSFORMED NODAL COORDINATES OF SUPERSTRUCTURE:", ""}));
    EXPECT_TRUE(has(lines, "      COORDINATES OF (DUMMY) PILEHEADS:"));
    // That block belongs to the distance check (350), which nodes lying exactly on their heads
    // cannot fail.
    EXPECT_FALSE(has(lines, " **** JACKET SUPPORT"));
  }
  // One coordinate line per support and one per candidate pile.
  const auto lines = listing();
  // Two lines, the heading and a blank, come before the coordinate lines. from() returns fewer
  // lines at the end of the listing, so the size is asserted before a line is indexed.
  const auto support_lines = from(lines, "      TRANSFORMED NODAL", 2 + c.nodes.size());
  ASSERT_EQ(support_lines.size(), 2 + c.nodes.size());
  // The row without supports has no coordinate line to look at. In the other rows the first node
  // is kA, the origin.
  if (!c.nodes.empty()) {
    EXPECT_EQ(support_lines[2], "                1" + std::string(10, ' ') + "0.000          0.000          0.000");
  }
  const auto pile_lines = from(lines, "      COORDINATES OF (DUMMY)", 2 + c.piles.size());
  ASSERT_EQ(pile_lines.size(), 2 + c.piles.size());
  // The last line must carry the number of the last pile, right-justified in columns 13-17. No row
  // has a dummy pile, so the piles are listed in full.
  EXPECT_EQ(pile_lines.back().substr(0, 17), "            " + field(static_cast<std::int64_t>(c.piles.size()), 5));
}

// The heads are at least 3 apart, far more than the tolerance of 0.01, so a node can match one of
// them only.
const Point3 kA{0, 0, 0}, kB{3, 0, 0}, kC{0, 3, 0};

// 310 gives the numbers of supports and piles, both for too many supports (3 on 2) and for none (0
// on 2). 340 gives a pile and its fixed-to number; a pile fixed to itself, as in (3, 3), counts as
// free just like one with 0. In the first row pile 2 is fixed to pile 1 so that 360 stands alone,
// without a 340 for pile 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, Checks,
    testing::Values(
        // Two nodes at one head: the pile's head stiffness and loads would count twice (360).
        CheckCase{"TwoSupportsOnOnePile", {{4, 0, kA}, {4, 1, kB}}, {kA, kA}, {errmsg(360, 2, 1)}},
        CheckCase{"MoreSupportsThanPiles", {{4, 0, kA}, {4, 0, kB}}, {kA, kB, kB},
                  {errmsg(310, 3, 2), errmsg(360, 3, 2)}},
        CheckCase{"SupportOnAPileFixedToAnother", {{4, 0, kA}, {4, 1, kB}}, {kA, kB}, {errmsg(330, 2, 1)}},
        CheckCase{"FreePileWithoutSupport", {{4, 0, kA}, {4, 0, kB}, {4, 3, kC}}, {kA, kB}, {errmsg(340, 3, 3)}},
        CheckCase{"NoSupports", {{4, 0, kA}, {4, 0, kB}}, {},
                  {errmsg(310, 0, 2), errmsg(340, 1, 0), errmsg(340, 2, 0)}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// ---- the node list of the superelement ------------------------------------------------------------------------

class NodeList : public MatchingRun {
 protected:
  void SetUp() override {
    MatchingRun::SetUp();
    // Pile i has its head at x = i and node j will lie at x = j, so support j belongs to pile j.
    // The piles are free: with fewer than 100 nodes the second call would fail for the piles left
    // over, and such tests make the first call only.
    for (std::int32_t i = 1; i <= 100; ++i) pile(i, 4, 0, {static_cast<double>(i), 0, 0});
  }
  // An empty list makes write_mfile number the superelement's nodes 1 to N. A given list changes
  // the element record only; the coordinates are still written for nodes 1 to n.
  void nodes(std::int32_t n, std::vector<float> list = {}) {
    MFileRecords m;
    for (std::int32_t j = 1; j <= n; ++j) m.nodes.push_back({static_cast<double>(j), 0, 0});
    m.element_nodes = std::move(list);
    write_mfile(m);
  }
};

TEST_F(NodeList, NodesOutOfOrderEndTheRunAtTheFirstCall) {
  // Positions 2 and 3 hold nodes 3 and 2. Both are reported before the run ends, so the message is
  // expected twice.
  nodes(4, {1, 3, 2, 4});
  EXPECT_EQ(zerjac(-1), 1);
  const auto lines = log();
  EXPECT_EQ(count(lines, " **** SR/ZERJAC : SUPERELEMENT NODES NOT NUMBERED 1 TO N IN ORDER"), 2u);
  EXPECT_EQ(from(lines, "  POSITION,NODE=", 3),
            (std::vector<std::string>{"  POSITION,NODE=       2       3", "",
                                      " **** SR/ZERJAC : SUPERELEMENT NODES NOT NUMBERED 1 TO N IN ORDER"}));
  EXPECT_TRUE(has(lines, "  POSITION,NODE=       3       2"));
  // The order is checked before the description is printed.
  EXPECT_FALSE(has(lines, " SUPERSTRUCTURE USED :"));
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

// One hundred supports are the upper limit and must still pass through both calls.
TEST_F(NodeList, OneHundredNodesAreTaken) {
  nodes(100);
  ASSERT_EQ(zerjac_both(), -9999);
  EXPECT_EQ(run.ctx.rc().NSUPRT, 100);
  EXPECT_EQ(run.ctx.rc().ISUPPL(100), 100);
}

TEST_F(NodeList, A101stNodeIsRefusedWhenTheListIsRead) {
  nodes(101);
  EXPECT_EQ(zerjac(-1), 1);
  // NSUPRT keeps the number that was read, and the error line sets it against the limit of 100.
  // The refusal comes in the first call, before the missing pile 101 could matter.
  EXPECT_EQ(run.ctx.rc().NSUPRT, 101);
  const auto lines = log();
  EXPECT_TRUE(has(lines, errmsg(310, 101, 100)));
  EXPECT_TRUE(has(listing(), errmsg(310, 101, 100)));
  EXPECT_FALSE(has(lines, " SUPERSTRUCTURE USED :"));
}

TEST_F(NodeList, ListEndsAtTheFirstZero) {
  // The fixture puts its own zero after the list, so the record reads 1, 2, 0, 3, 0. The node 3
  // behind the first zero is neither counted nor reported as out of order.
  nodes(3, {1, 2, 0, 3});
  ASSERT_EQ(zerjac(-1), -9999);
  EXPECT_EQ(run.ctx.rc().NSUPRT, 2);
}

// ---- reader failures ------------------------------------------------------------------------------------------

struct ReadCase {
  std::string name;
  // Applied to a valid set of records, so the one thing it spoils is the cause of the failure.
  std::function<void(MFileRecords&)> change;
  // -1 for a failure while the description and node list are read, 0 for one while the coordinates
  // are read.
  std::int32_t lvec;  // the call that fails
  std::string text;
  std::string called;
  std::string value_line;  // "" none
  // Gives GoogleTest a readable form of the case, which holds a std::function and has no useful
  // printout of its own.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFailures : public MatchingRun, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFailures, AreReportedWithThePathAndEndTheRun) {
  const ReadCase& c = GetParam();
  pile(1, 4, 0, {0, 0, 0});
  pile(2, 4, 0, {3, 0, 0});
  MFileRecords m;
  m.nodes = {{0, 0, 0}, {3, 0, 0}};
  c.change(m);
  write_mfile(m);
  // A failure expected in the second call counts only if the first has returned normally.
  if (c.lvec == 0) {
    ASSERT_EQ(zerjac(-1), -9999);
  }
  // The code comes from the reading routine, so its value is left open: it must be neither 0 nor
  // the -9999 of a normal return, and IERR must hold the same number.
  const std::int32_t code = zerjac(c.lvec);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -9999);
  EXPECT_EQ(run.ctx.rc().IERR, code);
  const auto lines = log();
  EXPECT_TRUE(has(lines, c.text)) << c.text;
  EXPECT_TRUE(has(lines, "WHEN READING FROM MATRIX INTERFACE FILE."));
  EXPECT_TRUE(has(lines, "FILENAME: M21.JXT"));
  EXPECT_TRUE(has(lines, "ERROR/WARNING STATUS RETURNED FROM ROUTINE " + c.called));
  EXPECT_TRUE(has(lines, "CALLED FROM ZERJAC"));
  if (!c.value_line.empty()) {
    EXPECT_TRUE(has(lines, c.value_line)) << c.value_line;
  }
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

// The first four rows fail in the first call. The last has a coordinate for node 1 only but lists
// nodes 1 and 2: the first call reads just the list and passes, and the second misses node 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadFailures,
    testing::Values(
        ReadCase{"NoIdent", [](MFileRecords& m) { m.ident = false; }, -1, "NOT POSSIBLE TO SET FIRST 'IDENT' RECORD.",
                 "SFIR73", ""},
        ReadCase{"NoDate", [](MFileRecords& m) { m.date = false; }, -1, "NOT POSSIBLE TO SET FIRST 'DATE' RECORD.",
                 "SFIR73", ""},
        ReadCase{"NoElement", [](MFileRecords& m) { m.superelement = false; }, -1,
                 "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.", "SFIR73", ""},
        ReadCase{"NoTypeSeventy",
                 [](MFileRecords& m) {
                   m.superelement = false;
                   // The fourth value of a GELMNT1 record is the element type, 15 here against 70
                   // for the superelement. The search goes through both records and fails on
                   // asking for another, hence GREC73 and a count of 2.
                   m.other_elements = {{7, 1, 1, 15, 1, 1, 2}, {7, 2, 2, 15, 1, 2, 1}};
                 },
                 -1, "NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.", "GREC73",
                 "NO. OF 'GELMNT1' RECORDS (NREC):       2"},
        ReadCase{"NoCoordinateOfSupport2", [](MFileRecords& m) { m.nodes.resize(1), m.element_nodes = {1, 2}; }, 0,
                 "COORDINATE FOR SUPERSTRUCTURE NODE NOT FOUND:", "GRES73", "NODE NO. IN SUPERSTRUCTURE:       2"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The element of type 15 comes first and the fixture then numbers the superelement 2, so the
// search must go on past the first GELMNT1 record.
TEST_F(MatchingRun, TypeSeventyFoundAfterOtherElements) {
  pile(1, 4, 0, {0, 0, 0});
  MFileRecords m;
  m.nodes = {{0, 0, 0}};
  m.other_elements = {{7, 1, 1, 15, 1, 1, 1}};
  write_mfile(m);
  ASSERT_EQ(zerjac_both(), -9999);
  EXPECT_EQ(run.ctx.rc().NSUPRT, 1);
}

TEST_F(MatchingRun, LoadVectorStartClearsResultsAndReadsNothing) {
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.NPH = 2;
  // The values sit away from the first element of their arrays, so clearing only the start of an
  // array would be noticed.
  run.ctx.headvl->DSPRES(2, 6) = 1.5;
  run.ctx.headvl->FRCRES(1, 3) = -2.0;
  run.ctx.NODFRC(2, 100, 3) = 4.0;
  run.ctx.headvl->HSTIFF(1, 1, 1) = 7.0;
  // No M-file is selected: a read would fail.
  for (auto* f : {&terlan::ZERJAC, &terlan::ZERJAC_KDMR}) {
    ASSERT_EQ(run.ends_with([&] {
      rc.LVEC = 3;
      f(run.ctx);
    }), -9999);
    EXPECT_EQ(run.ctx.headvl->DSPRES(2, 6), 0.0);
    EXPECT_EQ(run.ctx.headvl->FRCRES(1, 3), 0.0);
    EXPECT_EQ(run.ctx.NODFRC(2, 100, 3), 0.0);
    // The head stiffness is kept: a further load vector clears displacements and forces only.
    EXPECT_EQ(run.ctx.headvl->HSTIFF(1, 1, 1), 7.0);
    // Set again so that the second routine has to clear it itself.
    run.ctx.headvl->DSPRES(2, 6) = 1.5;
  }
}

// ---- the T-file route ----------------------------------------------------------------------------------------

// Two T-file piles of two elements, heads at (0, 0, 0) and (10, 0, 0), nodes 5 apart downwards; each head
// connected to a structure node 2 above it. The M-file holds the eight nodes in its own order, offset by
// (100, 0, 0) from pile-group axes.
class TFileRoute : public MatchingRun {
 protected:
  void SetUp() override {
    MatchingRun::SetUp();
    terlan::RUNCOM& rc = run.ctx.rc();
    // The axes stay parallel, so a point of the M-file goes over into pile-group axes by x' = X -
    // 100 alone.
    rc.DELTAX = 100.0;
    for (std::int32_t i = 1; i <= 2; ++i) {
      // Two elements mean three nodes: pile() sets node 1, the head, and the two calls below set
      // nodes 2 and 3 at z = 5 and 10. z grows downwards, which puts the connections at z = -2
      // above the heads.
      pile(i, 2, 0, {10.0 * (i - 1), 0, 0});
      node(i, 2, {10.0 * (i - 1), 0, 5});
      node(i, 3, {10.0 * (i - 1), 0, 10});
    }
    connections({{0, 0, -2}, {10, 0, -2}});
    run.ctx.route.model.NPILTF = 2;
    // Two piles of three nodes and two connection nodes, 2 * 3 + 2 = 8. The M-file must have
    // exactly this many nodes.
    run.ctx.route.model.NPCNOD = 8;
  }
  // Takes the points in pile-group axes and stores them in the M-file's axes by adding 100 to x,
  // the counterpart of DELTAX. NSUPRT is set from the number of points, as this route does not
  // count its supports from the superelement's list.
  void connections(const std::vector<Point3>& c) {
    terlan::TFileModel& model = run.ctx.route.model;
    run.ctx.rc().NSUPRT = static_cast<std::int32_t>(c.size());
    model.XYZG_COUPL = platform::OneBasedDynamic<double, 2>("XYZG_COUPL", 3, static_cast<std::int32_t>(c.size()));
    for (std::size_t k = 0; k < c.size(); ++k)
      for (std::int32_t d = 1; d <= 3; ++d)
        model.XYZG_COUPL(d, static_cast<std::int32_t>(k + 1)) = c[k][static_cast<std::size_t>(d - 1)] + (d == 1 ? 100.0 : 0.0);
  }
  // Node n of pile i, or connection k (i = 0), in the M-file's axes.
  static Point3 at(std::int32_t i, std::int32_t n) {
    // Connection 2 is (110, 0, -2); node 3 of pile 1 is (100, 0, 10).
    if (i == 0) return {100.0 + 10.0 * (n - 1), 0, -2};
    return {100.0 + 10.0 * (i - 1), 0, 5.0 * (n - 1)};
  }
  // The M-file in the order: connection 2, pile 1 node 3, pile 2 node 1, connection 1, pile 1 node 1,
  // pile 2 node 2, pile 1 node 2, pile 2 node 3.
  static MFileRecords scrambled() {
    MFileRecords m;
    // An M-file node number is the place in this list, counted from 1. Connections 1 and 2 are
    // nodes 4 and 1, pile 1 has nodes 5, 7, 2 and pile 2 has nodes 3, 6, 8; the tests below rely
    // on these numbers.
    m.nodes = {at(0, 2), at(1, 3), at(2, 1), at(0, 1), at(1, 1), at(2, 2), at(1, 2), at(2, 3)};
    return m;
  }
  // A row of the correspondence table: M-file node, pile, node on the pile. For a connection the
  // last number is 1, the pile's head.
  static std::string correspondence(std::int32_t j, std::int32_t i, std::int32_t n) {
    return "    " + field(j, 7) + std::string(8, ' ') + field(i, 7) + std::string(7, ' ') + field(n, 7);
  }
};

TEST_F(TFileRoute, MatchesSupportsAndPileNodesToTheMFileNodes) {
  write_mfile(scrambled());
  // Another selection in force: the routine selects the M-file itself.
  select(0, "NONE", 0, "NONE");
  ASSERT_EQ(kdmr_both(), -9999);
  const terlan::RUNCOM& rc = run.ctx.rc();
  const terlan::SupportTables& t = run.ctx.route.support;
  EXPECT_EQ(rc.SSDESC.trimmed(), kDescription);
  EXPECT_EQ(t.NMNODE, 8);
  // The superelement's record has 5 leading values, 8 nodes and a closing zero, 14 in all, and so
  // fits into the 16.
  EXPECT_EQ(t.REC_GELMNT1.size(), 16u);
  EXPECT_EQ(t.NPNODE, 6);
  EXPECT_EQ(t.NODE_COUPL(1), 4);
  EXPECT_EQ(t.NODE_COUPL(2), 1);
  // ISUPPL holds the pile number in this route too; the M-file node of the support is kept apart
  // in NODE_COUPL.
  EXPECT_EQ(rc.ISUPPL(1), 1);
  EXPECT_EQ(rc.ISUPPL(2), 2);
  const std::int32_t want[2][3] = {{5, 7, 2}, {3, 6, 8}};
  for (std::int32_t i = 1; i <= 2; ++i)
    for (std::int32_t n = 1; n <= 3; ++n) EXPECT_EQ(t.NODW_DISP(n, i), want[i - 1][n - 1]) << i << " " << n;
  // M-file node 2 is node 3 of pile 1. XYZG holds it as read, with x = 100, and XYZ holds it after
  // the offset is taken off, with x = 0 and z = 10.
  EXPECT_EQ(t.XYZG(1, 2), 100.0);
  EXPECT_EQ(t.XYZ(1, 2), 0.0);
  EXPECT_EQ(t.XYZ(3, 2), 10.0);
  EXPECT_EQ(t.XYZ_COUPL(1, 2), 10.0);
  // MD-file 1 stays selected as input and output for the loads, the equations and the write-back.
  EXPECT_EQ(run.ctx.results.input_number(), 1);
  EXPECT_EQ(run.ctx.results.output_number(), 1);
  EXPECT_EQ(run.ctx.results.input().code.trimmed(), "FELDOK");
  const auto lines = log();
  EXPECT_EQ(from(lines, " NUMBER OF SUPERSTRUCTURE", 4),
            (std::vector<std::string>{" NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS =    2",
                                      " SUP.STRUCT NODE  PILE HEAD NO.", table_line(4, 1), table_line(1, 2)}));
  // Six rows for the pile nodes, pile by pile from the head down, then one row per connection.
  EXPECT_EQ(from(lines, " PILE NODE CORRESPONDENCE", 10),
            (std::vector<std::string>{
                " PILE NODE CORRESPONDENCE TO THE 'M-FILE' NODES (HIGHEST LEVEL IN STRUCT./PILE)",
                " 'M-FILE' NODE NO.   PILE NO.   NODE NO. ON PILE", correspondence(5, 1, 1), correspondence(7, 1, 2),
                correspondence(2, 1, 3), correspondence(3, 2, 1), correspondence(6, 2, 2), correspondence(8, 2, 3),
                correspondence(4, 1, 1), correspondence(1, 2, 1)}));
  // The correspondence goes to the message log only.
  EXPECT_FALSE(has(listing(), "CORRESPONDENCE"));
  EXPECT_TRUE(has(listing(), " SUP.STRUCT NODE  PILE HEAD NO."));
}

TEST_F(TFileRoute, LowestMFileNodeAtAPointIsTaken) {
  // Connection 1 at pile 1's head: M-file nodes 4 and 5 both lie there, and both points take node 4.
  connections({{0, 0, 0}, {10, 0, -2}});
  MFileRecords m = scrambled();
  // Node 4 now has the coordinates of node 5, so node 5 is left without a partner. The number of
  // nodes is still 8 and the run goes through. The first node found is kept here, unlike the pile
  // heads in ZERJAC, where the last one wins.
  m.nodes[3] = at(1, 1);
  write_mfile(m);
  ASSERT_EQ(kdmr_both(), -9999);
  EXPECT_EQ(run.ctx.route.support.NODE_COUPL(1), 4);
  EXPECT_EQ(run.ctx.route.support.NODW_DISP(1, 1), 4);
}

TEST_F(TFileRoute, DummyPilesCarryTheSupports) {
  // Piles 3 and 4 are the dummy piles of the two connections; supports k take pile IDUMMY(k).
  terlan::RUNCOM& rc = run.ctx.rc();
  // Here the test fills in the dummy piles itself, with their heads at the connection points, z =
  // -2, and not at the heads of the piles fixed to them.
  rc.NDUMMY = 2;
  rc.IDUMMY(1) = 3;
  rc.IDUMMY(2) = 4;
  pile(3, 0, 3, {0, 0, -2});
  pile(4, 0, 4, {10, 0, -2});
  rc.IFIX(1) = 3;
  rc.IFIX(2) = 4;
  write_mfile(scrambled());
  ASSERT_EQ(kdmr_both(), -9999);
  EXPECT_EQ(rc.ISUPPL(1), 3);
  EXPECT_EQ(rc.ISUPPL(2), 4);
  EXPECT_TRUE(has(log(), " AT LEAST ONE DUMMY PILE HEAD EXISTS (PILE NO.:    3), THE PROGRAM THEREFORE"));
}

struct ToleranceCase {
  std::string name;
  // Offsets of 0.9e-5 and 1.1e-5 lie on either side of the limit of 1e-5; the negative one checks
  // that the size of the difference counts and not its sign.
  double offset;  // of pile 1 node 2's M-file node, along z
  bool matched;
  friend void PrintTo(const ToleranceCase& c, std::ostream* os) { *os << c.name; }
};

// Derives from TFileRoute, so its SetUp runs first and the test then overwrites the offset and the
// connections.
class TFileTolerance : public TFileRoute, public testing::WithParamInterface<ToleranceCase> {};

TEST_P(TFileTolerance, TenTimesEpsAway) {
  run.ctx.rc().DELTAX = 0.0;
  // connections() adds 100 to x, so these points are stored at x = 0 and 10, where the M-file
  // nodes lie once 100 has been taken off them below.
  connections({{-100, 0, -2}, {-90, 0, -2}});  // the fixture's points less the offset
  MFileRecords m = scrambled();
  for (auto& p : m.nodes) p[0] -= 100.0;
  // Index 6 is M-file node 7, the partner of node 2 on pile 1, which is the number expected in
  // NODW_DISP(2, 1) on a match.
  m.nodes[6][2] += GetParam().offset;  // pile 1 node 2 at z = 5
  write_mfile(m);
  const std::int32_t code = kdmr_both();
  if (GetParam().matched) {
    EXPECT_EQ(code, -9999);
    EXPECT_EQ(run.ctx.route.support.NODW_DISP(2, 1), 7);
  } else {
    EXPECT_EQ(code, -1);
    const auto lines = log();
    EXPECT_TRUE(has(lines, "THE COORD. OF NODE NO.:       2 ON PILE:    1 DOES NOT COINCIDE WITH ANY"));
    EXPECT_TRUE(has(lines, "OF  THE NODES IN THE 'M-FILE'. THE DIFFERENCE IS GT.:"));
    EXPECT_FALSE(has(lines, " PILE NODE CORRESPONDENCE"));
  }
}

// z = 5 in single precision is exact; 5 + 0.9e-5 and 5 + 1.1e-5 round to within 5e-7 of themselves.
INSTANTIATE_TEST_SUITE_P(Rows, TFileTolerance,
                         testing::Values(ToleranceCase{"Inside", 0.9e-5, true},
                                         ToleranceCase{"Outside", 1.1e-5, false},
                                         ToleranceCase{"OutsideBelow", -1.1e-5, false}),
                         [](const testing::TestParamInfo<ToleranceCase>& info) { return info.param.name; });

TEST_F(TFileRoute, ConnectionNodesWithoutMFileNodeAreAllReported) {
  MFileRecords m = scrambled();
  // The nodes are moved and not removed, so the count of 8 still agrees and the failure comes from
  // the coordinates.
  m.nodes[0][1] += 0.5;  // connection 2
  m.nodes[3][1] += 0.5;  // connection 1
  write_mfile(m);
  EXPECT_EQ(kdmr_both(), -1);
  const auto lines = log();
  EXPECT_TRUE(has(lines, "THE COORD. OF 'PILE HEAD NO.':       1 DOES NOT COINCIDE WITH ANY"));
  EXPECT_TRUE(has(lines, "THE COORD. OF 'PILE HEAD NO.':       2 DOES NOT COINCIDE WITH ANY"));
  EXPECT_FALSE(has(lines, " NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS"));
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

TEST_F(TFileRoute, OneMFileNodeTooManyEndsWithMinusTheNodeCount) {
  MFileRecords m = scrambled();
  // The extra node also enters the superelement's list, so records and list agree with each other
  // and only the comparison with the T-file's 8 nodes fails.
  m.nodes.push_back({500, 0, 0});
  write_mfile(m);
  // The exit code is minus the T-file's node count, -8, and not minus the 9 nodes of the M-file.
  EXPECT_EQ(kdmr_both(), -8);
  EXPECT_EQ(run.ctx.rc().IERR, -8);
  const auto lines = log();
  EXPECT_TRUE(has(lines, "NO. OF NODES ON MATRIX INTERFACE FILE IS NOT EQUAL TO NO. OF"));
  EXPECT_TRUE(has(lines, "PILE NODES PLUS CONNECTION NODES IN STRUCT. FROM 'T-FILE'"));
  EXPECT_TRUE(has(lines, "NO. OF NODES ON 'M-FILE':       9"));
  EXPECT_TRUE(has(lines, "PILE+CONN. NODES ON 'T-FILE':       8"));
  EXPECT_TRUE(has(lines, "CALLED FROM ZERJAC_KDMR"));
  EXPECT_TRUE(has(lines, "FILENAME: M21.JXT"));
}

TEST_F(TFileRoute, TwoSupportsOnOneMFileNode) {
  // Two concepts standing on one structure node: both connection points take M-file node 1 (360).
  connections({{10, 0, -2}, {10, 0, -2}});
  MFileRecords m = scrambled();
  // Nodes 1 and 4 now share one point and the total stays at 8. Both supports take the lower
  // number, 1, which is why the listing below shows node 1 twice.
  m.nodes[3] = at(0, 2);
  write_mfile(m);
  EXPECT_EQ(kdmr_both(), 1);
  for (const auto& lines : {log(), listing()}) {
    std::vector<std::string> got;
    for (const auto& l : lines)
      if (l.starts_with(" ***** ERROR MESSAGE")) got.push_back(l);
    EXPECT_EQ(got, std::vector<std::string>{errmsg(360, 2, 2, "1.000E+00")});
    EXPECT_EQ(from(lines, " **** AT LEAST ONE", 14),
              (std::vector<std::string>{
                  " **** AT LEAST ONE OF THE SUPERSTRUCTURE CONNECTION NODES DID NOT HAVE THE",
                  "      SAME COORDINATES AS ANY OF THE (DUMMY) PILEHEADS IN TERLAN.", "",
                  "      TRANSFORMED HIGHEST LEVEL NODAL COORDINATES OF SUPERSTRUCTURE",
                  "      CONNECTION NODES:", "",
                  "                1         10.000          0.000         -2.000",
                  "                1         10.000          0.000         -2.000", "", "",
                  "      COORDINATES OF (DUMMY) PILEHEADS:", "",
                  "                1          0.000          0.000          0.000",
                  "                2         10.000          0.000          0.000"}));
  }
}

TEST_F(TFileRoute, MFileWithoutCoordinatesEndsTheFirstCall) {
  MFileRecords m = scrambled();
  // With no nodes the superelement's list is empty as well. The run must end on the count of
  // GCOORD records, before the description is printed.
  m.nodes.clear();
  write_mfile(m);
  EXPECT_NE(kdmr_both(), -9999);
  const auto lines = log();
  EXPECT_TRUE(has(lines, "NOT POSSIBLE TO FIND NO. OF 'GCOORD' RECORDS."));
  EXPECT_TRUE(has(lines, "ERROR/WARNING STATUS RETURNED FROM ROUTINE GNRC73"));
  EXPECT_TRUE(has(lines, "CALLED FROM ZERJAC_KDMR"));
  EXPECT_FALSE(has(lines, " SUPERSTRUCTURE USED :"));
}

TEST_F(TFileRoute, MissingCoordinateOfAnMFileNode) {
  // Eight GCOORD records, but numbered 1..7 and 9: node 8 has none.
  MFileRecords m = scrambled();
  // Eight records satisfy the comparison of the counts; only the search for node 8 by its number
  // shows the gap.
  m.node_numbers = {1, 2, 3, 4, 5, 6, 7, 9};
  write_mfile(m);
  EXPECT_NE(kdmr_both(), -9999);
  const auto lines = log();
  EXPECT_TRUE(has(lines, "COORDINATE FOR PILE OR SUPERSTR. NODE NOT FOUND:"));
  EXPECT_TRUE(has(lines, "NODE NO. IN SUPERSTRUCTURE:       8"));
  EXPECT_TRUE(has(lines, "ERROR/WARNING STATUS RETURNED FROM ROUTINE GRES73"));
  EXPECT_TRUE(has(lines, "WHEN READING FROM MATRIX INTERFACE FILE."));
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

// The parameter is the name of the work array whose allocation is made to fail.
class TFileAllocation : public TFileRoute, public testing::WithParamInterface<std::string> {};

TEST_P(TFileAllocation, FailedWorkArrayIsReportedUnderItsName) {
  write_mfile(scrambled());
  // Both calls are run, as the arrays need not be allocated in the same one; the test asks only
  // that the run ends with the array's name in the log.
  run.ctx.failing_allocation = GetParam();
  EXPECT_NE(kdmr_both(), -9999);
  EXPECT_NE(run.ctx.rc().IERR, 0);
  const auto lines = log();
  // The message gives the kind of the array: the two tables of node numbers are integer, the other
  // four real, REC_GELMNT1 among them.
  const bool integer = GetParam() == "NODE_COUPL" || GetParam() == "NODW_DISP";
  EXPECT_TRUE(has(lines, std::string(integer ? "MEMORY ALLOCATION OF INTEGER ARRAY " : "MEMORY ALLOCATION OF REAL ARRAY ") +
                             GetParam()));
  EXPECT_TRUE(has(lines, "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE ZERJAC_KDMR"));
  EXPECT_TRUE(has(lines, " ERROR EXIT FROM TERLAN"));
}

// Without a naming function the instances are numbered from 0 in this order, so number 3 is
// XYZ_COUPL.
INSTANTIATE_TEST_SUITE_P(Names, TFileAllocation,
                         testing::Values("REC_GELMNT1", "XYZG", "XYZ", "XYZ_COUPL", "NODE_COUPL", "NODW_DISP"));

}  // namespace
