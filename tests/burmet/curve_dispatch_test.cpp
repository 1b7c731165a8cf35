// The routine table: every method code of every curve kind, through the entry CONTRL calls, keeps the
// curve contract: an odd count centred on the origin slot 12, the origin point (0, 0), increasing
// displacements, nothing outside the curve's slots, and for p-y curves the mirrored negative branch.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string_view>

#include "burmet/solctl.hpp"
#include "tests/burmet/curve_fixture.hpp"

namespace {

using burmet::kOriginSlot;

using burmet_test::Kind;
// The enumerators index the soil names in the stream operator, so their order must match that
// array.
enum class Soil { Sand, SoftClay, StiffClay };

struct CodeCase {
  Kind kind;
  std::int32_t code;
  Soil soil;
  // Full count after the run, both branches and the origin included, not the number of points put
  // in.
  std::int32_t count;  // the count the method gives for this soil
};

// GoogleTest prints the parameter through this operator when a case fails. It has to stay in the
// namespace of CodeCase to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const CodeCase& c) {
  const char* kinds[] = {"p-y", "t-z", "q-z"};
  const char* soils[] = {"sand", "soft clay", "stiff clay"};
  return os << kinds[static_cast<int>(c.kind)] << " code " << c.code << " in " << soils[static_cast<int>(c.soil)];
}

// Calls the table entry for the code as CONTRL selects it.
void run_method(burmet::BurmetContext& ctx, Kind kind, std::int32_t code) {
  // The layer and depth pair has to stay (1, 1), because the test fills and checks the curve
  // tables at those indices.
  std::int32_t NL = 1;
  std::int32_t ND = 1;
  auto& d = ctx.dispatch;
  if (kind == Kind::PY) {
    switch (code) {
      case 0: d.PYMAN(ctx, NL, ND); break;
      case 284: d.API84(ctx, NL, ND); break;
      case 287: d.API87(ctx, NL, ND); break;
      case 380: d.VRK80(ctx, NL, ND); break;
      case 404: d.ISO04(ctx, NL, ND); break;
      case 570: d.MODMAT(ctx, NL, ND); break;
      // Codes without a routine of their own share PYAUTO, which gets the code as an argument;
      // here these are 100 to 103. A mistyped p-y code in the table would also end up here.
      default: d.PYAUTO(ctx, NL, ND, code); break;
    }
  } else if (kind == Kind::TZ) {
    if (code == 0) {
      d.TZMAN(ctx, NL, ND);
    } else if (code < 200) {
      // Codes 100 to 103 take this branch, while 200 and 293 go to TZMISC. The q-z codes below
      // split at the same limit.
      d.TZAUTO(ctx, NL, ND, code);
    } else {
      d.TZMISC(ctx, NL, ND, code);
    }
  } else {
    if (code == 0) {
      d.QZMAN(ctx, NL, ND);
    } else if (code < 200) {
      d.QZAUTO(ctx, NL, ND, code);
    } else {
      d.QZMISC(ctx, NL, ND, code);
    }
  }
}

class CurveContract : public testing::TestWithParam<CodeCase> {};

// Each case builds its own CurveRun, so no curve data carries over from one code to the next. The
// soil is set first, then any manual input, and only then does the method run.
TEST_P(CurveContract, OddCountCentredIncreasingAndMirrored) {
  const CodeCase& cs = GetParam();
  burmet_test::CurveRun run;
  switch (cs.soil) {
    case Soil::Sand: run.sand(35.0, 5.0, 10.0); break;
    case Soil::SoftClay: run.clay(20.0, 3.0, 8.0); break;
    case Soil::StiffClay: run.clay(150.0, 5.0, 10.0); break;
  }
  auto& c = run.c();
  // Manual curves as the input reader leaves them: p-y from the origin slot outwards, t-z and q-z in
  // slots 1..N with one point below the origin.
  if (cs.code == 0 && cs.kind == Kind::PY) {
    // The count of 4 takes in the origin point, so the loop fills only the three slots after
    // kOriginSlot. Mirroring these alone would give 3 + 1 + 3 = 7 points; the table expects 9.
    c.NPY(1, 1) = 4;
    for (std::int32_t k = 1; k <= 3; ++k) {
      c.PYDSP(kOriginSlot + k, 1, 1) = 0.01 * k;
      c.PYSTR(kOriginSlot + k, 1, 1) = 10.0 * k;
    }
  }
  if (cs.code == 0 && cs.kind != Kind::PY) {
    // References are needed here, so that the writes below land in the run's own tables.
    auto& str = cs.kind == Kind::TZ ? c.TZSTR : c.QZSTR;
    auto& dsp = cs.kind == Kind::TZ ? c.TZDSP : c.QZDSP;
    (cs.kind == Kind::TZ ? c.NTZ : c.NQZ)(1, 1) = 5;
    // The origin is the second point, so it starts in slot 2 and has to end up in slot 12. Three
    // points lie above it and one below; a centred curve with three on each side has the expected
    // 7.
    const double z[] = {-0.02, 0.0, 0.01, 0.02, 0.05};
    const double t[] = {-5.0, 0.0, 10.0, 15.0, 15.0};
    for (std::int32_t k = 1; k <= 5; ++k) {
      dsp(k, 1, 1) = z[k - 1];
      str(k, 1, 1) = t[k - 1];
    }
  }

  run_method(*run.ctx, cs.kind, cs.code);
  // A failed run stops here with its log, before the contract checks report on a curve that was
  // not completed.
  ASSERT_EQ(run.s().IERR, 0) << run.log();

  burmet_test::expect_contract(c, cs.kind, 1, 1, cs.count);
  // The other curve kinds of (1, 1) stay untouched.
  EXPECT_EQ(c.NPY(1, 1) == 0, cs.kind != Kind::PY);
  // Each line compares two truth values, so the count must be nonzero for the kind that ran and
  // zero for the other two.
  EXPECT_EQ(c.NTZ(1, 1) == 0, cs.kind != Kind::TZ);
  EXPECT_EQ(c.NQZ(1, 1) == 0, cs.kind != Kind::QZ);
}

