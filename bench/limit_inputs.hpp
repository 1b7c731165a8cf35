// Inputs of the three programs at their input limits, built in memory for the whole-program benchmark
// (the two generators) and the chain benchmark (all three on the same files).
//
// BURMET.INP: 100 soil types (odd numbers sand, even numbers clay), 100 rows of the skin-friction depth
// table, 100 layers of 1.0 each (one division row per layer, layer NL of soil type NL), 50 pile
// diameters (with the soil modulus of the interaction values), 45 point loads on the soil surface and 25
// given soil displacement levels; the layers take the method codes of every curve kind in turn (manual,
// linear, automatic 1-3, API 1984/1987/1993, VRK80, ISO 2004, MODMAT, KRAFT, ELAPLA), so every tenth
// layer has manual p-y, t-z and q-z curves for all 50 diameters; modification rows over all layers; the
// full listing (JPRINT 2) with the input echo.
//
// WODRIX.INP: 10 materials, 100 cross sections, 100 segment types of two elements each, 100 battered
// piles of 50 segments (100 elements, 101 nodes) each, 499 special-node rows (the 500th ends the section),
// the full listing with the echo and the sketch, and 99 load vectors of 100 loaded piles each (the count
// of load vectors has no limit of its own; 99 is the most that the two-digit vector number of the message
// log shows).
//
// TERLAN.INP, for the chain of the three programs on these two inputs (WODRIX.INP then with one load
// vector): 100 piles, each its own support with a free tip, all 100 loaded at their heads from LOAD.09;
// the 100 layers and 25 soil displacement levels of SOIL.10; pile-soil-pile interaction with the other
// piles' elements (INTER 1) within 7.0 (the four nearest neighbours on the 6.0 grid, about 60 sources per
// node); one load vector in three increments, each with the head displacement and force tables and the
// head values on INTERF.15.
//
// A value line longer than a physical line continues on the next ones, 10 numbers to a line, so that
// every line stays inside the 80 columns that are read. No line begins with "C" or "*" (a comment).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace benchinput {

// Numbers of a value line, 10 to a physical line.
inline void add_numbers(std::string& out, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += (i % 10 == 0) ? (i == 0 ? "" : "\n") : " ";
    out += values[i];
  }
  out += "\n";
}

