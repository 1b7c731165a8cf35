// Tests of the t-z and q-z curves: manual placement around the origin slot (and the refusal of curves that
// do not fit), the automatic curves, Kraft's curve, the 1993 API curves and the elastic-plastic tip curve,
// checked against the published expressions evaluated here.
#include "burmet/axial_curves.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "burmet/control.hpp"
#include "burmet/solctl.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/burmet/curve_fixture.hpp"
#include "platform/output_guard.hpp"

namespace {

using burmet::kOriginSlot;
using burmet_test::CurveRun;
using burmet_test::Kind;

// The manual curve of N points with the origin as point o, as the reader stores it in slots 1..N.
void manual(CurveRun& r, Kind kind, std::int32_t N, std::int32_t o) {
  // The factor k - o is exactly zero at k = o, so the origin point is stored as an exact 0.0 in
  // both arrays. With N = 7 and o = 3 the points run from (-0.02, -10) to (0.04, 20).
  auto& c = r.c();
  auto& str = kind == Kind::TZ ? c.TZSTR : c.QZSTR;
  auto& dsp = kind == Kind::TZ ? c.TZDSP : c.QZDSP;
  (kind == Kind::TZ ? c.NTZ : c.NQZ)(1, 1) = N;
  for (std::int32_t k = 1; k <= N; ++k) {
    dsp(k, 1, 1) = 0.01 * (k - o);
    str(k, 1, 1) = 5.0 * (k - o);
  }
}

// Works on layer 1 and diameter 1, the same (k, 1, 1) entries that manual() fills, so manual() has
// to run first.
void tzman(CurveRun& r) {
  std::int32_t NL = 1, ND = 1;
  burmet::TZMAN(*r.ctx, NL, ND);
}
void qzman(CurveRun& r) {
  std::int32_t NL = 1, ND = 1;
  burmet::QZMAN(*r.ctx, NL, ND);
}
void tzmisc(CurveRun& r, std::int32_t code) {
  std::int32_t NL = 1, ND = 1;
  burmet::TZMISC(*r.ctx, NL, ND, code);
}
void qzmisc(CurveRun& r, std::int32_t code) {
  std::int32_t NL = 1, ND = 1;
  burmet::QZMISC(*r.ctx, NL, ND, code);
}

// With the origin moved to slot 12 of 23, either branch has room for 11 points. The shorter branch
// is brought to the length of the longer one, so count is 2 * max(origin - 1, N - origin) + 1, and
// a result above 23 is refused. For N = 7 and origin 3 that is 2 * 4 + 1 = 9.
struct FitCase {
  Kind kind;
  std::int32_t N;
  std::int32_t origin;
  std::int32_t count;  // 0: refused
};
class ManualFit : public testing::TestWithParam<FitCase> {};
TEST_P(ManualFit, CurveFitsTheSlotsOrIsRefused) {
  const FitCase& fc = GetParam();
  CurveRun r;
  manual(r, fc.kind, fc.N, fc.origin);
  // Taken after manual() has filled the reader's slots and before the method runs, so that the
  // refused cases can show the storage was left alone.
  const auto before = r.c().TZDSP.storage()[0];
  fc.kind == Kind::TZ ? tzman(r) : qzman(r);
  if (fc.count > 0) {
    EXPECT_EQ(r.s().IERR, 0) << r.log();
    burmet_test::expect_contract(r.c(), fc.kind, 1, 1, fc.count);
    return;
  }
  // Refused before anything is stored: count and slots as the reader left them.
  EXPECT_EQ(r.s().IERR, 1);
  const std::string kind = fc.kind == Kind::TZ ? "T-Z" : "Q-Z";
  const std::string name = fc.kind == Kind::TZ ? "TZMAN" : "QZMAN";
  EXPECT_NE(r.log().find("\n **** SR/" + name + " : GIVEN MANUAL " + kind +
                         " CURVE HAS TOO MANY POINTS\n LAYER,NDIAM =    1    1\n"),
            std::string::npos)
      << r.log();
  EXPECT_EQ((fc.kind == Kind::TZ ? r.c().NTZ : r.c().NQZ)(1, 1), fc.N);
  EXPECT_EQ(r.c().TZDSP.storage()[0], before);
  // The expected value repeats the expression manual() used for its last point, so exact equality
  // is right here.
  EXPECT_EQ((fc.kind == Kind::TZ ? r.c().TZDSP : r.c().QZDSP)(fc.N, 1, 1), 0.01 * (fc.N - fc.origin));
}
// The cases sit on both sides of the limit. From the origin, 12 points end at slot 23 while 13
// would need slot 24. With 23 points the only origin that fits is point 12; 13 puts 12 points
// below it and 11 puts 12 points above it. The last three are short curves, including a Q-Z curve
// whose origin is its last point.
INSTANTIATE_TEST_SUITE_P(
    Points, ManualFit,
    testing::Values(FitCase{Kind::TZ, 12, 1, 23}, FitCase{Kind::TZ, 13, 1, 0}, FitCase{Kind::TZ, 23, 12, 23},
                    FitCase{Kind::TZ, 23, 13, 0}, FitCase{Kind::TZ, 23, 11, 0}, FitCase{Kind::QZ, 12, 1, 23},
                    FitCase{Kind::QZ, 13, 1, 0}, FitCase{Kind::QZ, 23, 12, 23}, FitCase{Kind::QZ, 23, 13, 0},
                    FitCase{Kind::TZ, 4, 1, 7}, FitCase{Kind::TZ, 7, 3, 9}, FitCase{Kind::QZ, 5, 5, 9}));

// In a run, the refused manual curve is the generator's data problem of that curve kind and its error exit.
class ManualRefusedInRun : public testing::TestWithParam<Kind> {};
TEST_P(ManualRefusedInRun, DataProblemAndErrorExit) {
  const Kind kind = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), burmet_test::InputBuilder().text());
  // CONTRL is handed no path, so the run takes place inside the directory where BURMET.INP was
  // just written.
  testsupport::ChangeDir cd(dir.path());
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = dir.file("MESSAGES.LOG");
  log.status = "UNKNOWN";
  // Unit 6 goes to a file because the messages of the whole run are read back from it at the end.
  // Without the open there would be nothing to search, hence ASSERT.
  ASSERT_EQ(fc.io.open(6, log), 0);
  burmet::BurmetContext ctx(fc);
  // The layers' codes are 100; layer 1 gets a manual curve of 13 points from the origin instead.
  auto manual_13 = [kind](burmet::BurmetContext& c, std::int32_t& NL, std::int32_t& ND, std::int32_t&) {
    // The curve tables are indexed (point, diameter, layer), whereas TZMAN and QZMAN take the
    // layer before the diameter.
    auto& t = c.crvtab;
    auto& str = kind == Kind::TZ ? t.TZSTR : t.QZSTR;
    auto& dsp = kind == Kind::TZ ? t.TZDSP : t.QZDSP;
    (kind == Kind::TZ ? t.NTZ : t.NQZ)(ND, NL) = 13;
    for (std::int32_t k = 1; k <= 13; ++k) {
      dsp(k, ND, NL) = 0.01 * (k - 1);
      str(k, ND, NL) = 5.0 * (k - 1);
    }
    // Called from inside the generator, so the refusal comes back to CONTRL as if the automatic
    // curve itself had failed.
    kind == Kind::TZ ? burmet::TZMAN(c, NL, ND) : burmet::QZMAN(c, NL, ND);
  };
  (kind == Kind::TZ ? ctx.dispatch.TZAUTO : ctx.dispatch.QZAUTO) = manual_13;
  burmet::CONTRL(ctx);
  platform::release_guarded_files();  // CONTRL guarded SOIL.10; only the frame's road releases it
  // The text must reach the file before it is read back, since unit 6 is still open.
  fc.io.flush(6);
  const std::string text = testsupport::read_file(dir.file("MESSAGES.LOG"));
  const std::string name = kind == Kind::TZ ? "T-Z" : "Q-Z";
  // One search string spans both messages, which proves that CONTRL's report follows the method's
  // refusal directly with no other output between them.
  EXPECT_NE(text.find("\n **** SR/" + std::string(kind == Kind::TZ ? "TZMAN" : "QZMAN") + " : GIVEN MANUAL " + name +
                      " CURVE HAS TOO MANY POINTS\n LAYER,NDIAM =    1    1\n\n"
                      " **** SR/CONTRL  " + name + " DATA PROBLEM  IERR,LAYER,PILE=    1    1    1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n ERROR EXIT FROM BURMET"), std::string::npos) << text;
  EXPECT_EQ(fc.run.outcome, 1);
}
INSTANTIATE_TEST_SUITE_P(Kinds, ManualRefusedInRun, testing::Values(Kind::TZ, Kind::QZ));

