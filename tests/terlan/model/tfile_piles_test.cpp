// PILEIN_KDMR on T-files made by the builder: the connections and dummy piles, the meshes in pile-group
// axes, the section rows against the table computed here from the file's single-precision values, the
// element temperatures, and every report that ends the run.
#include "terlan/model/tfile_piles.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "terlan/model/constants.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/tfile_builder.hpp"

namespace {

using tfiletest::f32;

constexpr double kD = 1.2, kT = 0.03;
constexpr std::int32_t kReturned = -9999;

// The value of a value line "label ... value" of the log, -77777 when no line carries the label.
std::int64_t value_after(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& l : lines) {
    const std::size_t at = l.find(label);
    if (at == std::string::npos) continue;
    std::istringstream rest(l.substr(at + label.size()));
    std::int64_t v = 0;
    if (rest >> v) return v;
  }
  return -77777;
}

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

class PileinKdmr : public testing::Test {
 protected:
  terlantest::TerlanRun run;
  tfiletest::TFileBuilder t;
  terlan::RUNCOM& rc = run.ctx.rc();
  terlan::TFileModel& m = run.ctx.route.model;
  terlan::PILGEO& geo = *run.ctx.pilgeo;
  terlan::SECTAB& sec = *run.ctx.sectab;

  void SetUp() override {
    for (std::int32_t i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
    t.pipe(1, kD, kT);
    t.material(1);
  }

  // Four vertical piles of four elements, heads at (+-5, +-5, 0), each on a structure node of its own
  // at the same point.
  void four_piles() {
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{5, 5}, {-5, 5}, {-5, -5}, {5, -5}}) {
      t.vertical_pile(x, y, 0.0, 20.0, 4, 1, 1, 0.0);
    }
  }
  // A pile with its head at (x, y, 0) fixed to structure node `node`, standing on no node itself.
  void fixed_pile(double x, double y, std::int32_t node, std::int32_t nel = 2) {
    t.concepts[t.vertical_pile(x, y, 0.0, 10.0, nel)].fixed_to = node;
  }

  // PILEIN_KDMR on the builder's file: the code the run ended with, kReturned when it returned.
  std::int32_t read() {
    t.write(run.dir.file("T1.FEM"));
    tfiletest::open_tfile(run.ctx);
    return run.ends_with([&] { terlan::PILEIN_KDMR(run.ctx); });
  }
};

