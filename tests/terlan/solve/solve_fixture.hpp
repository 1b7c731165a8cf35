// One straight pile in a fresh analysis run, for the tests of the solution routines.
// SolvePile makes a TerlanRun (message log on unit 6, listing on NF14, the run constants set) holding pile
// IP = 1 of NEL equal elements from its head level down a straight axis of the given length, vertical or
// inclined, with one cross section; the pile record, the geometry, the section table, one soil layer and
// the run values of the first iteration of a first load vector of one increment are filled:
// - RUNCOM: QINC 1, VFACT 1, LVEC 1, NUMINC 1, NINC 1, IT 1, INCRD 1, NPH 1, NEL(1), ICTIP(1), IFIX(1) 0,
//   LAYER 1, NUMCRS 1, NUMDIA 1, MISC all 0 (PI, EPS 1e-6, ZERO, ONE and the units as TERLA1 sets them);
// - PILGEO: nodes evenly spaced from the head (XNOD = YNOD = 0, ZNOD = head level) to the tip, TRMAT and
//   TRMATT of that axis (axis 3 from head to tip, as the tip-spring routine forms them), TIPFAC 1;
//   PFORCE: SCOURL(1) one unit above the head (the head lies below scour);
// - SECT(1, ·): 1 diameter, 2 wall, 3 area, 4 elastic section modulus W, 5 EA, 6 GA, 7 EI, 8 GJ,
//   12 yield value (0: never softened);
// - PILREC: ICRSEL = 1, DIAEL = D, ELLEN = L / NEL, LAYNOD = IDIANO = 1, LATCOS = 1 and LATSIN = 0 (movement
//   along pile axis 1); springs, loads, special values and tip springs 0.
// Springs can be set directly (uniform_springs) or through straight soil curves in SOILCV (linear_soil),
// which the spring routines turn into the same springs.
#pragma once

#include <cmath>
#include <cstdint>

#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace solvetest {

inline constexpr double kPi = 3.141592653589793;

// The cross section of every element. Area and W default to those of a tube of the given diameter and wall.
struct Section {
  double D = 1.0;
  double wall = 0.05;
  double EA = 2e7, GA = 1e12, EI = 1e6, GJ = 1e6;
  double yield = 0.0;  // SECT(1, 12)
  double area() const {
    const double d = D - 2.0 * wall;
    return kPi / 4.0 * (D * D - d * d);
  }
  double W() const {
    const double d = D - 2.0 * wall;
    return kPi / 32.0 * (D * D * D * D - d * d * d * d) / D;
  }
};

// The pile: NEL elements along an axis of the given length from the head level (levels grow downwards);
// the tip lies tip_dx, tip_dy beside the head (0, 0: vertical).
struct Shape {
  std::int32_t nel = 20;
  double length = 10.0;
  double head_level = 1.0;
  double tip_dx = 0.0, tip_dy = 0.0;
  std::int32_t ictip = 0;
};

// The soil curves of layer 1 (all 50 diameter slots), five points symmetric about the origin (slot 3):
// straight through (±y_yield, ±p_yield) and flat from there to ±10 D. With y_yield = 0 they are straight
// to ±10 D. Each stiffness is the spring the spring routines derive from the curve:
// - k_lat: lateral spring per unit length (KLAT1, KLAT2); PYSTR = k_lat / D x PYDSP, PYSUM(2) = k_lat / D;
// - k_ax: axial shaft spring per unit length (KAXL); TZSTR = k_ax / (PI D) x TZDSP, TZSUM(2) = k_ax / (PI D);
// - k_tip: axial tip spring (TIPSPR(2)); QZSTR = k_tip / A x QZDSP with A = PI D^2 / 4, QZSUM(2) = k_tip / A;
// - row 1 of each summary the largest stress of the curve, row 3 the smallest (PYSUM(3) = 0: a closed
//   layer, IREV 0); TZSUM(1) also bounds the torsional spring, so a node keeps TORSTF = G only while its
//   shaft stress stays below it: a straight t-z curve (stress 10 k_ax / PI at 10 D) needs k_ax > 0;
// - E, nu, G: LAYVAL 4, 5 and 6 of the layer (G the torsional spring TORSTF of a node below scour).
struct SoilCurves {
  double k_lat = 0.0, k_ax = 0.0, k_tip = 0.0;
  double y_yield_lat = 0.0, y_yield_ax = 0.0, y_yield_tip = 0.0;  // displacements where the curves turn flat
  double E = 0.0, nu = 0.3, G = 0.0;
};

