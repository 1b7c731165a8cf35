// One vertical pile made by the three programs in a row (BURMET, WODRIX, TERLAN in one temporary
// directory) and checked against the closed forms of a beam and of a bar on uniform linear springs.
//
// The pile: head at the mudline (level 0, levels growing downwards), free tip (tip code 0), no unit
// weights anywhere (steel, contents, soil), no interaction, one tube section whose axial and bending
// stiffnesses are given and whose given shear stiffness is so large that the beam has no shear
// deformation. The soil: clay layers of 1.0 each, one soil type per layer, LINEAR curves (code 100).
//
// The elements are graded: a head spring acts only below the scour level, so the head node has none and
// the top element carries its spring as a triangle from 0 at the head. With elements of equal length h
// that costs about beta h of the head deflection (5 % with 100 elements at beta L = 5); the first elements
// are therefore very short (beta h below 0.003) and the elements grow with depth, where the pile hardly
// moves.
//
// Lateral case: in each layer the design strength SURED is chosen so that the LINEAR p-y curve has the
// same slope k per unit length in every layer. The curve passes through pu = Kc SURED at 0.1 D, so
// k = Kc SURED / 0.1, with Brinch Hansen's Kc of pure clay evaluated here at the layer's equivalent depth
// with the generator's single-precision constants. Head deflection and rotation for a head shear alone,
// a head moment alone and both together in the other plane are compared with Hetenyi's semi-infinite beam:
// y0 = 2 H beta / k + 2 M beta^2 / k, theta0 = 2 H beta^2 / k + 4 M beta^3 / k, beta = (k / (4 EI))^(1/4)
// (at beta L >= 5 the finite free beam differs from these by less than 0.1 %).
//
// Axial case: one TCMP, TZDRAT, SIGTIP and QZDRAT over the depth, with material factors for skin friction
// and tip resistance, so tc = TCMP / SFSKF and qc = SIGTIP / SFSIGT; shaft spring kt = pi D tc / (TZDRAT D)
// per unit length, tip spring Kb = (pi D^2 / 4) qc / (QZDRAT D). The head stiffness is compared with the
// bar on springs: K = EA a (Kb + EA a tanh(a L)) / (EA a + Kb tanh(a L)), a = sqrt(kt / EA).
//
// Tolerance 1 % in both cases: it covers the discretisation (the head triangle above, the piecewise
// linear springs between nodes) and the single-precision constants of the curve methods (0.1 of the
// curve's point, 1.58 of Kc), which the closed forms here take in the same rounding.
//
// Axes of the analysis: x, y, z right-handed, z downwards (the level axis); rotations by the right-hand
// rule. So a shear +Fx bends the pile with du_x/dz < 0 at the head (rotation YY negative), a moment +MY
// turns the head with du_x/dz > 0 and pushes it back in -x; in the y-z plane the rotation XX is -du_y/dz,
// so +Fy and +MX both move the head in +y and turn it positively about x.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/record_files.hpp"
#include "tests/support/burmet_deck.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr double kPi = 3.141592653589793;
// Constants of the curve methods, single precision as the generator holds them.
const double kSingle0p1 = static_cast<double>(0.1f);    // p-y: the curve's point at 0.1 D
const double kSingle1p58 = static_cast<double>(1.58f);  // Kc: depth factor dc
const double kSingle4p09 = static_cast<double>(4.09f);

// Brinch Hansen's earth-pressure coefficient Kc at depth x for diameter D in clay (friction angle 0): the
// limits Kc0 = pi/2 + 1 at the surface and Kc-inf = (pi + 2) dc deep down, joined by the factor alpha-c.
double brinch_hansen_kc(double x, double D) {
  const double phi = 0.0;
  const double t = std::tan(phi);
  const double b = 0.7853981633974483 + phi / 2.0;
  const double kc0 = kPi / 2.0 + 1.0;
  const double dc = kSingle1p58 + kSingle4p09 * t * t * t * t;
  const double nc = kPi + 2.0;
  const double kc_inf = nc * dc;
  const double alpha_c = kc0 / (kc_inf - kc0) * 2.0 * std::sin(b);
  const double r = x / D;
  return (kc0 + kc_inf * alpha_c * r) / (1.0 + alpha_c * r);
}

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// ---- the case -------------------------------------------------------------------------------------------

