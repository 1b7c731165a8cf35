// The signs the manual states (docs/README.md, "Axes and signs"; docs/listings.md), pinned on one
// vertical pile made by the three programs in a row: a unit head load in each of the six components, and
// a unit pull, each its own load vector starting unloaded. The chain runs once for the file's tests: the
// first holds the signs that statics gives; the others read the front page's sign table (a row per head
// load, a column per head displacement) and the signs its rows of "positive when" state in their words
// (the shear below a node, the moments, the axial force, the contact stresses, ...), and hold each
// against the same runs, so that a sign changed on the page fails.
//
// The pile: head at the mudline (level 0, levels growing downwards), 20 elements of 1.0 to a free tip at
// 20.0, a tube of diameter 1.0 and wall 0.05 (area A = pi (1 - 0.9^2) / 4, section modulus
// W = pi (1 - 0.9^4) / 32), in clay of constant strength with LINEAR curves, no unit weights, no
// interaction. A vertical pile's axes are the global ones, so the local columns of the listing can be read
// against the same signs.
//
// The expected signs come from statics and the beam on springs, not from earlier output. Axes x, y, z
// right-handed, z downwards; rotations by the right-hand rule, so a rotation about y is +du_x/dz and a
// rotation about x is -du_y/dz.
// - A head shear +H in x: the head moves in +x and the deflection falls with depth, so the rotation about y
//   is negative. The moment about y of the load on the part above a section at depth z is r x F with
//   r = (0, 0, -z): -H z (less the little the soil above takes). A head moment +M about y bends the pile
//   the other way: rotation about y positive, the head moves in -x (Hetenyi's semi-infinite beam). In the
//   y-z plane a shear +H in y gives +y and, with rotation -du_y/dz, a positive rotation about x; a moment
//   +M about x moves the head in +y as well.
// - A head force +1 in z pushes the pile down: the head moves in +z, the axial force (the force of the
//   part above on the part below) is +1, a compression, the stress +1/A; a pull of -1 reverses all three.
// - A moment +1 about z twists the head positively; the torque is +1.
// Tolerances: the head forces are the loads to the listing's 5 digits (1e-4); the pile's own head forces
// differ from the interface solution's by the symmetrising of the head stiffness (0.3 % here), hence 1 %
// on the shear at the head; the moment 1.0 below the head is H times the depth less the soil reaction on
// the first metre (3 % here), hence 10 %; stresses 0.5 % for the listing's 4 digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <regex>
#include <set>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/page_text.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/burmet_deck.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDiameter = 1.0, kWall = 0.05;
const double kArea = kPi * (kDiameter * kDiameter - (kDiameter - 2 * kWall) * (kDiameter - 2 * kWall)) / 4.0;
const double kModulus = kPi * (std::pow(kDiameter, 4) - std::pow(kDiameter - 2 * kWall, 4)) / (32.0 * kDiameter);
constexpr int kLayers = 25;

using Six = std::array<double, 6>;

struct UnitLoad {
  const char* label;
  Six load;      // Fx, Fy, Fz, MX, MY, MZ
  Six dsp_sign;  // expected sign of each head displacement: +1, -1, or 0 for none
};

const std::vector<UnitLoad> kLoads = {
    {"UNIT FX", {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, -1, 0}},  {"UNIT FY", {0, 1, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0}},
    {"UNIT FZ", {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}},   {"UNIT MX", {0, 0, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}},
    {"UNIT MY", {0, 0, 0, 0, 1, 0}, {-1, 0, 0, 0, 1, 0}},  {"UNIT MZ", {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}},
    {"UNIT PULL", {0, 0, -1, 0, 0, 0}, {0, 0, -1, 0, 0, 0}},
};