TEST_F(PileinKdmr, FourPilesOnFourNodes) {
  four_piles();
  t.nodes[0].external = 101;  // structure node of pile 1
  ASSERT_EQ(read(), kReturned) << run.mlg();
  EXPECT_EQ(rc.NPH, 4);
  EXPECT_EQ(rc.NSUPRT, 4);
  EXPECT_EQ(rc.NDUMMY, 0);
  EXPECT_EQ(rc.ONE, 1.0);
  EXPECT_EQ(m.NPILTF, 4);
  EXPECT_EQ(m.TOLCON, static_cast<double>(0.012f));
  for (std::int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(rc.ISUPPL(i), i);
    EXPECT_EQ(rc.IFIX(i), 0);
    EXPECT_EQ(rc.NEL(i), 4);
    EXPECT_EQ(m.FIXTO(i), 6 * (i - 1) + 1);  // the structure node made before each pile
    EXPECT_EQ(m.ICROSS_ATTR(i), 0);
    // Head first, then down the pile; the connection node as read.
    for (std::int32_t n = 1; n <= 5; ++n) {
      EXPECT_EQ(m.INTERFNODNO(n, i), 6 * (i - 1) + 1 + n);
      EXPECT_EQ(geo.ZNOD(n, i), 5.0 * (n - 1));
    }
    EXPECT_EQ(geo.XNOD(1, i), m.XYZG_COUPL(1, i));
    EXPECT_EQ(geo.YNOD(1, i), m.XYZG_COUPL(2, i));
    for (std::int32_t e = 1; e <= 4; ++e) {
      EXPECT_EQ(m.INTERFELNO(e, i), 4 * (i - 1) + e);
      EXPECT_EQ(m.ICROSS_ALL_PILES(e, i), 1);
      EXPECT_EQ(m.TEMP_STRAIN(e, i), 0.0);  // no BEISTE record
    }
  }
  EXPECT_EQ(geo.XNOD(1, 2), -5.0);
  EXPECT_EQ(geo.YNOD(3, 4), -5.0);
  EXPECT_EQ(m.NTFNOD, 24);
  EXPECT_EQ(m.NTFREC, 16);
  EXPECT_EQ(m.I_GNODE(1), 101);
  EXPECT_EQ(m.I_GNODE(2), 2);
  // GELMNT1 positions 2-7 of element 6 (pile 2, second element): nodes 9 and 10.
  const std::array<std::int32_t, 6> element6{6, 6, 15, 0, 9, 10};
  for (std::int32_t j = 1; j <= 6; ++j) EXPECT_EQ(m.I_GELMNT1(j, 6), element6[static_cast<std::size_t>(j - 1)]);
  EXPECT_EQ(rc.NUMCRS, 1);
  EXPECT_EQ(m.NPCNOD, 24);
  EXPECT_EQ(m.NELTOT, 16);
  EXPECT_EQ(m.NGPIPE, 1);
  EXPECT_EQ(m.NMISO, 1);
  EXPECT_EQ(m.IEL_CRS_COMB(1, 1), 1);
  EXPECT_EQ(m.IEL_CRS_COMB(2, 1), 1);
  EXPECT_EQ(m.IEL_CRS_COMB(3, 1), 0);

  const std::string desc = "PILES-4FIELD-A, STRUCTURE, LEVEL    1 TYPE     1 OF PILEMODELER 16-12-26";
  EXPECT_EQ(rc.PFDESC.trimmed(), desc);
  for (const auto& lines : {run.mlg_lines(), run.lis_lines()}) {
    bool seen = false;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
      if (lines[k] == " PILE DATA FILE USED : ") {
        seen = true;
        EXPECT_EQ(lines[k - 1], "");
        EXPECT_EQ(platform::trimmed(lines[k + 1]), " " + desc);
      }
    }
    EXPECT_TRUE(seen);
  }
}

// Every point is turned into pile-group axes with the offsets and direction cosines; NOPOS takes it as
// read. The connection nodes keep the coordinates as read.
TEST_F(PileinKdmr, PointsInPileGroupAxes) {
  t.vertical_pile(3.0, -2.0, -1.0, 8.0, 2, 1, 1, 0.0);
  // A turn of the axes about z (cosines 0.6 and 0.8) and an offset.
  rc.COS(1, 1) = 0.6;
  rc.COS(1, 2) = -0.8;
  rc.COS(2, 1) = 0.8;
  rc.COS(2, 2) = 0.6;
  rc.DELTAX = 1.0;
  rc.DELTAY = 2.0;
  rc.DELTAZ = -3.0;
  ASSERT_EQ(read(), kReturned) << run.mlg();
  const std::array<double, 3> z{-1.0, 3.0, 7.0};
  for (std::int32_t n = 1; n <= 3; ++n) {
    const double X = 3.0 - 1.0, Y = -2.0 - 2.0, Z = z[static_cast<std::size_t>(n - 1)] + 3.0;
    EXPECT_DOUBLE_EQ(geo.XNOD(n, 1), 0.6 * X + 0.8 * Y) << n;
    EXPECT_DOUBLE_EQ(geo.YNOD(n, 1), -0.8 * X + 0.6 * Y) << n;
    EXPECT_DOUBLE_EQ(geo.ZNOD(n, 1), Z) << n;
  }
  EXPECT_EQ(m.XYZG_COUPL(1, 1), 3.0);
  EXPECT_EQ(m.XYZG_COUPL(2, 1), -2.0);
  EXPECT_EQ(m.XYZG_COUPL(3, 1), -1.0);
}

