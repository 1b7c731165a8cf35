// Soft clay past and below the peak of its p-y curves, as the manual states it:
// - docs/README.md, "Past the peak of a curve": a pile in cyclic soft clay loaded beyond the peak of the
//   upper layers' curves. The case and its figures are read from the page: the head deflection with two
//   numbers of increments, and for one node the displacement, the contact stress held by the analysis and
//   the stress its curve gives at that displacement (interpolated between the points BURMET.LIS prints
//   for the node's layer), each to the digits the page prints; the " ** WARNING IN STIFF" lines in the
//   listing and the message log, naming a p-y curve.
// - docs/burmet-input.md, "p-y codes": the static and the cyclic soft-clay curves of a layer are the same
//   up to 3 yc (yc = 2.5 EPS50 D), point for point as BURMET.LIS prints them, for each code with a soft-clay
//   curve (284, 287, 404); beyond, the static curve lies above. A run of the same pile whose displacements
//   stay below 3 yc gives the same listing with the curves cyclic or static; one that goes beyond does not.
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

std::vector<std::string> groups(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) {
    ADD_FAILURE() << "the page does not say \"" << pattern << "\"";
    return std::vector<std::string>(10, "0");
  }
  return std::vector<std::string>(m.begin(), m.end());
}

// A value printed with as many decimals as the page's figure `as` has.
std::string like(double v, const std::string& as) {
  const std::size_t dot = as.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(as.size() - dot - 1);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// ---- the case ---------------------------------------------------------------------------------------------

// A free-headed steel tube, head at the mudline, elements of 0.5 down to 10 and 1.0 below; clay of one
// strength, 40 layers of 0.5 down to 20 and 5 of 6 below, submerged unit weight 6 (16 - 10), J 0.5.
struct Case {
  double D = 2.0, t = 0.05, L = 40.0;
  double su = 20.0, eps50 = 0.01;
  int py_code = 404;
  double zcyc = 100.0;  // above every layer: cyclic curves; 0: static
  double H = 3000.0;
  int increments = 5;
};

constexpr int kLayers = 45;

std::string burmet_input(const Case& c) {
  std::ostringstream s;
  s << "SOFT CLAY SU " << num(c.su) << " KPA\n";
  s << "\n CONTROL SECTION\n1.0\n1.0\n1\n2\n" << kLayers << "\n0\n1\n10.0\n101.3\n" << num(c.zcyc)
    << "\n200.0\n2\n0\n";
  s << "\n MATERIAL COEFFICIENTS SECTION\n1.0\n1.0\n1.0\n1.0\n";
  s << "\n PILE DIAMETER AND GROUP EFFECTS\n1\n" << num(c.D) << "\n20000.0\n1000.0\n0.3\n";
  s << "\n SOIL SURFACE AND GROUND WATER\n0.0\n0.0\n0.0\n0.0\n-80.0\n10.0\n";
  s << "\n LOADS AT SOIL SURFACE SECTION\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  s << "\n SOIL TYPE AND PROPERTY SECTION\n  TYPE GAMTOT PHI SU0 SU100 EPS50 OCR APIJ OPEN TRES/TMAX TZZRES\n";
  s << "1 16.0 0.0 " << num(c.su) << " " << num(c.su) << " " << num(c.eps50) << " 0.0 0.5 0 0.9 0.02\n";
  s << "\n SKIN FRICTION AND TIP RESISTANCE\n20.0\n0.9\n ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D\n"
       "0.0 20.0 20.0 0.0 0.01 180.0 0.45 0.10\n100.0 20.0 20.0 0.0 0.01 180.0 0.45 0.10\n";
  s << "\n SOIL LAYER DIVISIONS AND CODES\n  ONE ROW PER LAYER GROUP:\n  FIRST AND LAST LAYER, SOIL TYPE,\n"
       "  BOTTOM LEVEL,\n  FIRST LAST TYPE LEVEL PY TZ QZ\n"
    << "1 40 1 20.0 " << c.py_code << " 200 200\n41 45 1 50.0 " << c.py_code << " 200 200\n";
  s << testsupport::burmet_deck_end();
  return s.str();
}

std::string wodrix_input(const Case& c) {
  std::ostringstream s;
  s << "STEEL TUBE, FREE HEAD\n\n  CONTROL SECTION\n1.0\n1.0\n1\n1\n1\n2\n1\n0\n0\n";
  s << "\n  MATERIAL TYPES SECTION\n  MAT EMOD GMOD SIGYLD GAMMAT EPSTMP\n1 2.1E8 8.1E7 0.0 0.0 0.0\n";
  s << "\n  CROSS SECTION TYPE DATA\n  NUM MAT D T EA EI GA GJ GAMFL\n1 1 " << num(c.D) << " " << num(c.t)
    << " 0 0 0 0 0\n";
  s << "\n  PILE SEGMENT TYPE DATA\n  NUM FIRST LAST LENGTH NEL\n1 1 1 10.0 20\n2 1 1 " << num(c.L - 10.0) << " "
    << std::lround(c.L - 10.0) << "\n";
  s << "\n  PILE GEOMETRY SECTION\n  NP NGEN NSYM XH YH ZH XT YT ZT\n1 0 0 0.0 0.0 0.0 0.0 0.0 " << num(c.L) << "\n";
  s << "  SEGMENT TABLE  NP NSEG SEG(1..NSEG)\n1 2 1 2\n  TIP/FIX TABLE  NP1 NP2 ITIP IFIX\n1 1 0 0\n";
  s << "\n  SPECIAL PILE NODE VALUES\n  NP1 NP2 ND1 ND2 CODE VALUES\n0 0 0 0 0 0 0 0 0 0 0\n";
  s << "\n  LOAD VECTOR SECTION\nHORIZONTAL AT THE HEAD\n1\n1.0\n  NP FX FY FZ MX MY MZ\n1 " << num(c.H)
    << " 0.0 0.0 0.0 0.0 0.0\n";
  s << "END\n";
  return s.str();
}

// Equal increments up to the load; the head tables after each (IPRT2 11), the tables along the pile after
// the last (IPRT3 10).
std::string terlan_input(const Case& c) {
  std::ostringstream s;
  s << "SOFT CLAY PAST THE PEAK\n\n CONTROL SECTION\n1.0\n1.0\n1\n1\n0\n1\n" << kLayers
    << "\n0\n1\n0\n0\n0\n0\n0 0 0 0 0\n";
  s << "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  s << "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  s << "\n INTERACTION AND PILE SCOUR\n0\n40.0\n FIRST LAST LEVEL\n1 1 0.0\n";
  s << "\n POINT FORCES\n0\n NO POINT FORCES\n";
  s << "\n LOAD APPLICATION\n0.0 0.0 1.0\n VEC NINC KEEP LOAD SOIL PFRC\n1 " << c.increments << " 0 1.0 0.0 0.0\n";
  s << " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (int i = 1; i <= c.increments; ++i) {
    s << "1 " << i << " 50 11 " << (i == c.increments ? 10 : 0) << " 0 "
      << num(static_cast<double>(i) / c.increments) << " 0.0001 0 0 0 0 0 0\n";
  }
  s << "END\n";
  return s.str();
}