std::string burmet_input() {
  std::ostringstream s;
  s << "ONE VERTICAL PILE IN CLAY: UNIT HEAD LOADS\n\n CONTROL SECTION\n1.0\n1.0\n" << kLayers << "\n2\n" << kLayers
    << "\n0\n1\n10.0\n101.3\n0.0\n100.0\n1\n0\n";
  s << "\n MATERIAL COEFFICIENTS SECTION\n1.0\n1.0\n1.0\n1.0\n";
  s << "\n PILE DIAMETER AND GROUP EFFECTS\n1\n" << kDiameter << "\n20000.0\n0.0\n0.3\n";
  s << "\n SOIL SURFACE AND GROUND WATER\n0.0\n0.0\n0.0\n0.0\n-50.0\n0.0\n";
  s << "\n LOADS AT SOIL SURFACE SECTION\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  s << "\n SOIL TYPE AND PROPERTY SECTION\n  TYPE GAMTOT PHI SU0 SU100 EPS50 OCR APIJ OPEN TRES/TMAX TZZRES\n";
  for (int nl = 1; nl <= kLayers; ++nl) s << nl << " 0.0 0.0 50.0 50.0 0.02 1.0 0.5 0 0.0 0.0\n";
  s << "\n SKIN FRICTION AND TIP RESISTANCE\n2.0\n0.5\n ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D\n";
  s << "0.0 10.0 10.0 1.0E4 0.01 100.0 0.3 0.05\n100.0 10.0 10.0 1.0E4 0.01 100.0 0.3 0.05\n";
  s << "\n SOIL LAYER DIVISIONS AND CODES\n  ONE ROW PER LAYER:\n  FIRST AND LAST LAYER, SOIL TYPE,\n"
       "  BOTTOM LEVEL,\n  P-Y, T-Z AND Q-Z METHOD CODES\n";
  for (int nl = 1; nl <= kLayers; ++nl) s << nl << " " << nl << " " << nl << " " << nl << ".0 100 100 100\n";
  s << testsupport::burmet_deck_end();
  return s.str();
}

// The section's stiffnesses are given as 0: the generator takes them from the diameter, the wall and the
// steel. No yield stress, so no element is ever softened.
std::string wodrix_input() {
  std::ostringstream s;
  s << "ONE VERTICAL PILE IN CLAY: UNIT HEAD LOADS\n\n  CONTROL SECTION\n1.0\n1.0\n1\n1\n1\n1\n" << kLoads.size()
    << "\n2\n0\n";
  s << "\n  MATERIAL TYPES SECTION\n  NUM  EMOD  GMOD  SIGYLD  GAMMA  EPSTMP\n1 2.1E8 8.1E7 0.0 0.0 0.0\n";
  s << "\n  CROSS SECTION TYPE DATA\n  NUM MAT  D  T  EA  EI  GA  GJ  GAMFL\n1 1 " << kDiameter << " " << kWall
    << " 0 0 0 0 0\n";
  s << "\n  PILE SEGMENT TYPE DATA\n  NUM FIRST LAST LENGTH NEL\n1 1 1 20.0 20\n";
  s << "\n  PILE GEOMETRY SECTION\n  NP NGEN NSYM XH YH ZH XT YT ZT\n1 0 0 0 0 0 0 0 20.0\n";
  s << "  SEGMENT TABLE  NP NSEG TYPES\n1 1 1\n  TIP/FIX TABLE  NP1 NP2 ITIP IFIX\n1 1 0 0\n";
  s << "\n  SPECIAL PILE NODE VALUES\n  NP1 NP2 ND1 ND2 CODE VALUES\n0 0 0 0 0 0 0 0 0 0 0\n";
  s << "\n  LOAD VECTOR SECTION\n";
  for (const UnitLoad& l : kLoads) {
    s << l.label << "\n1\n1.0\n  NP FX FY FZ MX MY MZ\n1";
    for (const double f : l.load) s << " " << f;
    s << "\n";
  }
  s << "END\n";
  return s.str();
}

