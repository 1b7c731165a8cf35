// Pile model build: section rows against hand calculations, element sections, the length and element
// limits, generated and dummy piles, tip code and fixed-to checks.
#include "wodrix/pile_build.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wodrix/generator_fixture.hpp"

namespace {

using wodrixtest::GeneratorRun;
namespace col = wodrix::seccol;

// The tests fill a small pile model directly into the PILCTL object of a GeneratorRun, without
// reading an input deck, call BUILD_WDRX once and read the results back from the same object. The
// helpers write the input side: a material, sections that name it, segments that name sections,
// and piles that list segments, linked by numbers starting at 1. Section rows, element counts,
// section numbers and node coordinates come out beside that input. Refusals show in IERR and in
// the message text. A fresh GeneratorRun per test, or per parameter case, keeps one model from
// leaking into the next.
constexpr double kPi = 3.141592653589793;

// One material (E 2.1e8, G 8.1e7), the given sections and segment types; piles are added by the tests.
void one_material(wodrix::PILCTL& pc) {
  pc.NUMMAT = 1;
  pc.EMOD(1) = 2.1e8;
  pc.GMOD(1) = 8.1e7;
  pc.SIGYLD(1) = 3.55e5;
  pc.GAMMAT(1) = 78.5;
  pc.EPSTMP(1) = 1.2e-5;
}

// Leaves the stiffness inputs alone, so a test that wants given values must set them after this
// call and before the build. NUMCRS only grows, so sections may be entered in any order.
void section(wodrix::PILCTL& pc, std::int32_t i, double d, double t) {
  pc.NUMCRS = std::max(pc.NUMCRS, i);
  pc.SECMAT(i) = 1;
  pc.SECINP(wodrix::secinp::kDiameter, i) = d;
  pc.SECINP(wodrix::secinp::kThickness, i) = t;
}

// The section numbers f and l belong to the first and last end of the segment. The length and the
// element count cover the whole segment, so 10.0 with 4 elements means elements of 2.5.
void segment(wodrix::PILCTL& pc, std::int32_t u, std::int32_t f, std::int32_t l, double length, std::int32_t ne) {
  pc.NUMSEG = std::max(pc.NUMSEG, u);
  pc.SEGSEC(1, u) = f;
  pc.SEGSEC(2, u) = l;
  pc.SEGLEN(u) = length;
  pc.SEGNEL(u) = ne;
}

// An empty segment list sets NSEGP to 0, which the tests use for dummy and generated piles. For an
// ordinary pile the segment lengths must add up to the distance from head to tip, or the build
// stops with a length error.
void pile(wodrix::PILCTL& pc, std::int32_t p, std::array<double, 3> head, std::array<double, 3> tip,
          std::vector<std::int32_t> segments) {
  pc.NUMPIL = std::max(pc.NUMPIL, p);
  for (std::int32_t k = 1; k <= 3; ++k) {
    pc.PHEAD(k, p) = head[static_cast<std::size_t>(k) - 1];
    pc.PTIP(k, p) = tip[static_cast<std::size_t>(k) - 1];
  }
  pc.NSEGP(p) = static_cast<std::int32_t>(segments.size());
  for (std::size_t k = 0; k < segments.size(); ++k) pc.SEGLST(static_cast<std::int32_t>(k) + 1, p) = segments[k];
}

TEST(BUILDWDRX, SectionRowOfTheFixtureTubeByHand) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.524, 0.05);
  segment(pc, 1, 1, 1, 10.0, 1);
  pile(pc, 1, {0, 0, 0}, {0, 0, 10}, {1});
  wodrix::BUILD_WDRX(run.wc());
  ASSERT_EQ(pc.IERR, 0) << run.messages();
  // Hand values (7 significant digits): A = pi (D - t) t, I = pi/64 (D^4 - (D - 2t)^4).
  EXPECT_NEAR(pc.SECROW(col::kArea, 1), 0.2315354, 1e-7);
  EXPECT_NEAR(pc.SECROW(col::kSectionModulus, 1), 0.08261650, 1e-8);
  // The stiffnesses are near 1e7, so they are compared as ratios: 1e-6 is then a relative
  // tolerance that suits hand values of seven digits. Axial is E A, bending E I, torsion G times 2
  // I, and shear G times the full area A.
  EXPECT_NEAR(pc.SECROW(col::kAxial, 1) / 4.862243e7, 1.0, 1e-6);
  EXPECT_NEAR(pc.SECROW(col::kBending, 1) / 1.322029e7, 1.0, 1e-6);
  EXPECT_NEAR(pc.SECROW(col::kTorsion, 1) / 1.019851e7, 1.0, 1e-6);
  EXPECT_NEAR(pc.SECROW(col::kShear, 1) / (8.1e7 * 0.2315354), 1.0, 1e-6);
  EXPECT_EQ(pc.SECROW(col::kDiameter, 1), 1.524);
  EXPECT_EQ(pc.SECROW(col::kThickness, 1), 0.05);
  EXPECT_EQ(pc.SECROW(col::kWallWeight, 1), 78.5);
  EXPECT_EQ(pc.SECROW(col::kEpsTmp, 1), 1.2e-5);
  EXPECT_EQ(pc.SECROW(col::kYield, 1), 3.55e5);
  EXPECT_EQ(pc.SECROW(col::kEmod, 1), 2.1e8);
  EXPECT_EQ(pc.SECROW(col::kGmod, 1), 8.1e7);
  EXPECT_EQ(pc.SECROW(col::kZero, 1), 0.0);
}