struct Segment {
  double length;
  int nel;
};

// 100 elements over 28.0: 10 of 0.01, 15 of 0.06, 25 of 0.16, 50 of 0.46.
const std::vector<Segment> kGradedPile = {{0.1, 10}, {0.9, 15}, {4.0, 25}, {23.0, 50}};
constexpr double kPileLength = 28.0;
constexpr int kLayers = 30;  // layers of 1.0 down to 30.0, below the tip

struct HeadLoad {
  const char* label;
  std::array<double, 6> load;  // Fx, Fy, Fz, MX, MY, MZ at the head
  std::vector<double> qtot;    // the increments' total load factors
};

struct PileCase {
  const char* title;
  double D = 1.0;
  double EA = 0.0, EI = 0.0, GA = 1.0e14;  // given section stiffnesses
  double k_lateral = 0.0;                  // slope of every p-y curve per unit length; 0: a constant SURED
  double su_constant = 50.0;
  double sfskf = 1.0, sfsigt = 1.0;
  double tcmp = 10.0, tzdrat = 0.01, sigtip = 100.0, qzdrat = 0.05;
  std::vector<HeadLoad> vectors;
};

// The equivalent depth of layer nl as the generator takes it: the middle of the layer below the surface.
double layer_depth(int nl) {
  const double bottom = nl, top = nl - 1;
  return bottom - (bottom - top) * 0.5;
}

double layer_su(const PileCase& c, int nl) {
  if (c.k_lateral <= 0.0) return c.su_constant;
  return c.k_lateral * kSingle0p1 / brinch_hansen_kc(layer_depth(nl), c.D);
}

std::string burmet_input(const PileCase& c) {
  std::ostringstream s;
  s << c.title << "\n\n CONTROL SECTION\n1.0\n1.0\n" << kLayers << "\n2\n" << kLayers
    << "\n0\n1\n10.0\n101.3\n0.0\n100.0\n1\n0\n";
  s << "\n MATERIAL COEFFICIENTS SECTION\n1.0\n1.0\n" << num(c.sfskf) << "\n" << num(c.sfsigt) << "\n";
  s << "\n PILE DIAMETER AND GROUP EFFECTS\n1\n" << num(c.D) << "\n20000.0\n0.0\n0.3\n";
  s << "\n SOIL SURFACE AND GROUND WATER\n0.0\n0.0\n0.0\n0.0\n-50.0\n0.0\n";
  s << "\n LOADS AT SOIL SURFACE SECTION\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  s << "\n SOIL TYPE AND PROPERTY SECTION\n  TYPE GAMTOT PHI SU0 SU100 EPS50 OCR APIJ OPEN TRES/TMAX TZZRES\n";
  for (int nl = 1; nl <= kLayers; ++nl) {
    const std::string su = num(layer_su(c, nl));
    s << nl << " 0.0 0.0 " << su << " " << su << " 0.02 1.0 0.5 0 0.0 0.0\n";
  }
  const std::string row = " " + num(c.tcmp) + " " + num(c.tcmp) + " 1.0E4 " + num(c.tzdrat) + " " +
                          num(c.sigtip) + " 0.3 " + num(c.qzdrat) + "\n";
  s << "\n SKIN FRICTION AND TIP RESISTANCE\n2.0\n0.5\n ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D\n";
  s << "0.0" << row << "100.0" << row;
  s << "\n SOIL LAYER DIVISIONS AND CODES\n  ONE ROW PER LAYER:\n  FIRST AND LAST LAYER, SOIL TYPE,\n"
       "  BOTTOM LEVEL,\n  P-Y, T-Z AND Q-Z METHOD CODES\n";
  for (int nl = 1; nl <= kLayers; ++nl) s << nl << " " << nl << " " << nl << " " << nl << ".0 100 100 100\n";
  s << testsupport::burmet_deck_end();
  return s.str();
}