TEST_F(PileinKdmr, NoposTakesPointsAsRead) {
  t.vertical_pile(3.0, -2.0, -1.0, 8.0, 2, 1, 1, 0.0);
  rc.NOPOS = true;
  rc.COS(1, 1) = 0.0;  // not used
  rc.DELTAX = 9.0;
  ASSERT_EQ(read(), kReturned) << run.mlg();
  EXPECT_EQ(geo.XNOD(3, 1), 3.0);
  EXPECT_EQ(geo.YNOD(3, 1), -2.0);
  EXPECT_EQ(geo.ZNOD(3, 1), 7.0);
}

// Four concepts fixed two each to two structure nodes: a dummy pile on each node, numbered after the
// T-file piles in the order the nodes first occur.
TEST_F(PileinKdmr, ConceptsFixedToNodesHangOnDummyPiles) {
  const std::int32_t a = t.node(0.0, 0.0, -2.0, true);
  const std::int32_t b = t.node(10.0, 0.0, -2.0, true);
  fixed_pile(-1.0, 0.0, a);
  fixed_pile(1.0, 0.0, a);
  fixed_pile(9.0, 0.0, b);
  fixed_pile(11.0, 0.0, b);
  ASSERT_EQ(read(), kReturned) << run.mlg();
  EXPECT_EQ(rc.NPH, 6);
  EXPECT_EQ(rc.NSUPRT, 2);
  EXPECT_EQ(rc.NDUMMY, 2);
  EXPECT_EQ(rc.IDUMMY(1), 5);
  EXPECT_EQ(rc.IDUMMY(2), 6);
  EXPECT_EQ(rc.ISUPPL(1), 5);
  EXPECT_EQ(rc.ISUPPL(2), 6);
  const std::array<std::int32_t, 4> ifix{5, 5, 6, 6};
  for (std::int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(rc.IFIX(i), ifix[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(m.FIXTO(i), i <= 2 ? -a : -b);
    EXPECT_EQ(rc.NEL(i), 2);
  }
  EXPECT_EQ(rc.NEL(5), 0);
  EXPECT_EQ(rc.NEL(6), 0);
  // Node 1 of a dummy pile is its structure node.
  EXPECT_EQ(geo.XNOD(1, 5), 0.0);
  EXPECT_EQ(geo.ZNOD(1, 5), -2.0);
  EXPECT_EQ(geo.XNOD(1, 6), 10.0);
  EXPECT_EQ(m.XYZG_COUPL(1, 2), 10.0);
  EXPECT_EQ(m.XYZG_COUPL(3, 2), -2.0);
  EXPECT_EQ(m.NPCNOD, 4 * 3 + 2);
  for (const auto& lines : {run.mlg_lines(), run.lis_lines()}) {
    bool seen = false;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
      if (lines[k] != " AT LEAST ONE 'DUMMY PILE HEAD' EXISTS (PILE NO.:    5), THE PROGRAM THEREFORE") continue;
      EXPECT_FALSE(seen) << "the note comes once";
      seen = true;
      EXPECT_EQ(lines[k - 1], "");
      EXPECT_EQ(lines[k + 1], " ASSUMES THE SUPERSTRUCTURE TO BE CONNECTED TO DUMMY PILEHEADS.");
    }
    EXPECT_TRUE(seen);
  }
}

// A pile standing on a structure node and a pile fixed to one cannot be mixed, whichever comes first.
class MixedConnections : public PileinKdmr, public testing::WithParamInterface<bool> {};

TEST_P(MixedConnections, EndTheRunWithStatusMinusTwo) {
  const bool direct_first = GetParam();
  const std::int32_t a = t.node(20.0, 0.0, -2.0, true);
  t.nodes[static_cast<std::size_t>(a - 1)].external = 700;
  if (direct_first) {
    t.vertical_pile(0.0, 0.0, 0.0, 10.0, 2, 1, 1, 0.0);
    fixed_pile(20.0, 1.0, a);
  } else {
    fixed_pile(20.0, 1.0, a);
    t.vertical_pile(0.0, 0.0, 0.0, 10.0, 2, 1, 1, 0.0);
  }
  EXPECT_EQ(read(), -2);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, " *** ERROR *** The structure cannot be connected to both dummy piles")) << run.mlg();
  EXPECT_TRUE(has_line(log, "and normal piles at the same time."));
  EXPECT_EQ(value_after(log, "PILE NUMBER:"), 2);
  // The node of pile 2's connection, by its external number.
  EXPECT_EQ(value_after(log, "EXTERNAL NODE NO.:"), direct_first ? 700 : 5);
  EXPECT_EQ(value_after(log, "ERROR/WARNING STATUS IS:"), -2);
  EXPECT_TRUE(has_line(log, "ERROR/WARNING IN ROUTINE PILEIN_KDMR"));
  EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN"));
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, MixedConnections, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "DirectFirst" : "FixedFirst"; });