testsupport::RunResult run(const testsupport::TempDir& dir, const char* name, const std::string& exe) {
  testsupport::RunResult r = testsupport::run_program(exe, {"/RUN-MODE=BATCH"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << name << "\n" << testsupport::read_file(dir.file(std::string(name) + ".MLG"));
  return r;
}

// The three programs on the case in dir; false when one failed.
bool run_case(const testsupport::TempDir& dir, const Case& c) {
  testsupport::write_file(dir.file("BURMET.INP"), burmet_input(c));
  testsupport::write_file(dir.file("WODRIX.INP"), wodrix_input(c));
  testsupport::write_file(dir.file("TERLAN.INP"), terlan_input(c));
  return run(dir, "BURMET", testsupport::burmet_exe()).exit_status == 0 &&
         run(dir, "WODRIX", testsupport::wodrix_exe()).exit_status == 0 &&
         run(dir, "TERLAN", testsupport::terlan_exe()).exit_status == 0;
}

// ---- reading the listings ---------------------------------------------------------------------------------

// The rows of numbers of the last table whose heading line contains `title`.
std::vector<std::vector<double>> last_table(const std::string& listing, const std::string& title,
                                            std::size_t columns) {
  std::vector<std::vector<double>> rows;
  bool in = false;
  for (const std::string& line : testsupport::read_lines(listing)) {
    if (line.find(title) != std::string::npos) {
      rows.clear();
      in = true;
      continue;
    }
    if (!in) continue;
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() == columns) rows.push_back(n);
    else if (!rows.empty() && testsupport::trim_blanks(line) != "") in = false;
  }
  return rows;
}

double head_deflection(const std::string& listing) {
  const auto rows = last_table(listing, " PILE HEAD GLOBAL RESULTING DISPLACEMENTS", 11);
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? 0.0 : rows[0][5];
}

struct CurvePoint {
  double y, p;
};

// The p-y points (displacement, stress) of layer `layer` as BURMET.LIS prints them, from the most negative
// displacement; and the layer's bottom level.
std::vector<CurvePoint> printed_py(const std::string& listing, int layer, double* bottom = nullptr) {
  std::vector<CurvePoint> out;
  char mark[64];
  std::snprintf(mark, sizeof mark, " COMPLETE P-Y / T-Z / Q-Z RESULTS   LAYER:%3d ", layer);
  bool in = false;
  for (const std::string& line : testsupport::read_lines(listing)) {
    if (line.starts_with(mark)) {
      in = true;
      continue;
    }
    if (!in) continue;
    const std::size_t z = line.find("ZBOTM:");
    if (z != std::string::npos && bottom != nullptr) *bottom = std::stod(line.substr(z + 6));
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() == 7) out.push_back({n[2], n[1]});
    if (out.size() == 23) break;
  }
  EXPECT_EQ(out.size(), 23u) << "layer " << layer;
  return out;
}