struct SolvePile : terlantest::TerlanRun {
  Shape shape;
  Section section;

  explicit SolvePile(const Shape& s = {}, const Section& sec = {}) : shape(s), section(sec) {
    terlan::RUNCOM& r = rc();
    const std::int32_t nel = s.nel;
    r.QINC = 1.0;
    for (std::int32_t k = 1; k <= 3; ++k) r.VFACT(k) = 1.0;
    r.LVEC = 1;
    r.NUMINC = 1;
    r.NINC = 1;
    r.IT = 1;
    r.INCRD = 1;
    r.NPH = 1;
    r.NEL(1) = nel;
    r.ICTIP(1) = s.ictip;
    r.IFIX(1) = 0;
    r.LAYER = 1;
    r.NUMCRS = 1;
    r.NUMDIA = 1;

    terlan::SECTAB& st = *ctx.sectab;
    st.SECT(1, 1) = sec.D;
    st.SECT(1, 2) = sec.wall;
    st.SECT(1, 3) = sec.area();
    st.SECT(1, 4) = sec.W();
    st.SECT(1, 5) = sec.EA;
    st.SECT(1, 6) = sec.GA;
    st.SECT(1, 7) = sec.EI;
    st.SECT(1, 8) = sec.GJ;
    st.SECT(1, 12) = sec.yield;

    // The axis from head to tip and the transformation to pile axes, formed as the tip-spring routine does.
    const double dx = s.tip_dx, dy = s.tip_dy;
    const double dz = std::sqrt(s.length * s.length - dx * dx - dy * dy);
    terlan::PILGEO& g = *ctx.pilgeo;
    for (std::int32_t n = 1; n <= nel + 1; ++n) {
      const double f = static_cast<double>(n - 1) / nel;
      g.XNOD(n, 1) = f * dx;
      g.YNOD(n, 1) = f * dy;
      g.ZNOD(n, 1) = s.head_level + f * dz;
    }
    const double l = s.length;
    const double h = std::sqrt(dx * dx + dz * dz);
    double c1 = 1.0, cx = 0.0, ch = 0.0, sn = dy >= 0.0 ? -1.0 : 1.0;
    if (h > 1e-6) {
      c1 = dz / h;
      cx = dx / h;
      ch = h / l;
      sn = -dy / l;
    }
    const double t[9] = {c1, 0.0, -cx, cx * sn, ch, sn * c1, cx * ch, -sn, c1 * ch};
    for (std::int32_t m = 1; m <= 9; ++m) g.TRMAT(m, 1) = t[m - 1];
    for (std::int32_t k = 1; k <= 3; ++k) {
      for (std::int32_t j = 1; j <= 3; ++j) g.TRMATT(3 * (k - 1) + j, 1) = g.TRMAT(3 * (j - 1) + k, 1);
    }
    for (std::int32_t k = 1; k <= 3; ++k) g.TIPFAC(k, 1) = 1.0;
    ctx.pforce.SCOURL(1) = s.head_level - 1.0;

    terlan::PILREC& p = rec();
    for (std::int32_t e = 1; e <= nel; ++e) {
      p.ICRSEL(e) = 1;
      p.DIAEL(e) = sec.D;
      p.ELLEN(e) = s.length / nel;
    }
    for (std::int32_t n = 1; n <= nel + 1; ++n) {
      p.LAYNOD(n) = 1;
      p.IDIANO(n) = 1;
      p.LATCOS(n) = 1.0;
      p.LATSIN(n) = 0.0;
    }

    terlan::SOILCV& soil = *ctx.soilcv;
    soil.ZBOTM(1) = 1e6;
    soil.ZMUDL = ctx.pforce.SCOURL(1);
    for (std::int32_t nd = 1; nd <= terlan::kSoilDiams; ++nd) soil.PYDIAM(nd) = sec.D + (nd - 1) * 1e-6;
  }

