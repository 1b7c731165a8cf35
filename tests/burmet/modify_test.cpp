// Tests of the curve modification: scour cut, default values, gap, cap, end-point factors, axial factors,
// the extension to 23 slots and the sequence check, and the order diameters-outer / layers-inner.
#include "burmet/modify.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "burmet/py_curves.hpp"
#include "burmet/solctl.hpp"
#include "tests/burmet/curve_fixture.hpp"

namespace {

using burmet::kMaxSlt;
using burmet::kOriginSlot;
using Points = std::vector<std::pair<double, double>>;  // (displacement, stress) from slot 13 outwards

// Two layers below the scour bottom and two diameters; no curves yet.
struct ModifyRun : burmet_test::CurveRun {
  ModifyRun() {
    auto& t = s();
    t.NUMLAY = 2;
    t.NUMDIA = 2;
    t.DIAM(2) = 2.0;
    t.ZLAY(1) = 5.0;
    t.ZLAY(2) = 15.0;
    for (std::int32_t nl = 1; nl <= 2; ++nl) {
      for (std::int32_t nd = 1; nd <= 2; ++nd) {
        py(nl, nd, {{0.1, 50.0}, {1000.0, 50.0}});
        axial(nl, nd, {{0.01, 10.0}, {1000.0, 10.0}});
      }
    }
  }
  // A symmetric p-y curve of the given points beyond the origin.
  void py(std::int32_t nl, std::int32_t nd, const Points& pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) {
      c().PYDSP(kOriginSlot + 1 + static_cast<std::int32_t>(i), nd, nl) = pts[i].first;
      c().PYSTR(kOriginSlot + 1 + static_cast<std::int32_t>(i), nd, nl) = pts[i].second;
    }
    burmet::mirror_py_curve(*ctx, nl, nd, static_cast<std::int32_t>(pts.size()) + 1);
  }
  // The same points as t-z and q-z curves, the tension branch at half the stress.
  void axial(std::int32_t nl, std::int32_t nd, const Points& pts) {
    const auto n = static_cast<std::int32_t>(pts.size());
    for (std::int32_t i = 0; i < n; ++i) {
      const auto& [y, p] = pts[static_cast<std::size_t>(i)];
      for (auto [str, dsp] : {std::pair{&c().TZSTR, &c().TZDSP}, std::pair{&c().QZSTR, &c().QZDSP}}) {
        (*dsp)(kOriginSlot + 1 + i, nd, nl) = y;
        (*str)(kOriginSlot + 1 + i, nd, nl) = p;
        (*dsp)(kOriginSlot - 1 - i, nd, nl) = -y;
        (*str)(kOriginSlot - 1 - i, nd, nl) = -0.5 * p;
      }
    }
    c().NTZ(nd, nl) = c().NQZ(nd, nl) = 2 * n + 1;
  }
};

