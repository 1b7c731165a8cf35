// Tests of the convergence test, the relaxation and the update of the pile records: which node changes
// count in ICONV, the relaxation of the node displacements and of the interaction node forces, the second
// order moments, the node trace, the resulting values that UPDATE forms (element stress, soil reactions,
// gap), the head arrays and the failures of the pile record transfers.
#include "terlan/solve/convergence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

using terlan::PILREC;

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A run with the two pile data storage files open as TERLA1 leaves them: NFOLD on NF12, NFNEW on NF13,
// direct access with blocks of 256 words.
struct PileFiles : terlantest::TerlanRun {
  terlan::RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;

  PileFiles() {
    open_scratch(rc.nftab.NF12);
    open_scratch(rc.nftab.NF13);
    rc.NFOLD = rc.nftab.NF12;
    rc.NFNEW = rc.nftab.NF13;
    rc.CONV = 0.001;
  }
  void open_scratch(std::int32_t unit) {
    platform::OpenRequest r;
    r.status = "SCRATCH";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 1024;
    ASSERT_EQ(fc.io.open(unit, r), 0);
  }
  void put(std::int32_t unit, const PILREC& from) {
    auto copy = std::make_unique<PILREC>(from);
    std::int32_t status = -1;
    terlan::SPEED_DA(ctx, terlan::kSpeedWrite, unit, rc.NUMI, rc.NUMR, copy->ints(), copy->reals(), status);
    ASSERT_EQ(status, 0);
  }
  std::unique_ptr<PILREC> get(std::int32_t unit) {
    auto to = std::make_unique<PILREC>();
    std::int32_t status = -1;
    terlan::SPEED_DA(ctx, terlan::kSpeedRead, unit, rc.NUMI, rc.NUMR, to->ints(), to->reals(), status);
    EXPECT_EQ(status, 0);
    return to;
  }
  void rewind(std::int32_t unit) {
    std::int32_t status = -1;
    terlan::REWIND_DA(ctx, unit, status);
  }
};

// ---- PROCSS: the convergence test --------------------------------------------------------------------------

