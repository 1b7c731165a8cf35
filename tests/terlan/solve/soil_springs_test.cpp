// Tests of the soil springs: STIFF's branches against hand-derived secant stiffnesses of straight and
// elastic-perfectly-plastic curves, its messages and their caps, the gap of an open hole, the guarded
// first segment and the elastic-soil springs; RELDSP's fresh start, soil displacement modes, relaxation,
// directions, torsional and tip springs; MINSUM's sums of the interaction values and its checks.
#include "terlan/solve/soil_springs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/source_code.hpp"
#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

using solvetest::kPi;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A pile of unit diameter and four 1 m elements, head below scour, with curves of layer 1.
struct SpringPile : solvetest::SolvePile {
  explicit SpringPile(const solvetest::Shape& s = {4, 4.0, 1.0, 0.0, 0.0, 0}, double D = 1.0)
      : SolvePile(s, solvetest::Section{D}) {}

  double stiff(std::int32_t NN, std::int32_t NOPT, double dres, double qr, double dinc) {
    double stf = -1.0;
    terlan::STIFF(ctx, 1, NN, NOPT, dres, qr, dinc, stf);
    return stf;
  }
  std::int32_t stiff_ends(std::int32_t NN, std::int32_t NOPT, double dres, double qr, double dinc) {
    return ends_with([&] { stiff(NN, NOPT, dres, qr, dinc); });
  }
  void all_diameters(const std::function<void(std::int32_t)>& f) {
    for (std::int32_t nd = 1; nd <= terlan::kSoilDiams; ++nd) f(nd);
  }

  // The work files: MINDL.11 (64-word records; a scratch file, or the named file of a run that keeps it)
  // and SCRATCH.12 (256-word records).
  void open_work_files(bool named_mindlin = false) {
    for (const auto& [unit, bytes] : {std::pair{11, 256}, std::pair{12, 1024}}) {
      platform::OpenRequest r;
      r.status = "SCRATCH";
      if (unit == 11 && named_mindlin) {
        r.status = "NEW";
        r.path = "MINDL.11";
      }
      r.form = platform::Form::Unformatted;
      r.access = platform::Access::Direct;
      r.record_length = bytes;
      ASSERT_EQ(fc.io.open(unit, r), 0);
    }
    rc().NFOLD = 12;
  }
  // The record in memory becomes the next one RELDSP reads; memory is cleared so nothing is left over.
  void store_record() {
    std::int32_t s = -1;
    terlan::SPEED_DA(ctx, terlan::kSpeedWrite, 12, terlan::kNUMI, terlan::kNUMR, rec().ints(), rec().reals(), s);
    ASSERT_EQ(s, 0);
    terlan::REWIND_DA(ctx, 12, s);
    rec().clear();
  }
  void reldsp() {
    store_record();
    terlan::RELDSP(ctx, 1);
  }
  // One node's records of MINDL.11.
  void mindlin_node(std::int32_t k, std::int32_t i, std::vector<std::int32_t> codes, std::vector<double> values) {
    std::vector<std::int32_t> head{k, i, static_cast<std::int32_t>(codes.size())};
    std::int32_t s = -1;
    terlan::SPEED_DA(ctx, terlan::kSpeedWrite, 11, 3, 0, head, {}, s);
    ASSERT_EQ(s, 0);
    if (!codes.empty()) {
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, 11, static_cast<std::int32_t>(codes.size()),
                       static_cast<std::int32_t>(values.size()), codes, values, s);
      ASSERT_EQ(s, 0);
    }
  }
  void rewind_mindlin() {
    std::int32_t s = -1;
    terlan::REWIND_DA(ctx, 11, s);
  }
};

// ---- STIFF: straight curves ----------------------------------------------------------------------------

// A straight curve gives its slope in every branch that evaluates it. The pile has diameter 2, so that
// displacements and (for t-z and p-y) stresses are divided by the node diameter on the way.
struct LinearCase {
  const char* name;
  double dres, dinc;  // relative displacement and its increment (m)
  bool stressed;      // the soil stress lies on the curve at dres, else it is 0
};
void PrintTo(const LinearCase& c, std::ostream* os) { *os << c.name; }
class STIFFLinear : public testing::TestWithParam<LinearCase> {};