// For codes 100 to 103 the count is 3 + 2 * (code - 100) in both soils. For 284, 287 and 404 it
// depends on the soil, so those codes are listed once per soil.
INSTANTIATE_TEST_SUITE_P(
    PyCodes, CurveContract,
    testing::Values(CodeCase{Kind::PY, 0, Soil::Sand, 9}, CodeCase{Kind::PY, 100, Soil::Sand, 3},
                    CodeCase{Kind::PY, 101, Soil::Sand, 5}, CodeCase{Kind::PY, 102, Soil::Sand, 7},
                    CodeCase{Kind::PY, 103, Soil::Sand, 9}, CodeCase{Kind::PY, 100, Soil::SoftClay, 3},
                    CodeCase{Kind::PY, 101, Soil::SoftClay, 5}, CodeCase{Kind::PY, 102, Soil::SoftClay, 7},
                    CodeCase{Kind::PY, 103, Soil::SoftClay, 9}, CodeCase{Kind::PY, 284, Soil::Sand, 13},
                    CodeCase{Kind::PY, 284, Soil::SoftClay, 9}, CodeCase{Kind::PY, 284, Soil::StiffClay, 21},
                    CodeCase{Kind::PY, 287, Soil::Sand, 21}, CodeCase{Kind::PY, 287, Soil::SoftClay, 9},
                    CodeCase{Kind::PY, 287, Soil::StiffClay, 21}, CodeCase{Kind::PY, 380, Soil::Sand, 17},
                    CodeCase{Kind::PY, 380, Soil::SoftClay, 17}, CodeCase{Kind::PY, 404, Soil::Sand, 21},
                    CodeCase{Kind::PY, 404, Soil::SoftClay, 13}, CodeCase{Kind::PY, 404, Soil::StiffClay, 21},
                    CodeCase{Kind::PY, 570, Soil::SoftClay, 9}, CodeCase{Kind::PY, 570, Soil::Sand, 9}));

INSTANTIATE_TEST_SUITE_P(
    AxialCodes, CurveContract,
    testing::Values(CodeCase{Kind::TZ, 0, Soil::Sand, 7}, CodeCase{Kind::TZ, 100, Soil::Sand, 3},
                    CodeCase{Kind::TZ, 101, Soil::Sand, 5}, CodeCase{Kind::TZ, 102, Soil::Sand, 7},
                    CodeCase{Kind::TZ, 103, Soil::Sand, 9}, CodeCase{Kind::TZ, 200, Soil::SoftClay, 17},
                    CodeCase{Kind::TZ, 200, Soil::Sand, 17}, CodeCase{Kind::TZ, 293, Soil::SoftClay, 15},
                    CodeCase{Kind::TZ, 293, Soil::Sand, 5}, CodeCase{Kind::QZ, 0, Soil::Sand, 7},
                    CodeCase{Kind::QZ, 100, Soil::Sand, 3}, CodeCase{Kind::QZ, 101, Soil::Sand, 5},
                    CodeCase{Kind::QZ, 102, Soil::Sand, 7}, CodeCase{Kind::QZ, 103, Soil::Sand, 9},
                    CodeCase{Kind::QZ, 200, Soil::Sand, 11}, CodeCase{Kind::QZ, 293, Soil::Sand, 13},
                    CodeCase{Kind::QZ, 293, Soil::SoftClay, 13}));

}  // namespace