// One component of node 3 changes by `change` over the pass (from 0); the criterion is `conv`.
struct ChangeCase {
  const char* name;
  std::int32_t component;
  double change;
  double conv;
  std::int32_t nel;
  std::int32_t outside;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
class PROCSSConvergence : public testing::TestWithParam<ChangeCase> {};

TEST_P(PROCSSConvergence, CountsTheNodesOutsideTheCriterion) {
  const ChangeCase& c = GetParam();
  PileFiles run;
  run.rc.NPH = 1;
  run.rc.NEL(1) = c.nel;
  run.rc.CONV = c.conv;
  run.rec.DSPNEW(c.component, c.nel == 1 ? 2 : 3) = c.change;
  terlan::PROCSS(run.ctx, 1);
  EXPECT_EQ(run.rc.ICONV, c.outside);
}

INSTANTIATE_TEST_SUITE_P(
    Components, PROCSSConvergence,
    testing::Values(ChangeCase{"LateralOneAbove", 1, 0.0011, 0.001, 4, 1},
                    ChangeCase{"LateralTwoNegativeAbove", 2, -0.0011, 0.001, 4, 1},
                    ChangeCase{"AxialBelow", 3, 0.0009, 0.001, 4, 0},
                    // The criterion is strict: a change equal to it is inside.
                    ChangeCase{"LateralAtCriterion", 1, 0.001, 0.001, 4, 0},
                    // The rotations about the lateral axes are never tested.
                    ChangeCase{"RotationFourLarge", 4, 0.004, 0.001, 4, 0},
                    ChangeCase{"RotationFiveLarge", 5, -0.004, 0.001, 4, 0},
                    // The twist counts a hundred times: 0.004 is 0.4 against the criterion.
                    ChangeCase{"TwistAgainstSmallerCriterion", 6, 0.004, 0.3, 4, 1},
                    ChangeCase{"TwistAgainstLargerCriterion", 6, 0.004, 0.5, 4, 0},
                    ChangeCase{"SmallTwistWeighted", 6, 0.0005, 0.001, 4, 1},
                    // A pile of one element never holds up the iteration.
                    ChangeCase{"OneElementPile", 1, 0.5, 0.001, 1, 0}),
    [](const testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

// Nodes are counted, not components; the count adds to what the other piles gave; the tip node counts.
TEST(PROCSS, CountsEachNodeOnceAndAddsToIconv) {
  PileFiles run;
  run.rc.NPH = 1;
  run.rc.NEL(1) = 4;
  run.rc.ICONV = 7;
  run.rec.DSPNEW(1, 1) = 0.01;
  run.rec.DSPNEW(2, 1) = 0.01;
  run.rec.DSPNEW(6, 1) = 0.01;
  run.rec.DSPOLD(3, 2) = 0.5;
  run.rec.DSPNEW(3, 2) = 0.498;
  run.rec.DSPNEW(2, 5) = -0.002;
  run.rec.DSPNEW(1, 6) = 1.0;  // beyond the tip: not a node of the pile
  terlan::PROCSS(run.ctx, 1);
  EXPECT_EQ(run.rc.ICONV, 10);
}

// ---- PROCSS: relaxation ------------------------------------------------------------------------------------

struct RelaxationCase {
  std::int32_t percent;
  double relaxed;  // from old 0.3 and new 0.9: (0.3 P + 0.9) / (1 + P), P = percent / 100
};

void PrintTo(const RelaxationCase& c, std::ostream* os) { *os << c.percent << " per cent"; }
class PROCSSRelaxation : public testing::TestWithParam<RelaxationCase> {};

TEST_P(PROCSSRelaxation, StartsTheNextPassFromTheWeightedMean) {
  PileFiles run;
  run.rc.NPH = 1;
  run.rc.NEL(1) = 3;
  run.rc.MISC(3) = GetParam().percent;
  for (std::int32_t n = 1; n <= 4; ++n) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      run.rec.DSPOLD(k, n) = 0.3 * n * k;
      run.rec.DSPNEW(k, n) = 0.9 * n * k;
    }
  }
  terlan::PROCSS(run.ctx, 1);
  run.rewind(run.rc.NFNEW);
  const auto written = run.get(run.rc.NFNEW);
  for (std::int32_t n = 1; n <= 4; ++n) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      EXPECT_DOUBLE_EQ(run.rec.DSPOLD(k, n), 0.9 * n * k) << k << "," << n;
      EXPECT_NEAR(run.rec.DSPNEW(k, n), GetParam().relaxed * n * k, 1e-14 * n * k) << k << "," << n;
      EXPECT_EQ(written->DSPNEW(k, n), run.rec.DSPNEW(k, n));
      EXPECT_EQ(written->DSPOLD(k, n), run.rec.DSPOLD(k, n));
    }
  }
}

// 50 per cent is P = 0.5, not 0: (0.15 + 0.9) / 1.5 = 0.7.
INSTANTIATE_TEST_SUITE_P(Percentages, PROCSSRelaxation,
                         testing::Values(RelaxationCase{0, 0.9}, RelaxationCase{50, 0.7},
                                         RelaxationCase{100, 0.6}, RelaxationCase{25, (0.075 + 0.9) / 1.25}));

// An inclined pile whose axis 3 points along (0.6, 0, 0.8), axis 1 along (0.8, 0, -0.6), axis 2 along Y.
void incline(terlan::TerlanContext& ctx, std::int32_t pile) {
  const double axes[3][3] = {{0.8, 0.0, -0.6}, {0.0, 1.0, 0.0}, {0.6, 0.0, 0.8}};
  for (std::int32_t k = 1; k <= 3; ++k) {
    for (std::int32_t j = 1; j <= 3; ++j) {
      ctx.pilgeo->TRMAT(3 * (k - 1) + j, pile) = axes[k - 1][j - 1];
      ctx.pilgeo->TRMATT(3 * (j - 1) + k, pile) = axes[k - 1][j - 1];
    }
  }
}

struct InteractionCase {
  const char* name;
  std::int32_t inter;
  std::int32_t mode;
  bool relaxed;
};

void PrintTo(const InteractionCase& c, std::ostream* os) { *os << c.name; }
class PROCSSInteractionForces : public testing::TestWithParam<InteractionCase> {};

