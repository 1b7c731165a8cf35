// The head-mesh rule of docs/README.md ("Soil springs"), measured as the page states it: free-headed piles
// on uniform linear springs under a head shear, against Hetenyi's closed form of a beam on an elastic
// foundation, y0 = 2 H beta / k with beta = (k / (4 EI))^(1/4). The head node at the mudline has no
// spring, so the reaction on the first element rises from nothing at the head; the missing triangle,
// k y0 h / 2 against the head shear H = k y0 / (2 beta), makes the head deflection too large by beta h.
//
// The case, one run of the three programs: one soil layer with a manual p-y curve that is a straight line
// (slope k per unit length for the diameter 1.0), one section of given EA and EI and a shear stiffness so
// large that the beam has no shear deformation, no weights, no interaction, the piles 100 m apart; one
// pile per mesh of the page, each with the head shear H in one increment. The soil values, the pile's
// length and the head shear are read from the page, as are the first elements and the errors it gives
// for them, each compared to the page's printed digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/burmet_deck.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

std::string group(const std::string& text, const std::string& pattern, std::size_t n = 1) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "the page does not say \"" << pattern << "\"";
    return "0";
  }
  return m[n];
}

// "0.4, 0.2, 0.1, 0.05 and 0.02" as its numbers.
std::vector<double> number_list(std::string text) {
  for (const std::string sep : {", ", " and "}) {
    for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep)) {
      text.replace(at, sep.size(), " ");
    }
  }
  return testsupport::numbers_of_words(text);
}

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// A value as the page prints it, to `decimals` decimals.
double rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

struct Segment {
  double length;
  int nel;
};
using Mesh = std::vector<Segment>;

struct Soil {
  double k, EI, H, L;
};

std::string burmet_input(const Soil& s) {
  std::ostringstream d;
  d << "ONE LAYER OF LINEAR SPRINGS\n\n CONTROL SECTION\n1.0\n1.0\n1\n2\n1\n0\n1\n10.0\n101.3\n0.0\n200.0\n0\n0\n";
  d << "\n MATERIAL COEFFICIENTS SECTION\n1.0\n1.0\n1.0\n1.0\n";
  d << "\n PILE DIAMETER AND GROUP EFFECTS\n1\n1.0\n0.0\n0.0\n0.3\n";
  d << "\n SOIL SURFACE AND GROUND WATER\n0.0\n0.0\n0.0\n0.0\n-50.0\n0.0\n";
  d << "\n LOADS AT SOIL SURFACE SECTION\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  d << "\n SOIL TYPE AND PROPERTY SECTION\n  TYPE GAMTOT PHI SU0 SU100 EPS50 OCR APIJ OPEN TRES/TMAX TZZRES\n"
       "1 20.0 0.0 50.0 50.0 0.02 1.0 0.5 0 0.0 0.0\n";
  d << "\n SKIN FRICTION AND TIP RESISTANCE\n2.0\n0.5\n ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D\n"
       "0.0 10.0 10.0 1.0E4 0.01 100.0 0.3 0.05\n100.0 10.0 10.0 1.0E4 0.01 100.0 0.3 0.05\n";
  d << "\n SOIL LAYER DIVISIONS AND CODES\n  ONE ROW PER LAYER GROUP:\n  FIRST AND LAST LAYER, SOIL TYPE,\n"
       "  BOTTOM LEVEL,\n  FIRST LAST TYPE LEVEL PY TZ QZ\n1 1 1 "
    << num(s.L + 10.0) << " 0 100 100\n";
  // The p-y stress is the force per unit length over the diameter (1.0): k y, straight out to 10.
  d << "\n MANUAL P-Y DATA SECTION\n  LAYER DIAM N, STRESSES / DISPLACEMENTS\n1 1.0 2 0.0 " << num(10.0 * s.k)
    << "\n0.0 10.0\n";
  d << "\n P-Y DATA MODIFICATION SECTION\n  NONE\n0 0 0 0 0 0 0 0 0\n";
  d << testsupport::burmet_deck_end(false);
  return d.str();
}