TEST_F(PileinKdmr, PileOnNoNodeEndsTheRun) {
  four_piles();
  t.nodes[6].x = 7.0;  // the structure node of pile 2 moves away from its head
  EXPECT_EQ(read(), -1);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, " *** ERROR *** This pile is not connected to any node in the sructure.")) << run.mlg();
  EXPECT_EQ(value_after(log, "PILE NUMBER:"), 2);
  EXPECT_TRUE(has_line(log, "ERROR/WARNING IN ROUTINE PILEIN_KDMR"));
}

// The section row of the table computed from the file's values: pipe 1 (D, t), its beam section and
// material 1, with the attributes given (code -> value) and the element temperature.
std::array<double, 15> expected_row(const tfiletest::TPipe& p, const tfiletest::TMaterial& q,
                                    const std::map<std::int32_t, double>& attributes, double temperature) {
  const auto attr = [&](std::int32_t code) {
    const auto it = attributes.find(code);
    return it == attributes.end() ? 0.0 : f32(it->second);
  };
  const auto given = [&](std::int32_t code) { return attr(code) > 1e-6; };
  const double D = f32(p.dy), E = f32(q.E), nu = f32(q.nu), A = f32(p.A);
  const double G = E / (2.0 * (nu + 1.0));
  return {D,
          f32(p.t),
          given(tfiletest::kEaNew) ? attr(tfiletest::kEaNew) / E : A,
          given(tfiletest::kEiNew) ? 2.0 * attr(tfiletest::kEiNew) / (D * E) : f32(p.WY),
          given(tfiletest::kEaNew) ? attr(tfiletest::kEaNew) : E * A,
          given(tfiletest::kGaNew) ? attr(tfiletest::kGaNew) : G * A,
          given(tfiletest::kEiNew) ? attr(tfiletest::kEiNew) : E * f32(p.IY),
          given(tfiletest::kGipNew) ? attr(tfiletest::kGipNew) : G * f32(p.IX),
          f32(q.rho),
          attr(tfiletest::kRoFluid),
          temperature * f32(q.alpha),
          attr(tfiletest::kYieldStress),
          E,
          G,
          0.0};
}

void expect_row(const terlan::SECTAB& sec, std::int32_t c, const std::array<double, 15>& want) {
  for (std::int32_t k = 1; k <= 15; ++k) EXPECT_EQ(sec.SECT(c, k), want[static_cast<std::size_t>(k - 1)]) << "row " << c << " column " << k;
}