// Head tables (IPRT2 11), the tables along the pile at every node and the summary with the maxima
// (IPRT3 110), one increment per load vector, each from the unloaded state.
std::string terlan_input() {
  std::ostringstream s;
  s << "ONE VERTICAL PILE IN CLAY: UNIT HEAD LOADS\n\n CONTROL SECTION\n1.0\n1.0\n1\n1\n0\n1\n" << kLayers << "\n0\n"
    << kLoads.size() << "\n0\n0\n0\n0\n0 0 0 0 0\n";
  s << "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  s << "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  s << "\n INTERACTION AND PILE SCOUR\n0\n30.0\n FIRST LAST LEVEL\n1 1 0.0\n";
  s << "\n POINT FORCES\n0\n NO POINT FORCES\n";
  s << "\n LOAD APPLICATION\n0.0 0.0 0.0\n VEC NINC KEEP LOAD SOIL PFRC\n";
  for (std::size_t v = 1; v <= kLoads.size(); ++v) s << v << " 1 0 1.0 0.0 0.0\n";
  s << " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (std::size_t v = 1; v <= kLoads.size(); ++v) s << v << " 1 30 11 110 0 1.0 0.000001 0 0 0 0 0 0\n";
  s << "END\n";
  return s.str();
}

// What the listing shows of one load vector's increment.
struct Shown {
  std::vector<double> head_dsp, head_frc;  // the pile's row: pile, con, x, y, z, six values
  std::vector<std::vector<double>> along;  // "RESULTING DISPLACEMENTS AND MOMENTS", per node
  std::vector<std::vector<double>> shear;  // "RESULTING SHEAR AND STRESSES", per node
  std::vector<double> summary;             // the pile's row of the summary of pile solutions
};

std::vector<Shown> listing(const std::string& path) {
  std::vector<Shown> out;
  enum class At { None, Dsp, Frc, Along, Shear, Summary } at = At::None;
  for (const std::string& line : testsupport::lines_of(testsupport::read_file(path))) {
    if (line.find(" LOAD VECTOR NUMBER =") == 0) {
      out.emplace_back();
      at = At::None;
    } else if (out.empty()) {
      continue;
    } else if (line.find(" PILE HEAD GLOBAL RESULTING DISPLACEMENTS") == 0) {
      at = At::Dsp;
    } else if (line.find(" PILE HEAD GLOBAL RESULTING FORCES") == 0) {
      at = At::Frc;
    } else if (line.find("RESULTING DISPLACEMENTS AND MOMENTS") != std::string::npos) {
      at = At::Along;
    } else if (line.find("RESULTING SHEAR AND STRESSES") != std::string::npos) {
      at = At::Shear;
    } else if (line.find(" SUMMARY OF PILE SOLUTIONS") == 0) {
      at = At::Summary;
    } else {
      const std::vector<double> v = testsupport::numbers_of_words(line);
      Shown& s = out.back();
      if (at == At::Dsp && v.size() == 11) s.head_dsp = v;
      if (at == At::Frc && v.size() == 11) s.head_frc = v;
      if (at == At::Along && v.size() == 14) s.along.push_back(v);
      if (at == At::Shear && v.size() == 13) s.shear.push_back(v);
      if (at == At::Summary && v.size() == 13) s.summary = v;
    }
  }
  return out;
}

// The four maxima of the message log, per load vector: the value of each line (stresses, compression,
// tension, resulting displacement).
std::vector<std::array<double, 4>> maxima(const std::string& path) {
  const char* heads[4] = {" Maximum pile stresses =", " Maximum pile compression =", " Maximum pile tension =",
                          " Maximum resulting displ ="};
  std::vector<std::array<double, 4>> out;
  for (const std::string& line : testsupport::lines_of(testsupport::read_file(path))) {
    for (int k = 0; k < 4; ++k) {
      if (line.find(heads[k]) != 0) continue;
      if (k == 0) out.emplace_back();
      if (!out.empty()) out.back()[static_cast<std::size_t>(k)] = std::stod(line.substr(std::string(heads[k]).size()));
    }
  }
  return out;
}

int sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The chain run once for every test of this file: the listing's tables and the log's maxima per load vector.
struct UnitRuns {
  std::vector<Shown> shown;
  std::vector<std::array<double, 4>> logged;
  bool ok = false;
};