TEST_P(STIFFLinear, GivesTheSlopeOfEveryCurve) {
  const LinearCase& c = GetParam();
  SpringPile p({4, 8.0, 1.0, 0.0, 0.0, 0}, 2.0);
  const double k_lat = 3000.0, k_ax = 700.0, k_tip = 5000.0;
  p.linear_soil({k_lat, k_ax, k_tip});
  const double A = kPi;  // PI D^2 / 4 with D = 2
  // p-y and t-z: a force per length k x displacement; q-z: a stress k_tip / A x displacement, whose
  // spring per unit of the normalised displacement is k_tip D / A.
  EXPECT_NEAR(p.stiff(2, 2, c.dres, c.stressed ? k_lat * c.dres : 0.0, c.dinc), k_lat, 1e-9 * k_lat);
  EXPECT_NEAR(p.stiff(2, 1, c.dres, c.stressed ? k_ax * c.dres : 0.0, c.dinc), k_ax, 1e-9 * k_ax);
  EXPECT_NEAR(p.stiff(5, 3, c.dres, c.stressed ? k_tip / A * c.dres : 0.0, c.dinc), k_tip * 2.0 / A,
              1e-9 * k_tip);
  EXPECT_EQ(p.ctx.solution.NSTFWN, 0);
  EXPECT_EQ(p.ctx.solution.NOVSHT, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, STIFFLinear,
    testing::Values(LinearCase{"FromTheOrigin", 0.0, 0.1, false}, LinearCase{"LoadingOn", 0.3, 0.2, true},
                    LinearCase{"LoadingOnNegative", -0.3, -0.2, true},
                    LinearCase{"UnloadingOnTheInitialSlope", 0.3, -0.1, true},
                    LinearCase{"UnloadingThroughZero", 0.3, -0.5, true},
                    LinearCase{"NoStressAwayFromTheOrigin", 0.3, 0.1, false},
                    LinearCase{"NoIncrement", 0.3, 0.0, true}));

// ---- STIFF: an elastic-perfectly-plastic curve ---------------------------------------------------------

// p-y of slope 1000 yielding at 0.02 (stress 20), diameter 1: KMAX = KINIT = 1000.
struct PlasticCase {
  const char* name;
  double dres, qr, dinc;
  double want;  // the secant stiffness derived by hand
};
void PrintTo(const PlasticCase& c, std::ostream* os) { *os << c.name; }
class STIFFElasticPlastic : public testing::TestWithParam<PlasticCase> {};

TEST_P(STIFFElasticPlastic, SecantStiffnessOfTheIncrement) {
  const PlasticCase& c = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  EXPECT_NEAR(p.stiff(2, 2, c.dres, c.qr, c.dinc), c.want, 1e-9 * 1000.0);
  EXPECT_NEAR(p.stiff(2, 1, c.dres, c.qr, c.dinc), c.want, 1e-9 * 1000.0) << "t-z";
  EXPECT_FALSE(contains(p.mlg(), "WARNING")) << p.mlg();
  EXPECT_FALSE(contains(p.mlg(), "OVERSHOOT"));
}

INSTANTIATE_TEST_SUITE_P(
    Branches, STIFFElasticPlastic,
    testing::Values(
        PlasticCase{"BelowYieldFromTheOrigin", 0.0, 0.0, 0.01, 1000.0},
        PlasticCase{"BelowYieldLoadingOn", 0.005, 5.0, 0.01, 1000.0},
        // 10 to 20 over 0.02.
        PlasticCase{"AcrossYield", 0.01, 10.0, 0.02, 500.0},
        PlasticCase{"AtYield", 0.02, 20.0, 0.01, 0.0},
        PlasticCase{"PastYield", 0.05, 20.0, 0.01, 0.0},
        PlasticCase{"AtNegativeYield", -0.02, -20.0, -0.01, 0.0},
        // The stress stays positive: the initial slope.
        PlasticCase{"Unloading", 0.03, 20.0, -0.005, 1000.0},
        // Down the slope to 0 at 0.01, then the curve moved there: -20 at -0.02, from 20: 40 over 0.05.
        PlasticCase{"UnloadingToReverseYield", 0.03, 20.0, -0.05, 800.0},
        // Unloaded to 10 at 0.02 (the curve moved by 0.01): back up on the initial slope ...
        PlasticCase{"ReloadingElastic", 0.02, 10.0, 0.005, 1000.0},
        // ... and through the yield stress at 0.03: 10 over 0.02.
        PlasticCase{"ReloadingPastYield", 0.02, 10.0, 0.02, 500.0}));

// A stress beyond the yield stress: no stiffness, and a message when it lies 10 % or more beyond it.
struct OvershootCase {
  const char* name;
  double dres, qr;
  std::string message;  // empty: none
};
void PrintTo(const OvershootCase& c, std::ostream* os) { *os << c.name; }
class STIFFOvershoot : public testing::TestWithParam<OvershootCase> {};

TEST_P(STIFFOvershoot, ReportedBeyondTenPercent) {
  const OvershootCase& c = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  EXPECT_EQ(p.stiff(3, 2, c.dres, c.qr, c.dres > 0 ? 0.01 : -0.01), 0.0);
  EXPECT_FALSE(contains(p.mlg(), "WARNING IN STIFF"));
  if (c.message.empty()) {
    EXPECT_FALSE(contains(p.mlg(), "OVERSHOOT")) << p.mlg();
    EXPECT_EQ(p.ctx.solution.NOVSHT, 0);
  } else {
    const std::string text = "\n ***** SR/STIFF : OVERSHOOT - NP,NN,NOPT,QR,QMAX=\n" + c.message + "\n";
    EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
    EXPECT_TRUE(contains(p.lis(), text));
    EXPECT_EQ(p.ctx.solution.NOVSHT, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stresses, STIFFOvershoot,
    testing::Values(OvershootCase{"FivePercent", 0.05, 21.0, ""},
                    OvershootCase{"NinePercentNegative", -0.05, -21.8, ""},
                    OvershootCase{"FifteenPercent", 0.05, 23.0, "       1       3       2   2.300E+01   2.000E+01"},
                    OvershootCase{"FifteenPercentNegative", -0.05, -23.0,
                                  "       1       3       2  -2.300E+01  -2.000E+01"}));

// The gap branch with the line of slope KMAX from the gap's edge gives a stiffness chosen at will: one just
// below zero is clamped quietly, one above 1.01 KMAX is reported and clamped.
TEST(STIFF, ClampsNegativeQuietlyAndReportsTooStiff) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  p.ctx.soilcv->IREV(1) = 1;
  p.rec().GAPND(2) = 0.0;
  p.rec().DMAXND(2) = 1.0;
  // New stress 1000 x 0.01 = 10; (10 - QR) / 0.01.
  EXPECT_EQ(p.stiff(2, 2, 0.0, 10.0 + 1e-9, 0.01), 0.0);
  EXPECT_FALSE(contains(p.mlg(), "WARNING"));
  EXPECT_EQ(p.stiff(2, 2, 0.0, -0.2, 0.01), 1000.0);
  const std::string line = " ** WARNING IN STIFF    1    2    2 0.00E+00-2.00E-01 1.00E-02 1.02E+03 1.00E+03\n";
  EXPECT_TRUE(contains(p.mlg(), line)) << p.mlg();
  EXPECT_TRUE(contains(p.lis(), line));
  EXPECT_EQ(p.ctx.solution.NSTFWN, 1);
}

// 25 messages of each kind from one clearing of the counters to the next; the 25th is followed by the
// REACHED line. The counters are cleared at the first iteration of increment line 1.
TEST(STIFF, MessagesStopAfterTwentyFive) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  p.rc().IT = 2;
  for (int i = 0; i < 26; ++i) p.stiff(3, 2, 0.05, 30.0, 0.01);
  const std::string reached = "\n ***** 25 WARNING MESSAGES FROM SR/STIFF REACHED\n";
  EXPECT_EQ(occurrences(p.mlg(), "OVERSHOOT"), 25u);
  EXPECT_EQ(occurrences(p.lis(), "OVERSHOOT"), 25u);
  EXPECT_EQ(occurrences(p.mlg(), reached), 1u);
  EXPECT_EQ(p.ctx.solution.NOVSHT, 26);
  // The REACHED line follows the 25th message.
  const std::string log = p.mlg();
  EXPECT_GT(log.find(reached), log.rfind("OVERSHOOT"));

  // Stiffness messages: DINC = 0 in a closed layer gives KINIT, here twice KMAX.
  p.all_diameters([&](std::int32_t nd) { p.ctx.soilcv->PYSUM(2, nd, 1) = 500.0; });
  for (int i = 0; i < 26; ++i) EXPECT_EQ(p.stiff(2, 2, 0.0, 0.0, 0.0), 500.0);
  EXPECT_EQ(occurrences(p.mlg(), "** WARNING IN STIFF"), 25u);
  EXPECT_EQ(occurrences(p.mlg(), reached), 2u);
  EXPECT_EQ(p.ctx.solution.NSTFWN, 25);

  p.rc().IT = 1;
  p.stiff(3, 2, 0.05, 30.0, 0.01);
  EXPECT_EQ(p.ctx.solution.NOVSHT, 1);
  EXPECT_EQ(p.ctx.solution.NSTFWN, 0);
  EXPECT_EQ(occurrences(p.mlg(), "OVERSHOOT"), 26u);
}

// The gap of an open hole (layer with IREV 1): gap 0.05, the line of slope KMAX meets the curve at 0.07
// (DMAXND, stress 20).
struct GapCase {
  const char* name;
  double gap;
  double dres, qr, dinc;
  double want;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
class STIFFGap : public testing::TestWithParam<GapCase> {};

TEST_P(STIFFGap, NoStressInsideTheGap) {
  const GapCase& c = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  p.ctx.soilcv->IREV(1) = 1;
  p.rec().GAPND(2) = c.gap;
  p.rec().DMAXND(2) = 0.07;
  EXPECT_NEAR(p.stiff(2, 2, c.dres, c.qr, c.dinc), c.want, 1e-9);
  EXPECT_FALSE(contains(p.mlg(), "WARNING"));
}

INSTANTIATE_TEST_SUITE_P(
    Displacements, STIFFGap,
    testing::Values(GapCase{"InsideTheGap", 0.05, 0.01, 0.0, 0.02, 0.0},
                    GapCase{"InsideTheGapNegative", 0.05, -0.01, 0.0, -0.03, 0.0},
                    // 5 at 0.055, 15 at 0.065.
                    GapCase{"OnTheLineFromTheGap", 0.05, 0.055, 5.0, 0.01, 1000.0},
                    GapCase{"OnTheLineNegative", 0.05, -0.055, -5.0, -0.01, 1000.0},
                    // From inside the gap onto the line: 0 to 10 at 0.06.
                    GapCase{"FromInsideOntoTheLine", 0.05, 0.03, 0.0, 0.03, 10.0 / 0.03},
                    // The curve beyond DMAXND (stress 20), unshifted: 10 over 0.04.
                    GapCase{"BeyondTheLine", 0.05, 0.06, 10.0, 0.04, 250.0},
                    GapCase{"NoIncrementInAGap", 0.05, 0.06, 10.0, 0.0, 0.0},
                    GapCase{"NoIncrementWithoutGap", 0.0, 0.06, 10.0, 0.0, 1000.0}));

// Without an increment in an open layer the initial stiffness is taken without the range check: one
// above KMAX is clamped quietly, whereas a closed layer reports it.
TEST(STIFF, GapWithoutIncrementSkipsTheRangeCheck) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  p.all_diameters([&](std::int32_t nd) { p.ctx.soilcv->PYSUM(2, nd, 1) = 500.0; });
  p.ctx.soilcv->IREV(1) = 1;
  EXPECT_EQ(p.stiff(2, 2, 0.0, 0.0, 0.0), 500.0);
  EXPECT_FALSE(contains(p.mlg(), "WARNING"));
  p.ctx.soilcv->IREV(1) = 0;
  EXPECT_EQ(p.stiff(2, 2, 0.0, 0.0, 0.0), 500.0);
  EXPECT_TRUE(contains(p.mlg(), " ** WARNING IN STIFF    1    2    2"));
}

// A node above the scour level has no spring, whatever its curve.
TEST(STIFF, NoSpringAboveScour) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0});
  p.ctx.pforce.SCOURL(1) = 2.0;  // node 2 at level 2
  for (std::int32_t nopt = 1; nopt <= 3; ++nopt) EXPECT_EQ(p.stiff(2, nopt, 0.0, 0.0, 0.01), 0.0);
  EXPECT_EQ(p.stiff(3, 2, 0.0, 0.0, 0.01), 1000.0);
}