  terlan::RUNCOM& rc() { return ctx.rc(); }
  terlan::PILREC& rec() { return *ctx.pilrec; }
  std::int32_t nel() const { return shape.nel; }
  // The element length h.
  double h() const { return shape.length / shape.nel; }

  // The same springs at every node 1..NEL+1: KLAT1 = KLAT2 = k_lat, KAXL = k_ax (per unit length) and
  // TORSTF = torstf (the twist of a node gives the shear stress 2 TORSTF x twist at the pile surface, so
  // that the torsional spring per unit length is PI D^2 TORSTF).
  void uniform_springs(double k_lat, double k_ax, double torstf) {
    for (std::int32_t n = 1; n <= nel() + 1; ++n) {
      rec().KLAT1(n) = k_lat;
      rec().KLAT2(n) = k_lat;
      rec().KAXL(n) = k_ax;
      rec().TORSTF(n) = torstf;
    }
  }

  // Straight (or elastic-perfectly-plastic) p-y, t-z and q-z curves in layer 1, see SoilCurves.
  void linear_soil(const SoilCurves& c) {
    terlan::SOILCV& soil = *ctx.soilcv;
    const double D = section.D;
    const double A = kPi / 4.0 * D * D;
    soil.LAYVAL(4, 1) = c.E;
    soil.LAYVAL(5, 1) = c.nu;
    soil.LAYVAL(6, 1) = c.G;
    soil.IREV(1) = 0;
    for (std::int32_t nd = 1; nd <= terlan::kSoilDiams; ++nd) {
      curve(soil.PYSTR, soil.PYDSP, soil.PYSUM, soil.NPY, soil.IPY0, nd, c.k_lat / D, c.y_yield_lat);
      curve(soil.TZSTR, soil.TZDSP, soil.TZSUM, soil.NTZ, soil.ITZ0, nd, c.k_ax / (kPi * D), c.y_yield_ax);
      curve(soil.QZSTR, soil.QZDSP, soil.QZSUM, soil.NQZ, soil.IQZ0, nd, c.k_tip / A, c.y_yield_tip);
      soil.PYSUM(3, nd, 1) = 0.0;  // closed layer
    }
  }

 private:
  // Five points at -10 D, -y, 0, y, 10 D (y = 5 D when no yield displacement is given), stress slope x
  // displacement up to y and flat beyond it.
  void curve(terlan::SOILCV::Curve& str, terlan::SOILCV::Curve& dsp, terlan::SOILCV::Summary& sum,
             terlan::SOILCV::Counts& count, terlan::SOILCV::Counts& origin, std::int32_t nd, double slope,
             double y_yield) const {
    const double D = section.D;
    const double y = y_yield > 0.0 ? y_yield : 5.0 * D;
    const double ymax = 10.0 * D;
    const double s_end = y_yield > 0.0 ? slope * y : slope * ymax;
    const double xs[5] = {-ymax, -y, 0.0, y, ymax};
    const double ss[5] = {-s_end, -slope * y, 0.0, slope * y, s_end};
    for (std::int32_t j = 1; j <= 5; ++j) {
      dsp(j, nd, 1) = xs[j - 1];
      str(j, nd, 1) = ss[j - 1];
    }
    count(nd, 1) = 5;
    origin(nd, 1) = 3;
    sum(1, nd, 1) = s_end;
    sum(2, nd, 1) = slope;
    sum(3, nd, 1) = -s_end;
  }
};

}  // namespace solvetest