TEST(MODIFY, DefaultValuesOnlyExtendAndRemoveTipTension) {
  ModifyRun run;
  run.py(1, 1, {{0.03, 37.5}, {0.1, 50.0}, {0.2, 25.0}, {1000.0, 25.0}});  // 9 points
  burmet::MODIFY(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  const auto& c = run.c();
  for (std::int32_t nl = 1; nl <= 2; ++nl) {
    for (std::int32_t nd = 1; nd <= 2; ++nd) {
      EXPECT_EQ(c.NPY(nd, nl), 23);
      EXPECT_EQ(c.NTZ(nd, nl), 23);
      EXPECT_EQ(c.NQZ(nd, nl), 23);
    }
  }
  // p-y: the nine points unchanged in slots 8..16, the rest the end points stepped by exactly 1.0.
  EXPECT_EQ(run.py_y(16), 1000.0);
  EXPECT_EQ(run.py_p(15), 25.0);
  EXPECT_EQ(run.py_y(13), 0.03);
  EXPECT_EQ(run.py_p(10), -50.0);
  for (std::int32_t k = 17; k <= kMaxSlt; ++k) {
    EXPECT_EQ(run.py_y(k), 1000.0 + (k - 16)) << k;
    EXPECT_EQ(run.py_p(k), 25.0);
    EXPECT_EQ(run.py_y(kMaxSlt + 1 - k), -run.py_y(k));
  }
  // t-z untouched but for the extension; q-z keeps no tension and no stress at the origin.
  EXPECT_EQ(run.tz_t(11), -5.0);
  EXPECT_EQ(run.tz_t(1), -5.0);
  EXPECT_EQ(run.tz_z(1), -1000.0 - 9.0);
  for (std::int32_t k = 1; k <= kOriginSlot; ++k) EXPECT_EQ(run.qz_q(k), 0.0) << k;
  EXPECT_EQ(run.qz_q(13), 10.0);
  EXPECT_EQ(run.qz_z(11), -0.01);
}

TEST(MODIFY, ScourCutZeroesEveryStressAndKeepsDisplacements) {
  ModifyRun run;
  run.s().SCRLOC = 5.0;  // layer 1's curve level is the local scour bottom
  run.s().PYMOD(1, 1, 1) = 3.0;  // not applied above the scour bottom
  burmet::MODIFY(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
    EXPECT_EQ(run.py_p(k), 0.0);
    EXPECT_EQ(run.tz_t(k), 0.0);
    EXPECT_EQ(run.qz_q(k), 0.0);
  }
  EXPECT_EQ(run.py_y(13), 0.1);
  EXPECT_EQ(run.tz_z(14), 1000.0);
  EXPECT_EQ(run.c().NPY(1, 1), 23);
  EXPECT_EQ(run.py_p(13, 1, 2), 50.0);  // layer 2 lies deeper
}

TEST(MODIFY, GapMovesBothBranchesOutwards) {
  ModifyRun run;
  run.py(1, 1, {{0.03, 37.5}, {0.1, 50.0}, {0.2, 25.0}, {1000.0, 25.0}});  // 9 points
  run.s().PYMOD(3, 1, 1) = 0.01;
  burmet::MODIFY(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  // Slots 7..17 hold the 11 points; (+-0.01, 0) next to the origin.
  EXPECT_EQ(run.py_y(13), 0.01);
  EXPECT_EQ(run.py_p(13), 0.0);
  EXPECT_EQ(run.py_y(11), -0.01);
  EXPECT_EQ(run.py_p(11), 0.0);
  EXPECT_DOUBLE_EQ(run.py_y(14), 0.04);
  EXPECT_EQ(run.py_p(14), 37.5);
  EXPECT_DOUBLE_EQ(run.py_y(17), 1000.01);
  EXPECT_DOUBLE_EQ(run.py_y(7), -1000.01);
  EXPECT_DOUBLE_EQ(run.py_y(18), 1001.01);  // the extension starts after the 11 points
}

TEST(MODIFY, GapOnAFullCurveIsAnError) {
  ModifyRun run;
  Points pts;
  for (int k = 1; k <= 11; ++k) pts.emplace_back(0.01 * k, 10.0 * k);
  run.py(2, 1, pts);  // 23 points
  run.s().PYMOD(3, 1, 2) = 0.01;
  burmet::MODIFY(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find("\n **** SR/MODIFY : GAP GAVE P-Y MAX POINTS ERROR\n"
                           " NDIA,LAY,NUMPNTS,MAX=    1    2   25   23\n"),
            std::string::npos)
      << run.log();
  EXPECT_EQ(run.c().NPY(1, 2), 23);
  EXPECT_EQ(run.py_y(13, 1, 2), 0.01);  // unchanged
}

TEST(MODIFY, DiametersOuterLayersInner) {
  ModifyRun run;
  Points pts;
  for (int k = 1; k <= 11; ++k) pts.emplace_back(0.01 * k, 10.0 * k);
  run.py(1, 2, pts);
  run.py(2, 1, pts);
  run.s().PYMOD(3, 2, 1) = 0.01;
  run.s().PYMOD(3, 1, 2) = 0.01;
  burmet::MODIFY(*run.ctx);
  // (diameter 1, layer 2) comes before (diameter 2, layer 1).
  EXPECT_NE(run.log().find(" NDIA,LAY,NUMPNTS,MAX=    1    2   25   23"), std::string::npos) << run.log();
  EXPECT_EQ(run.log().find(" NDIA,LAY,NUMPNTS,MAX=    2    1"), std::string::npos);
  EXPECT_EQ(run.c().NPY(2, 1), 23);  // diameter 1, layer 1 was processed
  EXPECT_EQ(run.c().NTZ(2, 1), 5);   // diameter 2 was not reached
}

TEST(MODIFY, CapHalvesThePlateau) {
  ModifyRun run;
  run.s().PYMOD(4, 1, 1) = 0.5;
  burmet::MODIFY(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0);
  EXPECT_EQ(run.py_p(13), 25.0);
  EXPECT_EQ(run.py_p(14), 25.0);
  EXPECT_EQ(run.py_p(23), 25.0);
  EXPECT_EQ(run.py_p(11), -25.0);
  EXPECT_EQ(run.py_p(13, 2, 1), 50.0);  // the ratio 1.0 of the other diameter does not cap
}

TEST(MODIFY, ScalingAndAxialFactors) {
  ModifyRun run;
  auto& t = run.s();
  t.PYMOD(1, 1, 1) = 2.0;
  t.PYMOD(2, 1, 1) = 3.0;
  t.PYMOD(5, 1, 1) = 0.5;   // end points: slots 13 and 14 (and 11, 10) of a 5-point curve
  t.TZMOD(1, 1, 1) = 2.0;
  t.TZMOD(2, 1, 1) = 0.5;
  t.TZMOD(3, 1, 1) = 4.0;
  t.QZMOD(2, 1, 1) = 1.0;   // keep the tip tension
  burmet::MODIFY(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  EXPECT_EQ(run.py_p(13), 50.0);        // 50 x 2 x 0.5
  EXPECT_DOUBLE_EQ(run.py_y(13), 0.3);  // 0.1 x 3
  EXPECT_EQ(run.py_p(11), -50.0);
  EXPECT_EQ(run.tz_t(13), 20.0);
  EXPECT_EQ(run.tz_t(11), -2.5);
  EXPECT_DOUBLE_EQ(run.tz_z(13), 0.04);
  EXPECT_EQ(run.qz_q(11), -5.0);
}

TEST(MODIFY, ShortEndPointFactorGivesTheSequenceError) {
  ModifyRun run;
  run.py(1, 1, {{0.03, 37.5}, {0.1, 50.0}, {1000.0, 50.0}});  // 7 points
  run.s().PYMOD(6, 1, 1) = 0.1;  // slot 14 comes to 0.01, behind slot 13 at 0.03
  burmet::MODIFY(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  // Upwards from the first slot, the first failure is slot 11 (-0.03) behind slot 10 (-0.01).
  EXPECT_NE(run.log().find("\n **** SR/MODIFY : P-Y DATA SEQUENCE ERROR\n"
                           " NDIA,LAY,N,PYDSP(N),PYDSP(N-1)=    1    1   11 -0.3000E-01 -0.1000E-01\n"),
            std::string::npos)
      << run.log();
}

TEST(MODIFY, TzSequenceErrorNamesItsCurve) {
  ModifyRun run;
  run.s().TZMOD(5, 1, 2) = 0.0;  // both end points of each branch onto the origin
  burmet::MODIFY(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find("\n **** SR/MODIFY : T-Z DATA SEQUENCE ERROR\n NDIA,LAY,N,TZDSP(N),TZDSP(N-1)=    1    2"),
            std::string::npos)
      << run.log();
}

}  // namespace
