// Test frame of the curve methods: a run context with the message log on a file in a temporary directory
// and one layer / one diameter prepared by hand (the values the layer build would give), so that each
// method sees exactly the soil values a case asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "burmet/control.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace burmet_test {

struct CurveRun {
  testsupport::TempDir dir;
  frame::FrameContext fc;
  std::unique_ptr<burmet::BurmetContext> ctx;

  CurveRun() {
    ctx = std::make_unique<burmet::BurmetContext>(fc);
    platform::OpenRequest log;
    log.path = dir.file("MESSAGES.LOG");
    log.status = "UNKNOWN";
    EXPECT_EQ(fc.io.open(6, log), 0);
    burmet::INITCV(*ctx);
    auto& t = s();
    t.NUMLAY = 1;
    t.NUMDIA = 1;
    t.NUMTYP = 1;
    t.DIAM(1) = 1.0;
    t.DLARGE = 1000.0;
    t.GAMWAT = 10.0;
    t.ATMPRS = 101.3;
    t.ZCYC = -1000.0;  // every layer static unless a case says otherwise
    t.SUSTIF = 100.0;
    t.ZWATER = -50.0;
    t.SFSKF = 1.0;
    t.SFSIGT = 1.0;
    t.ZONINF = 10.0;
    t.RFTZ = 0.9;
    t.ZSURF = 0.0;
    t.SCRGEN = 0.0;
    t.SCRLOC = 0.0;
    t.MIDBOT = 1;
    t.LAYCOD(burmet::kLayTyp, 1) = 1;
    t.NUMTQZ = 2;
    t.ZTQZ(1) = 0.0;
    t.ZTQZ(2) = 100.0;
    for (std::int32_t j = 1; j <= 2; ++j) {
      t.TCMP(j) = 30.0;
      t.TTNS(j) = 20.0;
      t.G0SOIL(j) = 20000.0;
      t.TZDRAT(j) = 0.01;
      t.SIGTIP(j) = 1000.0;
      t.POIS(j) = 0.3;
      t.QZDRAT(j) = 0.05;
    }
    sand(35.0, 5.0, 10.0);
  }
  burmet::SOLCTL& s() { return ctx->solctl; }
  burmet::CRVTAB& c() { return ctx->crvtab; }

  // Layer 1 as friction soil at depth X with effective unit weight g (no surface load).
  void sand(double phi, double X, double g, std::int32_t nl = 1) {
    auto& t = s();
    const std::int32_t typ = t.LAYCOD(burmet::kLayTyp, nl);
    t.PHI(typ) = phi;
    t.EPS50(typ) = 0.01;  // the reader's default
    t.PHIR(nl) = phi;
    t.SURED(nl) = 0.0;
    t.DEPTH(nl) = X;
    t.ZLAY(nl) = X;
    t.ZBOTM(nl) = X;
    t.SIGZRES(nl) = g * X;
    t.DSIGZ(nl) = 0.0;
    t.GAMEFF(nl) = g;
    t.NCLAY = 0;
  }
  // Layer 1 as clay of strength su at depth X; the clay list holds the layer at depths 0 and 100 with the
  // same strength, so that the strength is uniform.
  void clay(double su, double X, double g, double eps50 = 0.02, double J = 0.5, std::int32_t nl = 1) {
    auto& t = s();
    const std::int32_t typ = t.LAYCOD(burmet::kLayTyp, nl);
    t.PHI(typ) = 0.0;
    t.PHIR(nl) = 0.0;
    t.SURED(nl) = su;
    t.DEPTH(nl) = X;
    t.ZLAY(nl) = X;
    t.ZBOTM(nl) = X;
    t.SIGZRES(nl) = g * X;
    t.DSIGZ(nl) = 0.0;
    t.GAMEFF(nl) = g;
    t.EPS50(typ) = eps50;
    t.APIJ(typ) = J;
    t.NCLAY = 2;
    t.CLYLST(1, burmet::kClySu) = su;
    t.CLYLST(1, burmet::kClyDepth) = 0.0;
    t.CLYLST(1, burmet::kClyZlay) = 0.0;
    t.CLYLST(2, burmet::kClySu) = su;
    t.CLYLST(2, burmet::kClyDepth) = 100.0;
    t.CLYLST(2, burmet::kClyZlay) = 100.0;
  }

  double py_p(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().PYSTR(k, nd, nl); }
  double py_y(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().PYDSP(k, nd, nl); }
  double tz_t(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().TZSTR(k, nd, nl); }
  double tz_z(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().TZDSP(k, nd, nl); }
  double qz_q(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().QZSTR(k, nd, nl); }
  double qz_z(std::int32_t k, std::int32_t nd = 1, std::int32_t nl = 1) { return c().QZDSP(k, nd, nl); }

  std::string log() {
    fc.io.flush(6);
    return testsupport::read_file(dir.file("MESSAGES.LOG"));
  }
};

enum class Kind { PY, TZ, QZ };

// The curve contract of (NL, ND) for one kind: the count, odd and within the slots, centred on the origin
// slot with the origin point (0, 0), displacements increasing over the curve, nothing outside its slots
// (a fresh run holds 0.0 there), and for p-y curves the negative branch the mirror of the positive one.
inline void expect_contract(const burmet::CRVTAB& c, Kind kind, std::int32_t NL, std::int32_t ND,
                            std::int32_t count) {
  using burmet::kMaxSlt;
  using burmet::kOriginSlot;
  const auto& str = kind == Kind::PY ? c.PYSTR : (kind == Kind::TZ ? c.TZSTR : c.QZSTR);
  const auto& dsp = kind == Kind::PY ? c.PYDSP : (kind == Kind::TZ ? c.TZDSP : c.QZDSP);
  const std::int32_t n = kind == Kind::PY ? c.NPY(ND, NL) : (kind == Kind::TZ ? c.NTZ(ND, NL) : c.NQZ(ND, NL));
  EXPECT_EQ(n, count);
  ASSERT_EQ(n % 2, 1);
  ASSERT_LE(n, kMaxSlt);
  const std::int32_t first = kOriginSlot - n / 2;
  const std::int32_t last = kOriginSlot + n / 2;
  EXPECT_EQ(str(kOriginSlot, ND, NL), 0.0);
  EXPECT_EQ(dsp(kOriginSlot, ND, NL), 0.0);
  for (std::int32_t k = first + 1; k <= last; ++k) {
    EXPECT_GT(dsp(k, ND, NL), dsp(k - 1, ND, NL)) << "slot " << k;
  }
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
    if (k >= first && k <= last) continue;
    EXPECT_EQ(str(k, ND, NL), 0.0) << "slot " << k << " outside the curve";
    EXPECT_EQ(dsp(k, ND, NL), 0.0) << "slot " << k << " outside the curve";
  }
  if (kind == Kind::PY) {
    for (std::int32_t k = 1; k <= n / 2; ++k) {
      EXPECT_EQ(str(kOriginSlot - k, ND, NL), -str(kOriginSlot + k, ND, NL)) << "slot " << kOriginSlot - k;
      EXPECT_EQ(dsp(kOriginSlot - k, ND, NL), -dsp(kOriginSlot + k, ND, NL)) << "slot " << kOriginSlot - k;
    }
  }
}

}  // namespace burmet_test