TEST(BUILDWDRX, ThinTubeOfUnitDiameter) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 10.0, 1);
  pile(pc, 1, {0, 0, 0}, {0, 0, 10}, {1});
  wodrix::BUILD_WDRX(run.wc());
  // The inner diameter is 1.0 - 2 x 0.05 = 0.9. With D = 1 the section modulus I / (D / 2) becomes
  // 2 I, as expected below.
  const double moment = kPi / 64.0 * (1.0 - std::pow(0.9, 4));
  EXPECT_NEAR(pc.SECROW(col::kArea, 1), kPi * 0.95 * 0.05, 1e-15);
  EXPECT_NEAR(pc.SECROW(col::kSectionModulus, 1), 2.0 * moment, 1e-15);
  EXPECT_NEAR(pc.SECROW(col::kBending, 1), 2.1e8 * moment, 1e-6);
}

// Area and section modulus must follow from the given stiffnesses and not from the tube: 4.2e7 /
// 2.1e8 = 0.2, and I = 2.1e6 / 2.1e8 = 0.01 gives 2 x 0.01 / 1.0 = 0.02. Section 2 has the same
// tube without usable given values and shows the computed result; its row is filled although no
// segment uses it.
TEST(BUILDWDRX, GivenStiffnessesReplaceComputedOnes) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  section(pc, 2, 1.0, 0.05);
  using namespace wodrix::secinp;
  pc.SECINP(kAxial, 1) = 4.2e7;
  pc.SECINP(kBending, 1) = 2.1e6;
  pc.SECINP(kShear, 1) = 1.5e6;
  pc.SECINP(kTorsion, 1) = 2.5e6;
  pc.SECINP(kAxial, 2) = 0.0;  // not above EPS: computed
  segment(pc, 1, 1, 1, 10.0, 1);
  pile(pc, 1, {0, 0, 0}, {0, 0, 10}, {1});
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.SECROW(col::kAxial, 1), 4.2e7);
  EXPECT_DOUBLE_EQ(pc.SECROW(col::kArea, 1), 0.2);
  EXPECT_EQ(pc.SECROW(col::kBending, 1), 2.1e6);
  EXPECT_DOUBLE_EQ(pc.SECROW(col::kSectionModulus, 1), 0.02);
  EXPECT_EQ(pc.SECROW(col::kShear, 1), 1.5e6);
  EXPECT_EQ(pc.SECROW(col::kTorsion, 1), 2.5e6);
  EXPECT_DOUBLE_EQ(pc.SECROW(col::kArea, 2), kPi * 0.95 * 0.05);
  EXPECT_DOUBLE_EQ(pc.SECROW(col::kAxial, 2), 2.1e8 * kPi * 0.95 * 0.05);
}