// A first curve segment of zero width: the first point beyond the origin with a displacement gives the
// initial stiffness, a curve without one KMAX; each curve is reported once.
TEST(STIFF, FirstSegmentOfZeroWidth) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  terlan::SOILCV& s = *p.ctx.soilcv;
  p.all_diameters([&](std::int32_t nd) {
    s.PYSUM(2, nd, 1) = 4000.0;
    s.TZSUM(2, nd, 1) = 4000.0 / kPi;
    // p-y: a vertical step at the origin to 5, then 20 at 0.02; t-z: nothing beyond the origin but a step.
    s.PYDSP(4, nd, 1) = 0.0;
    s.PYSTR(4, nd, 1) = 5.0;
    s.PYDSP(5, nd, 1) = 0.02;
    s.TZDSP(4, nd, 1) = 0.0;
    s.TZDSP(5, nd, 1) = 0.0;
  });
  EXPECT_EQ(p.stiff(2, 2, 0.0, 0.0, 0.0), 20.0 / 0.02);
  EXPECT_EQ(p.stiff(3, 2, 0.0, 0.0, 0.0), 20.0 / 0.02);
  EXPECT_EQ(p.stiff(2, 1, 0.0, 0.0, 0.0), 4000.0);
  const std::string head = "\n WARNING FROM SR/STIFF : FIRST CURVE SEGMENT HAS ZERO WIDTH  LAYER,DIAM,CURVE=";
  EXPECT_EQ(occurrences(p.mlg(), head + "    1    1    2\n"), 1u) << p.mlg();
  EXPECT_EQ(occurrences(p.mlg(), head + "    1    1    1\n"), 1u);
  EXPECT_EQ(occurrences(p.lis(), head), 2u);
  EXPECT_FALSE(contains(p.mlg(), "WARNING IN STIFF"));
}

// The trace of one node (MISC(10) = 100 x pile + node) on the message log, with the values multiplied back
// by the node diameter 2; without the trace they stay divided.
TEST(STIFF, TraceOfOneNode) {
  SpringPile p({4, 8.0, 1.0, 0.0, 0.0, 0}, 2.0);
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.04, 0.04, 0.04});
  p.rc().MISC(10) = 102;
  double dres = 0.02, qr = 20.0, dinc = 0.02, stf = 0.0;
  terlan::STIFF(p.ctx, 1, 2, 2, dres, qr, dinc, stf);
  EXPECT_EQ(stf, 1000.0);
  EXPECT_EQ(dres, 0.02);
  EXPECT_EQ(qr, 20.0);
  const std::string text =
      "\n TRACE PRINT FROM SR/STIFF   PILE =  1  NODE =  2  LAYER =  1  DIAM =  2.000\n"
      " LATERAL P-Y CASE    P-Y =  1   OPEN/CLOSED =  0\n"
      "   DSP.RES    DSP.INC    SIG.RES    SIG.INC    SIG.MAX    STF.INTL   STF.NOW\n"
      "   2.000E-02  2.000E-02  2.000E+01  4.000E+01  2.000E+01  1.000E+03  1.000E+03\n";
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  double dres3 = 0.02, qr3 = 20.0, dinc3 = 0.02;
  terlan::STIFF(p.ctx, 1, 3, 2, dres3, qr3, dinc3, stf);
  EXPECT_EQ(dres3, 0.01);
  EXPECT_EQ(qr3, 10.0);
  EXPECT_EQ(occurrences(p.mlg(), "TRACE PRINT"), 1u);
}

// ---- STIFF: elastic soil (INTER 2) ---------------------------------------------------------------------

// The shaft springs of an elastic soil: a 1 m pile of four 12 m elements from the scour level, soil
// modulus 1e4 + 100 z.
struct ElasticPile : SpringPile {
  ElasticPile() : SpringPile({4, 48.0, 0.0, 0.0, 0.0, 0}, 1.0) {
    linear_soil({1000.0, 1000.0, 1000.0});
    ctx.pforce.SCOURL(1) = 0.0;
    rc().INTER = 2;
    rc().ESOL0 = 1e4;
    rc().ESOL1 = 100.0;
    rc().POSAVR = 0.3;
  }
  // K = PI E / (0.551 l/h + q (1 - 0.21 sqrt q)), the constants in single precision.
  static double shaft(double E, double l, double h, double d) {
    const double q = l / d;
    return kPi * E /
           (static_cast<double>(0.551f) * l / h + q * (1.0 - static_cast<double>(0.21f) * std::sqrt(q)));
  }
  static double lateral(double E, double nu, double l, double h, double d) {
    const double q = l / d;
    return static_cast<double>(3.3f) * E * (1.0 - nu) /
           ((1.0 + nu) * (3.0 - 4.0 * nu) *
            (static_cast<double>(0.0712f) * l / h + static_cast<double>(0.1457f) * std::sqrt(q) +
             static_cast<double>(0.6269f) * q / (q + 1.0)));
  }
};

TEST(STIFF, ElasticSpringsOfTheNodes) {
  ElasticPile p;
  EXPECT_EQ(p.stiff(1, 1, 0.0, 0.0, 0.001), 0.0);  // the head at the scour level
  // Node 2: the node above at the scour level: l = 24 (down to node 3), h = 12.
  const double E2 = 1e4 + 100.0 * 12.0;
  const double K2 = ElasticPile::shaft(E2, 24.0, 12.0, 1.0);
  EXPECT_GT(K2, 0.0);
  EXPECT_NEAR(p.stiff(2, 1, 0.0, 0.0, 0.001), K2, 1e-12 * K2);
  EXPECT_NEAR(p.stiff(2, 2, 0.0, 0.0, 0.001), ElasticPile::lateral(E2, 0.3, 24.0, 12.0, 1.0), 1e-12 * K2);
  // The tip (level 48): l = 12, h = 42.
  const double E5 = 1e4 + 100.0 * 48.0;
  const double K5 = ElasticPile::lateral(E5, 0.3, 12.0, 42.0, 1.0);
  EXPECT_NEAR(p.stiff(5, 2, 0.0, 0.0, 0.001), K5, 1e-12 * K5);
}