// Three points above the origin land in slots 13 to 15, and their negatives in slots 11 down to 9.
TEST(TZMAN, CurveFromTheOriginIsMirrored) {
  CurveRun r;
  manual(r, Kind::TZ, 4, 1);
  tzman(r);
  for (std::int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(r.tz_z(kOriginSlot + k), 0.01 * k);
    EXPECT_EQ(r.tz_t(kOriginSlot - k), -5.0 * k);
    EXPECT_EQ(r.tz_z(kOriginSlot - k), -0.01 * k);
  }
  EXPECT_EQ(r.tz_t(1), 0.0);  // the reader's slots 1..4 are cleared
}

// The origin goes to slot 12, the two tension points to 11 and 10, and the four compression points
// to 13 to 16. Slots 9 and 8 are then filled by holding the last friction, -10, and stepping one
// diameter of 2.0 each time: -2.02, then -4.02.
TEST(TZMAN, ShortTensionBranchPaddedOneDiameterFurtherEachPoint) {
  CurveRun r;
  r.s().DIAM(1) = 2.0;
  manual(r, Kind::TZ, 7, 3);  // 2 points below and 4 above the origin
  tzman(r);
  ASSERT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 9);
  EXPECT_EQ(r.tz_z(10), -0.02);
  EXPECT_EQ(r.tz_t(10), -10.0);
  EXPECT_DOUBLE_EQ(r.tz_z(9), -0.02 - 2.0);
  EXPECT_EQ(r.tz_t(9), -10.0);
  EXPECT_DOUBLE_EQ(r.tz_z(8), -0.02 - 4.0);
  EXPECT_EQ(r.tz_t(8), -10.0);
  EXPECT_EQ(r.tz_z(16), 0.04);
}