// Element 2's soil forces in pile axes (5, 2, 10) are (4, 0, -3) + (0, 2, 0) + (6, 0, 8) = (10, 2, 5) in
// global axes; with 50 per cent against the last forces (1, 1, 1) they become (10.5, 2.5, 5.5) / 1.5.
TEST_P(PROCSSInteractionForces, AreTurnedToGlobalAxesAndRelaxed) {
  const InteractionCase& c = GetParam();
  PileFiles run;
  run.rc.NPH = 2;
  run.rc.NEL(2) = 3;
  run.rc.INTER = c.inter;
  run.rc.MODE = c.mode;
  run.rc.MISC(4) = 50;
  incline(run.ctx, 2);
  run.rec.ELSINC(1, 2) = 5.0;
  run.rec.ELSINC(2, 2) = 2.0;
  run.rec.ELSINC(3, 2) = 10.0;
  for (std::int32_t i = 1; i <= 3; ++i) {
    run.ctx.NODFRC(2, 2, i) = 1.0;
    run.ctx.NODFRC(2, 1, i) = 3.0;
  }
  terlan::PROCSS(run.ctx, 2);
  const double want[3] = {7.0, 2.5 / 1.5, 5.5 / 1.5};
  for (std::int32_t i = 1; i <= 3; ++i) {
    EXPECT_NEAR(run.ctx.NODFRC(2, 2, i), c.relaxed ? want[i - 1] : 1.0, 1e-14) << i;
    // An element without soil forces keeps a third of its last forces.
    EXPECT_NEAR(run.ctx.NODFRC(2, 1, i), c.relaxed ? 1.0 : 3.0, 1e-15);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PROCSSInteractionForces,
                         testing::Values(InteractionCase{"Interaction", 1, 2, true},
                                         InteractionCase{"InteractionFirstPhase", 2, 4, true},
                                         InteractionCase{"FinalPhaseKeepsForces", 2, -4, false},
                                         InteractionCase{"NoInteraction", 0, 1, false}),
                         [](const testing::TestParamInfo<InteractionCase>& i) { return std::string(i.param.name); });

// ---- PROCSS: second order moments --------------------------------------------------------------------------

// The mean axial force of element 1, -300 (increment -100, resulting -200 at both ends), times the
// relative displacements of its ends before relaxation, 0.02 in direction 2 and 0.03 in direction 1.
TEST(PROCSS, SecondOrderMomentsFromTheMeanAxialForce) {
  for (const std::int32_t isecm : {0, 1}) {
    PileFiles run;
    run.rc.NPH = 1;
    run.rc.NEL(1) = 2;
    run.rc.ISECM = isecm;
    run.rc.MISC(3) = 100;
    run.rec.ELFINC(5, 1) = -100.0;
    run.rec.ELFINC(6, 1) = -100.0;
    run.rec.ELFRES(5, 1) = -200.0;
    run.rec.ELFRES(6, 1) = -200.0;
    run.rec.DSPNEW(2, 1) = 0.03;
    run.rec.DSPNEW(2, 2) = 0.01;
    run.rec.DSPNEW(1, 1) = 0.05;
    run.rec.DSPNEW(1, 2) = 0.02;
    run.rec.DSPOLD(1, 1) = 1.0;  // relaxation must not reach the moments
    run.rec.SOMOM1(1) = 5.0;
    run.rec.SOMOM2(1) = 5.0;
    run.rec.SOMOM1(2) = 5.0;
    terlan::PROCSS(run.ctx, 1);
    if (isecm == 0) {
      EXPECT_EQ(run.rec.SOMOM1(1), 5.0);
      EXPECT_EQ(run.rec.SOMOM1(2), 5.0);
      continue;
    }
    EXPECT_EQ(run.rec.SOMOM1(1), 0.0);
    EXPECT_EQ(run.rec.SOMOM2(1), 0.0);
    EXPECT_NEAR(run.rec.SOMOM1(2), -6.0, 1e-12);
    EXPECT_NEAR(run.rec.SOMOM2(2), 9.0, 1e-12);
    EXPECT_NEAR(run.rec.SOMOM1(3), 0.0, 1e-12);  // element 2 carries no axial force
  }
}

// ---- PROCSS: node trace, trace lines and the record write --------------------------------------------------

TEST(PROCSS, NodeTraceOfPileThreeNodeFive) {
  PileFiles run;
  run.rc.NPH = 3;
  run.rc.NEL(3) = 6;
  run.rc.MISC(10) = 305;
  run.rc.MISC(9) = 9;
  PILREC& r = run.rec;
  r.DSPNEW(1, 5) = 0.001;
  r.DSPNEW(2, 5) = -0.002;
  r.DSPNEW(3, 5) = 0.0035;
  r.SDINC(1, 5) = 0.0005;
  r.SDINC(3, 5) = -0.00025;
  r.KLAT1(5) = 1.5e4;
  r.KLAT2(5) = 2.5e4;
  r.KAXL(5) = 3e3;
  r.TORSTF(5) = 12.5;
  terlan::PROCSS(run.ctx, 3);
  EXPECT_TRUE(contains(run.mlg(),
                       " TRACE MSG  LOC= 41  NP=  3\n"
                       "\n TRACE OF PILE=  3  NODE=  5\n\n"
                       "   PILE DISP    1.000E-03 -2.000E-03  3.500E-03\n"
                       "   SOIL DISP    5.000E-04  0.000E+00 -2.500E-04\n"
                       "   STIFFNESS    1.500E+04  2.500E+04  3.000E+03  1.250E+01\n"
                       " \n"
                       " TRACE MSG  LOC= 42  NP=  3\n"))
      << run.mlg();
  // Another pile of the run is not traced.
  run.rc.NEL(2) = 6;
  const std::string before = run.mlg();
  terlan::PROCSS(run.ctx, 2);
  EXPECT_FALSE(contains(run.mlg().substr(before.size()), "TRACE OF PILE"));
}

// The record goes to NFNEW after the pass; a record that cannot be written ends the run with the record
// service's status, the pile and location 1.
TEST(PROCSS, FailedWriteOfTheRecordEndsTheRun) {
  PileFiles run;
  run.rc.NPH = 3;
  run.rc.NEL(3) = 2;
  run.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
  const std::int32_t code = run.ends_with([&] { terlan::PROCSS(run.ctx, 3); });
  EXPECT_EQ(code, 100608);
  EXPECT_EQ(platform::exit_status(code), 1);
  const std::string line = "\n\n ERROR OCCURED IN SR/PROCSS    PILE,LOCATION =    3    1\n";
  EXPECT_TRUE(contains(run.mlg(), line)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), line.substr(1))) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