std::string wodrix_input(const PileCase& c) {
  std::ostringstream s;
  s << c.title << "\n\n  CONTROL SECTION\n1.0\n1.0\n1\n1\n1\n" << kGradedPile.size() << "\n" << c.vectors.size()
    << "\n2\n0\n";
  // No yield stress (no element is ever softened), no unit weight, no temperature strain.
  s << "\n  MATERIAL TYPES SECTION\n  NUM  EMOD  GMOD  SIGYLD  GAMMA  EPSTMP\n1 2.1E8 8.1E7 0.0 0.0 0.0\n";
  s << "\n  CROSS SECTION TYPE DATA\n  NUM MAT  D  T  EA  EI  GA  GJ  GAMFL\n1 1 " << num(c.D) << " 0.05 "
    << num(c.EA) << " " << num(c.EI) << " " << num(c.GA) << " 0 0\n";
  s << "\n  PILE SEGMENT TYPE DATA\n  NUM FIRST LAST LENGTH NEL\n";
  for (std::size_t u = 0; u < kGradedPile.size(); ++u) {
    s << u + 1 << " 1 1 " << num(kGradedPile[u].length) << " " << kGradedPile[u].nel << "\n";
  }
  s << "\n  PILE GEOMETRY SECTION\n  NP NGEN NSYM XH YH ZH XT YT ZT\n1 0 0 0 0 0 0 0 " << num(kPileLength) << "\n";
  s << "  SEGMENT TABLE  NP NSEG TYPES\n1 " << kGradedPile.size();
  for (std::size_t u = 0; u < kGradedPile.size(); ++u) s << " " << u + 1;
  s << "\n  TIP/FIX TABLE  NP1 NP2 ITIP IFIX\n1 1 0 0\n";
  s << "\n  SPECIAL PILE NODE VALUES\n  NP1 NP2 ND1 ND2 CODE VALUES\n0 0 0 0 0 0 0 0 0 0 0\n";
  s << "\n  LOAD VECTOR SECTION\n";
  for (const HeadLoad& v : c.vectors) {
    s << v.label << "\n1\n1.0\n  NP FX FY FZ MX MY MZ\n1";
    for (double f : v.load) s << " " << num(f);
    s << "\n";
  }
  s << "END\n";
  return s.str();
}

// Head tables and INTERF.15 asked at every increment; every load vector starts unloaded (KEEP 0).
std::string terlan_input(const PileCase& c) {
  std::ostringstream s;
  s << c.title << "\n\n CONTROL SECTION\n1.0\n1.0\n1\n1\n0\n1\n" << kLayers << "\n0\n" << c.vectors.size()
    << "\n0\n0\n0\n0\n0 0 0 0 0\n";
  s << "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  s << "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  s << "\n INTERACTION AND PILE SCOUR\n0\n30.0\n FIRST LAST LEVEL\n1 1 0.0\n";
  s << "\n POINT FORCES\n0\n NO POINT FORCES\n";
  s << "\n LOAD APPLICATION\n0.0 0.0 0.0\n VEC NINC KEEP LOAD SOIL PFRC\n";
  for (std::size_t v = 0; v < c.vectors.size(); ++v) {
    s << v + 1 << " " << c.vectors[v].qtot.size() << " 0 1.0 0.0 0.0\n";
  }
  s << " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (std::size_t v = 0; v < c.vectors.size(); ++v) {
    for (std::size_t i = 0; i < c.vectors[v].qtot.size(); ++i) {
      s << v + 1 << " " << i + 1 << " 30 11 1000 0 " << num(c.vectors[v].qtot[i]) << " 0.001 0 0 0 0 0 0\n";
    }
  }
  s << "END\n";
  return s.str();
}