// Piles with equal attribute values share their attribute set and so their rows; EA-NEW of 1.0E-6 is not
// given; a pile without attributes has set 0.
TEST_F(PileinKdmr, AttributeSetsAndSectionRows) {
  const std::map<std::int32_t, double> full{{tfiletest::kEaNew, 1.5e10},  {tfiletest::kEiNew, 3.0e9},
                                            {tfiletest::kGaNew, 6.0e9},   {tfiletest::kGipNew, 2.5e9},
                                            {tfiletest::kRoFluid, 1025.0}, {tfiletest::kYieldStress, 3.55e8}};
  const std::map<std::int32_t, double> tiny{{tfiletest::kEaNew, 1.0e-6}, {tfiletest::kRoFluid, 1025.0}};
  four_piles();
  t.concepts[0].attributes = full;
  t.concepts[1].attributes = full;
  t.concepts[2].attributes = tiny;
  ASSERT_EQ(read(), kReturned) << run.mlg();
  EXPECT_EQ(m.ICROSS_ATTR(1), 1);
  EXPECT_EQ(m.ICROSS_ATTR(2), 1);
  EXPECT_EQ(m.ICROSS_ATTR(3), 3);
  EXPECT_EQ(m.ICROSS_ATTR(4), 0);
  EXPECT_EQ(m.CROSS_ATTR(2, 1), f32(1.5e10));
  EXPECT_EQ(m.CROSS_ATTR(1, 2), f32(3.55e8));
  EXPECT_EQ(m.CROSS_ATTR(2, 3), f32(1.0e-6));
  EXPECT_EQ(m.CROSS_ATTR(6, 3), 1025.0);
  ASSERT_EQ(rc.NUMCRS, 3);
  const std::array<std::int32_t, 4> row{1, 1, 2, 3};
  for (std::int32_t i = 1; i <= 4; ++i) {
    for (std::int32_t e = 1; e <= 4; ++e) EXPECT_EQ(m.ICROSS_ALL_PILES(e, i), row[static_cast<std::size_t>(i - 1)]);
  }
  const std::array<std::int32_t, 3> sets{1, 3, 0};
  for (std::int32_t c = 1; c <= 3; ++c) EXPECT_EQ(m.IEL_CRS_COMB(3, c), sets[static_cast<std::size_t>(c - 1)]);
  expect_row(sec, 1, expected_row(t.pipes[0], t.materials[0], full, 0.0));
  expect_row(sec, 2, expected_row(t.pipes[0], t.materials[0], tiny, 0.0));
  expect_row(sec, 3, expected_row(t.pipes[0], t.materials[0], {}, 0.0));
  // Not given: the pipe's own area and axial stiffness.
  EXPECT_EQ(sec.SECT(2, terlan::seccol::kArea), f32(t.pipes[0].A));
  EXPECT_EQ(sec.SECT(2, terlan::seccol::kAxial), f32(2.1e11) * f32(t.pipes[0].A));
}

// Elements of one material and geometry share one row, which keeps the temperature strain of the element
// that made it; every element keeps its own in TEMP_STRAIN. Another material makes another row.
TEST_F(PileinKdmr, SharedRowKeepsEachElementsTemperature) {
  t.material(2, 2.0e11, 0.25, 7800.0, 1.1e-5);
  t.vertical_pile(0.0, 0.0, 0.0, 12.0, 3, 1, 1, 0.0);
  t.elements[2].matno = 2;
  t.temperatures.push_back({1, 1, 5.0, 15.0});   // mean 10
  t.temperatures.push_back({1, 2, 30.0, 30.0});  // 30
  t.temperatures.push_back({2, 3, 50.0, 50.0});  // load case 2: not this element's temperature
  ASSERT_EQ(read(), kReturned) << run.mlg();
  ASSERT_EQ(rc.NUMCRS, 2);
  EXPECT_EQ(m.ICROSS_ALL_PILES(1, 1), 1);
  EXPECT_EQ(m.ICROSS_ALL_PILES(2, 1), 1);
  EXPECT_EQ(m.ICROSS_ALL_PILES(3, 1), 2);
  const double alpha1 = f32(1.2e-5), alpha2 = f32(1.1e-5);
  EXPECT_EQ(sec.SECT(1, terlan::seccol::kEpsTmp), 10.0 * alpha1);
  EXPECT_EQ(m.TEMP_STRAIN(1, 1), 10.0 * alpha1);
  EXPECT_EQ(m.TEMP_STRAIN(2, 1), 30.0 * alpha1);
  EXPECT_EQ(sec.SECT(2, terlan::seccol::kEpsTmp), 0.0);
  EXPECT_EQ(m.TEMP_STRAIN(3, 1), 0.0 * alpha2);
  expect_row(sec, 2, expected_row(t.pipes[0], t.materials[1], {}, 0.0));
  EXPECT_EQ(m.IEL_CRS_COMB(1, 2), 2);
}