TEST(QZMAN, NoPointAtTheOrigin) {
  CurveRun r;
  manual(r, Kind::QZ, 4, 1);
  // Only the displacement of the first point moves. The curve still crosses zero between -0.001
  // and 0.01, but a point exactly at the origin is required and none is interpolated.
  r.c().QZDSP(1, 1, 1) = -0.001;
  qzman(r);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/QZMAN : GIVEN MANUAL Q-Z CURVE DOES NOT PASS ORIGIN\n LAYER,NDIAM =    1    1\n"),
            std::string::npos)
      << r.log();
}

TEST(TZAUTO, TensionPeakWithoutTensionFriction) {
  CurveRun r;
  // Both table entries are zeroed, so interpolation between them gives zero at whatever depth the
  // layer has.
  r.s().TTNS(1) = r.s().TTNS(2) = 0.0;
  r.s().DIAM(1) = 2.0;
  std::int32_t NL = 1, ND = 1, code = 101;
  burmet::TZAUTO(*r.ctx, NL, ND, code);
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 5);
  // Without friction the tension peak still gets a tiny displacement, 1.0e-5 of the diameter,
  // which keeps the displacements increasing through the origin. The constant is single precision,
  // so the float is widened here to match it.
  EXPECT_DOUBLE_EQ(r.tz_z(11), -static_cast<double>(1.0e-5f) * 2.0);
  EXPECT_EQ(r.tz_t(11), 0.0);
  EXPECT_DOUBLE_EQ(r.tz_z(13), 0.02);
  EXPECT_EQ(r.tz_t(13), 30.0);
}