// ---- running the chain and reading its results ----------------------------------------------------------

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// Runs the three programs; each must end with status 0 and its normal exit as the last line of its log.
void run_chain(const testsupport::TempDir& dir, const PileCase& c) {
  testsupport::write_file(dir.file("BURMET.INP"), burmet_input(c));
  testsupport::write_file(dir.file("WODRIX.INP"), wodrix_input(c));
  testsupport::write_file(dir.file("TERLAN.INP"), terlan_input(c));
  for (const auto& [name, exe] : {std::pair<std::string, std::string>{"BURMET", testsupport::burmet_exe()},
                                  {"WODRIX", testsupport::wodrix_exe()}, {"TERLAN", testsupport::terlan_exe()}}) {
    const testsupport::RunResult r = testsupport::run_program(exe, {"/RUN-MODE=BATCH"}, dir.path());
    ASSERT_EQ(r.exit_status, 0) << name << "\n" << r.err << testsupport::read_file(dir.file(name + ".MLG"));
    ASSERT_EQ(testsupport::last_line(dir.file(name + ".MLG")), " NORMAL EXIT FROM " + name);
  }
  std::size_t increments = 0;
  for (const HeadLoad& v : c.vectors) increments += v.qtot.size();
  EXPECT_EQ(count_of(testsupport::read_file(dir.file("TERLAN.LIS")), " CONV CRIT SATISFIED AFTER"), increments);
}

// PYSUM row 2 (the largest slope of the p-y curve, per unit of projected area) of every layer of SOIL.10,
// one diameter: records label, counts, then per layer its layer record and the curve head, the p-y and
// t-z curves, and the q-z curve with the summary (23 pairs, then the rows K = 1..3 of PYSUM, TZSUM, QZSUM).
std::vector<double> soil_py_slopes(const std::string& path) {
  const std::vector<std::string> records = testsupport::framed_records(testsupport::read_file(path));
  std::vector<double> slopes;
  if (records.size() < 2) return slopes;
  EXPECT_EQ(testsupport::i32_at(records[1], 8), 1) << "one diameter";
  const int layers = testsupport::i32_at(records[1], 0);
  for (int nl = 1; nl <= layers; ++nl) {
    const std::size_t q = 2 + 4 * static_cast<std::size_t>(nl - 1) + 3;
    if (q >= records.size() || records[q].size() != 55 * 8) {
      ADD_FAILURE() << "layer " << nl << ": no q-z and summary record";
      break;
    }
    slopes.push_back(testsupport::f64_at(records[q], (46 + 3) * 8));
  }
  return slopes;
}

struct Head {
  std::array<double, 6> dsp{}, frc{};
};

// The resulting head values of pile 1 in the listing's head tables of the last increment of load vector v
// (the tables of the last increment before the next load vector's heading), to the listing's 5 digits.
Head listing_head(const std::string& lis, int v) {
  char mark[64];
  std::snprintf(mark, sizeof mark, " LOAD VECTOR NUMBER =%4d", v + 2);
  const std::size_t end = lis.find(mark);
  Head h;
  const auto row = [&](const std::string& heading, std::array<double, 6>& out) {
    const std::size_t at = lis.rfind(heading, end);
    ASSERT_NE(at, std::string::npos) << heading;
    const std::size_t pick = lis.find("\n   1   0", at);
    ASSERT_NE(pick, std::string::npos);
    std::istringstream in(lis.substr(pick + 1, lis.find('\n', pick + 1) - pick - 1));
    double pile = 0, con = 0, x = 0, y = 0, z = 0;
    in >> pile >> con >> x >> y >> z;
    for (double& value : out) in >> value;
    ASSERT_FALSE(in.fail()) << lis.substr(pick, 140);
  };
  row(" PILE HEAD GLOBAL RESULTING DISPLACEMENTS", h.dsp);
  row(" PILE HEAD GLOBAL RESULTING FORCES", h.frc);
  return h;
}