double curve_at(const std::vector<CurvePoint>& c, double y) {
  for (std::size_t k = 1; k < c.size(); ++k) {
    if (y <= c[k].y) return c[k - 1].p + (y - c[k - 1].y) / (c[k].y - c[k - 1].y) * (c[k].p - c[k - 1].p);
  }
  return c.back().p;
}

// The " ** WARNING IN STIFF" lines of a file: the curve code of each (pile, node, curve in 3I5).
std::vector<int> stiff_warning_curves(const std::string& path) {
  std::vector<int> curves;
  const std::string mark = " ** WARNING IN STIFF";
  for (const std::string& line : testsupport::read_lines(path)) {
    if (line.starts_with(mark) && line.size() >= mark.size() + 15) {
      curves.push_back(std::stoi(line.substr(mark.size() + 10, 5)));
    }
  }
  return curves;
}

// ---- past the peak ----------------------------------------------------------------------------------------

TEST(PastThePeak, FiguresOfThePage) {
  const std::string item = docstest::page_item("README.md", "- **Past the peak of a curve (softening).**");
  const std::string n = "([0-9]+(?:\\.[0-9]+)?)";
  const auto pile = groups(item, "A free-headed steel tube " + n + " m x " + n + " mm, " + n + " m long");
  const auto soil = groups(item, "ISO-04, su " + n + " kPa, `EPS50` " + n);
  const auto head = groups(item, "head shear of " + n + " kN applied in equal increments deflects " + n +
                                     " m at the head with (\\d+) increments and " + n + " m with (\\d+)");
  const auto node = groups(item, "with (\\d+), the node at " + n + " m depth stands at " + n +
                                     " m with a contact stress of " + n + ", where its curve \\(the layer from " +
                                     n + " to " + n + " m, falling from " + n + " at 3 yc = " + n + " m\\) gives " +
                                     n);
  Case c;
  c.D = std::stod(pile[1]);
  c.t = std::stod(pile[2]) / 1000.0;
  c.L = std::stod(pile[3]);
  c.su = std::stod(soil[1]);
  c.eps50 = std::stod(soil[2]);
  c.H = std::stod(head[1]);
  ASSERT_EQ(node[1], head[5]) << "the node's figures are those of the run with more increments";

  testsupport::TempDir few, many;
  c.increments = std::stoi(head[3]);
  ASSERT_TRUE(run_case(few, c));
  c.increments = std::stoi(head[5]);
  ASSERT_TRUE(run_case(many, c));
  EXPECT_EQ(like(head_deflection(few.file("TERLAN.LIS")), head[2]), head[2]);
  EXPECT_EQ(like(head_deflection(many.file("TERLAN.LIS")), head[4]), head[4]);

  // The node at the page's depth: its displacement, its layer and its contact stress.
  const double depth = std::stod(node[2]);
  const auto displacements = last_table(many.file("TERLAN.LIS"), "RESULTING DISPLACEMENTS AND MOMENTS", 14);
  const auto stresses = last_table(many.file("TERLAN.LIS"), "RESULTING SHEAR AND STRESSES", 13);
  double y = 0.0, contact = 0.0;
  int layer = 0;
  for (const auto& row : displacements) {
    if (row[4] == depth) y = row[5];  // ND LR CR PY Z-GLB X ...
  }
  for (const auto& row : stresses) {
    if (row[2] == depth) {  // NODE LAY Z-GLB SHEAR-X SHEAR-Y MAX-STRESS CONTACT-X ...
      layer = static_cast<int>(row[1]);
      contact = row[6];
    }
  }
  ASSERT_GT(layer, 0) << "no node at " << depth;
  EXPECT_EQ(like(y, node[3]), node[3]);
  EXPECT_EQ(like(contact, node[4]), node[4]);

  // Its layer's curve as BURMET.LIS prints it: the layer's bounds, the peak at 3 yc and the stress at the
  // node's displacement (no soil displacements: the displacement is the pile's own).
  ASSERT_GT(layer, 1) << "a layer with one above it";
  double bottom = 0.0, top = 0.0;
  const std::vector<CurvePoint> curve = printed_py(many.file("BURMET.LIS"), layer, &bottom);
  printed_py(many.file("BURMET.LIS"), layer - 1, &top);
  EXPECT_EQ(like(top, node[5]), node[5]);
  EXPECT_EQ(like(bottom, node[6]), node[6]);
  const double three_yc = 7.5 * c.eps50 * c.D;
  EXPECT_EQ(like(three_yc, node[8]), node[8]);
  EXPECT_EQ(like(curve_at(curve, three_yc), node[7]), node[7]);
  for (const CurvePoint& q : curve) {
    if (q.y > 0.0 && q.y < 1.0) {
      EXPECT_LE(q.p, curve_at(curve, three_yc)) << "the peak is at 3 yc";
    }
  }
  EXPECT_GT(y, three_yc) << "the node is past the peak";
  EXPECT_EQ(like(curve_at(curve, y), node[9]), node[9]);
  EXPECT_GT(contact, curve_at(curve, y)) << "the held reaction lies above the curve";

  // The warnings, in the listing and the message log, for p-y curves (code 2).
  for (const char* file : {"TERLAN.LIS", "TERLAN.MLG"}) {
    const std::vector<int> curves = stiff_warning_curves(many.file(file));
    EXPECT_FALSE(curves.empty()) << file;
    for (int code : curves) EXPECT_EQ(code, 2) << file;
  }
}