// The numbers taken from the file that the tables cannot take: each is reported under PILEIN_KDMR with
// status -1 and ends the run.
struct InvalidCase {
  const char* name;
  void (*mutate)(tfiletest::TFileBuilder&);
  const char* text;
  std::vector<std::pair<std::string, std::int64_t>> values;
};

class InvalidModel : public PileinKdmr, public testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidModel, IsReportedAndEndsTheRun) {
  GetParam().mutate(t);
  EXPECT_EQ(read(), -1);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, std::string(" *** ERROR *** ") + GetParam().text)) << run.mlg();
  EXPECT_TRUE(has_line(log, "WHEN READING FROM PILE INPUT INTERFACE FILE."));
  for (const auto& [label, value] : GetParam().values) EXPECT_EQ(value_after(log, label), value) << label;
  EXPECT_EQ(value_after(log, "ERROR/WARNING STATUS IS:"), -1);
  EXPECT_TRUE(has_line(log, "ERROR/WARNING IN ROUTINE PILEIN_KDMR"));
  EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN"));
}

void two_piles(tfiletest::TFileBuilder& t) {
  t.vertical_pile(0.0, 0.0, 0.0, 10.0, 2, 1, 1, 0.0);
  t.vertical_pile(5.0, 0.0, 0.0, 10.0, 2, 1, 1, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidModel,
    testing::Values(
        // 51 piles fixed to nodes of their own: the 50th dummy pile would be pile 101.
        InvalidCase{"TooManyPiles",
                    [](tfiletest::TFileBuilder& t) {
                      for (std::int32_t i = 0; i < 51; ++i) {
                        const std::int32_t n = t.node(3.0 * i, 0.0, -2.0, true);
                        t.concepts[t.vertical_pile(3.0 * i, 1.0, 0.0, 5.0, 1)].fixed_to = n;
                      }
                    },
                    "TOO MANY PILES ON 'T-FILE' (DUMMY PILES INCLUDED).",
                    {{"NUMBER OF PILES:", 101}}},
        // 100 elements of 100 geometries on pile 1, one more on pile 2.
        InvalidCase{"TooManySections",
                    [](tfiletest::TFileBuilder& t) {
                      t.vertical_pile(0.0, 0.0, 0.0, 100.0, 100, 1, 1, 0.0);
                      t.vertical_pile(5.0, 0.0, 0.0, 10.0, 1, 1, 101, 0.0);
                      for (std::int32_t g = 2; g <= 101; ++g) {
                        t.pipe(g, 1.2, 0.03);
                        if (g <= 100) t.elements[static_cast<std::size_t>(g - 1)].geono = g;
                      }
                    },
                    "TOO MANY CROSS SECTIONS NEEDED FOR 'T-FILE' MODEL.",
                    {{"ELEMENT NO.:", 101}}},
        InvalidCase{"NoPipe",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.elements[3].geono = 7;
                    },
                    "NO PIPE OR MATERIAL RECORD FOR ELEMENT ON 'T-FILE'.",
                    {{"ELEMENT NO.:", 4}, {"GEOMETRY NO.:", 7}, {"MATERIAL NO.:", 1}}},
        InvalidCase{"NoMaterial",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.elements[1].matno = 3;
                    },
                    "NO PIPE OR MATERIAL RECORD FOR ELEMENT ON 'T-FILE'.",
                    {{"ELEMENT NO.:", 2}, {"GEOMETRY NO.:", 1}, {"MATERIAL NO.:", 3}}},
        InvalidCase{"ZeroModulus",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.materials[0].E = 0.0;
                    },
                    "MATERIAL OR PIPE DATA NOT VALID FOR ELEMENT.", {{"ELEMENT NO.:", 1}}},
        InvalidCase{"PoissonMinusOne",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.material(2, 2.1e11, -1.0);
                      t.elements[2].matno = 2;
                    },
                    "MATERIAL OR PIPE DATA NOT VALID FOR ELEMENT.", {{"ELEMENT NO.:", 3}}},
        InvalidCase{"NegativeDiameter",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.pipe(2, 1.2, 0.03).dy = -1.2;
                      t.elements[3].geono = 2;
                    },
                    "MATERIAL OR PIPE DATA NOT VALID FOR ELEMENT.", {{"ELEMENT NO.:", 4}}},
        InvalidCase{"ElementNumberOutside",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.elements[1].internal = 9;
                    },
                    "ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", {{"NUMBER:", 9}, {"NO. OF RECORDS:", 4}}},
        InvalidCase{"NodeNumberOutside",
                    [](tfiletest::TFileBuilder& t) {
                      two_piles(t);
                      t.elements[3].node2 = 40;
                    },
                    "ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", {{"NUMBER:", 40}, {"NO. OF RECORDS:", 8}}},
        InvalidCase{"ConnectionOutside",
                    [](tfiletest::TFileBuilder& t) {
                      t.concepts[t.vertical_pile(0.0, 0.0, 0.0, 10.0, 2)].fixed_to = 12;
                    },
                    "ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", {{"NUMBER:", 12}, {"NO. OF RECORDS:", 3}}},
        InvalidCase{"ConceptWithoutBeams",
                    [](tfiletest::TFileBuilder& t) {
                      const std::int32_t n = t.node(0.0, 0.0, -2.0, true);
                      t.concepts[t.vertical_pile(0.0, 0.0, 0.0, 10.0, 2)].fixed_to = n;
                      const std::size_t c = t.vertical_pile(4.0, 0.0, 0.0, 10.0, 2);
                      t.concepts[c].fixed_to = n;
                      t.concepts[c].elements.clear();
                    },
                    "PILE CONCEPT WITHOUT BEAM ELEMENTS ON 'T-FILE'.", {{"PILE NUMBER:", 2}}}),
    [](const testing::TestParamInfo<InvalidCase>& p) { return std::string(p.param.name); });