const UnitRuns& unit_runs() {
  static const UnitRuns runs = [] {
    UnitRuns r;
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("BURMET.INP"), burmet_input());
    testsupport::write_file(dir.file("WODRIX.INP"), wodrix_input());
    testsupport::write_file(dir.file("TERLAN.INP"), terlan_input());
    for (const auto& [name, exe] : {std::pair<std::string, std::string>{"BURMET", testsupport::burmet_exe()},
                                    {"WODRIX", testsupport::wodrix_exe()}, {"TERLAN", testsupport::terlan_exe()}}) {
      const testsupport::RunResult run = testsupport::run_program(exe, {}, dir.path());
      EXPECT_EQ(run.exit_status, 0) << name << "\n" << testsupport::read_file(dir.file(name + ".MLG"));
      if (run.exit_status != 0) return r;
    }
    r.shown = listing(dir.file("TERLAN.LIS"));
    r.logged = maxima(dir.file("TERLAN.MLG"));
    r.ok = r.shown.size() == kLoads.size() && r.logged.size() == kLoads.size();
    for (const Shown& s : r.shown) {
      r.ok = r.ok && s.head_dsp.size() == 11 && s.head_frc.size() == 11 && s.along.size() == 21 &&
             s.shear.size() == 21 && s.summary.size() == 13;
    }
    return r;
  }();
  return runs;
}