TEST(TZAUTO, InterpolationFailure) {
  CurveRun r;
  r.s().ZTQZ(2) = 0.0;
  std::int32_t NL = 1, ND = 1, code = 100;
  burmet::TZAUTO(*r.ctx, NL, ND, code);
  // INTPOL's own code, 2, shows up in the message, while the caller sees the method's IERR of 1.
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/TZAUTO : ERROR FROM SR/INTPOL   IERR=    2\n"), std::string::npos) << r.log();
}

// Kraft et al. (1981): z = t (D/2) / G ln((ZONINF - psi) / (1 - psi)), psi = RFTZ t / tmax.
TEST(TZMISC, KraftCurve) {
  CurveRun r;  // tc 30, tt 20, G 20000, D 1, ZONINF 10, RFTZ 0.9
  tzmisc(r, 200);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 17);
  // Kept as floats on purpose: 0.33f differs from 0.33 by about 1e-8, which times 30 would already
  // exceed the 1e-12 tolerance below.
  const std::array<float, 6> f{0.33f, 0.6f, 0.8f, 0.9f, 0.96f, 0.9999f};
  // For the first point t = 9.9 and tmax = 30, so psi = 0.297 and ln(9.703 / 0.703) = 2.625.
  // Multiplied by 9.9 * 0.5 / 20000 = 2.475e-4 this gives z = 6.4965e-4. The 0.5 is D/2.
  auto kraft = [](double t, double tmax) {
    const double psi = 0.9 * t / tmax;
    return t * 0.5 / 20000.0 * std::log((10.0 - psi) / (1.0 - psi));
  };
  for (int i = 1; i <= 6; ++i) {
    const double tc = static_cast<double>(f[static_cast<std::size_t>(i - 1)]) * 30.0;
    const double tt = static_cast<double>(f[static_cast<std::size_t>(i - 1)]) * 20.0;
    EXPECT_NEAR(r.tz_t(kOriginSlot + i), tc, 1e-12);
    EXPECT_NEAR(r.tz_z(kOriginSlot + i), kraft(tc, 30.0), 1e-12 * kraft(tc, 30.0));
    EXPECT_NEAR(r.tz_t(kOriginSlot - i), -tt, 1e-12);
    EXPECT_NEAR(r.tz_z(kOriginSlot - i), -kraft(tt, 20.0), 1e-12 * kraft(tt, 20.0));
  }
  // Worked figures that do not pass through the lambda, for the first and last of the six curve
  // points.
  EXPECT_NEAR(r.tz_z(13), 6.4965e-4, 1e-8);
  EXPECT_NEAR(r.tz_t(13), 9.9, 1e-6);
  EXPECT_NEAR(r.tz_z(18), 3.38214e-3, 1e-8);
  EXPECT_NEAR(r.tz_t(18), 29.997, 1e-5);
  // Residual beyond the peak: TRTMAX 1 and the least residual displacement 0.01 D.
  const double yr = static_cast<double>(0.01f);
  EXPECT_DOUBLE_EQ(r.tz_z(19), r.tz_z(18) + yr);
  // Exactly the full friction, not the 29.997 of the slot before: the residual is the ratio TRTMAX
  // times the peak value.
  EXPECT_EQ(r.tz_t(19), 30.0);
  EXPECT_DOUBLE_EQ(r.tz_z(20), r.tz_z(18) + yr + 1000.0);
  // The tension side mirrors this: slot 6 is its last curve point, 5 the residual and 4 the far
  // point, which makes 8 points a side and 17 in all.
  EXPECT_DOUBLE_EQ(r.tz_z(4), r.tz_z(6) - yr - 1000.0);
}

TEST(TZMISC, KraftWithoutSkinFrictionStillIncreases) {
  CurveRun r;
  // With t = 0 the formula would put every point at z = 0, and the curve would no longer increase.
  // Slot 15 is point 3 and lies at 7.5e-5 * 2.3026 = 1.727e-4.
  r.s().TCMP(1) = r.s().TCMP(2) = 0.0;
  r.s().TTNS(1) = r.s().TTNS(2) = 0.0;
  tzmisc(r, 200);
  ASSERT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 17);
  for (std::int32_t k = 4; k <= 20; ++k) EXPECT_EQ(r.tz_t(k), 0.0);
  // The point number stands for the friction: z_i = i (D/2) / G ln(ZONINF).
  EXPECT_NEAR(r.tz_z(15), 3.0 * 0.5 / 20000.0 * std::log(10.0), 1e-15);
}