// Reader failures: STSRPT under PILEIN_KDMR and the reader, with the T-file path, and the end of the run.
TEST_F(PileinKdmr, MissingBeamSectionIsReported) {
  two_piles(t);
  t.pipes[0].beam = false;
  EXPECT_NE(read(), kReturned);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, "'GBEAMG' RECORD NOT FOUND.")) << run.mlg();
  EXPECT_EQ(value_after(log, "RECORD NO.:"), 1);
  EXPECT_TRUE(has_line(log, "FILENAME: T1.FEM"));
  EXPECT_TRUE(has_line(log, "ERROR/WARNING STATUS RETURNED FROM ROUTINE JXTGIF"));
  EXPECT_TRUE(has_line(log, "CALLED FROM PILEIN_KDMR"));
  EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN"));
}

TEST_F(PileinKdmr, ElementWithoutReferenceRecordIsReported) {
  two_piles(t);
  t.elements[3].gelref = false;  // the last element: the records before it keep their places
  EXPECT_EQ(read(), -1);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, " *** ERROR *** NOT POSSIBLE TO FIND MATERIAL OR GEOMETRY NO. OF ELEMENT.")) << run.mlg();
  EXPECT_EQ(value_after(log, "ELEMENT NO.:"), 4);
  EXPECT_TRUE(has_line(log, "ERROR/WARNING STATUS RETURNED FROM ROUTINE JXTGF1"));
  EXPECT_TRUE(has_line(log, "CALLED FROM PILEIN_KDMR"));
}

// The T-file cannot be selected when every logical file of the results layer is taken by another file.
TEST_F(PileinKdmr, FailedSelectionIsReported) {
  two_piles(t);
  t.write(run.dir.file("T1.FEM"));
  tfiletest::open_tfile(run.ctx);
  feldok::ResultsContext& results = run.ctx.results;
  for (std::int64_t k = 1; k <= feldok::kLogicalFiles; ++k) {
    results.RESFIL(k).release();
    results.RESFIL(k).number = 60 + k;
    results.RESFIL(k).code = "FORMATTED";
  }
  results.IIN = results.IOUT = 0;
  EXPECT_EQ(run.ends_with([&] { terlan::PILEIN_KDMR(run.ctx); }), feldok::status73::kNoFreeLogicalFile);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, " ** WARNING ** NOT POSSIBLE TO SELECT PILE INPUT INTERFACE FILE.")) << run.mlg();
  EXPECT_TRUE(has_line(log, "WHEN READING FROM PILE INPUT INTERFACE FILE."));
  EXPECT_TRUE(has_line(log, "FILENAME: T1.FEM"));
  EXPECT_TRUE(has_line(log, "ERROR/WARNING STATUS RETURNED FROM ROUTINE SRES73"));
  EXPECT_EQ(value_after(log, "CALLED FROM PILEIN_KDMR  . STATUS FLAG ="), feldok::status73::kNoFreeLogicalFile);
  EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN"));
}