TEST(Signs, UnitHeadLoadsGiveTheStatedSigns) {
  const UnitRuns& runs = unit_runs();
  ASSERT_TRUE(runs.ok) << "the unit-load chain and its tables";
  const std::vector<Shown>& shown = runs.shown;
  const std::vector<std::array<double, 4>>& logged = runs.logged;

  for (std::size_t v = 0; v < kLoads.size(); ++v) {
    const UnitLoad& L = kLoads[v];
    const Shown& s = shown[v];
    SCOPED_TRACE(L.label);
    ASSERT_EQ(s.head_dsp.size(), 11u);
    ASSERT_EQ(s.head_frc.size(), 11u);
    ASSERT_EQ(s.along.size(), 21u);
    ASSERT_EQ(s.shear.size(), 21u);
    ASSERT_EQ(s.summary.size(), 13u);

    // Head, global axes: the forces are the loads; each displacement has its stated sign, the others none.
    double largest = 0.0;
    for (int j = 0; j < 6; ++j) largest = std::max(largest, std::fabs(s.head_dsp[5 + j]));
    ASSERT_GT(largest, 0.0);
    for (int j = 0; j < 6; ++j) {
      EXPECT_NEAR(s.head_frc[5 + j], L.load[j], 1e-4) << "head force " << j + 1;
      const double d = s.head_dsp[5 + j];
      if (L.dsp_sign[j] != 0) {
        EXPECT_EQ(sign(d), L.dsp_sign[j]) << "head displacement " << j + 1 << " = " << d;
      } else {
        EXPECT_LE(std::fabs(d), 1e-3 * largest) << "head displacement " << j + 1 << " = " << d;
      }
    }

    // Along the pile (pile axes = global axes here). Table 1: node, layer, section, diameter, level, pile
    // displacements x y z, soil displacements x y z, moments about axes 1 and 2 and the axial force below
    // the node. Table 2: node, layer, level, shears 1 and 2, stress, contact stresses 1, 2, axial, torsion,
    // three springs.
    const std::vector<double>& head = s.along[0];
    const std::vector<double>& metre = s.along[1];  // node 2, 1.0 below the head
    const std::vector<double>& sh = s.shear[0];
    const std::vector<double>& sh2 = s.shear[1];
    const std::vector<double>& sum = s.summary;  // pile, con, AXL-FRC LAT-FRC LAT-MOM AXL-MOM, HEAD 2.MAX AT,
                                                 // AXL-DSP LAT-DSP LAT-ROT AXL-ROT
    ASSERT_NEAR(metre[4] - head[4], 1.0, 1e-9);
    // The summary's lateral values are magnitudes.
    for (const int j : {3, 4, 10, 11}) EXPECT_GE(sum[static_cast<std::size_t>(j)], 0.0) << "summary column " << j;
    const double Fx = L.load[0], Fy = L.load[1], Fz = L.load[2], Mx = L.load[3], My = L.load[4], Mz = L.load[5];
    if (Fx != 0.0) {
      EXPECT_GT(head[5], 0.0);
      EXPECT_NEAR(metre[12], -Fx * 1.0, 0.1) << "moment about axis 2 at 1.0 below the head";
      EXPECT_NEAR(sh[3], Fx, 0.01) << "shear 1 below the head";
      EXPECT_GT(sh2[6], 0.0) << "contact stress 1: the pile presses in +x";
      EXPECT_NEAR(sum[3], std::fabs(Fx), 0.01);
    }
    if (Fy != 0.0) {
      EXPECT_GT(head[6], 0.0);
      EXPECT_NEAR(metre[11], Fy * 1.0, 0.1) << "moment about axis 1 at 1.0 below the head";
      EXPECT_NEAR(sh[4], Fy, 0.01) << "shear 2 below the head";
      EXPECT_GT(sh2[7], 0.0) << "contact stress 2: the pile presses in +y";
    }
    if (Fz != 0.0) {
      EXPECT_EQ(sign(head[7]), sign(Fz)) << "axial displacement";
      EXPECT_NEAR(head[13], Fz, 1e-3) << "axial force below the head";
      EXPECT_NEAR(sh[5], Fz / kArea, 0.005 / kArea) << "stress: N / A, negative in tension";
      EXPECT_EQ(sign(sh2[8]), sign(Fz)) << "axial contact stress";
      EXPECT_NEAR(sum[2], Fz, 0.01) << "AXL-FRC";
      EXPECT_NEAR(sum[6], Fz / kArea, 0.005 / kArea) << "HEAD STRESS";
      EXPECT_EQ(sign(sum[9]), sign(Fz)) << "AXL-DSP";
      // One pile: its axial head force is both the largest and the smallest; its stress is the largest.
      EXPECT_NEAR(logged[v][1], Fz, 1e-3) << "Maximum pile compression";
      EXPECT_NEAR(logged[v][2], Fz, 1e-3) << "Maximum pile tension";
      EXPECT_NEAR(logged[v][0], Fz / kArea, 0.005 / kArea) << "Maximum pile stresses";
    }
    if (Mx != 0.0) {
      EXPECT_NEAR(head[11], Mx, 1e-3) << "moment about axis 1 below the head";
      EXPECT_NEAR(sh[5], std::fabs(Mx) / kModulus, 0.005 / kModulus) << "stress: M / W without axial force";
      EXPECT_NEAR(sum[4], std::fabs(Mx), 0.01) << "LAT-MOM";
    }
    if (My != 0.0) {
      EXPECT_NEAR(head[12], My, 1e-3) << "moment about axis 2 below the head";
      EXPECT_NEAR(sh[5], std::fabs(My) / kModulus, 0.005 / kModulus);
    }
    if (Mz != 0.0) {
      EXPECT_NEAR(sum[5], Mz, 0.01) << "AXL-MOM: the torque";
      EXPECT_GT(sum[12], 0.0) << "AXL-ROT: the twist";
      EXPECT_GT(sh2[9], 0.0) << "torsional contact stress";
    }
    // The largest resulting displacement is the length of the head's translation (4 digits printed).
    const double moved = std::sqrt(s.head_dsp[5] * s.head_dsp[5] + s.head_dsp[6] * s.head_dsp[6] +
                                   s.head_dsp[7] * s.head_dsp[7]);
    EXPECT_NEAR(logged[v][3], moved, 1e-3 * moved) << "Maximum resulting displ";
  }
}


// ---- the signs docs/README.md states, held against the same runs ---------------------------------------

// The index of the unit load of kLoads whose vector the page names ("FX = +1"), or -1.
int load_named(const std::string& head_load) {
  static const std::regex named(R"((FX|FY|FZ|MX|MY|MZ)\s*=\s*\+1)");
  std::smatch m;
  if (!std::regex_search(head_load, m, named)) return -1;
  const std::string c = m[1];
  for (std::size_t v = 0; v < kLoads.size(); ++v) {
    if (c == std::string(kLoads[v].label).substr(5)) return static_cast<int>(v);
  }
  return -1;
}

// The sign a cell of the sign table gives ("+", "**-**", "+ (settles)", "0").
int sign_of_cell(const std::string& cell) {
  for (const char c : cell) {
    if (c == '+') return 1;
    if (c == '-') return -1;
    if (c == '0') return 0;
  }
  return 2;  // no sign at all
}