// Node 3: l = h = 24, 0.551 + 24 (1 - 0.21 sqrt 24) < 0: the run stops rather than clamp to a negative KMAX.
TEST(STIFF, ElasticSpringNotPositiveStops) {
  ElasticPile p;
  EXPECT_EQ(p.stiff_ends(3, 1, 0.0, 0.0, 0.001), 1);
  const double K3 = ElasticPile::shaft(1e4 + 100.0 * 24.0, 24.0, 24.0, 1.0);
  ASSERT_LT(K3, 0.0);
  const std::string text = "\n ERROR IN SR/STIFF : ELASTIC SOIL SPRING NOT POSITIVE\n"
                           " NP,NN,L,H,D,K=    1    3  2.4000E+01  2.4000E+01  1.0000E+00";
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  EXPECT_TRUE(contains(p.lis(), text));
  EXPECT_TRUE(contains(p.lis(), "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_EQ(p.rc().IERR, 1);
}

// A curve end point not beyond its neighbour (v <= w/K) is left out: the curve stays monotone, and loading
// on the negative side between -v and -w/K stays on the elastic slope.
TEST(STIFF, ElasticCurveStaysMonotone) {
  ElasticPile p;
  const double K = ElasticPile::shaft(1e4 + 100.0 * 12.0, 24.0, 12.0, 1.0);
  const double w = 0.01 * K;  // w / K = 0.01
  p.all_diameters([&](std::int32_t nd) {
    p.ctx.soilcv->TZSTR(5, nd, 1) = w / kPi;
    p.ctx.soilcv->TZDSP(5, nd, 1) = 0.005;  // v = 0.005 < w / K
  });
  // From -0.5 w at -0.005 down to -0.007: -0.7 w.
  EXPECT_NEAR(p.stiff(2, 1, -0.005, -0.5 * w, -0.002), K, 1e-9 * K);
  // Beyond the yield point the stress is held at w.
  EXPECT_NEAR(p.stiff(2, 1, 0.0, 0.0, 0.02), w / 0.02, 1e-9 * K);
  EXPECT_FALSE(contains(p.mlg(), "WARNING")) << p.mlg();
}

// ---- RELDSP ---------------------------------------------------------------------------------------------

// A start of a later load vector from a fresh state clears the solution state of the record and forms the
// imposed soil displacements again; a first load vector keeps it.
class RELDSPFreshStart : public testing::TestWithParam<bool> {};

TEST_P(RELDSPFreshStart, ClearsTheStateOfALaterLoadVector) {
  const bool later_vector = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0});
  p.open_work_files();
  p.rc().LVEC = later_vector ? 2 : 1;
  terlan::PILREC& r = p.rec();
  for (std::int32_t n = 1; n <= 5; ++n) {
    r.GAPND(n) = 0.3;
    r.ELSTRS(n) = 7.0;
    r.SOMOM1(n) = 2.0;
    r.SOLRES(4, n) = 5.0;
    r.NDSRES(6, n) = 1.0;
    r.DSPOLD(5, n) = 1.0;
    r.DSPNEW(6, n) = 1.0;
    r.SDRES(2, n) = 1.0;
  }
  r.ELFRES(12, 4) = 9.0;
  r.ELFINC(1, 1) = 9.0;
  r.ELSINC(3, 2) = 9.0;
  r.SPV3(1, 3) = 0.25;  // a given displacement of a node without springs acts as a soil displacement
  p.reldsp();
  const double kept = later_vector ? 0.0 : 1.0;
  EXPECT_EQ(r.GAPND(2), later_vector ? 0.0 : 0.3);
  EXPECT_EQ(r.ELSTRS(5), later_vector ? 0.0 : 7.0);
  EXPECT_EQ(r.SOMOM1(1), 2.0 * kept);
  EXPECT_EQ(r.SOLRES(4, 3), 5.0 * kept);
  EXPECT_EQ(r.NDSRES(6, 5), kept);
  EXPECT_EQ(r.DSPOLD(5, 1), kept);
  EXPECT_EQ(r.DSPNEW(6, 2), kept);
  EXPECT_EQ(r.SDRES(2, 4), kept);
  EXPECT_EQ(r.ELFRES(12, 4), 9.0 * kept);
  EXPECT_EQ(r.ELFINC(1, 1), 9.0 * kept);
  EXPECT_EQ(r.ELSINC(3, 2), 9.0 * kept);
  EXPECT_EQ(r.SDIMP(1, 3), later_vector ? 0.25 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(LoadVectors, RELDSPFreshStart, testing::Bool());

// The incremental soil displacements: SUBMODE 0 keeps them, 1 starts from zero and 2 from the interaction
// values; 1 and 2 add the imposed part x QINC x VFACT(2). In the first pass the nodes move with the soil.
struct SubmodeCase {
  std::int32_t submode;
  double want1;  // SDINC(1, 2) after RELDSP: 0.1 before, imposed 0.2, interaction 0.05
};
class RELDSPSubmode : public testing::TestWithParam<SubmodeCase> {};

TEST_P(RELDSPSubmode, SoilDisplacementIncrements) {
  const SubmodeCase& c = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0});
  p.open_work_files();
  p.rc().SUBMODE = c.submode;
  p.rc().QINC = 0.5;
  p.rc().VFACT(2) = 4.0;
  for (std::int32_t n = 1; n <= 5; ++n) {
    p.rec().SDINC(1, n) = 0.1;
    p.rec().SDIMP(1, n) = 0.1;  // x 0.5 x 4 = 0.2
  }
  // Interaction: point force 1 of X force 10, 0.01 in X per unit X force, x QINC x VFACT(3) = 0.5: 0.05.
  p.rc().IFRC = 1;
  p.ctx.pforce.PFFX(1) = 10.0;
  for (std::int32_t n = 1; n <= 5; ++n) {
    std::vector<double> g(9, 0.0);
    g[0] = 0.01;
    p.mindlin_node(1, n, {1}, g);
  }
  p.rewind_mindlin();
  p.reldsp();
  EXPECT_NEAR(p.rec().SDINC(1, 2), c.want1, 1e-15);
  EXPECT_EQ(p.rec().DSPNEW(1, 2), p.rec().SDINC(1, 2));  // the first pass
  EXPECT_EQ(p.rec().DSPNEW(2, 2), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RELDSPSubmode,
                         testing::Values(SubmodeCase{0, 0.1}, SubmodeCase{1, 0.2}, SubmodeCase{2, 0.05 + 0.2}));

// The final pass of an increment (MODE < 0 with interaction values) takes the pile's increment itself as
// the lateral movement, the other passes its increment relative to the soil's.
class RELDSPFinalPass : public testing::TestWithParam<bool> {};

TEST_P(RELDSPFinalPass, LateralIncrementRelativeToTheSoilOrNot) {
  const bool final_pass = GetParam();
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0});
  p.open_work_files();
  p.rc().IT = 2;
  p.rc().SUBMODE = 2;
  p.rc().MODE = final_pass ? -1 : 1;
  p.rc().IFRC = 1;
  p.ctx.pforce.PFFX(1) = 1.0;
  std::vector<double> g(9, 0.0);
  g[0] = 0.02;  // the soil moves 0.02 along axis 1
  for (std::int32_t n = 1; n <= 5; ++n) {
    p.mindlin_node(1, n, {1}, g);
    p.rec().DSPNEW(1, n) = 0.01;  // the pile 0.01
  }
  p.rewind_mindlin();
  p.reldsp();
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_NEAR(p.rec().SDINC(1, n), 0.02, 1e-17);
    EXPECT_EQ(p.rec().LATCOS(n), final_pass ? 1.0 : -1.0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, RELDSPFinalPass, testing::Bool());

// The progress trace of the spring routines (MISC(9) = 9).
TEST(RELDSP, ProgressTraceLocations) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0});
  p.open_work_files();
  p.rc().MISC(9) = 9;
  p.rc().SUBMODE = 2;
  for (std::int32_t n = 1; n <= 5; ++n) p.mindlin_node(1, n, {}, {});
  p.rewind_mindlin();
  p.reldsp();
  const std::string log = p.mlg();
  const std::size_t a = log.find(" TRACE MSG  LOC= 11  NP=  1\n");
  const std::size_t b = log.find(" TRACE MSG  LOC=111  NP=  1\n");
  const std::size_t c = log.find(" TRACE MSG  LOC= 12  NP=  1\n");
  const std::size_t d = log.find(" TRACE MSG  LOC= 13  NP=  1\n");
  ASSERT_NE(d, std::string::npos) << log;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
}

// Relaxation of the shaft springs against the old ones with RLXP = MISC(5) / 100 in single precision: 0
// takes the new spring, 100 the mean; the tip spring is never relaxed.
class RELDSPRelaxation : public testing::TestWithParam<std::int32_t> {};

TEST_P(RELDSPRelaxation, ShaftSpringsRelaxedTipSpringNot) {
  const std::int32_t misc5 = GetParam();
  SpringPile p;
  const double k_lat = 1000.0, k_ax = 300.0, k_tip = 2000.0;
  p.linear_soil({k_lat, k_ax, k_tip});
  p.open_work_files();
  p.rc().MISC(5) = misc5;
  for (std::int32_t n = 1; n <= 5; ++n) {
    p.rec().KLAT1(n) = 4000.0;
    p.rec().KLAT2(n) = 100.0;
    p.rec().KAXL(n) = 600.0;
  }
  p.rec().TIPSPR(2) = 99.0;
  p.reldsp();
  const double P = static_cast<double>(static_cast<float>(misc5) / 100.0f);
  const double klat1 = (4000.0 * P + k_lat) / (1.0 + P);
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(p.rec().KLAT1(n), klat1) << n;
    // The perpendicular spring is never below the spring in the direction of movement.
    EXPECT_EQ(p.rec().KLAT2(n), std::max(klat1, (100.0 * P + k_lat) / (1.0 + P))) << n;
    EXPECT_NEAR(p.rec().KAXL(n), (600.0 * P + k_ax) / (1.0 + P), 1e-12 * k_ax) << n;
  }
  EXPECT_NEAR(p.rec().TIPSPR(2), k_tip, 1e-12 * k_tip);
}

INSTANTIATE_TEST_SUITE_P(Factors, RELDSPRelaxation, testing::Values(0, 33, 50, 100));