// ---- UPDATE ------------------------------------------------------------------------------------------------

// A run of three piles, pile 2 a dummy: the records of piles 1 and 3 are on NFOLD in pile order.
struct UpdateRun : PileFiles {
  std::unique_ptr<PILREC> pile1 = std::make_unique<PILREC>();
  std::unique_ptr<PILREC> pile3 = std::make_unique<PILREC>();

  UpdateRun() {
    rc.NPH = 3;
    rc.NEL(1) = 4;
    rc.NEL(3) = 2;
    for (const std::int32_t p : {1, 3}) {
      PILREC& r = p == 1 ? *pile1 : *pile3;
      for (std::int32_t n = 1; n <= rc.NEL(p) + 1; ++n) {
        r.LAYNOD(n) = 1;
        r.IDIANO(n) = 1;
        ctx.pilgeo->ZNOD(n, p) = 10.0 + 2.0 * (n - 1);
      }
      for (std::int32_t e = 1; e <= rc.NEL(p); ++e) r.ICRSEL(e) = p == 1 ? 1 : 2;
      ctx.pforce.SCOURL(p) = 0.0;
    }
    ctx.sectab->SECT(1, 3) = 1.0;
    ctx.sectab->SECT(1, 4) = 1.0;
    ctx.sectab->SECT(2, 3) = 0.05;  // area
    ctx.sectab->SECT(2, 4) = 0.01;  // section modulus
  }
  // Stores both records, updates, and reads the new ones back.
  void update() {
    put(rc.NFOLD, *pile1);
    put(rc.NFOLD, *pile3);
    rewind(rc.NFOLD);
    terlan::UPDATE(ctx);
    rewind(rc.NFNEW);
    pile1 = get(rc.NFNEW);
    pile3 = get(rc.NFNEW);
  }
};

// The combined stress of element 2 of pile 3 (area 0.05, section modulus 0.01) from the resulting end
// forces after the increment, half of each force given before and half in the increment.
struct StressCase {
  const char* name;
  std::function<void(std::array<double, 13>&)> forces;  // ELFRES(k, 2) at the end of the increment
  double stress;
};

void PrintTo(const StressCase& c, std::ostream* os) { *os << c.name; }
class UPDATEElementStress : public testing::TestWithParam<StressCase> {};