TEST(TZMISC, KraftNeedsAShearModulus) {
  CurveRun r;
  // G divides in Kraft's expression, so a zero modulus has to be refused before the displacements
  // are computed.
  r.s().G0SOIL(1) = r.s().G0SOIL(2) = 0.0;
  tzmisc(r, 200);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/TZMISC : SOIL SHEAR MODULUS  NL,ND,G=    1    1 0.0000E+00\n"),
            std::string::npos)
      << r.log();
}

TEST(TZMISC, OtherCodeIsAnError) {
  CurveRun r;
  tzmisc(r, 201);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/TZMISC : ICODE IS NOT 200 OR 293  ICODE =  201\n"), std::string::npos)
      << r.log();
}

// API RP 2A (1993) t-z in clay: z/D 0.0016, 0.0031, 0.0057, 0.008, 0.01 at t/tmax 0.3, 0.5, 0.75, 0.9, 1.0.
TEST(TZMISC, Api93Clay) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().DIAM(1) = 2.0;
  r.s().TZZRES(1) = 0.05;
  tzmisc(r, 293);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  // Seven points a side fill slots 5 to 19: the five published ones, the residual and the far
  // point. The first compression point is z = 0.0016 * 2 = 0.0032 at t = 0.3 * 30 = 9.
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 15);
  const double zd[] = {0.0016, 0.0031, 0.0057, 0.008, 0.01};
  const double tr[] = {0.3, 0.5, 0.75, 0.9, 1.0};
  for (int i = 0; i < 5; ++i) {
    // the fractions of D are single-precision constants: 1e-7 relative
    EXPECT_NEAR(r.tz_z(13 + i), zd[i] * 2.0, 1e-7 * zd[i] * 2.0);
    EXPECT_NEAR(r.tz_t(13 + i), tr[i] * 30.0, 1e-12);
    EXPECT_NEAR(r.tz_z(11 - i), -zd[i] * 2.0, 1e-7 * zd[i] * 2.0);
    EXPECT_NEAR(r.tz_t(11 - i), -tr[i] * 20.0, 1e-12);
  }
  // The residual at 0.02 D + TZZRES with the reader's TRTMAX of 1.0.
  EXPECT_NEAR(r.tz_z(18), 0.04 + 0.05, 1e-8);
  EXPECT_EQ(r.tz_t(18), 30.0);
  EXPECT_NEAR(r.tz_z(19), 0.09 + 1000.0, 1e-8);
}

TEST(TZMISC, Api93ClayResidualDefaultWhenNoRatioIsGiven) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().TRTMAX(1) = 0.0;  // the reader never leaves this; the method's own default is 0.8
  tzmisc(r, 293);
  // Slots 18 and 6 hold the residual on the compression and tension sides, here 24 and -16.
  EXPECT_NEAR(r.tz_t(18), 0.8 * 30.0, 1e-5);
  EXPECT_NEAR(r.tz_t(6), -0.8 * 20.0, 1e-5);
}

// API (1993) t-z in sand: the peak at 0.1 inch.
TEST(TZMISC, Api93SandPeakAtATenthOfAnInch) {
  CurveRun r;
  r.sand(35.0, 5.0, 10.0);
  tzmisc(r, 293);
  ASSERT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::TZ, 1, 1, 5);
  // A tenth of an inch is 0.00254 m, a fixed length that is not scaled by the diameter. The 0.1
  // percent tolerance leaves room for a rounded conversion.
  EXPECT_NEAR(r.tz_z(13), 0.00254, 0.001 * 0.00254);
  EXPECT_EQ(r.tz_t(13), 30.0);
  EXPECT_NEAR(r.tz_z(11), -0.00254, 0.001 * 0.00254);
  EXPECT_EQ(r.tz_t(11), -20.0);
}

