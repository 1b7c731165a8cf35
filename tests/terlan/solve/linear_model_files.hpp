// The four input files of an analysis of straight piles on linear springs: TERLAN.INP, PILE.07, SOIL.10
// and LOAD.09, built from one small description through the test writers of the data files.
//
// The model: piles 1..n in the order given, each straight from its head to its tip in equal elements of
// one tube section (no unit weights, no stress limit, so no element is ever softened), or a dummy pile
// (NEL 0) whose single node is its head and which serves as the group head of the piles whose IFIX names
// it. One soil layer reaching far below every tip, one curve diameter (the piles' diameter), the mudline
// and every pile's scour at one level (by default the head level 0.0; levels grow downwards).
//
// Springs: the p-y, t-z and q-z curves are straight lines through the origin out to 100 length units on
// either side, far beyond any displacement reached, with their points spaced geometrically (1e-8, 1e-7,
// ... 1e2 either side of the origin), so that a curve evaluated anywhere on it gives its slope to the last
// few bits whatever the displacement: every spring is a constant and every increment converges in two
// iterations (the first with the initial slopes, the second finds the same). The spring constants are
// those the spring routines derive from such curves:
// - k_lat: lateral spring per unit length (KLAT1, KLAT2); PYSTR = k_lat / D x PYDSP, PYSUM(2) = k_lat / D;
// - k_ax: axial shaft spring per unit length (KAXL); TZSTR = k_ax / (PI D) x TZDSP, TZSUM(2) = k_ax / (PI D);
// - k_tip: axial tip spring (TIPSPR(2), when the tip code lets the q-z curve act: 0 and 3 and above);
//   QZSTR = k_tip / A x QZDSP with A = PI D^2 / 4, QZSUM(2) = k_tip / A;
// - G: the torsional spring TORSTF of every node below the scour level (the t-z curve's largest stress
//   is far above any shaft stress reached, so the torsional spring never drops below G);
// - E and nu of the layer: the tip springs and tip factors of the tip-spring routine.
// A description may give its own curves instead (the same set for the layer's one diameter), e.g. curves
// that yield, for a non-linear model.
//
// Loads: per load vector the pile-head loads of LOAD.09 (NLPH is the number of loads of the first vector
// unless given), its increments with their total load factors QTOT, KEEP and the three multipliers.
// An imposed soil displacement, when given, is uniform: one level of the soil displacement table
// (NSDSP 1), which the table returns at every level, imposed on every node not above the scour level and
// scaled by the soil displacement multiplier and the increment's load factor.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/load_file_writer.hpp"
#include "tests/support/pile_file_writer.hpp"
#include "tests/support/soil_file_writer.hpp"
#include "tests/support/test_support.hpp"

namespace solvetest {

inline constexpr double kModelPi = 3.141592653589793;

struct LinearSprings {
  double k_lat = 2.0e4;  // lateral spring per unit length
  double k_ax = 5.0e3;   // axial shaft spring per unit length
  double k_tip = 2.0e4;  // axial tip spring
  double G = 1.0e4;      // torsional spring per unit length
  double E = 2.0e4;      // soil modulus (tip springs of PILTIP)
  double nu = 0.3;       // Poisson's ratio
};

// A steel tube (E 2.1e8, G 8.1e7 by default): the section row of PILE.07 with D, wall, A, W, EA, GA, EI, GJ;
// no unit weights and no stress limit.
struct TubeSection {
  double D = 1.0;
  double wall = 0.04;
  double E = 2.1e8;
  double G = 8.1e7;