// The head values of pile 1 on INTERF.15 (record 2 of 1024 bytes: six pairs of displacement and force).
Head interface_head(const std::string& path) {
  const std::string raw = testsupport::read_file(path);
  Head h;
  EXPECT_GE(raw.size(), 2u * 1024u);
  if (raw.size() < 2u * 1024u) return h;
  for (std::size_t k = 0; k < 6; ++k) {
    h.dsp[k] = testsupport::f64_at(raw, 1024 + 16 * k);
    h.frc[k] = testsupport::f64_at(raw, 1024 + 16 * k + 8);
  }
  return h;
}

double relative(double got, double want) { return std::abs(got - want) / std::abs(want); }

// ---- lateral --------------------------------------------------------------------------------------------

constexpr double kLateralK = 1.0e4;  // per unit length
constexpr double kLateralEI = 1.0e6;
constexpr double kShear = 100.0;
constexpr double kMoment = 500.0;

PileCase lateral_case() {
  PileCase c;
  c.title = "ONE PILE IN CLAY OF EQUAL LATERAL SLOPE: HEAD SHEAR, HEAD MOMENT";
  c.EA = 3.0e7;
  c.EI = kLateralEI;
  c.k_lateral = kLateralK;
  c.vectors = {{"SHEAR FX ALONE", {kShear, 0, 0, 0, 0, 0}, {0.5, 1.0}},
               {"MOMENT MY ALONE", {0, 0, 0, 0, kMoment, 0}, {1.0}},
               {"SHEAR FY AND MOMENT MX", {0, kShear, 0, kMoment, 0, 0}, {1.0}}};
  return c;
}

TEST(SinglePile, LateralHeadMatchesHetenyiBeam) {
  const PileCase c = lateral_case();
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(run_chain(dir, c));

  // The generator's curves have the slope k in every layer (the closed form's one foundation modulus).
  const std::vector<double> slopes = soil_py_slopes(dir.file("SOIL.10"));
  ASSERT_EQ(slopes.size(), static_cast<std::size_t>(kLayers));
  for (std::size_t nl = 0; nl < slopes.size(); ++nl) {
    EXPECT_LT(relative(slopes[nl] * c.D, slopes[0] * c.D), 1e-9) << "layer " << nl + 1 << " against layer 1";
    EXPECT_LT(relative(slopes[nl] * c.D, kLateralK), 1e-9) << "layer " << nl + 1 << ": " << slopes[nl] * c.D;
  }

  const double k = kLateralK, beta = std::pow(k / (4.0 * kLateralEI), 0.25);
  ASSERT_GE(beta * kPileLength, 5.0);
  const double y0_H = 2.0 * kShear * beta / k, th_H = 2.0 * kShear * beta * beta / k;
  const double y0_M = 2.0 * kMoment * beta * beta / k, th_M = 4.0 * kMoment * beta * beta * beta / k;
  // Displacement and rotation components of each vector: (x, YY) for Fx and MY, (y, XX) for Fy with MX.
  struct Want {
    int u, r;
    double u0, r0;
  };
  const Want want[3] = {{0, 4, y0_H, -th_H}, {0, 4, -y0_M, th_M}, {1, 3, y0_H + y0_M, th_H + th_M}};
  // 1 %: the discretisation (mostly the head element's triangle of spring, about beta h = 0.2 %) and the
  // single-precision constants of the curves, which k above already takes in their rounding.
  const std::string lis = testsupport::read_file(dir.file("TERLAN.LIS"));
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(c.vectors[v].label);
    const Head h = listing_head(lis, v);
    EXPECT_LT(relative(h.dsp[want[v].u], want[v].u0), 0.01) << h.dsp[want[v].u] << " against " << want[v].u0;
    EXPECT_LT(relative(h.dsp[want[v].r], want[v].r0), 0.01) << h.dsp[want[v].r] << " against " << want[v].r0;
    for (int j = 0; j < 6; ++j) {
      if (j != want[v].u && j != want[v].r) {
        EXPECT_LT(std::abs(h.dsp[j]), 1e-3 * std::abs(want[v].u0)) << j;
      }
      EXPECT_NEAR(h.frc[j], c.vectors[v].load[j], 1e-4 * (kShear + kMoment)) << j;
    }
    std::printf("%s: displacement %.6e (closed form %.6e, %+.3f %%), rotation %.6e (%.6e, %+.3f %%)\n",
                c.vectors[v].label, h.dsp[want[v].u], want[v].u0,
                100.0 * (h.dsp[want[v].u] - want[v].u0) / std::abs(want[v].u0), h.dsp[want[v].r], want[v].r0,
                100.0 * (h.dsp[want[v].r] - want[v].r0) / std::abs(want[v].r0));
  }
  // INTERF.15 holds the last increment at full precision, as the listing shows it.
  const Head last = interface_head(dir.file("INTERF.15"));
  const Head shown = listing_head(lis, 2);
  for (int j = 0; j < 6; ++j) {
    EXPECT_NEAR(last.dsp[j], shown.dsp[j], 1e-4 * std::abs(y0_H)) << j;
    EXPECT_NEAR(last.frc[j], c.vectors[2].load[j], 1e-9 * (kShear + kMoment)) << j;
  }
}