std::string wodrix_input(const Soil& s, const std::vector<Mesh>& meshes) {
  std::size_t types = 0;
  for (const Mesh& m : meshes) types += m.size();
  std::ostringstream d;
  d << "BEAMS ON LINEAR SPRINGS\n\n  CONTROL SECTION\n1.0\n1.0\n" << meshes.size() << "\n1\n1\n" << types
    << "\n1\n2\n0\n";
  d << "\n  MATERIAL TYPES SECTION\n  MAT EMOD GMOD SIGYLD GAMMAT EPSTMP\n1 2.1E8 8.1E7 0.0 0.0 0.0\n";
  d << "\n  CROSS SECTION TYPE DATA\n  NUM MAT D T EA EI GA GJ GAMFL\n1 1 1.0 0.05 3.0E7 " << num(s.EI)
    << " 1.0E14 0 0\n";
  d << "\n  PILE SEGMENT TYPE DATA\n  NUM FIRST LAST LENGTH NEL\n";
  std::size_t type = 0;
  for (const Mesh& m : meshes) {
    for (const Segment& g : m) d << ++type << " 1 1 " << num(g.length) << " " << g.nel << "\n";
  }
  d << "\n  PILE GEOMETRY SECTION\n  NP NGEN NSYM XH YH ZH XT YT ZT\n";
  for (std::size_t p = 0; p < meshes.size(); ++p) {
    double length = 0.0;
    for (const Segment& g : meshes[p]) length += g.length;
    d << p + 1 << " 0 0 " << 100 * p << " 0.0 0.0 " << 100 * p << " 0.0 " << num(length) << "\n";
  }
  d << "  SEGMENT TABLE  NP NSEG SEG(1..NSEG)\n";
  type = 0;
  for (std::size_t p = 0; p < meshes.size(); ++p) {
    d << p + 1 << " " << meshes[p].size();
    for (std::size_t g = 0; g < meshes[p].size(); ++g) d << " " << ++type;
    d << "\n";
  }
  d << "  TIP/FIX TABLE  NP1 NP2 ITIP IFIX\n1 " << meshes.size() << " 0 0\n";
  d << "\n  SPECIAL PILE NODE VALUES\n  NP1 NP2 ND1 ND2 CODE VALUES\n0 0 0 0 0 0 0 0 0 0 0\n";
  d << "\n  LOAD VECTOR SECTION\nHEAD SHEAR\n" << meshes.size() << "\n1.0\n  NP FX FY FZ MX MY MZ\n";
  for (std::size_t p = 0; p < meshes.size(); ++p) d << p + 1 << " " << num(s.H) << " 0.0 0.0 0.0 0.0 0.0\n";
  d << "END\n";
  return d.str();
}

std::string terlan_input(std::size_t piles) {
  std::ostringstream d;
  d << "BEAMS ON LINEAR SPRINGS\n\n CONTROL SECTION\n1.0\n1.0\n" << piles << "\n" << piles
    << "\n0\n1\n1\n0\n1\n0\n0\n0\n0\n0 0 0 0 0\n";
  d << "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  d << "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  d << "\n INTERACTION AND PILE SCOUR\n0\n30.0\n FIRST LAST LEVEL\n1 " << piles << " 0.0\n";
  d << "\n POINT FORCES\n0\n NO POINT FORCES\n";
  d << "\n LOAD APPLICATION\n0.0 0.0 0.0\n VEC NINC KEEP LOAD SOIL PFRC\n1 1 0 1.0 0.0 0.0\n";
  d << " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n1 1 30 11 0 0 1.0 0.0000001 0 0 0 0 0 0\n";
  d << "END\n";
  return d.str();
}

// The X-DSP column of the last " PILE HEAD GLOBAL RESULTING DISPLACEMENTS" table, pile by pile.
std::vector<double> head_deflections(const std::string& listing, std::size_t piles) {
  const std::string text = testsupport::read_file(listing);
  const std::size_t at = text.rfind(" PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  std::vector<double> out;
  if (at == std::string::npos) return out;
  for (const std::string& line : testsupport::lines_of(text.substr(at))) {
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() == 11 && n[0] == static_cast<double>(out.size() + 1)) out.push_back(n[5]);
    if (out.size() == piles) break;
  }
  return out;
}