TEST(BUILDWDRX, ElementSectionsAlongTheSegments) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  for (std::int32_t i = 1; i <= 3; ++i) section(pc, i, 1.0, 0.05);
  segment(pc, 1, 1, 3, 10.0, 4);
  segment(pc, 2, 3, 1, 5.0, 2);
  pile(pc, 1, {0, 0, 0}, {0, 0, 15}, {1, 2});
  wodrix::BUILD_WDRX(run.wc());
  ASSERT_EQ(pc.IERR, 0) << run.messages();
  ASSERT_EQ(pc.NEL(1), 6);
  // The numbers fit a linear walk from first to last section, taken at the start of each element
  // and rounded with halves upwards. Segment 1 gives 1, 1.5, 2, 2.5 and so 1, 2, 2, 3; segment 2
  // runs backwards and gives 3, 2, so its last section 1 is not reached.
  const std::vector<std::int32_t> want = {1, 2, 2, 3, 3, 2};
  for (std::int32_t e = 1; e <= 6; ++e) EXPECT_EQ(pc.ISECEL(e, 1), want[static_cast<std::size_t>(e) - 1]) << e;
  EXPECT_DOUBLE_EQ(pc.ZNODE(2, 1), 2.5);
  // Node 5 is the joint: it ends element 4 and starts element 5, so six elements have seven nodes.
  EXPECT_DOUBLE_EQ(pc.ZNODE(5, 1), 10.0);
  EXPECT_DOUBLE_EQ(pc.ZNODE(6, 1), 12.5);
  EXPECT_DOUBLE_EQ(pc.ZNODE(7, 1), 15.0);
}

struct LengthCase {
  double segment_length;
  bool accepted;
};
class BUILDWDRXLength : public testing::TestWithParam<LengthCase> {};

TEST_P(BUILDWDRXLength, RelativeDifferenceAgainstTheWidenedLimit) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, GetParam().segment_length, 3);
  pile(pc, 1, {0, 0, 0}, {0, 0, 30}, {1});
  // Shares the segment of pile 1 and would have the same length error; its element count tells
  // whether the build went on past pile 1.
  pile(pc, 2, {5, 0, 0}, {5, 0, 30}, {1});
  wodrix::BUILD_WDRX(run.wc());
  if (GetParam().accepted) {
    EXPECT_EQ(pc.IERR, 0);
    EXPECT_EQ(pc.NEL(2), 3);
  } else {
    EXPECT_EQ(pc.IERR, 1);
    EXPECT_NE(run.messages().find("\n **** SR/BUILD : PILE LENGTH ERROR  NP,L1,L2=    1     30.0500     30.0000\n"),
              std::string::npos)
        << run.messages();
    EXPECT_EQ(pc.NEL(2), 0);  // the build stopped: pile 2 was not built
  }
}
INSTANTIATE_TEST_SUITE_P(Lengths, BUILDWDRXLength,
                         testing::Values(LengthCase{30.02, true}, LengthCase{29.98, true}, LengthCase{30.05, false}));

TEST(BUILDWDRX, TipNodeByTheRunningLengthRule) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.524, 0.05);
  segment(pc, 1, 1, 1, 36.0625, 18);
  pile(pc, 1, {10, 10, 0}, {11.5, 11.5, 36}, {1});
  wodrix::BUILD_WDRX(run.wc());
  ASSERT_EQ(pc.IERR, 0);
  ASSERT_EQ(pc.NEL(1), 18);
  // x, y by s / L2 and z by s / L1 along the running length s, which grows by L / 18 per element.
  const double l2 = std::sqrt(1.5 * 1.5 + 1.5 * 1.5 + 36.0 * 36.0);
  double s = 0.0;
  // Adding 18 times repeats the rounding of the build. The exact comparisons below could fail if s
  // were simply set to 36.0625.
  for (int e = 0; e < 18; ++e) s += 36.0625 / 18.0;
  EXPECT_EQ(pc.XNODE(19, 1), 10.0 + 1.5 * s / l2);
  EXPECT_EQ(pc.ZNODE(19, 1), 0.0 + s * 36.0 / s);
  // L2 is about 36.062446, slightly less than the running length, so x overshoots the tip's 11.5
  // by about 2.3e-6, while z lands on 36.
  EXPECT_NEAR(pc.XNODE(19, 1), 11.5000023, 5e-8);
  EXPECT_NEAR(pc.YNODE(19, 1), 11.5000023, 5e-8);
  EXPECT_DOUBLE_EQ(pc.ZNODE(19, 1), 36.0);
  EXPECT_EQ(pc.XNODE(1, 1), 10.0);
}