TEST_F(PileinKdmr, MissingGroupsAreReported) {
  struct Case {
    const char* group;
    const char* text;
    const char* routine;
  };
  for (const Case& c : {Case{"IDENT", "NOT POSSIBLE TO SET FIRST 'IDENT' RECORD.", "SFIR73"},
                        Case{"DATE", "NOT POSSIBLE TO SET FIRST 'DATE' RECORD.", "SFIR73"},
                        Case{"MISOSEL", "NOT POSSIBLE TO SET FIRST 'MISOSEL' RECORD.", "SFIR73"}}) {
    terlantest::TerlanRun fresh;
    for (std::int32_t i = 1; i <= 3; ++i) fresh.ctx.rc().COS(i, i) = 1.0;
    tfiletest::TFileBuilder b = t;
    two_piles(b);
    b.omitted.insert(c.group);
    b.write(fresh.dir.file("T1.FEM"));
    tfiletest::open_tfile(fresh.ctx);
    EXPECT_NE(fresh.ends_with([&] { terlan::PILEIN_KDMR(fresh.ctx); }), kReturned) << c.group;
    const auto log = fresh.mlg_lines();
    EXPECT_TRUE(has_line(log, c.text)) << fresh.mlg();
    EXPECT_TRUE(has_line(log, std::string("ERROR/WARNING STATUS RETURNED FROM ROUTINE ") + c.routine)) << c.group;
    EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN")) << c.group;
  }
}

// Every heap array: a failed allocation is reported under its name and ends the run.
struct AllocationCase {
  const char* array;
  bool integer;
};
class AllocationFailure : public PileinKdmr, public testing::WithParamInterface<AllocationCase> {};

TEST_P(AllocationFailure, IsReportedUnderTheArraysName) {
  four_piles();
  run.ctx.failing_allocation = GetParam().array;
  const std::int32_t code = read();
  EXPECT_NE(code, kReturned);
  EXPECT_NE(code, 0);
  const auto log = run.mlg_lines();
  EXPECT_TRUE(has_line(log, std::string(" ** ERROR ** MEMORY ALLOCATION OF ") + (GetParam().integer ? "INTEGER" : "REAL") +
                                " ARRAY " + GetParam().array))
      << run.mlg();
  EXPECT_TRUE(has_line(log, "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE PILEIN_KDMR"));
  EXPECT_TRUE(has_line(log, " ERROR EXIT FROM TERLAN"));
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, AllocationFailure,
    testing::Values(AllocationCase{"I_GELMNT1", true}, AllocationCase{"I_GNODE", true}, AllocationCase{"XYZG", false},
                    AllocationCase{"XYZ", false}, AllocationCase{"INTERFELNO", true},
                    AllocationCase{"INTERFNODNO", true}, AllocationCase{"CROSS_ATTR", false},
                    AllocationCase{"ICROSS_ATTR", true}, AllocationCase{"XYZG_COUPL", false},
                    AllocationCase{"R_GPIPE", false}, AllocationCase{"R_GBEAMG", false},
                    AllocationCase{"R_MISOSEL", false}, AllocationCase{"IEL_CRS_COMB", true},
                    AllocationCase{"ICROSS_ALL_PILES", true}, AllocationCase{"TEMP_STRAIN", false}),
    [](const testing::TestParamInfo<AllocationCase>& p) {
      std::string n = p.param.array;
      for (char& ch : n) {
        if (ch == '_') ch = 'x';
      }
      return n;
    });

}  // namespace