// Each node's springs come from its own curves, whichever curves the nodes before it used: nodes of two
// layers and two curve diameters, in an order that returns to curves used before, each with the curves of
// layer 1, diameter 1 scaled by a factor of its own.
TEST(RELDSP, EachNodeTakesTheCurvesOfItsLayerAndDiameter) {
  SpringPile p;
  const double k_lat = 1000.0, k_ax = 300.0, k_tip = 2000.0;
  p.linear_soil({k_lat, k_ax, k_tip});
  p.open_work_files();
  terlan::SOILCV& soil = *p.ctx.soilcv;
  soil.IREV(2) = 0;
  soil.LAYVAL(6, 2) = soil.LAYVAL(6, 1);
  const auto factor = [](std::int32_t nd, std::int32_t layer) { return layer == 1 ? (nd == 1 ? 1.0 : 5.0) : (nd == 1 ? 3.0 : 7.0); };
  for (const auto& [nd, layer] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2}}) {
    const double f = factor(nd, layer);
    for (auto* c : {&soil.PYSTR, &soil.TZSTR, &soil.QZSTR}) {
      for (std::int32_t j = 1; j <= 5; ++j) (*c)(j, nd, layer) = (*c)(j, 1, 1) * f;
    }
    for (auto* c : {&soil.PYDSP, &soil.TZDSP, &soil.QZDSP}) {
      for (std::int32_t j = 1; j <= 5; ++j) (*c)(j, nd, layer) = (*c)(j, 1, 1);
    }
    for (auto* c : {&soil.PYSUM, &soil.TZSUM, &soil.QZSUM}) {
      for (std::int32_t k = 1; k <= 3; ++k) (*c)(k, nd, layer) = (*c)(k, 1, 1) * f;
    }
    for (auto* c : {&soil.NPY, &soil.NTZ, &soil.NQZ, &soil.IPY0, &soil.ITZ0, &soil.IQZ0}) (*c)(nd, layer) = (*c)(1, 1);
  }
  const std::array<std::int32_t, 5> layers{1, 2, 2, 1, 1}, diameters{1, 1, 2, 2, 1};
  for (std::int32_t n = 1; n <= 5; ++n) {
    p.rec().LAYNOD(n) = layers[static_cast<std::size_t>(n - 1)];
    p.rec().IDIANO(n) = diameters[static_cast<std::size_t>(n - 1)];
  }
  p.reldsp();
  for (std::int32_t n = 1; n <= 5; ++n) {
    // PYDIAM of diameter 2 lies 1e-6 above the pile's diameter.
    const double f = factor(diameters[static_cast<std::size_t>(n - 1)], layers[static_cast<std::size_t>(n - 1)]);
    EXPECT_NEAR(p.rec().KLAT1(n), f * k_lat, 1e-5 * f * k_lat) << n;
    EXPECT_NEAR(p.rec().KLAT2(n), f * k_lat, 1e-5 * f * k_lat) << n;
    EXPECT_NEAR(p.rec().KAXL(n), f * k_ax, 1e-5 * f * k_ax) << n;
  }
  EXPECT_NEAR(p.rec().TIPSPR(2), k_tip, 1e-5 * k_tip);
}

TEST(RELDSP, RelaxationFactorsByHand) {
  SpringPile p;
  p.linear_soil({1000.0, 300.0, 2000.0});
  p.open_work_files();
  p.rc().MISC(5) = 50;
  for (std::int32_t n = 1; n <= 5; ++n) p.rec().KLAT1(n) = 4000.0;
  p.reldsp();
  EXPECT_EQ(p.rec().KLAT1(3), (0.5 * 4000.0 + 1000.0) / 1.5);
  EXPECT_EQ(p.rec().KLAT1(3), 2000.0);
  // 33 is 0.33 in single precision, 0.33000001311302185.
  SpringPile q;
  q.linear_soil({1000.0, 300.0, 2000.0});
  q.open_work_files();
  q.rc().MISC(5) = 33;
  for (std::int32_t n = 1; n <= 5; ++n) q.rec().KLAT1(n) = 4000.0;
  q.reldsp();
  EXPECT_EQ(q.rec().KLAT1(3), (4000.0 * 0.33000001311302185 + 1000.0) / (1.0 + 0.33000001311302185));
  EXPECT_NE(q.rec().KLAT1(3), (4000.0 * 0.33 + 1000.0) / 1.33);
}

// The direction of lateral movement: the mean of the relative displacement vectors of the node and the
// node above; a node without movement takes its increment, and with neither the direction (1, 0).
TEST(RELDSP, DirectionOfLateralMovement) {
  SpringPile p;
  p.linear_soil({1000.0, 300.0, 2000.0});
  p.open_work_files();
  p.rc().IT = 2;  // a later pass: the nodes keep their increments
  terlan::PILREC& r = p.rec();
  r.NDSRES(1, 1) = 1.0;
  r.NDSRES(1, 2) = 3.5;
  r.SDRES(1, 2) = 0.5;  // (3, 4) relative
  r.NDSRES(2, 2) = 4.0;
  r.DSPNEW(1, 4) = -2e-5;  // below the tolerance 1e-4 D at node 4
  r.DSPNEW(2, 5) = 0.01;   // node 5 moves along axis 2 in this pass only
  p.reldsp();
  EXPECT_DOUBLE_EQ(r.LATCOS(1), 1.0);
  EXPECT_DOUBLE_EQ(r.LATSIN(1), 0.0);
  EXPECT_DOUBLE_EQ(r.LATCOS(2), std::sqrt(0.5));  // ((1, 0) + (3, 4)) / 2 = (2, 2)
  EXPECT_DOUBLE_EQ(r.LATSIN(2), std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(r.LATCOS(3), 0.6);  // ((3, 4) + 0) / 2
  EXPECT_DOUBLE_EQ(r.LATSIN(3), 0.8);
  EXPECT_DOUBLE_EQ(r.LATCOS(4), -1.0);  // the increment itself stands for the vector of the node
  EXPECT_DOUBLE_EQ(r.LATSIN(4), 0.0);
  // ((-2e-5, 0) + (0, 0.01)) / 2 = (-1e-5, 0.005).
  EXPECT_DOUBLE_EQ(r.LATCOS(5), -1e-5 / std::hypot(1e-5, 0.005));
  EXPECT_DOUBLE_EQ(r.LATSIN(5), 0.005 / std::hypot(1e-5, 0.005));
}

// The torsional spring: G while the shaft shear is below its limit, what the limit leaves for the twist at
// it, the lowest value 1e-4 G at the tip only; none above scour.
TEST(RELDSP, TorsionalSprings) {
  SpringPile p;
  p.linear_soil({1000.0, 300.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 0.3, 100.0});
  p.open_work_files();
  p.rc().IT = 2;
  p.ctx.pforce.SCOURL(1) = 1.5;  // node 1 (level 1) above scour
  terlan::SOILCV& s = *p.ctx.soilcv;
  terlan::PILREC& r = p.rec();
  const double Dm = 1.0;
  // Node 2: axial shear 3, twist shear 2 G 0.01 + 3 = 5, limit 5: (sqrt(25 - 9) - 3) / 0.02 = 50.
  // Node 3: limit 6 above sqrt(25 + 9): G. Node 4 and the tip: limit 2 below the axial shear 3: 0 and 1e-4 G.
  s.TZSUM(1, 1, 1) = 5.0;
  for (std::int32_t n = 1; n <= 5; ++n) {
    r.SOLRES(3, n) = 3.0 * kPi * Dm;
    r.SOLRES(4, n) = 3.0;
    r.DSPNEW(6, n) = 0.01;
    r.TORSTF(n) = 77.0;
  }
  r.IDIANO(3) = 2;
  s.TZSUM(1, 2, 1) = 6.0;
  r.IDIANO(4) = 3;
  r.IDIANO(5) = 3;
  s.TZSUM(1, 3, 1) = 2.0;
  p.reldsp();
  EXPECT_EQ(r.TORSTF(1), 0.0);
  EXPECT_DOUBLE_EQ(r.TORSTF(2), 50.0);
  EXPECT_EQ(r.TORSTF(3), 100.0);
  EXPECT_EQ(r.TORSTF(4), 0.0);
  EXPECT_EQ(r.TORSTF(5), static_cast<double>(1e-4f) * 100.0);
  EXPECT_EQ(r.KLAT1(1), 0.0);
  EXPECT_EQ(r.KAXL(1), 0.0);
}

// The tip spring by tip code: 1 and 2 keep theirs; 3 takes the displacements without the soil's. The tip
// curve yields at 0.01; the soil below the tip has moved 0.05 in this pass together with the pile.
struct TipCase {
  std::int32_t ictip;
  double want;
};
class RELDSPTipSpring : public testing::TestWithParam<TipCase> {};

TEST_P(RELDSPTipSpring, ByTipCode) {
  const TipCase& c = GetParam();
  SpringPile p({4, 4.0, 1.0, 0.0, 0.0, c.ictip});
  p.linear_soil({1000.0, 300.0, 2000.0, 0.0, 0.0, 0.01});
  p.open_work_files();
  p.rc().IT = 2;
  p.rec().TIPSPR(2) = 99.0;
  p.rec().SDINC(3, 5) = 0.05;
  p.rec().DSPNEW(3, 5) = 0.05;
  p.reldsp();
  EXPECT_NEAR(p.rec().TIPSPR(2), c.want, 1e-9 * 2000.0);
}

INSTANTIATE_TEST_SUITE_P(
    TipCodes, RELDSPTipSpring,
    testing::Values(TipCase{0, 2000.0}, TipCase{1, 99.0}, TipCase{2, 99.0},
                    // From the origin to 0.05 on a curve yielding at 0.01: a fifth of the initial spring.
                    TipCase{3, 2000.0 / 5.0}, TipCase{-3, 2000.0}));

// A negative tip code -k: lateral and torsional springs only down to node k, axial springs everywhere.
TEST(RELDSP, NegativeTipCodeLimitsLateralSprings) {
  SpringPile p({4, 4.0, 1.0, 0.0, 0.0, -3});
  p.linear_soil({1000.0, 300.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 0.3, 100.0});
  p.open_work_files();
  for (std::int32_t n = 1; n <= 5; ++n) {
    p.rec().KLAT1(n) = 7.0;
    p.rec().TORSTF(n) = 7.0;
    p.rec().LATCOS(n) = 0.5;
  }
  p.reldsp();
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(p.rec().KLAT1(n), n <= 3 ? 1000.0 : 7.0) << n;
    EXPECT_EQ(p.rec().TORSTF(n), n <= 3 ? 100.0 : 7.0) << n;
    EXPECT_EQ(p.rec().LATCOS(n), n <= 3 ? 1.0 : 0.5) << n;
    EXPECT_NEAR(p.rec().KAXL(n), 300.0, 1e-9) << n;
  }
}