TEST(BUILDWDRX, GeneratedPilesBySymmetry) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  section(pc, 2, 1.0, 0.05);
  // The length is the distance from head to tip of pile 1: the differences 2, 2 and 10 give the
  // root of 4 + 4 + 100 = 108.
  segment(pc, 1, 1, 2, std::sqrt(108.0), 2);
  pile(pc, 1, {1, 2, 0}, {3, 4, 10}, {1});
  // These piles have no segments of their own. A nonzero NGEN names the pile they are copied from;
  // without it an empty list makes a dummy pile, as in the next test.
  for (std::int32_t p = 2; p <= 4; ++p) pile(pc, p, {0, 0, 0}, {0, 0, 0}, {});
  pc.NGEN(2) = 1;
  pc.NSYM(2) = 0;
  pc.PHEAD(1, 2) = 5.0;  // the geometry row of a generated pile with symmetry 0 is a shift
  pc.NGEN(3) = 1;
  pc.NSYM(3) = 1;
  // Pile 4 is made from pile 3, itself generated, so the source must be complete first. Symmetry 1
  // turns the sign of y and symmetry 2 that of x: the tip (3, 4) of pile 1 becomes (3, -4) in pile
  // 3 and (-3, -4) in pile 4.
  pc.NGEN(4) = 3;
  pc.NSYM(4) = 2;
  wodrix::BUILD_WDRX(run.wc());
  ASSERT_EQ(pc.IERR, 0) << run.messages();
  for (std::int32_t p = 2; p <= 4; ++p) {
    ASSERT_EQ(pc.NEL(p), 2);
    EXPECT_EQ(pc.ISECEL(1, p), 1);
    EXPECT_EQ(pc.ISECEL(2, p), 2);
  }
  for (std::int32_t j = 1; j <= 3; ++j) {
    EXPECT_EQ(pc.XNODE(j, 2), pc.XNODE(j, 1) + 5.0);
    EXPECT_EQ(pc.YNODE(j, 2), pc.YNODE(j, 1));
    EXPECT_EQ(pc.XNODE(j, 3), pc.XNODE(j, 1));
    EXPECT_EQ(pc.YNODE(j, 3), -pc.YNODE(j, 1));
    EXPECT_EQ(pc.XNODE(j, 4), -pc.XNODE(j, 1));
    EXPECT_EQ(pc.YNODE(j, 4), -pc.YNODE(j, 1));
    for (std::int32_t p = 2; p <= 4; ++p) EXPECT_EQ(pc.ZNODE(j, p), pc.ZNODE(j, 1));
  }
}

TEST(BUILDWDRX, DummyPileHasItsHeadOnly) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 10.0, 2);
  pile(pc, 1, {0, 0, 0}, {0, 0, 10}, {1});
  pile(pc, 2, {7, 8, -1}, {0, 0, 0}, {});
  // Pile 1 is fixed to the dummy pile, which the build accepts even though the two heads lie at
  // different levels, 0 and -1.
  pc.IFIX(1) = 2;
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.IERR, 0) << run.messages();
  EXPECT_EQ(pc.NEL(2), 0);
  EXPECT_EQ(pc.XNODE(1, 2), 7.0);
  EXPECT_EQ(pc.YNODE(1, 2), 8.0);
  EXPECT_EQ(pc.ZNODE(1, 2), -1.0);
}

// Unlike a length or element number error, these errors do not stop the build: one run reports
// both the tip code of pile 1 and the fixing of pile 2.
TEST(BUILDWDRX, TipCodeAndFixedToChecksGoOn) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 10.0, 3);
  pile(pc, 1, {0, 0, 0}, {0, 0, 10}, {1});
  pile(pc, 2, {5, 0, 0}, {5, 0, 10}, {1});
  pile(pc, 3, {9, 0, 0}, {9, 0, 10}, {1});
  // Three elements give four nodes, and a negative code must stay below the node count in size, so
  // -4 is refused here and -3 is accepted for pile 3.
  pc.ICTIP(1) = -4;
  pc.ICTIP(3) = -3;  // node 3 of 4: accepted
  pc.IFIX(2) = 3;
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.IERR, 1);
  const std::string m = run.messages();
  EXPECT_NE(m.find("\n **** SR/BUILD : TIP CODE ERROR  NP,ND,ICTIP=    1    4   -4\n"), std::string::npos) << m;
  EXPECT_NE(m.find("\n\n **** SR/BUILD : PILE 002 FIXED TO 003 , THIS IS NOT A DUMMY PILE\n"), std::string::npos);
  EXPECT_EQ(wodrixtest::count_of(m, "TIP CODE ERROR"), 1u);
}