// ---- static and cyclic up to 3 yc -------------------------------------------------------------------------

class SoftClayCurves : public testing::TestWithParam<int> {};

TEST_P(SoftClayCurves, StaticAndCyclicCoincideUpTo3Yc) {
  const std::string item = docstest::page_item("burmet-input.md", "- The static and the cyclic soft-clay curves");
  EXPECT_NE(item.find("are the same up to 3 yc"), std::string::npos) << item;
  EXPECT_NE(item.find("3 yc = 7.5 `EPS50` D"), std::string::npos) << item;
  Case c;
  c.py_code = GetParam();
  testsupport::TempDir cyclic, plain;
  for (const auto& [dir, zcyc] : {std::pair<const testsupport::TempDir*, double>{&cyclic, 100.0}, {&plain, 0.0}}) {
    c.zcyc = zcyc;
    testsupport::write_file(dir->file("BURMET.INP"), burmet_input(c));
    ASSERT_EQ(run(*dir, "BURMET", testsupport::burmet_exe()).exit_status, 0);
  }
  const std::string cyclic_lis = testsupport::read_file(cyclic.file("BURMET.LIS"));
  EXPECT_NE(cyclic_lis.find("CYCLIC P-Y"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(plain.file("BURMET.LIS")).find("CYCLIC P-Y"), std::string::npos);

  const double three_yc = 7.5 * c.eps50 * c.D;
  // Near the surface (r below 1, the cyclic curve falls), at the depth where r reaches 1, and deep down.
  for (int layer : {1, 2, 10, 30, 44}) {
    const std::vector<CurvePoint> a = printed_py(cyclic.file("BURMET.LIS"), layer);
    const std::vector<CurvePoint> b = printed_py(plain.file("BURMET.LIS"), layer);
    std::vector<std::pair<double, double>> inner_a, inner_b;
    for (const CurvePoint& q : a) {
      if (std::abs(q.y) <= three_yc * (1.0 + 1e-9)) inner_a.emplace_back(q.y, q.p);
    }
    for (const CurvePoint& q : b) {
      if (std::abs(q.y) <= three_yc * (1.0 + 1e-9)) inner_b.emplace_back(q.y, q.p);
    }
    EXPECT_EQ(inner_a, inner_b) << "layer " << layer;
    EXPECT_GE(inner_a.size(), 5u) << "layer " << layer << ": the points up to 3 yc, the origin and the mirror";
    EXPECT_EQ(inner_a.back().first, three_yc) << "layer " << layer << ": a point at 3 yc";
    // Beyond 3 yc the static curve rises on, the cyclic one stays or falls.
    for (double y : {2.0 * three_yc, 5.0 * three_yc}) {
      EXPECT_GT(curve_at(b, y), curve_at(a, y)) << "layer " << layer << " at " << y;
      EXPECT_LE(curve_at(a, y), curve_at(a, three_yc)) << "layer " << layer << " at " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, SoftClayCurves, testing::Values(284, 287, 404),
                         [](const testing::TestParamInfo<int>& i) { return "Code" + std::to_string(i.param); });

// The pile of the figures above under a smaller shear that keeps every node below 3 yc: the same listing
// whether the curves are cyclic or static. Under a shear that takes the head beyond 3 yc the two differ.
TEST(SoftClayCurves, ARunBelow3YcGivesTheSameResultForBoth) {
  struct Run {
    double H;
    bool below;
  };
  for (const Run& load : {Run{1500.0, true}, Run{2000.0, false}}) {
    Case c;
    c.H = load.H;
    c.increments = 2;
    testsupport::TempDir cyclic, plain;
    c.zcyc = 100.0;
    ASSERT_TRUE(run_case(cyclic, c));
    c.zcyc = 0.0;
    ASSERT_TRUE(run_case(plain, c));
    const double three_yc = 7.5 * c.eps50 * c.D;
    double largest = 0.0;
    for (const auto& row : last_table(cyclic.file("TERLAN.LIS"), "RESULTING DISPLACEMENTS AND MOMENTS", 14)) {
      largest = std::max(largest, std::hypot(row[5] - row[8], row[6] - row[9]));
    }
    EXPECT_EQ(largest < three_yc, load.below) << load.H << " kN: largest displacement " << largest;
    EXPECT_NE(testsupport::read_file(cyclic.file("SOIL.10")), testsupport::read_file(plain.file("SOIL.10")));
    const std::string a = testsupport::filter_run_details(testsupport::read_file(cyclic.file("TERLAN.LIS")));
    const std::string b = testsupport::filter_run_details(testsupport::read_file(plain.file("TERLAN.LIS")));
    if (load.below) {
      EXPECT_EQ(a, b) << load.H << " kN";
    } else {
      EXPECT_NE(a, b) << load.H << " kN";
    }
  }
}

}  // namespace