TEST(RELDSP, UnreadableRecordStops) {
  SpringPile p;
  p.linear_soil({1000.0, 300.0, 2000.0});
  p.open_work_files();
  EXPECT_EQ(p.ends_with([&] { terlan::RELDSP(p.ctx, 1); }), 4);  // nothing on the file: end of file
  const std::string text = "\n ERROR OCCURED IN SR/RELDSP    PILE,LOCATION =    1    1\n";
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  EXPECT_TRUE(contains(p.lis(), text));
}

// ---- MINSUM ---------------------------------------------------------------------------------------------

// The interaction sums: element sources with the node forces of their elements, point forces with their
// components x QINC x VFACT(3), turned into pile axes; element 100 of a pile is coded as (pile + 1) x 100.
TEST(MINSUM, SumsTheInteractionValues) {
  SpringPile p({100, 100.0, 1.0, 30.0, 0.0, 0});  // inclined, so that pile axes differ from global ones
  p.open_work_files();
  p.rc().IFRC = 2;
  p.rc().QINC = 0.5;
  p.rc().VFACT(3) = 3.0;
  p.ctx.pforce.PFFX(2) = 2.0;
  p.ctx.pforce.PFFY(2) = -1.0;
  p.ctx.pforce.PFFZ(2) = 4.0;
  p.ctx.NODFRC(1, 100, 1) = 10.0;
  p.ctx.NODFRC(1, 100, 3) = 20.0;
  p.ctx.NODFRC(1, 7, 2) = 5.0;
  p.ctx.pforce.SCOURL(1) = 2.5;  // nodes 1 (level 1) and 2 (about 1.95) above scour
  std::vector<double> g(27, 0.0);
  for (int j = 0; j < 27; ++j) g[static_cast<std::size_t>(j)] = 0.001 * (j + 1);
  for (std::int32_t n = 3; n <= 101; ++n) {
    if (n == 3) {
      p.mindlin_node(1, n, {200, 2, 107}, g);
    } else {
      p.mindlin_node(1, n, {}, {});
    }
  }
  p.rewind_mindlin();
  p.rec().SDINC(1, 1) = 9.0;
  p.rec().SDINC(2, 50) = 9.0;
  terlan::MINSUM(p.ctx, 1);
  // Global displacement m: entry 1 (element 100 of pile 1): G(m) 10 + G(6 + m) 20; entry 2 (force 2):
  // (2 G(m) - G(3 + m) + 4 G(6 + m)) x 1.5; entry 3 (element 7): G(3 + m) 5.
  double u[3];
  for (int m = 1; m <= 3; ++m) {
    const double e1 = 0.001 * m * 10.0 + 0.001 * (6 + m) * 20.0;
    const double e2 = (2.0 * 0.001 * (9 + m) - 0.001 * (12 + m) + 4.0 * 0.001 * (15 + m)) * 1.5;
    const double e3 = 0.001 * (21 + m) * 5.0;
    u[m - 1] = e1 + e2 + e3;
  }
  const terlan::PILGEO& geo = *p.ctx.pilgeo;
  for (std::int32_t k = 1; k <= 3; ++k) {
    const double want = geo.TRMAT(3 * k - 2, 1) * u[0] + geo.TRMAT(3 * k - 1, 1) * u[1] + geo.TRMAT(3 * k, 1) * u[2];
    EXPECT_NEAR(p.rec().SDINC(k, 3), want, 1e-14) << k;
    EXPECT_EQ(p.rec().SDINC(k, 1), 0.0);
    EXPECT_EQ(p.rec().SDINC(k, 50), 0.0);
  }
  EXPECT_NE(geo.TRMAT(3, 1), 0.0);
}

// MINDL.11 as a scratch file (viewed in its mapping) or as a named file (read through the system).
std::string file_name(const testing::TestParamInfo<bool>& i) { return i.param ? "Named" : "Scratch"; }

// A pile whose every node has the most entries a node may hold, 500, so that the file (about 3.8 MB) runs
// through many windows of the read-ahead, as scratch file and as named file: each node's sums are those of
// its own entries (all values small integers, so that the sums are exact in any order and can be formed
// here directly), and the areas the named file is read into stay a few windows, not the file's length.
class MINSUMLongFile : public testing::TestWithParam<bool> {};

TEST_P(MINSUMLongFile, SumsEveryNodeFromItsOwnEntries) {
  SpringPile p({100, 100.0, 1.0, 30.0, 0.0, 0});
  p.open_work_files(GetParam());
  p.rc().IFRC = 3;
  p.rc().QINC = 1.0;
  p.rc().VFACT(3) = 1.0;
  for (std::int32_t f = 1; f <= 3; ++f) {
    p.ctx.pforce.PFFX(f) = f;
    p.ctx.pforce.PFFY(f) = -2 * f;
    p.ctx.pforce.PFFZ(f) = 1;
  }
  for (std::int32_t e = 1; e <= 100; ++e) {
    for (std::int32_t k = 1; k <= 3; ++k) p.ctx.NODFRC(1, e, k) = (e * 7 + k * 3) % 11 - 5;
  }
  const auto value = [](std::int32_t n, std::int32_t j, int v) { return static_cast<double>((n * 13 + j * 5 + v) % 9 - 4); };
  const auto code = [](std::int32_t n, std::int32_t j) {
    const std::int32_t c = (n + j) % 103;  // 0..2: point forces 1..3, else elements 1..100
    return c < 3 ? c + 1 : terlan::encode_source(1, c - 2);
  };
  std::vector<std::array<double, 3>> global(102);
  for (std::int32_t n = 1; n <= 101; ++n) {
    std::vector<std::int32_t> codes(500);
    std::vector<double> g(9 * 500);
    std::array<double, 3> u{};
    for (std::int32_t j = 0; j < 500; ++j) {
      codes[static_cast<std::size_t>(j)] = code(n, j);
      for (int v = 0; v < 9; ++v) g[static_cast<std::size_t>(9 * j + v)] = value(n, j, v);
      const std::int32_t c = (n + j) % 103;
      std::array<double, 3> f{};
      if (c < 3) {
        f = {p.ctx.pforce.PFFX(c + 1), p.ctx.pforce.PFFY(c + 1), p.ctx.pforce.PFFZ(c + 1)};
      } else {
        for (std::int32_t k = 1; k <= 3; ++k) f[static_cast<std::size_t>(k - 1)] = p.ctx.NODFRC(1, c - 2, k);
      }
      for (int m = 0; m < 3; ++m) {
        for (int k = 0; k < 3; ++k) u[static_cast<std::size_t>(m)] += value(n, j, 3 * k + m) * f[static_cast<std::size_t>(k)];
      }
    }
    global[static_cast<std::size_t>(n)] = u;
    p.mindlin_node(1, n, codes, g);
  }
  p.rewind_mindlin();
  terlan::MINSUM(p.ctx, 1);
  const terlan::PILGEO& geo = *p.ctx.pilgeo;
  for (std::int32_t n = 1; n <= 101; ++n) {
    const std::array<double, 3>& u = global[static_cast<std::size_t>(n)];
    for (std::int32_t k = 1; k <= 3; ++k) {
      const double want = geo.TRMAT(3 * k - 2, 1) * u[0] + geo.TRMAT(3 * k - 1, 1) * u[1] + geo.TRMAT(3 * k, 1) * u[2];
      ASSERT_NEAR(p.rec().SDINC(k, n), want, 1e-9 * (1.0 + std::abs(want))) << "node " << n << " component " << k;
    }
  }
  const terlan::RecordReadAhead& ahead = p.ctx.record_ahead;
  std::size_t held = ahead.area.size;
  for (const auto* areas : {&ahead.spare_areas, &ahead.lent_areas}) {
    for (const terlan::ReadAheadArea& a : *areas) held += a.size;
  }
  EXPECT_LE(held, std::size_t{1} << 20) << "bytes of the read-ahead's areas after a pass over a 3.8 MB file";
}

INSTANTIATE_TEST_SUITE_P(Files, MINSUMLongFile, testing::Values(false, true), file_name);