// A pile of more than 100 elements is refused before any element is stored.
TEST(BUILDWDRX, ElementTotalAboveTheLimitStopsTheBuild) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 30.0, 60);
  // The segment is listed twice, giving 2 x 60 = 120 elements. Its length 2 x 30 matches the tip
  // at 60, so only the element count can be at fault.
  pile(pc, 1, {0, 0, 0}, {0, 0, 60}, {1, 1});
  pile(pc, 2, {5, 0, 0}, {5, 0, 30}, {1});
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.IERR, 1);
  EXPECT_NE(run.messages().find("\n **** SR/BUILD : PILE ELEMENT NUMBER ERROR  NP,NEL,MAX=    1  120  100\n"),
            std::string::npos)
      << run.messages();
  // Both counts stay 0: pile 1 is refused as a whole, and pile 2, valid by itself with 60
  // elements, is no longer reached.
  EXPECT_EQ(pc.NEL(1), 0);
  EXPECT_EQ(pc.NEL(2), 0);
}

TEST(BUILDWDRX, HundredElementsFillTheArrays) {
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 50.0, 50);
  pile(pc, 1, {0, 0, 0}, {0, 0, 100}, {1, 1});
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.IERR, 0);
  EXPECT_EQ(pc.NEL(1), 100);
  EXPECT_DOUBLE_EQ(pc.ZNODE(101, 1), 100.0);
}

// The element limit on both sides: 100 elements (101 nodes) fill the arrays, 101 are refused before any
// element is stored.
struct ElementLimitCase {
  std::int32_t second_segment;  // elements of the second segment (the first has 50)
  std::int32_t ierr;
  std::int32_t nel;
};
// GoogleTest finds this overload by argument lookup and prints the case in words instead of raw
// bytes.
void PrintTo(const ElementLimitCase& c, std::ostream* os) { *os << 50 + c.second_segment << " elements"; }
class BUILDWDRXElementLimit : public testing::TestWithParam<ElementLimitCase> {};

TEST_P(BUILDWDRXElementLimit, HundredElementsAtMost) {
  const ElementLimitCase& c = GetParam();
  GeneratorRun run;
  wodrix::PILCTL& pc = run.pc();
  one_material(pc);
  section(pc, 1, 1.0, 0.05);
  segment(pc, 1, 1, 1, 50.0, 50);
  // Elements of length 1 make the segment length equal its element count, so the tip depth below
  // fits in both cases and the length check cannot hide the element limit.
  segment(pc, 2, 1, 1, static_cast<double>(c.second_segment), c.second_segment);
  pile(pc, 1, {0, 0, 0}, {0, 0, 50.0 + c.second_segment}, {1, 2});
  wodrix::BUILD_WDRX(run.wc());
  EXPECT_EQ(pc.IERR, c.ierr) << run.messages();
  EXPECT_EQ(pc.NEL(1), c.nel);
  if (c.ierr == 0) {
    EXPECT_DOUBLE_EQ(pc.ZNODE(101, 1), 100.0);
    EXPECT_EQ(run.messages().find("ELEMENT NUMBER ERROR"), std::string::npos);
  } else {
    EXPECT_NE(run.messages().find("\n **** SR/BUILD : PILE ELEMENT NUMBER ERROR  NP,NEL,MAX=    1  101  100\n"),
              std::string::npos)
        << run.messages();
  }
}
INSTANTIATE_TEST_SUITE_P(Totals, BUILDWDRXElementLimit,
                         testing::Values(ElementLimitCase{50, 0, 100}, ElementLimitCase{51, 1, 0}),
                         [](const testing::TestParamInfo<ElementLimitCase>& i) {
                           // Gives the test names Elements100 and Elements101; GoogleTest needs
                           // them unique and without spaces.
                           return "Elements" + std::to_string(50 + i.param.second_segment);
                         });

}  // namespace