std::vector<docstest::Statement> sign_section_rows() {
  std::vector<docstest::Statement> rows;
  for (const docstest::Statement& s : docstest::page_statements("README.md")) {
    if (s.form == docstest::Form::TableRow && !s.headings.empty() && s.headings.back() == "What the printed signs mean") {
      rows.push_back(s);
    }
  }
  return rows;
}

// The table of head loads and the signs of the head displacements: every row and column of the page's
// table against the run of that unit load.
TEST(Signs, TheSignTableOfThePageIsWhatUnitLoadsGive) {
  const UnitRuns& runs = unit_runs();
  ASSERT_TRUE(runs.ok);
  std::vector<std::string> columns;
  std::set<int> rows_seen;
  for (const docstest::Statement& s : sign_section_rows()) {
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (!cells.empty() && cells[0] == "head load") {
      columns.assign(cells.begin() + 1, cells.end());
      continue;
    }
    const int v = cells.empty() ? -1 : load_named(cells[0]);
    if (v < 0 || columns.empty()) continue;
    SCOPED_TRACE(s.where("docs/README.md") + ": " + s.text);
    rows_seen.insert(v);
    ASSERT_EQ(cells.size(), columns.size() + 1);
    const std::vector<double>& dsp = runs.shown[static_cast<std::size_t>(v)].head_dsp;
    double largest = 0.0;
    for (int j = 0; j < 6; ++j) largest = std::max(largest, std::fabs(dsp[static_cast<std::size_t>(5 + j)]));
    static const char* const kColumns[6] = {"X-DSP", "Y-DSP", "Z-DSP", "XX-ROT", "YY-ROT", "ZZ-ROT"};
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const auto at = std::find(std::begin(kColumns), std::end(kColumns), columns[c]);
      ASSERT_NE(at, std::end(kColumns)) << "a column of the sign table: " << columns[c];
      const double d = dsp[static_cast<std::size_t>(5 + (at - std::begin(kColumns)))];
      const int stated = sign_of_cell(cells[c + 1]);
      ASSERT_NE(stated, 2) << columns[c] << ": " << cells[c + 1];
      const int shown = std::fabs(d) <= 1e-3 * largest ? 0 : sign(d);
      EXPECT_EQ(shown, stated) << columns[c] << " printed " << d << ", the page says " << cells[c + 1];
    }
  }
  EXPECT_EQ(rows_seen.size(), 6u) << "a row of the sign table for each of FX, FY, FZ, MX, MY, MZ = +1";
}

// The rows of "quantity (where printed) | positive when": each sign a row states, read from its words and
// held against the unit loads. A row whose words are no longer found fails, so that a changed sign cannot
// pass as a changed wording.
struct SignRow {
  const char* quantity;  // a piece of the row's first cell
  const char* stated;    // in its second cell; group 1 the sign word or value
  // Checks the runs against the sign the page's words give (group 1 of `stated`).
  std::function<void(const UnitRuns&, const std::string&)> check;
};

int load(const char* label) {
  for (std::size_t v = 0; v < kLoads.size(); ++v) {
    if (std::string(kLoads[v].label) == label) return static_cast<int>(v);
  }
  return -1;
}
const Shown& run_of(const UnitRuns& r, const char* label) { return r.shown.at(static_cast<std::size_t>(load(label))); }
int word_sign(const std::string& w) {
  if (w == "positive" || w == "positively" || w == "+1" || w == "+" || w == "compression" || w == "down" || w == ">") return 1;
  if (w == "negative" || w == "negatively" || w == "-1" || w == "-" || w == "tension" || w == "up" || w == "<") return -1;
  return 0;
}