// The same file summed over three passes (the rewind of each iteration between them), as named file and as
// scratch file, with values of every magnitude and sign: every sum of every pass has the bits of the first
// pass of the named file.
TEST(MINSUMReadPaths, GiveTheSameBitsAtEveryPass) {
  std::vector<std::array<double, 3>> reference;
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "Named" : "Scratch");
    SpringPile p({100, 100.0, 1.0, 30.0, 0.0, 0});
    p.open_work_files(named);
    p.rc().IFRC = 2;
    p.rc().QINC = 0.3;
    p.rc().VFACT(3) = 1.7;
    std::mt19937_64 gen(56);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    for (std::int32_t f = 1; f <= 2; ++f) {
      p.ctx.pforce.PFFX(f) = 40.0 * any(gen);
      p.ctx.pforce.PFFY(f) = 40.0 * any(gen);
      p.ctx.pforce.PFFZ(f) = 40.0 * any(gen);
    }
    for (std::int32_t e = 1; e <= 100; ++e) {
      for (std::int32_t k = 1; k <= 3; ++k) p.ctx.NODFRC(1, e, k) = std::ldexp(any(gen), static_cast<int>(gen() % 40) - 20);
    }
    for (std::int32_t n = 1; n <= 101; ++n) {
      const std::size_t count = (static_cast<std::size_t>(n) * 37) % 501;
      std::vector<std::int32_t> codes(count);
      std::vector<double> g(9 * count);
      for (std::size_t j = 0; j < count; ++j) {
        codes[j] = j % 11 == 5 ? 1 + static_cast<std::int32_t>(j % 2) : terlan::encode_source(1, 1 + static_cast<std::int32_t>(gen() % 100));
        for (std::size_t v = 0; v < 9; ++v) g[9 * j + v] = std::ldexp(any(gen), static_cast<int>(gen() % 30) - 15);
      }
      p.mindlin_node(1, n, codes, g);
    }
    for (int pass = 1; pass <= 3; ++pass) {
      p.rewind_mindlin();
      terlan::MINSUM(p.ctx, 1);
      for (std::int32_t n = 1; n <= 101; ++n) {
        const std::array<double, 3> got{p.rec().SDINC(1, n), p.rec().SDINC(2, n), p.rec().SDINC(3, n)};
        if (reference.size() < 101) {
          reference.push_back(got);
          continue;
        }
        for (std::size_t k = 0; k < 3; ++k) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(reference[static_cast<std::size_t>(n - 1)][k]))
              << "pass " << pass << " node " << n << " component " << k + 1;
        }
      }
    }
  }
  EXPECT_NE(reference[50][0], 0.0);
}

// A source code that names nothing of the model stops the run: code 100 (pile 0), a point force beyond
// IFRC, a pile beyond NPH, an element beyond the pile's NEL.
class MINSUMSourceCode : public testing::TestWithParam<std::int32_t> {};

TEST_P(MINSUMSourceCode, OutOfRangeStops) {
  const std::int32_t code = GetParam();
  SpringPile p;
  p.open_work_files();
  p.rc().IFRC = 2;
  p.mindlin_node(1, 1, {101, code}, std::vector<double>(18, 0.0));
  p.rewind_mindlin();
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), 1);
  char tail[32];
  std::snprintf(tail, sizeof tail, "%8d%8d%8d\n", 1, 1, code);
  const std::string text =
      "\n ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES\n SOURCE CODE OUT OF RANGE  NP,NN,CODE=" +
      std::string(tail);
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  EXPECT_TRUE(contains(p.lis(), text));
  EXPECT_EQ(p.rc().IERR, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, MINSUMSourceCode, testing::Values(100, 0, 3, -1, 201, 105, 200));

TEST(MINSUM, PileOrNodeMismatchStops) {
  SpringPile p;
  p.open_work_files();
  p.mindlin_node(1, 1, {}, {});
  p.mindlin_node(1, 3, {}, {});
  p.rewind_mindlin();
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), 1);
  const std::string text = "\n ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES\n PILE/NODE MISMATCH    NP,NN,I,J="
                           "       1       2       1       3\n";
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  EXPECT_TRUE(contains(p.lis(), text));
}

// A node holds 0..500 entries: a count outside that range (a damaged or foreign file) stops before any
// entry list is sized from it.
class MINSUMEntryCount : public testing::TestWithParam<std::int32_t> {};

TEST_P(MINSUMEntryCount, OutOfRangeStops) {
  SpringPile p;
  p.open_work_files();
  std::vector<std::int32_t> head{1, 1, GetParam()};
  std::int32_t s = -1;
  terlan::SPEED_DA(p.ctx, terlan::kSpeedWrite, 11, 3, 0, head, {}, s);
  p.rewind_mindlin();
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), 1);
  char line[80];
  std::snprintf(line, sizeof line, " NUMBER OF ENTRIES OUT OF RANGE  NP,NN,J=       1       1%8d\n", GetParam());
  EXPECT_TRUE(contains(p.mlg(), std::string("\n ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES\n") + line))
      << p.mlg();
}

INSTANTIATE_TEST_SUITE_P(Counts, MINSUMEntryCount, testing::Values(-1, 501, 99999999));

// A file that ends before a node's entry list (an earlier run's file, or one cut short before it was read),
// as scratch file and as named file: SPEED_DA's line with the unit, the line that names the file, then
// MINSUM's line.
class MINSUMShortFile : public testing::TestWithParam<bool> {};

TEST_P(MINSUMShortFile, MissingEntryListStops) {
  SpringPile p;
  p.open_work_files(GetParam());
  std::vector<std::int32_t> head{1, 1, 2};
  std::int32_t s = -1;
  terlan::SPEED_DA(p.ctx, terlan::kSpeedWrite, 11, 3, 0, head, {}, s);
  p.rewind_mindlin();
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), 4);
  EXPECT_TRUE(contains(p.mlg(), "\n **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=      2     11      2     "
                                "18      2      4\n **** SR/SPEED_DA : FILE \"MINDL.11\" IS SHORTER THAN THE RUN EXPECTS\n"
                                "\n ERROR OCCURED IN SR/MINSUM  NP,NN,NUMINF,NUMRR,IERR=    1    1    2   18    4\n"))
      << p.mlg();
}

INSTANTIATE_TEST_SUITE_P(Files, MINSUMShortFile, testing::Values(false, true), file_name);

// A read of the interaction file that fails ends the run with the record store's status, shown in full
// after one blank where it fills its field (the header's integer part, six digits) or runs beyond it (the
// entry list's real part, seven digits): node 1 holds one entry, so the third block read is its reals.
struct MinsumReadFailure {
  const char* name;
  int nth_read;
  std::int32_t status;
  const char* line;
};
class MINSUMReadFailure : public testing::TestWithParam<MinsumReadFailure> {};

TEST_P(MINSUMReadFailure, StopsWithTheWholeStatus) {
  const MinsumReadFailure& c = GetParam();
  SpringPile p;
  p.open_work_files();
  p.mindlin_node(1, 1, {101}, std::vector<double>(9, 0.0));
  p.rewind_mindlin();
  p.fc.io.fail_after(platform::IoOp::Read, c.nth_read, EIO);
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), c.status);
  EXPECT_TRUE(contains(p.mlg(), std::string("\n ERROR OCCURED IN SR/MINSUM  NP,NN,NUMINF,NUMRR,IERR=") + c.line + "\n"))
      << p.mlg();
}

INSTANTIATE_TEST_SUITE_P(Blocks, MINSUMReadFailure,
                         testing::Values(MinsumReadFailure{"Header", 1, 100039, "    1    1    3    0 100039"},
                                         MinsumReadFailure{"EntryReals", 3, 1000039,
                                                           "    1    1    1    9 1000039"}),
                         [](const testing::TestParamInfo<MinsumReadFailure>& i) { return std::string(i.param.name); });

// ---- MINSUM: nodes summed side by side -------------------------------------------------------------------