// The page's graded mesh: the first element h, elements of 0.05 down to 1, 0.2 down to 10, the rest of
// the 100 elements below.
Mesh graded(double h, double L) {
  const int upper = static_cast<int>(std::lround((1.0 - h) / 0.05));
  return {{h, 1}, {1.0 - h, upper}, {9.0, 45}, {L - 10.0, 99 - upper - 45}};
}

TEST(HeadMesh, HeadDeflectionIsTooLargeByBetaHOfTheFirstElement) {
  const std::string item = docstest::page_item("README.md", "- **Soil springs.**");
  const std::string number = R"(([0-9.]+(?:E[+-]?[0-9]+)?))";
  Soil s{};
  s.k = std::stod(group(item, "k = " + number + " kN/m2"));
  s.EI = std::stod(group(item, "EI = " + number + " kNm2"));
  s.L = std::stod(group(item, "free-headed pile " + number + " m long"));
  s.H = std::stod(group(item, "head shear of " + number + " kN"));
  const double beta = std::pow(s.k / (4.0 * s.EI), 0.25);
  const double y0 = 2.0 * s.H * beta / s.k;
  EXPECT_EQ(group(item, "so beta = ([0-9.]+) per m"), num(rounded(beta, 4)));
  EXPECT_EQ(group(item, R"(y0 = 2 H beta / k = ([0-9.]+) mm)"), num(rounded(1000.0 * y0, 3)));
  ASSERT_GE(beta * s.L, 8.0) << "a pile long enough for the semi-infinite beam";

  const std::vector<double> firsts = number_list(group(item, R"(a first element h = ([0-9., and]+) m)"));
  const std::vector<double> errors = number_list(group(item, R"(gives ([0-9., and]+) % too much)"));
  ASSERT_EQ(firsts.size(), errors.size());
  ASSERT_GE(firsts.size(), 3u);
  // "(beta h = 0.089 down to 0.0045)": the first and the last, each to the decimals the page prints.
  for (const auto& [n, h] : {std::pair<int, double>{1, firsts.front()}, {2, firsts.back()}}) {
    const std::string printed = group(item, R"(\(beta h = ([0-9.]+) down to ([0-9.]+)\))", static_cast<std::size_t>(n));
    const int decimals = static_cast<int>(printed.size() - printed.find('.') - 1);
    EXPECT_DOUBLE_EQ(std::stod(printed), rounded(beta * h, decimals)) << printed;
  }
  const double equal_h = std::stod(group(item, R"(100 equal elements of ([0-9.]+) m give)"));
  const double equal_error = std::stod(group(item, R"(100 equal elements of [0-9.]+ m give ([0-9.]+) %)"));
  const double five_error =
      std::stod(group(item, R"(100 equal elements over a length of 5 / beta \(beta h = 0.05\) ([0-9.]+) %)"));
  const double within = std::stod(group(item, R"(to within ([0-9.]+) % of the deflection)"));
  const double coarser = std::stod(group(item, R"(below gives ([0-9.]+) % more than with the mesh above)"));

  std::vector<Mesh> meshes;
  for (double h : firsts) meshes.push_back(graded(h, s.L));
  meshes.push_back({{s.L, static_cast<int>(std::lround(s.L / equal_h))}});
  meshes.push_back({{5.0 / beta, 100}});
  meshes.push_back({{0.02, 1}, {0.98, 49}, {4.0, 20}, {s.L - 5.0, 29}});  // 1.2 below 5
  meshes.push_back(graded(0.02, s.L));
  // The proviso: a short first element over long ones, and the same mesh halved.
  const std::string proviso = group(item, R"(a first element of ([0-9.]+) m followed by ([0-9]+) elements of ([0-9.]+) m)", 0);
  const double long_first = std::stod(group(proviso, R"(of ([0-9.]+) m followed)"));
  const int long_count = std::stoi(group(proviso, R"(by ([0-9]+) elements)"));
  const double long_h = std::stod(group(proviso, R"(elements of ([0-9.]+) m)"));
  ASSERT_NEAR(long_first + long_count * long_h, s.L, 1e-9) << "the page's mesh spans the pile";
  meshes.push_back({{long_first, 1}, {long_count * long_h, long_count}});
  meshes.push_back({{long_first, 2}, {long_count * long_h, 2 * long_count}});
  for (const Mesh& m : meshes) {
    int elements = 0;
    for (const Segment& g : m) elements += g.nel;
    ASSERT_LE(elements, 100);
  }

  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), burmet_input(s));
  testsupport::write_file(dir.file("WODRIX.INP"), wodrix_input(s, meshes));
  testsupport::write_file(dir.file("TERLAN.INP"), terlan_input(meshes.size()));
  const testsupport::RunResult r = docstest::run_chain(dir, true);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::vector<double> y = head_deflections(dir.file("TERLAN.LIS"), meshes.size());
  ASSERT_EQ(y.size(), meshes.size());
  const auto percent_over = [&](std::size_t p) { return 100.0 * (y[p] / y0 - 1.0); };

  // Each figure of the page to its digits (0.05 of a per cent either way), and the rule: the excess is
  // beta h of the first element, within the page's margin.
  for (std::size_t p = 0; p < firsts.size(); ++p) {
    EXPECT_NEAR(percent_over(p), errors[p], 0.05 + 1e-9) << "first element " << firsts[p];
    EXPECT_NEAR(percent_over(p), 100.0 * beta * firsts[p], within) << "first element " << firsts[p];
    EXPECT_GT(percent_over(p), 100.0 * beta * firsts[p]);
  }
  const std::size_t equal = firsts.size(), five = equal + 1, coarse = equal + 2, fine = equal + 3;
  EXPECT_NEAR(percent_over(equal), equal_error, 0.05 + 1e-9);
  EXPECT_NEAR(percent_over(equal), 100.0 * beta * equal_h, within);
  EXPECT_NEAR(percent_over(five), five_error, 0.05 + 1e-9);
  EXPECT_NEAR(percent_over(coarse) - percent_over(fine), coarser, 0.05 + 1e-9);

  // The proviso's figures, each to the page's one decimal: the long elements' beta h, the excess of the
  // mesh and of the mesh halved against what the rule says of each, and the fall that halving shows.
  const std::size_t long_mesh = fine + 1, halved = fine + 2;
  const auto tenth = [](double v) { return rounded(v, 1); };
  EXPECT_EQ(group(item, R"(elements of [0-9.]+ m \(beta h = ([0-9.]+)\))"), num(rounded(beta * long_h, 2)));
  const std::string figures = group(
      item, R"(gives ([0-9.]+) % too much where the rule says ([0-9.]+) %, and the same mesh halved \(every element cut in two\) ([0-9.]+) % where it says ([0-9.]+) %)",
      0);
  const std::vector<double> f = testsupport::numbers_of_words(std::regex_replace(figures, std::regex("[^0-9.]+"), " "));
  ASSERT_EQ(f.size(), 4u) << figures;
  EXPECT_DOUBLE_EQ(f[0], tenth(percent_over(long_mesh)));
  EXPECT_DOUBLE_EQ(f[1], tenth(100.0 * beta * long_first));
  EXPECT_DOUBLE_EQ(f[2], tenth(percent_over(halved)));
  EXPECT_DOUBLE_EQ(f[3], tenth(100.0 * beta * long_first / 2.0));
  EXPECT_GT(percent_over(long_mesh) - 100.0 * beta * long_first, 2.0 * within) << "the rule says too little";
  EXPECT_EQ(group(item, R"(half the first element's beta h \(([0-9.]+) % here\))"), num(tenth(50.0 * beta * long_first)));
  EXPECT_EQ(group(item, R"(falls by clearly more \(([0-9.]+) % here\))"),
            num(tenth(percent_over(long_mesh) - percent_over(halved))));
  EXPECT_GT(percent_over(long_mesh) - percent_over(halved), 2.0 * 50.0 * beta * long_first);
}

}  // namespace