const std::vector<SignRow>& sign_rows() {
  static const std::vector<SignRow> rows = {
      {"head loads", R"(FZ ([<>]) 0 pushes the pile down)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FZ").head_dsp[7]), word_sign(w)) << "Z-DSP under FZ = +1";
       }},
      {"RESULTING/INCREMENTAL DISPLACEMENTS", R"(the head moves along / turns about the (positive|negative) global axis)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FX").head_dsp[5]), word_sign(w)) << "X-DSP under FX = +1";
         EXPECT_EQ(sign(run_of(r, "UNIT MZ").head_dsp[10]), word_sign(w)) << "ZZ-ROT under MZ = +1";
       }},
      {"RESULTING/INCREMENTAL DISPLACEMENTS", R"(Z-DSP ([<>]) 0 is a settlement)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FZ").head_dsp[7]), word_sign(w)) << "Z-DSP under a push";
         EXPECT_EQ(sign(run_of(r, "UNIT PULL").head_dsp[7]), -word_sign(w)) << "Z-DSP under a pull";
       }},
      {"RESULTING/INCREMENTAL FORCES", R"(applies to the pile head is along or about the (positive|negative) global axis)",
       [](const UnitRuns& r, const std::string& w) {
         for (std::size_t v = 0; v < kLoads.size(); ++v) {
           for (std::size_t j = 0; j < 6; ++j) {
             EXPECT_NEAR(r.shown[v].head_frc[5 + j], word_sign(w) * kLoads[v].load[j], 1e-4) << kLoads[v].label;
           }
         }
       }},
      {"PILE DISPLACEMENTS GLOBAL", R"(moves along the (positive|negative) global axis)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FX").along[0][5]), word_sign(w)) << "x at the head under FX = +1";
         EXPECT_EQ(sign(run_of(r, "UNIT FY").along[0][6]), word_sign(w)) << "y at the head under FY = +1";
       }},
      {"MOMENTS BELOW NODE", R"(about the (positive|negative) pile axis 1 or 2)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_NEAR(run_of(r, "UNIT MX").along[0][11], word_sign(w) * 1.0, 1e-3) << "XX-LOCAL below the head under MX = +1";
         EXPECT_NEAR(run_of(r, "UNIT MY").along[0][12], word_sign(w) * 1.0, 1e-3) << "YY-LOCAL below the head under MY = +1";
       }},
      {"MOMENTS BELOW NODE", R"(under FX = \+1 at the head of a vertical pile YY-LOCAL at depth z is ([+-]?)z)",
       [](const UnitRuns& r, const std::string& w) {
         const int s = w == "-" ? -1 : 1;
         EXPECT_NEAR(run_of(r, "UNIT FX").along[1][12], s * 1.0, 0.1) << "YY-LOCAL 1.0 below the head under FX = +1";
       }},
      {"MOMENTS BELOW NODE", R"(under MY = \+1 it starts at ([+-]1))",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_NEAR(run_of(r, "UNIT MY").along[0][12], word_sign(w) * 1.0, 1e-3) << "YY-LOCAL below the head under MY = +1";
       }},
      {"AXIAL FORCE", R"(^(compression|tension)$)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_NEAR(run_of(r, "UNIT FZ").along[0][13], word_sign(w) * 1.0, 1e-3) << "AXIAL FORCE under a push";
         EXPECT_NEAR(run_of(r, "UNIT PULL").along[0][13], -word_sign(w) * 1.0, 1e-3) << "AXIAL FORCE under a pull";
         EXPECT_NEAR(run_of(r, "UNIT FZ").summary[2], word_sign(w) * 1.0, 0.01) << "AXL-FRC under a push";
       }},
      {"SHEAR BELOW NODE", R"(applies to the part below is along the (positive|negative) pile axis)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_NEAR(run_of(r, "UNIT FX").shear[0][3], word_sign(w) * 1.0, 0.01) << "X-LOCAL below the head under FX = +1";
         EXPECT_NEAR(run_of(r, "UNIT FY").shear[0][4], word_sign(w) * 1.0, 0.01) << "Y-LOCAL below the head under FY = +1";
       }},
      {"SHEAR BELOW NODE", R"(FX = \+1 at a vertical pile's head gives about ([+-]1) below the head)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_NEAR(run_of(r, "UNIT FX").shear[0][3], word_sign(w) * 1.0, 0.01) << "X-LOCAL below the head under FX = +1";
       }},
      {"MAX STRESS", R"(given a minus sign when the axial force is (tension|compression))",
       [](const UnitRuns& r, const std::string& w) {
         // The pull gives tension; the push compression: the stated one is the negative one.
         const int pull = w == "tension" ? -1 : 1;
         EXPECT_EQ(sign(run_of(r, "UNIT PULL").shear[0][5]), pull) << "MAX STRESS under a pull";
         EXPECT_EQ(sign(run_of(r, "UNIT FZ").shear[0][5]), -pull) << "MAX STRESS under a push";
         EXPECT_EQ(sign(run_of(r, "UNIT PULL").summary[6]), pull) << "HEAD STRESS under a pull";
         EXPECT_GT(run_of(r, "UNIT MX").shear[0][5], 0.0) << "MAX STRESS of a moment alone: a size";
       }},
      {"CONTACT STRESSES BETWEEN PILE AND SOIL", R"(presses on the soil in the (positive|negative) axis direction)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FX").shear[1][6]), word_sign(w)) << "X-LOCAL under FX = +1";
         EXPECT_EQ(sign(run_of(r, "UNIT FY").shear[1][7]), word_sign(w)) << "Y-LOCAL under FY = +1";
       }},
      {"contact stress AXIAL", R"(the pile moves along axis 3 \((down|up), for a vertical pile\))",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FZ").shear[1][8]), word_sign(w)) << "AXIAL under a push";
         EXPECT_EQ(sign(run_of(r, "UNIT PULL").shear[1][8]), -word_sign(w)) << "AXIAL under a pull";
       }},
      {"contact stress TORSION", R"(the pile twists (positively|negatively) about axis 3)",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT MZ").shear[1][9]), word_sign(w)) << "TORSION under MZ = +1";
       }},
      {"LAT-FRC, LAT-MOM, LAT-DSP, LAT-ROT", R"((never negative))",
       [](const UnitRuns& r, const std::string&) {
         for (std::size_t v = 0; v < kLoads.size(); ++v) {
           for (const std::size_t j : {3u, 4u, 10u, 11u}) EXPECT_GE(r.shown[v].summary[j], 0.0) << kLoads[v].label;
         }
       }},
      {"AXL-MOM, AXL-DSP, AXL-ROT", R"(axial displacement \((down|up) for a vertical pile\))",
       [](const UnitRuns& r, const std::string& w) {
         EXPECT_EQ(sign(run_of(r, "UNIT FZ").summary[9]), word_sign(w)) << "AXL-DSP under a push";
         EXPECT_EQ(sign(run_of(r, "UNIT MZ").summary[12]), 1) << "AXL-ROT under MZ = +1";
       }},
      {"Maximum pile compression", R"(the (largest) and the smallest AXL-FRC over the piles)",
       [](const UnitRuns& r, const std::string&) {
         const std::size_t pull = static_cast<std::size_t>(load("UNIT PULL"));
         EXPECT_NEAR(r.logged[pull][1], r.shown[pull].summary[2], 0.01) << "compression: the pile's AXL-FRC";
         EXPECT_LT(r.logged[pull][2], 0.0) << "tension under a pull: negative";
       }},
  };
  return rows;
}

TEST(Signs, TheSignRowsOfThePageAreWhatUnitLoadsGive) {
  const UnitRuns& runs = unit_runs();
  ASSERT_TRUE(runs.ok);
  const std::vector<docstest::Statement> rows = sign_section_rows();
  for (const SignRow& c : sign_rows()) {
    SCOPED_TRACE(std::string(c.quantity) + ": " + c.stated);
    std::size_t found = 0;
    for (const docstest::Statement& s : rows) {
      const std::vector<std::string> cells = docstest::cells_of(s.text);
      if (cells.size() != 2 || cells[0].find(c.quantity) == std::string::npos) continue;
      std::smatch m;
      if (!std::regex_search(cells[1], m, std::regex(c.stated))) continue;
      ++found;
      SCOPED_TRACE(s.where("docs/README.md") + ": " + cells[1]);
      c.check(runs, m[1]);
    }
    EXPECT_EQ(found, 1u) << "the row of the page that states this sign, in these words";
  }
}

}  // namespace