  double area() const { return kModelPi * (D - wall) * wall; }
  double inertia() const { return kModelPi / 64.0 * (std::pow(D, 4) - std::pow(D - 2.0 * wall, 4)); }
  std::array<double, 15> row() const {
    const double A = area(), I = inertia();
    return {D, wall, A, 2.0 * I / D, E * A, G * A, E * I, G * 2.0 * I, 0.0, 0.0, 0.0, 0.0, E, G, 0.0};
  }
};

struct ModelPile {
  std::array<double, 3> head{};
  std::array<double, 3> tip{};
  std::int32_t nel = 10;  // 0: a dummy pile at `head`
  std::int32_t ictip = 0;
  std::int32_t ifix = 0;  // a pile with elements: 0 free, else the number of its group head
};

inline ModelPile vertical_pile(double x, double y, double head_level, double length, std::int32_t nel) {
  return {{x, y, head_level}, {x, y, head_level + length}, nel, 0, 0};
}
inline ModelPile dummy_head(double x, double y, double level) { return {{x, y, level}, {x, y, level}, 0, 0, 0}; }

struct IncrementLine {
  std::int32_t maxit = 30, iprt2 = 0, iprt3 = 0, nptrc = 0;
  double qtot = 1.0;
  double conv = 0.001;
  std::array<std::int32_t, 6> misc{};  // MISC(6..11)
};

struct ModelLoadVector {
  std::string label = "LOAD VECTOR OF THE LINEAR MODEL";
  std::vector<testsupport::PileLoad> loads;
  std::int32_t keep = 0;
  std::array<double, 3> factors{1.0, 1.0, 1.0};  // VECFAC: load, soil displacement, point force multipliers
  std::vector<IncrementLine> increments = std::vector<IncrementLine>(1);
};

struct LinearModel {
  std::string title = "STRAIGHT PILES ON LINEAR SPRINGS";
  std::vector<ModelPile> piles;
  TubeSection section;
  LinearSprings springs;
  std::optional<testsupport::SoilCurveSet> curves;  // replaces the straight curves
  double scour = 0.0;                               // scour of every pile and the mudline
  std::optional<std::array<double, 3>> soil_displacement;
  std::vector<ModelLoadVector> vectors = std::vector<ModelLoadVector>(1);
  std::optional<std::int32_t> nlph;
  std::int32_t istart = 0, iprt1 = 0, inter = 0, isecm = 0;
  std::string distin = "30.0";         // the largest interaction distance DISTIN as written on its line
  std::array<std::int32_t, 5> misc{};  // MISC(1..5)
};

// The straight curves of the springs for piles of diameter D (23 slots, origin slot 12).
inline testsupport::SoilCurveSet straight_curves(const LinearSprings& k, double D) {
  testsupport::SoilCurveSet set;
  const double A = kModelPi / 4.0 * D * D;
  const auto fill = [](testsupport::SoilCurve& c, std::array<double, 3>& top, std::array<double, 3>& slope,
                       std::array<double, 3>& low, std::size_t column, double s) {
    c.count = testsupport::kSoilSlots;
    c.origin = 12;
    c.stress[11] = 0.0;
    c.disp[11] = 0.0;
    for (std::size_t j = 1; j <= 11; ++j) {
      const double d = std::pow(10.0, static_cast<double>(j) - 9.0);
      c.disp[11 + j] = d;
      c.stress[11 + j] = s * d;
      c.disp[11 - j] = -d;
      c.stress[11 - j] = -s * d;
    }
    top[column] = c.stress[22];
    slope[column] = s;
    low[column] = c.stress[0];
  };
  auto& s = set.summary;
  fill(set.py, s[0], s[1], s[2], 0, k.k_lat / D);
  fill(set.tz, s[0], s[1], s[2], 1, k.k_ax / (kModelPi * D));
  fill(set.qz, s[0], s[1], s[2], 2, k.k_tip / A);
  s[2][0] = 0.0;  // a closed layer: no gap logic
  return set;
}

inline testsupport::SoilFileDesc linear_soil_file(const LinearModel& m) {
  testsupport::SoilFileDesc d;
  d.label = "SOIL OF " + m.title;
  double deepest = m.scour;
  for (const ModelPile& p : m.piles) deepest = std::max({deepest, p.head[2], p.tip[2]});
  testsupport::SoilLayerDesc layer;
  layer.bottom = deepest + 10.0;
  layer.values[3] = m.springs.E;
  layer.values[4] = m.springs.nu;
  layer.values[5] = m.springs.G;
  layer.curves = {m.curves ? *m.curves : straight_curves(m.springs, m.section.D)};
  d.layers = {layer};
  d.diameters = {m.section.D};
  d.z_mudline = m.scour;
  d.esol0 = m.springs.E;
  d.esol1 = 0.0;
  d.posavr = m.springs.nu;
  if (m.soil_displacement) {
    const auto& s = *m.soil_displacement;
    d.displacements = {{m.scour, s[0], s[1], s[2], 0.0}};
  }
  return d;
}

inline testsupport::PileFileDesc linear_pile_file(const LinearModel& m) {
  testsupport::PileFileDesc d;
  d.label = "PILES OF " + m.title;
  d.sections = {m.section.row()};
  for (std::size_t i = 0; i < m.piles.size(); ++i) {
    const ModelPile& p = m.piles[i];
    const auto number = static_cast<std::int32_t>(i + 1);
    testsupport::PileDesc pd = testsupport::straight_pile(number, p.nel, p.head, p.tip, m.section.D, 1);
    pd.ictip = p.ictip;
    if (p.nel > 0) pd.ifix = p.ifix;
    d.piles.push_back(pd);
  }
  return d;
}

inline std::vector<testsupport::LoadVectorDesc> linear_load_file(const LinearModel& m) {
  std::vector<testsupport::LoadVectorDesc> v;
  for (const ModelLoadVector& lv : m.vectors) v.push_back({lv.label, lv.loads, -1});
  return v;
}

// A number as the input reader takes it back unchanged (17 significant digits).
inline std::string model_number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// A line of values, continued on further physical lines (the reader goes on until it has them all) so
// that no line passes 80 columns.
inline std::string value_line(const std::vector<std::string>& values) {
  std::string text, line;
  for (const std::string& v : values) {
    if (!line.empty() && line.size() + 1 + v.size() > 78) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + v;
  }
  return text + line + "\n";
}

inline std::string linear_input(const LinearModel& m) {
  const auto i = [](std::int64_t v) { return std::to_string(v); };
  const auto& n = model_number;
  const std::int32_t nph = static_cast<std::int32_t>(m.piles.size());
  const std::int32_t nlph =
      m.nlph.value_or(m.vectors.empty() ? 0 : static_cast<std::int32_t>(m.vectors.front().loads.size()));
  std::string s = m.title + "\n";
  s += "\n CONTROL SECTION\n";
  s += "1.0\n1.0\n" + i(nph) + "\n" + i(nlph) + "\n0\n1\n1\n" + i(m.soil_displacement ? 1 : 0) + "\n";
  s += i(static_cast<std::int64_t>(m.vectors.size())) + "\n" + i(m.istart) + "\n" + i(m.isecm) + "\n" +
       i(m.iprt1) + "\n0\n";
  s += value_line({i(m.misc[0]), i(m.misc[1]), i(m.misc[2]), i(m.misc[3]), i(m.misc[4])});
  s += "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  s += "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  s += "\n INTERACTION AND PILE SCOUR\n" + i(m.inter) + "\n" + m.distin + "\n FIRST LAST LEVEL\n";
  s += value_line({"1", i(nph), n(m.scour)});
  s += "\n POINT FORCES\n0\n NO POINT FORCES\n";
  s += "\n LOAD APPLICATION\n0.0 0.0 0.0\n VEC NINC KEEP LOAD SOIL PFRC\n";
  for (std::size_t k = 0; k < m.vectors.size(); ++k) {
    const ModelLoadVector& v = m.vectors[k];
    s += value_line({i(static_cast<std::int64_t>(k + 1)), i(static_cast<std::int64_t>(v.increments.size())),
                     i(v.keep), n(v.factors[0]), n(v.factors[1]), n(v.factors[2])});
  }
  s += " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (std::size_t k = 0; k < m.vectors.size(); ++k) {
    for (std::size_t j = 0; j < m.vectors[k].increments.size(); ++j) {
      const IncrementLine& l = m.vectors[k].increments[j];
      std::vector<std::string> values = {i(static_cast<std::int64_t>(k + 1)), i(static_cast<std::int64_t>(j + 1)),
                                         i(l.maxit), i(l.iprt2), i(l.iprt3), i(l.nptrc), n(l.qtot), n(l.conv)};
      for (const std::int32_t c : l.misc) values.push_back(i(c));
      s += value_line(values);
    }
  }
  s += "END\n";
  return s;
}

// Writes TERLAN.INP, PILE.07, SOIL.10 and LOAD.09 of the model into `dir`.
inline void write_linear_model(const std::string& dir, const LinearModel& m) {
  testsupport::write_file(dir + "/TERLAN.INP", linear_input(m));
  testsupport::write_pile_file(dir + "/PILE.07", linear_pile_file(m));
  testsupport::write_soil_file(dir + "/SOIL.10", linear_soil_file(m));
  testsupport::write_load_file(dir + "/LOAD.09", linear_load_file(m));
}

}  // namespace solvetest