template <class... A>
std::string fmt(const char* f, A... a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

constexpr int kBurmetLayers = 100;
constexpr int kBurmetDiameters = 50;
constexpr int kBurmetTypes = 100;
constexpr int kBurmetDepthRows = 100;
constexpr int kBurmetPointLoads = 45;
constexpr int kBurmetDisplacements = 25;

struct LayerCodes {
  int py, tz, qz;
};
// Every valid code of every curve kind, ten layers in turn (layer NL takes entry (NL - 1) mod 10); odd
// layers are sand and even layers clay, so the API 1984, VRK80 and MODMAT curves are made for clay and
// the API 1987 and ISO 2004 curves for sand.
constexpr LayerCodes kBurmetCodes[10] = {{0, 0, 0},       {100, 101, 102}, {101, 102, 103}, {102, 103, 100},
                                         {103, 200, 200}, {284, 293, 293}, {287, 100, 101}, {380, 100, 100},
                                         {404, 100, 100}, {570, 100, 100}};

inline std::string burmet_diameter(int nd) { return fmt("%.2f", 0.50 + 0.05 * (nd - 1)); }

inline std::string burmet_limit_input() {
  std::string s;
  auto line = [&s](const std::string& t) { s += t + "\n"; };
  auto section = [&](const char* name, int text_lines) {
    line("");
    line(name);
    for (int k = 1; k < text_lines; ++k) line("  ---");
  };
  line("BURMET AT ITS INPUT LIMITS: 100 LAYERS, 50 DIAMETERS, EVERY CURVE KIND");

  section(" CONTROL SECTION", 1);
  for (const char* v : {"1.0", "1.0"}) line(v);
  line(fmt("%d", kBurmetTypes));
  line(fmt("%d", kBurmetDepthRows));
  line(fmt("%d", kBurmetLayers));
  line(fmt("%d", kBurmetDisplacements));
  for (const char* v : {"1", "10.0", "101.3", "0.0", "100.0", "2", "1"}) line(v);

  section(" MATERIAL COEFFICIENTS SECTION", 1);
  for (int k = 0; k < 4; ++k) line("1.0");

  section(" PILE DIAMETER AND GROUP EFFECTS", 1);
  line(fmt("%d", kBurmetDiameters));
  std::vector<std::string> diams;
  for (int nd = 1; nd <= kBurmetDiameters; ++nd) diams.push_back(burmet_diameter(nd));
  add_numbers(s, diams);
  // Soil modulus of the interaction values: 20000 at the mudline, growing by 1000 per length unit.
  for (const char* v : {"20000.0", "1000.0", "0.3"}) line(v);

  section(" SOIL SURFACE AND GROUND WATER", 1);
  for (const char* v : {"0.0", "0.0", "0.0", "0.0", "-50.0", "10.0"}) line(v);

  section(" LOADS AT SOIL SURFACE SECTION", 1);
  for (int k = 0; k < 6; ++k) line("0");
  line(fmt("%d", kBurmetPointLoads));
  std::vector<std::string> forces, distances;
  for (int k = 1; k <= kBurmetPointLoads; ++k) {
    forces.push_back(fmt("%.1f", 10.0 + k));
    distances.push_back(fmt("%.1f", 5.0 + 2.0 * k));
  }
  add_numbers(s, forces);
  add_numbers(s, distances);

  section(" SOIL TYPE AND PROPERTY SECTION", 2);
  for (int t = 1; t <= kBurmetTypes; ++t) {
    if (t % 2 == 1) {
      line(fmt("%d 20.0 %.1f 0.0 0.0 0.0 0.0 0.0 0 0.0 0.0", t, 30.0 + (t % 10)));
    } else {
      line(fmt("%d 18.0 0.0 %.1f %.1f 0.02 0.0 0.5 %d 0.0 0.0", t, 20.0 + t, 220.0 + t, t % 4 == 0 ? 1 : 0));
    }
  }

  section(" SKIN FRICTION AND TIP RESISTANCE", 1);
  line("2.0");
  line("0.5");
  line(" ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D");
  for (int j = 1; j <= kBurmetDepthRows; ++j) {
    line(fmt("%.1f 10.0 10.0 0.0 0.01 100.0 %.2f 0.05", 1.0 * (j - 1), 0.30 + 0.15 * (j - 1) / kBurmetDepthRows));
  }

  section(" SOIL LAYER DIVISIONS AND CODES", 5);
  for (int nl = 1; nl <= kBurmetLayers; ++nl) {
    const LayerCodes& c = kBurmetCodes[(nl - 1) % 10];
    line(fmt("%d %d %d %.1f %d %d %d", nl, nl, nl, 1.0 * nl, c.py, c.tz, c.qz));
  }

  // Manual curves: two lines per manual layer and diameter; p-y from the origin outwards, t-z and q-z
  // through the origin with one point on the tension side.
  auto manual = [&](auto code_of, const char* stresses, const char* displacements, int points) {
    for (int nl = 1; nl <= kBurmetLayers; ++nl) {
      if (code_of(kBurmetCodes[(nl - 1) % 10]) != 0) continue;
      for (int nd = 1; nd <= kBurmetDiameters; ++nd) {
        line(fmt("%d %s %d %s", nl, burmet_diameter(nd).c_str(), points, stresses));
        line(displacements);
      }
    }
  };
  section(" MANUAL P-Y DATA SECTION", 2);
  manual([](const LayerCodes& c) { return c.py; }, "0 10 20 25", "0 0.01 0.02 0.05", 4);
  section(" P-Y DATA MODIFICATION SECTION", 2);
  line(fmt("1 %d 0 1 1 0 1 1 1", kBurmetLayers));
  line("0 0 0 0 0 0 0 0 0");
  section(" MANUAL T-Z DATA SECTION", 2);
  manual([](const LayerCodes& c) { return c.tz; }, "-5 0 10 15 15", "-0.02 0 0.01 0.02 0.05", 5);
  section(" T-Z DATA MODIFICATION SECTION", 2);
  line(fmt("1 %d 0 1 1 1 1 1", kBurmetLayers));
  line("0 0 0 0 0 0 0 0");
  section(" MANUAL Q-Z DATA SECTION", 2);
  manual([](const LayerCodes& c) { return c.qz; }, "-5 0 10 15 15", "-0.02 0 0.01 0.02 0.05", 5);
  section(" Q-Z DATA MODIFICATION SECTION", 2);
  line(fmt("1 %d 0 1 0 1 1 1", kBurmetLayers));
  line("0 0 0 0 0 0 0 0");
  section(" GIVEN SOIL DISPL AND OPEN HOLE", 2);
  for (int m = 1; m <= kBurmetDisplacements; ++m) line(fmt("%.1f 0.0 0.0 0.0 0.0", 4.0 * m - 2.0));
  line("END");
  return s;
}

constexpr int kWodrixPiles = 100;
constexpr int kWodrixSections = 100;
constexpr int kWodrixMaterials = 10;
constexpr int kWodrixSegmentTypes = 100;
constexpr int kWodrixSegmentsPerPile = 50;
constexpr int kWodrixSpecialRows = 499;
constexpr int kWodrixLoadVectors = 99;

// The pile model at its limits with `load_vectors` load vectors (the whole-program benchmark takes 99).
inline std::string wodrix_limit_input(int load_vectors = kWodrixLoadVectors) {
  std::string s;
  auto line = [&s](const std::string& t) { s += t + "\n"; };
  line(fmt("WODRIX AT ITS INPUT LIMITS: 100 PILES OF 100 ELEMENTS, %d LOAD VECTORS", load_vectors));
  line("");
  line("  CONTROL SECTION");
  for (const char* v : {"1.0", "1.0"}) line(v);
  line(fmt("%d", kWodrixPiles));
  line(fmt("%d", kWodrixSections));
  line(fmt("%d", kWodrixMaterials));
  line(fmt("%d", kWodrixSegmentTypes));
  line(fmt("%d", load_vectors));
  line("2");
  line("1");

  line("");
  line("  MATERIAL TYPES SECTION");
  line("  NUM  EMOD  GMOD  SIGYLD  GAMMA  EPSTMP");
  for (int j = 1; j <= kWodrixMaterials; ++j) line(fmt("%d %.4g 8.1E7 3.55E5 78.5 1.2E-5", j, 2.0e8 + 1.0e6 * j));

  line("");
  line("  CROSS SECTION TYPE DATA");
  line("  NUM MAT  D  T  EA  EI  GA  GJ  GAMFL");
  for (int i = 1; i <= kWodrixSections; ++i) {
    line(fmt("%d %d %.3f %.4f 0 0 0 0 %.1f", i, (i - 1) % kWodrixMaterials + 1, 1.0 + 0.01 * i, 0.02 + 0.0002 * i,
             i % 3 == 0 ? 10.0 : 0.0));
  }

  line("");
  line("  PILE SEGMENT TYPE DATA");
  line("  NUM FIRST LAST LENGTH NEL");
  for (int u = 1; u <= kWodrixSegmentTypes; ++u) line(fmt("%d %d %d 1.0 2", u, u, u % kWodrixSections + 1));

  // Battered piles of length 50: head on a 10 x 10 grid, tip 3 and 4 off in x and y.
  line("");
  line("  PILE GEOMETRY SECTION");
  line("  NP NGEN NSYM XH YH ZH XT YT ZT");
  for (int p = 1; p <= kWodrixPiles; ++p) {
    const double xh = 6.0 * ((p - 1) % 10), yh = 6.0 * ((p - 1) / 10);
    line(fmt("%d 0 0 %.1f %.1f 0 %.1f %.1f 49.749371855331", p, xh, yh, xh + 3.0, yh + 4.0));
  }
  line("  SEGMENT TABLE  NP NSEG TYPES");
  for (int p = 1; p <= kWodrixPiles; ++p) {
    std::vector<std::string> v{fmt("%d", p), fmt("%d", kWodrixSegmentsPerPile)};
    for (int k = 0; k < kWodrixSegmentsPerPile; ++k) v.push_back(fmt("%d", (p + k) % kWodrixSegmentTypes + 1));
    add_numbers(s, v);
  }
  line("  TIP/FIX TABLE  NP1 NP2 ITIP IFIX");
  line(fmt("1 %d 0 0", kWodrixPiles));

  // Springs, node loads, given soil displacements and node temperatures, one row per pile each, then
  // further node loads on the upper nodes.
  line("");
  line("  SPECIAL PILE NODE VALUES");
  line("  NP1 NP2 ND1 ND2 CODE VALUES");
  for (int k = 1; k <= kWodrixSpecialRows; ++k) {
    const int p = (k - 1) % kWodrixPiles + 1;
    switch ((k - 1) / kWodrixPiles) {
      case 0: line(fmt("%d %d 1 101 1 100 100 100 10 10 10", p, p)); break;
      case 1: line(fmt("%d %d 1 101 2 1 0 -1 0 0 0", p, p)); break;
      case 2: line(fmt("%d %d 50 101 3 0.001 0 0 0 0 0", p, p)); break;
      case 3: line(fmt("%d %d 1 101 4 20 0 0 0 0 0", p, p)); break;
      default: line(fmt("%d %d 1 10 2 0 2 0 0 0 0", p, p)); break;
    }
  }
  line("0 0 0 0 0 0 0 0 0 0 0");

  line("");
  line("  LOAD VECTOR SECTION");
  for (int v = 1; v <= load_vectors; ++v) {
    line(fmt("LOAD VECTOR %d", v));
    line(fmt("%d", kWodrixPiles));
    line("1.0");
    line("  NP FX FY FZ MX MY MZ");
    for (int p = 1; p <= kWodrixPiles; ++p) line(fmt("%d %d 0 %d 0 0 %d", p, 100 + v, 1000 + p, v % 7));
  }
  line("END");
  return s;
}

constexpr int kTerlanIncrements = 3;

// The analysis of the chain: the pile model of wodrix_limit_input(1) on the soil of burmet_limit_input().
inline std::string terlan_limit_input() {
  std::string s;
  auto line = [&s](const std::string& t) { s += t + "\n"; };
  line("TERLAN AT THE SYSTEM'S LIMITS: 100 PILES OF 100 ELEMENTS WITH INTERACTION");
  line("");
  line(" CONTROL SECTION");
  for (const char* v : {"1.0", "1.0"}) line(v);
  line(fmt("%d", kWodrixPiles));  // NPH
  line(fmt("%d", kWodrixPiles));  // NLPH: every head loaded
  line("0");                      // JACK: no matrix interface file
  line("1");                      // LOAPIL: loads from LOAD.09
  line(fmt("%d", kBurmetLayers));
  line(fmt("%d", kBurmetDisplacements));
  line("1");  // NUMVEC
  for (const char* v : {"0", "0", "0", "0"}) line(v);  // ISTART, ISECM, IPRT1, JECHO
  line("0 0 0 0 0");
  line("");
  line(" MATRIX INTERFACE FILE");
  line("./");
  line("M21");
  line("UNFORMATTED");
  line("");
  line(" POSITION OF PILE GROUP");
  for (const char* v : {"0.0", "0.0", "0.0", "0.0", "0.0", "1.0 0.0 0.0", "0.0 -1.0 0.0", "0.0 0.0 -1.0"}) line(v);
  line("");
  line(" INTERACTION AND PILE SCOUR");
  line("1");
  line("7.0");
  line(" FIRST LAST LEVEL");
  line(fmt("1 %d 0.0", kWodrixPiles));
  line("");
  line(" POINT FORCES");
  line("0");
  line(" NO POINT FORCES");
  line("");
  line(" LOAD APPLICATION");
  line("0.0 0.0 1.0");
  line(" VEC NINC KEEP LOAD SOIL PFRC");
  line(fmt("1 %d 0 1.0 1.0 0.0", kTerlanIncrements));
  line(" V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)");
  for (int i = 1; i <= kTerlanIncrements; ++i) {
    line(fmt("1 %d 30 11 1000 0 %.4f 0.001 0 0 0 0 0 0", i, static_cast<double>(i) / kTerlanIncrements));
  }
  line("END");
  return s;
}

}  // namespace benchinput