// The sums of one node computed here as written out: per global direction m, the terms of the entries in
// their order, one product at a time for an element source, (fx G(m) + fy G(3 + m) + fz G(6 + m)) x QINC x
// VFACT(3) for a point force; then turned into pile axes with TRMAT.
std::array<double, 3> plain_node_sums(const SpringPile& p, const std::vector<std::int32_t>& codes,
                                      const std::vector<double>& g) {
  const terlan::RUNCOM& rc = p.ctx.rc();
  double u[3] = {0.0, 0.0, 0.0};
  for (std::size_t j = 0; j < codes.size(); ++j) {
    const double* G = &g[9 * j];
    const std::int32_t code = codes[j];
    for (int m = 0; m < 3; ++m) {
      if (code < 100) {
        const double t = p.ctx.pforce.PFFX(code) * G[m] + p.ctx.pforce.PFFY(code) * G[3 + m] +
                         p.ctx.pforce.PFFZ(code) * G[6 + m];
        u[m] += t * rc.QINC * rc.VFACT(3);
      } else {
        const std::int32_t e = code - 100;  // pile 1, elements 1..10
        u[m] += G[m] * p.ctx.NODFRC(1, e, 1);
        u[m] += G[3 + m] * p.ctx.NODFRC(1, e, 2);
        u[m] += G[6 + m] * p.ctx.NODFRC(1, e, 3);
      }
    }
  }
  std::array<double, 3> s{};
  for (std::int32_t k = 1; k <= 3; ++k) {
    double v = 0.0;
    for (std::int32_t j = 1; j <= 3; ++j) v += p.ctx.pilgeo->TRMAT(3 * (k - 1) + j, 1) * u[j - 1];
    s[static_cast<std::size_t>(k - 1)] = v;
  }
  return s;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Nodes below scour are summed up to four at a time, nodes above scour lying between them. The entry
// counts of the nodes summed together differ, so that four, three, two and one node run side by side in
// turn, and the last nodes below scour fill no whole group. Every sum is the one written out above, to the
// last bit; the values are chosen so that any other order of the additions, or a term of another node
// summed with it, would change them.
struct SideBySideCase {
  const char* name;
  std::array<int, 11> counts;  // per node: its entry count, or -1 for a node above scour
};
class MINSUMSideBySide : public testing::TestWithParam<SideBySideCase> {};

TEST_P(MINSUMSideBySide, NodesKeepTheirOwnSums) {
  SpringPile p({10, 10.0, 1.0, 30.0, 0.0, 0});
  p.open_work_files();
  terlan::RUNCOM& rc = p.rc();
  rc.IFRC = 3;
  rc.QINC = 0.7;
  rc.VFACT(3) = 1.3;
  std::mt19937_64 gen(20261217);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  for (std::int32_t e = 1; e <= 10; ++e) {
    for (std::int32_t c = 1; c <= 3; ++c) p.ctx.NODFRC(1, e, c) = 1e3 * any(gen);
  }
  for (std::int32_t f = 1; f <= 3; ++f) {
    p.ctx.pforce.PFFX(f) = 50.0 * any(gen);
    p.ctx.pforce.PFFY(f) = 50.0 * any(gen);
    p.ctx.pforce.PFFZ(f) = 50.0 * any(gen);
  }
  const std::array<int, 11>& counts = GetParam().counts;
  terlan::PILGEO& geo = *p.ctx.pilgeo;
  const double scour = p.ctx.pforce.SCOURL(1);
  std::vector<std::vector<std::int32_t>> codes(11);
  std::vector<std::vector<double>> values(11);
  for (std::int32_t n = 1; n <= 11; ++n) {
    const int count = counts[static_cast<std::size_t>(n - 1)];
    geo.ZNOD(n, 1) = count < 0 ? scour : scour + 0.5 * n;
    if (count < 0) continue;
    auto& c = codes[static_cast<std::size_t>(n - 1)];
    auto& v = values[static_cast<std::size_t>(n - 1)];
    for (int j = 0; j < count; ++j) {
      // Mostly element sources, a point force every seventh entry.
      c.push_back(j % 7 == 3 ? 1 + j % 3 : 101 + static_cast<std::int32_t>(gen() % 10));
      for (int i = 0; i < 9; ++i) v.push_back(any(gen) * (1.0 + 1e-3 * j));
    }
    p.mindlin_node(1, n, c, v);
  }
  p.rewind_mindlin();
  for (std::int32_t n = 1; n <= 11; ++n) {
    for (std::int32_t k = 1; k <= 3; ++k) p.rec().SDINC(k, n) = 9.0;
  }
  terlan::MINSUM(p.ctx, 1);
  for (std::int32_t n = 1; n <= 11; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    const std::array<double, 3> want =
        counts[i] < 0 ? std::array<double, 3>{} : plain_node_sums(p, codes[i], values[i]);
    for (std::int32_t k = 1; k <= 3; ++k) {
      EXPECT_EQ(bits(p.rec().SDINC(k, n)), bits(want[static_cast<std::size_t>(k - 1)]))
          << "node " << n << " component " << k << ": " << p.rec().SDINC(k, n) << " against "
          << want[static_cast<std::size_t>(k - 1)];
    }
  }
  EXPECT_NE(p.rec().SDINC(1, 7), 0.0);  // the sums are not empty by accident
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MINSUMSideBySide,
    testing::Values(SideBySideCase{"EmptyAndFullNodes", {0, -1, 1, 7, -1, -1, 500, 2, 13, -1, 5}},
                    SideBySideCase{"FourThenThree", {3, -1, 1, 7, -1, -1, 500, 2, 13, -1, 5}}),
    [](const testing::TestParamInfo<SideBySideCase>& i) { return std::string(i.param.name); });

// A node is read and checked in full before the next node is read: a bad code in the first node of a group
// is reported, and nothing of the second node, however damaged; a bad second node is reported only when
// the first is sound.
struct PairFaultCase {
  const char* name;
  bool first_bad;                     // node 1 holds the code 999
  std::vector<std::int32_t> head2;    // the header of node 2
  std::vector<std::int32_t> codes2;   // its codes, written when its count is 0..500
  const char* message;                // the one message the run ends with
};
void PrintTo(const PairFaultCase& c, std::ostream* os) { *os << c.name; }
class MINSUMPairFault : public testing::TestWithParam<PairFaultCase> {};

TEST_P(MINSUMPairFault, ReportsAsOneNodeAtATime) {
  const PairFaultCase& c = GetParam();
  SpringPile p;
  p.open_work_files();
  p.rc().IFRC = 2;
  const std::vector<std::int32_t> codes1 = c.first_bad ? std::vector<std::int32_t>{101, 999, 77}
                                                       : std::vector<std::int32_t>{101, 102, 1};
  p.mindlin_node(1, 1, codes1, std::vector<double>(27, 0.5));
  std::int32_t s = -1;
  std::vector<std::int32_t> head2 = c.head2;
  terlan::SPEED_DA(p.ctx, terlan::kSpeedWrite, 11, 3, 0, head2, {}, s);
  ASSERT_EQ(s, 0);
  if (!c.codes2.empty()) {
    std::vector<std::int32_t> codes2 = c.codes2;
    std::vector<double> values2(9 * codes2.size(), 0.25);
    terlan::SPEED_DA(p.ctx, terlan::kSpeedWrite, 11, static_cast<std::int32_t>(codes2.size()),
                     static_cast<std::int32_t>(values2.size()), codes2, values2, s);
    ASSERT_EQ(s, 0);
  }
  p.rewind_mindlin();
  EXPECT_EQ(p.ends_with([&] { terlan::MINSUM(p.ctx, 1); }), 1);
  const std::string text = std::string("\n ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES\n") + c.message + "\n";
  EXPECT_TRUE(contains(p.mlg(), text)) << p.mlg();
  EXPECT_EQ(occurrences(p.mlg(), "ERROR IN SR/MINSUM"), 1u) << p.mlg();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MINSUMPairFault,
    testing::Values(
        PairFaultCase{"BadCodeBeforeMismatch", true, {1, 7, 0}, {},
                      " SOURCE CODE OUT OF RANGE  NP,NN,CODE=       1       1     999"},
        PairFaultCase{"BadCodeBeforeBadCount", true, {1, 2, 501}, {},
                      " SOURCE CODE OUT OF RANGE  NP,NN,CODE=       1       1     999"},
        PairFaultCase{"BadCodeBeforeBadCode", true, {1, 2, 2}, {101, 3},
                      " SOURCE CODE OUT OF RANGE  NP,NN,CODE=       1       1     999"},
        PairFaultCase{"MismatchOfSecond", false, {1, 7, 0}, {},
                      " PILE/NODE MISMATCH    NP,NN,I,J=       1       2       1       7"},
        PairFaultCase{"BadCodeOfSecond", false, {1, 2, 2}, {101, 3},
                      " SOURCE CODE OUT OF RANGE  NP,NN,CODE=       1       2       3"}),
    [](const testing::TestParamInfo<PairFaultCase>& i) { return std::string(i.param.name); });

// A message that cannot be written ends the run: no run ends in success after it.
TEST(STIFF, FailedMessageWriteStops) {
  SpringPile p;
  p.linear_soil({1000.0, 1000.0, 1000.0, 0.02, 0.02, 0.02});
  p.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
  EXPECT_NE(p.ends_with([&] { p.stiff(3, 2, 0.05, 30.0, 0.01); }), 0);
  EXPECT_NE(p.rc().IERR, 0);
}

}  // namespace