// ---- axial ----------------------------------------------------------------------------------------------

constexpr double kAxialLoad = 1000.0;

PileCase axial_case() {
  PileCase c;
  c.title = "ONE PILE ON LINEAR T-Z AND Q-Z CURVES: HEAD FORCE";
  c.EA = 2.0e6;
  c.EI = kLateralEI;
  c.k_lateral = kLateralK;
  c.sfskf = 1.25;
  c.sfsigt = 1.5;
  c.tcmp = 20.0;
  c.tzdrat = 0.01;
  c.sigtip = 6000.0;
  c.qzdrat = 0.05;
  c.vectors = {{"AXIAL COMPRESSION FZ", {0, 0, kAxialLoad, 0, 0, 0}, {0.5, 1.0}}};
  return c;
}

TEST(SinglePile, AxialHeadStiffnessMatchesBarOnSprings) {
  const PileCase c = axial_case();
  testsupport::TempDir dir;
  ASSERT_NO_FATAL_FAILURE(run_chain(dir, c));

  const double tc = c.tcmp / c.sfskf, qc = c.sigtip / c.sfsigt;
  const double kt = kPi * c.D * tc / (c.tzdrat * c.D);
  const double kb = kPi * c.D * c.D / 4.0 * qc / (c.qzdrat * c.D);
  const double a = std::sqrt(kt / c.EA), th = std::tanh(a * kPileLength);
  const double K = c.EA * a * (kb + c.EA * a * th) / (c.EA * a + kb * th);
  // The tip spring carries a share of the load that the tolerance cannot hide.
  ASSERT_GT(relative(K, c.EA * a * th), 0.05);

  // 1 %: the discretisation (the shaft spring missing above the head node's half element, the springs
  // linear between nodes) and the single-precision constants of the curves.
  const Head h = interface_head(dir.file("INTERF.15"));
  EXPECT_NEAR(h.frc[2], kAxialLoad, 1e-9 * kAxialLoad);
  const double got = h.frc[2] / h.dsp[2];
  EXPECT_LT(relative(got, K), 0.01) << got << " against " << K;
  std::printf("axial head stiffness %.6e (closed form %.6e, %+.3f %%)\n", got, K, 100.0 * (got - K) / K);
  const Head shown = listing_head(testsupport::read_file(dir.file("TERLAN.LIS")), 0);
  EXPECT_NEAR(shown.dsp[2], h.dsp[2], 1e-4 * h.dsp[2]);
}

}  // namespace