TEST_P(UPDATEElementStress, MeanAxialOverAreaPlusMeanMomentOverModulus) {
  UpdateRun run;
  std::array<double, 13> f{};
  GetParam().forces(f);
  for (std::int32_t k = 1; k <= 12; ++k) {
    run.pile3->ELFRES(k, 2) = 0.5 * f[k];
    run.pile3->ELFINC(k, 2) = 0.5 * f[k];
  }
  run.update();
  for (std::int32_t k = 1; k <= 12; ++k) EXPECT_DOUBLE_EQ(run.pile3->ELFRES(k, 2), f[k]) << k;
  EXPECT_NEAR(run.pile3->ELSTRS(2), GetParam().stress, 1e-9 * std::max(1.0, GetParam().stress));
  EXPECT_EQ(run.pile3->ELSTRS(1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Forces, UPDATEElementStress,
    testing::Values(
        // N = -1000 at both ends: 1000 / 0.05.
        StressCase{"AxialAlone", [](auto& f) { f[5] = f[6] = -1000.0; }, 20000.0},
        // Upper end (3, 4), lower end (-6, 8): (5 + 10) / (2 x 0.01).
        StressCase{"MomentsAlone",
                   [](auto& f) {
                     f[7] = 3.0;
                     f[9] = 4.0;
                     f[8] = -6.0;
                     f[10] = 8.0;
                   },
                   750.0},
        // Shear forces and torque give no stress.
        StressCase{"ShearsAndTorqueAlone",
                   [](auto& f) {
                     f[1] = 70.0;
                     f[2] = -70.0;
                     f[3] = 30.0;
                     f[4] = -30.0;
                     f[11] = 9.0;
                     f[12] = 9.0;
                   },
                   0.0},
        // All together: 400 / 0.05 + (5 + 10) / 0.02.
        StressCase{"Combined",
                   [](auto& f) {
                     f[1] = 70.0;
                     f[5] = 400.0;
                     f[6] = 400.0;
                     f[7] = 3.0;
                     f[9] = 4.0;
                     f[8] = -6.0;
                     f[10] = 8.0;
                   },
                   8750.0}),
    [](const testing::TestParamInfo<StressCase>& i) { return std::string(i.param.name); });

// Soil reactions of node 2 of pile 1: the lateral springs act along and across the direction of lateral
// movement. KLAT1 = 10 along, KLAT2 = 100 across, increment (1, 2) relative to the soil.
struct ReactionCase {
  const char* name;
  double resulting_a, resulting_b;  // the resulting relative lateral displacement before the increment
  double increment_a, increment_b;
  double r1, r2;
};

void PrintTo(const ReactionCase& c, std::ostream* os) { *os << c.name; }
class UPDATESoilReactions : public testing::TestWithParam<ReactionCase> {};

TEST_P(UPDATESoilReactions, AlongAndAcrossTheDirectionOfMovement) {
  const ReactionCase& c = GetParam();
  UpdateRun run;
  PILREC& r = *run.pile1;
  r.NDSRES(1, 2) = c.resulting_a + 0.25;
  r.NDSRES(2, 2) = c.resulting_b - 0.5;
  r.SDRES(1, 2) = 0.25;
  r.SDRES(2, 2) = -0.5;
  r.DSPOLD(1, 2) = c.increment_a + 0.125;
  r.DSPOLD(2, 2) = c.increment_b;
  r.SDINC(1, 2) = 0.125;
  r.KLAT1(2) = 10.0;
  r.KLAT2(2) = 100.0;
  r.SOLRES(1, 2) = 1.0;
  r.SOLRES(2, 2) = 2.0;
  // Axial: (0.004 - 0.001) x 2000; torsion: 2 x 50 x the relaxed twist 0.01 (not the last one, 0.03).
  r.DSPOLD(3, 2) = 0.004;
  r.SDINC(3, 2) = 0.001;
  r.KAXL(2) = 2000.0;
  r.SOLRES(3, 2) = 3.0;
  r.DSPOLD(6, 2) = 0.03;
  r.DSPNEW(6, 2) = 0.01;
  r.TORSTF(2) = 50.0;
  r.SOLRES(4, 2) = 4.0;
  run.update();
  const PILREC& u = *run.pile1;
  EXPECT_NEAR(u.SOLRES(1, 2), 1.0 + c.r1, 1e-12);
  EXPECT_NEAR(u.SOLRES(2, 2), 2.0 + c.r2, 1e-12);
  EXPECT_NEAR(u.SOLRES(3, 2), 3.0 + 6.0, 1e-12);
  EXPECT_NEAR(u.SOLRES(4, 2), 4.0 + 1.0, 1e-12);
  // The increment's displacements are added and cleared; the soil displacements added.
  EXPECT_DOUBLE_EQ(u.NDSRES(1, 2), c.resulting_a + 0.25 + c.increment_a + 0.125);
  EXPECT_DOUBLE_EQ(u.NDSRES(6, 2), 0.03);
  EXPECT_DOUBLE_EQ(u.SDRES(1, 2), 0.375);
  EXPECT_DOUBLE_EQ(u.SDRES(3, 2), 0.001);
  for (std::int32_t k = 1; k <= 6; ++k) EXPECT_EQ(u.DSPOLD(k, 2), 0.0) << k;
  EXPECT_DOUBLE_EQ(u.DSPNEW(6, 2), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, UPDATESoilReactions,
    testing::Values(
        // Direction (0.6, 0.8): u = (0.6 + 1.6) x 10 = 22, w = (1.2 - 0.8) x 100 = 40;
        // (0.6 x 22 - 0.8 x 40, 0.8 x 22 + 0.6 x 40).
        ReactionCase{"ResultingMovement", 3.0, 4.0, 1.0, 2.0, -18.8, 41.6},
        // No resulting movement: the increment's direction, so only KLAT1 acts: 10 x (1, 2).
        ReactionCase{"IncrementMovement", 0.0, 0.0, 1.0, 2.0, 10.0, 20.0},
        // The resulting movement along (-1, 0): u = -10, w = -200; (c u - s w, s u + c w) = (10, 200).
        ReactionCase{"AgainstResultingMovement", -2.0, 0.0, 1.0, 2.0, 10.0, 200.0},
        // No lateral movement at all: along X, and nothing to add.
        ReactionCase{"NoMovement", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
    [](const testing::TestParamInfo<ReactionCase>& i) { return std::string(i.param.name); });

// The gap of node 2 of pile 3 (level 12, scour of pile 3 at `scour`): the resulting relative lateral
// displacement (0.03, 0.04) of length 0.05 less the reaction |(36, 48)| = 60 over K = 2000 x 1.5.
struct GapCase {
  const char* name;
  std::int32_t irev;
  double scour;
  double slope;  // PYSUM(2) of the node's layer and diameter
  double gap;
  double dmax;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
class UPDATEGap : public testing::TestWithParam<GapCase> {};

TEST_P(UPDATEGap, ChangesOnlyInAnOpeningLayerBelowScour) {
  const GapCase& c = GetParam();
  UpdateRun run;
  run.ctx.soilcv->IREV(2) = c.irev;
  run.ctx.soilcv->PYSUM(2, 3, 2) = c.slope;
  run.ctx.soilcv->PYDIAM(3) = 1.5;
  run.ctx.pforce.SCOURL(3) = c.scour;
  run.ctx.pforce.SCOURL(1) = 100.0;  // pile 1's scour level must not be taken for pile 3
  PILREC& r = *run.pile3;
  r.LAYNOD(2) = 2;
  r.IDIANO(2) = 3;
  r.NDSRES(1, 2) = 0.03;
  r.DSPOLD(2, 2) = 0.05;
  r.SDINC(2, 2) = 0.01;
  r.SOLRES(1, 2) = 36.0;
  r.SOLRES(2, 2) = 48.0;
  r.GAPND(2) = 0.007;
  r.DMAXND(2) = 0.02;
  run.update();
  EXPECT_NEAR(run.pile3->GAPND(2), c.gap, 1e-15);
  EXPECT_NEAR(run.pile3->DMAXND(2), c.dmax, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Layers, UPDATEGap,
                         testing::Values(GapCase{"OpeningLayerBelowScour", 1, 11.0, 2000.0, 0.03, 0.05},
                                         GapCase{"ClosingLayer", 0, 11.0, 2000.0, 0.007, 0.02},
                                         GapCase{"NodeAtScour", 1, 12.0, 2000.0, 0.007, 0.02},
                                         GapCase{"NodeAboveScour", 1, 13.0, 2000.0, 0.007, 0.02},
                                         GapCase{"NoLateralStiffness", 1, 11.0, 0.0, 0.05, 0.05}),
                         [](const testing::TestParamInfo<GapCase>& i) { return std::string(i.param.name); });

// The largest displacement reached is kept when the present one is smaller.
TEST(UPDATE, KeepsTheLargestDisplacementReached) {
  UpdateRun run;
  run.ctx.soilcv->IREV(1) = 1;
  run.ctx.soilcv->PYDIAM(1) = 1.0;
  PILREC& r = *run.pile1;
  r.NDSRES(1, 3) = 0.01;
  r.DMAXND(3) = 0.04;
  run.update();
  EXPECT_EQ(run.pile1->DMAXND(3), 0.04);
  EXPECT_NEAR(run.pile1->GAPND(3), 0.01, 1e-15);
}

// Every pile head adds its increment, the dummy pile's too; the records keep their order.
TEST(UPDATE, HeadArraysOfEveryPileAndRecordsInPileOrder) {
  UpdateRun run;
  terlan::HEADVL& h = *run.ctx.headvl;
  for (std::int32_t p = 1; p <= 3; ++p) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      h.DSPRES(p, k) = 1.0;
      h.DSPINC(p, k) = 0.1 * p * k;
      h.FRCRES(p, k) = 2.0;
      h.FRCINC(p, k) = -10.0 * p * k;
    }
  }
  h.DSPINC(4, 1) = 5.0;  // beyond NPH
  run.pile1->ELFINC(1, 1) = 1.0;
  run.pile3->ELFINC(1, 1) = 3.0;
  run.update();
  for (std::int32_t p = 1; p <= 3; ++p) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      EXPECT_DOUBLE_EQ(h.DSPRES(p, k), 1.0 + 0.1 * p * k);
      EXPECT_DOUBLE_EQ(h.FRCRES(p, k), 2.0 - 10.0 * p * k);
    }
  }
  EXPECT_EQ(h.DSPRES(4, 1), 0.0);
  EXPECT_EQ(run.pile1->ELFRES(1, 1), 1.0);
  EXPECT_EQ(run.pile3->ELFRES(1, 1), 3.0);
  EXPECT_EQ(run.pile3->ICRSEL(1), 2);
}

struct TransferFailure {
  const char* name;
  platform::IoOp op;
  int nth;
  int err;
  std::int32_t status;
  std::string line;
};

void PrintTo(const TransferFailure& c, std::ostream* os) { *os << c.name; }
class UPDATEFailures : public testing::TestWithParam<TransferFailure> {};

TEST_P(UPDATEFailures, EndTheRunWithThePileAndLocation) {
  const TransferFailure& c = GetParam();
  UpdateRun run;
  run.put(run.rc.NFOLD, *run.pile1);
  run.put(run.rc.NFOLD, *run.pile3);
  run.rewind(run.rc.NFOLD);
  run.fc.io.fail_after(c.op, c.nth, c.err);
  const std::int32_t code = run.ends_with([&] { terlan::UPDATE(run.ctx); });
  EXPECT_EQ(code, c.status);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_EQ(run.rc.IERR, c.status);
  EXPECT_TRUE(contains(run.mlg(), "\n" + c.line + "\n")) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), c.line + "\n")) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

// A record takes 113 blocks: the 114th read or write is the first of pile 3.
INSTANTIATE_TEST_SUITE_P(
    Transfers, UPDATEFailures,
    testing::Values(TransferFailure{"ReadOfFirstPile", platform::IoOp::Read, 1, EIO, 100039,
                                    "\n ERROR OCCURED IN SR/UPDATE    PILE,LOCATION =    1    1"},
                    TransferFailure{"ReadOfThirdPile", platform::IoOp::Read, 114, EIO, 100039,
                                    "\n ERROR OCCURED IN SR/UPDATE    PILE,LOCATION =    3    1"},
                    TransferFailure{"WriteOfFirstPile", platform::IoOp::Write, 1, ENOSPC, 100608,
                                    "\n ERROR OCCURED IN SR/UPDATE    PILE,LOCATION =    1    2"},
                    TransferFailure{"WriteOfThirdPile", platform::IoOp::Write, 114, ENOSPC, 100608,
                                    "\n ERROR OCCURED IN SR/UPDATE    PILE,LOCATION =    3    2"}),
    [](const testing::TestParamInfo<TransferFailure>& i) { return std::string(i.param.name); });

}  // namespace