// API (1993) q-z: z/D 0.002, 0.013, 0.042, 0.073, 0.1 at q/qmax 0.25, 0.5, 0.75, 0.9, 1.0.
TEST(QZMISC, Api93TipCurveAcceptsAnyPoisson) {
  CurveRun r;
  // The 293 curve is scaled from the diameter and the peak resistance alone, so a negative ratio
  // does no harm there. The same value makes code 200 fail below, because that method derives its
  // stiffness from it.
  r.s().POIS(1) = r.s().POIS(2) = -0.2;
  r.s().DIAM(1) = 2.0;
  qzmisc(r, 293);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::QZ, 1, 1, 13);
  const double zd[] = {0.002, 0.013, 0.042, 0.073, 0.1};
  const double qr[] = {0.25, 0.5, 0.75, 0.9, 1.0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(r.qz_z(13 + i), zd[i] * 2.0, 1e-7 * zd[i] * 2.0);
    EXPECT_NEAR(r.qz_q(13 + i), qr[i] * 1000.0, 1e-7 * 1000.0);
    EXPECT_EQ(r.qz_q(11 - i), -r.qz_q(13 + i));
  }
  // A fresh run, so that the error flag and log checked here owe nothing to the first call.
  CurveRun elapla;
  elapla.s().POIS(1) = elapla.s().POIS(2) = -0.2;
  qzmisc(elapla, 200);
  EXPECT_EQ(elapla.s().IERR, 1);
  EXPECT_NE(elapla.log().find(" **** SR/QZMISC : G-MODULUS OR POIS ERROR\n LAYER,NDIA,GMOD,POIS="), std::string::npos)
      << elapla.log();
}

TEST(QZMISC, ElasticPlasticTipCurve) {
  CurveRun r;  // qc 1000, G 20000, nu 0.3, D 1, QZDRAT 0.05
  qzmisc(r, 200);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::QZ, 1, 1, 11);
  // E = 2 G (1 + nu) = 52000, so yel = 0.6 * 0.91 * 1000 / 52000 = 0.0105. Half the peak, 500, is
  // reached at 0.00525, and the rest of the way to the peak at 0.05 is split into three steps of h
  // = 0.014917.
  const double E = 2.0 * 20000.0 * 1.3;
  const double yel = 0.6 * 1.0 * (1.0 - 0.09) * 1000.0 / E;
  const double h = (0.05 - 0.5 * yel) / 3.0;
  EXPECT_NEAR(r.qz_z(13), 0.5 * yel, 1e-7 * yel);
  EXPECT_EQ(r.qz_q(13), 500.0);
  EXPECT_NEAR(r.qz_z(14), 0.5 * yel + h, 1e-7 * h);
  EXPECT_NEAR(r.qz_q(15), 970.0, 1e-4);
  EXPECT_NEAR(r.qz_z(16), 0.05, 1e-9);
  EXPECT_EQ(r.qz_q(17), 1000.0);
}

TEST(QZMISC, ElasticDisplacementBeyondThePeakWarns) {
  CurveRun r;
  // The peak now lies at 0.001 D, short of the elastic displacement of 0.00525 at half load. The
  // intermediate points are dropped and slot 13 becomes the peak itself, leaving 5 points. The
  // method only warns, so IERR stays 0.
  r.s().QZDRAT(1) = r.s().QZDRAT(2) = 0.001;
  qzmisc(r, 200);
  EXPECT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::QZ, 1, 1, 5);
  EXPECT_NE(r.log().find("\n **** WARNING FROM SR/QZMISC : INITIAL STIFFNESS PROBLEM\n"
                         " LAYER,NDIA,ESOIL,DSPELAST,DSPMAX=    1    1"),
            std::string::npos)
      << r.log();
  EXPECT_NEAR(r.qz_z(13), 0.001, 1e-12);
  EXPECT_EQ(r.qz_q(14), 1000.0);
}

TEST(QZMISC, OtherCodeIsAnError) {
  CurveRun r;
  // A value between the two accepted codes, which shows that they are matched exactly and not as a
  // range.
  qzmisc(r, 250);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find(" **** SR/QZMISC : ICODE IS NOT 200 OR 293  ICODE =  250\n"), std::string::npos) << r.log();
}

}  // namespace
