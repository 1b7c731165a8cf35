// The bundled example of the T-file route (examples/tfile): the piles of examples/case given as the pile
// input interface file T1.FEM, four pile concepts FIXED-TO the structure node at the origin (the analysis
// makes it dummy pile 5), the head loads of examples/case in LOAD.09. Run as a user runs it (the chain
// script without the pile-model generator), its head forces balance the loads; it gives the heads of a run
// on a PILE.07 holding the same piles whose values are taken from the T-file as the analysis reads them
// (single precision), to 1e-12, and the heads of examples/case (whose piles the pile-model generator makes
// from its own input) to 1e-5.
// The T-file's axes are the pile group's turned by the direction cosines diag(1, -1, -1) of TERLAN.INP: a
// point (X, Y, Z) of the file stands at (X, -Y, -Z) in the pile-group axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/pile_file_writer.hpp"
#include "tests/terlan/interface/example_runs.hpp"

namespace {

using exampletest::ExampleDir;
using exampletest::Six;

constexpr std::size_t kPiles = 5;  // four piles and the dummy pile

// The records of a formatted T-file as its lines hold them: the name (columns 1-8) and the values of the
// first line and its continuation lines (16 columns each), as single-precision values; the text lines of a
// DATE record are passed over.
struct TRecord {
  std::string name;
  std::vector<double> v;
};
std::vector<TRecord> tfile_records(const std::string& path) {
  const auto lines = testsupport::read_lines(path);
  std::vector<TRecord> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string name = platform::trimmed(line.substr(0, std::min<std::size_t>(8, line.size())));
    if (!name.empty()) out.push_back({name, {}});
    if (out.empty()) continue;
    for (std::size_t at = 8; at + 16 <= line.size(); at += 16)
      out.back().v.push_back(static_cast<double>(std::stof(line.substr(at, 16))));
    if (name == "DATE" && out.back().v.size() >= 3) i += static_cast<std::size_t>(out.back().v[2]);
  }
  return out;
}

// The pile model the T-file describes, in the pile-group axes, as the pile data file holds a model: per
// pile concept its nodes from the head and per element its section row; the dummy pile at the node the
// concepts are fixed to. Section rows are made as the T-file reader makes them: from the pipe (diameter,
// wall), its beam values (A, IX, IY, WY), the material (E, nu, density) and the yield stress attribute,
// one row per combination of material, geometry and attributes, in the order of first use.
struct TFileModel {
  testsupport::PileFileDesc piles;
  std::vector<std::array<double, 3>> heads;  // pile-group axes, piles 1..5
};
TFileModel tfile_model(const std::string& path) {
  const auto records = tfile_records(path);
  std::map<int, std::array<double, 3>> coord;
  std::map<int, std::array<int, 2>> element, element_ref;  // nodes; material and geometry
  std::map<int, std::array<double, 6>> pipe;               // D, t, A, IX, IY, WY
  std::map<int, std::array<double, 3>> material;           // E, nu, density
  std::map<int, std::vector<double>> concept_rec, mesh, plis, select, pile_props, matr_props;
  for (const TRecord& r : records) {
    const auto& v = r.v;
    const auto i = [&](std::size_t k) { return static_cast<int>(std::lround(v.at(k))); };
    if (r.name == "GCOORD") coord[i(0)] = {v[1], -v[2], -v[3]};
    if (r.name == "GELMNT1") element[i(1)] = {i(4), i(5)};
    if (r.name == "GELREF1") element_ref[i(0)] = {i(1), i(8)};
    if (r.name == "GPIPE") {
      pipe[i(0)][0] = v[2];
      pipe[i(0)][1] = v[3];
    }
    if (r.name == "GBEAMG") {
      pipe[i(0)][2] = v[2];
      pipe[i(0)][3] = v[3];
      pipe[i(0)][4] = v[4];
      pipe[i(0)][5] = v[8];
    }
    if (r.name == "MISOSEL") material[i(0)] = {v[1], v[2], v[3]};
    if (r.name == "SCONCEPT") concept_rec[i(1)] = v;
    if (r.name == "SCONMESH") mesh[i(1)] = v;
    if (r.name == "SCONPLIS") plis[i(1)] = v;
    if (r.name == "SPROSELE") select[i(1)] = v;
    if (r.name == "SPROPILE") pile_props[i(1)] = v;
    if (r.name == "SPROMATR") matr_props[i(1)] = v;
  }
  // A property value of a concept: its selector's entry of the kind, the code's value there.
  const auto property = [&](int c, int kind, std::map<int, std::vector<double>>& props, int code) {
    const auto& sel = select.at(static_cast<int>(plis.at(c).at(4)));
    for (std::size_t k = 3; k + 1 < sel.size(); k += 2) {
      if (static_cast<int>(sel[k]) != kind) continue;
      const auto& p = props.at(static_cast<int>(sel[k + 1]));
      for (std::size_t q = 3; q + 1 < p.size(); q += 2)
        if (static_cast<int>(p[q]) == code) return p[q + 1];
    }
    ADD_FAILURE() << "concept " << c << " has no property " << code;
    return 0.0;
  };

  TFileModel m;
  m.piles.label = "THE PILES OF T1.FEM";
  std::map<std::tuple<int, int, double>, int> rows;
  int fixed_to = 0;
  for (const auto& [c, rec] : concept_rec) {
    const int nmesh = static_cast<int>(rec.at(5));
    std::vector<int> nodes;
    std::vector<int> elements;
    for (int k = 0; k < nmesh; ++k) {
      const int e = static_cast<int>(mesh.at(static_cast<int>(rec.at(7 + static_cast<std::size_t>(k)))).at(5));
      elements.push_back(e);
      for (const int n : element.at(e))
        if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    }
    EXPECT_EQ(nodes.front(), static_cast<int>(mesh.at(static_cast<int>(rec.at(7 + static_cast<std::size_t>(nmesh)))).at(5)))
        << "the head of concept " << c;
    fixed_to = static_cast<int>(property(c, 9, pile_props, 901));
    const double yield = property(c, 3, matr_props, 300);
    testsupport::PileDesc p;
    p.number = c;
    p.ifix = static_cast<int>(kPiles);
    p.nel = nmesh;
    for (const int n : nodes) {
      p.x.push_back(coord.at(n)[0]);
      p.y.push_back(coord.at(n)[1]);
      p.z.push_back(coord.at(n)[2]);
    }
    for (std::size_t e = 0; e < elements.size(); ++e) {
      const auto [matno, geono] = element_ref.at(elements[e]);
      const auto key = std::make_tuple(matno, geono, yield);
      if (rows.count(key) == 0) {
        const auto& g = pipe.at(geono);
        const auto& q = material.at(matno);
        const double D = g[0], t = g[1], A = g[2], IX = g[3], IY = g[4], WY = g[5];
        const double E = q[0], nu = q[1], G = E / (2.0 * (nu + 1.0));
        m.piles.sections.push_back({D, t, A, WY, E * A, G * A, E * IY, G * IX, q[2], 0.0, 0.0, yield, E, G, 0.0});
        rows[key] = static_cast<int>(m.piles.sections.size());
      }
      const double dx = p.x[e + 1] - p.x[e], dy = p.y[e + 1] - p.y[e], dz = p.z[e + 1] - p.z[e];
      p.elements.push_back({m.piles.sections[static_cast<std::size_t>(rows[key] - 1)][0],
                            std::sqrt(dx * dx + dy * dy + dz * dz), rows[key], 0.0});
    }
    m.heads.push_back({p.x[0], p.y[0], p.z[0]});
    m.piles.piles.push_back(p);
  }
  testsupport::PileDesc dummy;
  dummy.number = static_cast<int>(kPiles);
  dummy.ifix = dummy.number;
  const auto at = coord.at(fixed_to);
  dummy.x = {at[0]};
  dummy.y = {at[1]};
  dummy.z = {at[2]};
  m.heads.push_back(at);
  m.piles.piles.push_back(dummy);
  return m;
}

// Every head value (displacements, forces) of two runs within `tolerance` of the largest of its kind.
void expect_same_heads(const exampletest::InterfaceHeads& got, const exampletest::InterfaceHeads& want, double tolerance) {
  EXPECT_EQ(got.lvec, want.lvec);
  EXPECT_EQ(got.ninc, want.ninc);
  ASSERT_EQ(got.dsp.size(), kPiles);
  ASSERT_EQ(want.dsp.size(), kPiles);
  for (const bool forces : {false, true}) {
    const auto& g = forces ? got.frc : got.dsp;
    const auto& w = forces ? want.frc : want.dsp;
    for (const bool rot : {false, true}) {
      const double scale = exampletest::largest(w, rot);
      ASSERT_GT(scale, 0.0);
      for (std::size_t j = 0; j < kPiles; ++j)
        for (std::size_t k = rot ? 3 : 0; k < (rot ? 6u : 3u); ++k)
          EXPECT_NEAR(g[j][k], w[j][k], tolerance * scale) << "pile " << j + 1 << (forces ? " force " : " displacement ") << k + 1;
    }
  }
}

// The shipped files are what the example's script writes from the pile model of its README.
TEST(TFileScript, WritesTheShippedFiles) {
  const testsupport::TempDir d;
  const auto r = exampletest::run_script("tfile", "make_tfile.py", d.path());
  if (r.exit_status == exampletest::kNoPython) GTEST_SKIP() << "no python3: " << r.err;
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const char* name : {"T1.FEM", "LOAD.09"})
    EXPECT_TRUE(testsupport::read_file(d.file(name)) == testsupport::read_file(exampletest::example_file("tfile", name)))
        << name;
}

// The chain script with "-" for the pile-model generator: the soil curves, then the analysis on T1.FEM. It
// shows the two programs' files and the last head table of each load vector; the log names the pile model
// of the T-file and its dummy pile. Every increment converges; the head forces of piles 1 to 4 balance the
// dummy pile's loads of LOAD.09 about the origin (the listing's resultant of each load vector to its
// printed digits, the storm case's INTERF.15 forces to 1e-9 of the largest load), and the heads follow
// the dummy head as a rigid body (to 1e-9 of the largest translation or rotation).
TEST(TFileExample, ChainWithoutThePileModelGeneratorBalancesTheLoads) {
  ExampleDir run("tfile", exampletest::kTFileInputs);
  const auto r = run.chain(false);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_TRUE(exampletest::contains(r.out, "BURMET: exit status 0")) << r.out;
  EXPECT_TRUE(exampletest::contains(r.out, "TERLAN: exit status 0")) << r.out;
  EXPECT_FALSE(exampletest::contains(r.out, "WODRIX")) << r.out;
  for (const char* name : {"BURMET.LIS", "BURMET.MLG", "TERLAN.LIS", "TERLAN.MLG"})
    EXPECT_TRUE(exampletest::contains(r.out, "  " + run.file(name) + "\n")) << name << "\n" << r.out;
  EXPECT_FALSE(testsupport::file_exists(run.file("PILE.07")));
  const std::string mlg = run.read("TERLAN.MLG");
  EXPECT_TRUE(exampletest::contains(
      mlg, " PILE DATA FILE USED : \n JACKET PILES  , STRUCTURE, LEVEL    1 TYPE     1 OF MAKE-TFILE  16-01-26"))
      << mlg;
  EXPECT_TRUE(exampletest::contains(mlg, " AT LEAST ONE 'DUMMY PILE HEAD' EXISTS (PILE NO.:    5)")) << mlg;

  const TFileModel model = tfile_model(run.file("T1.FEM"));
  ASSERT_EQ(model.heads.size(), kPiles);
  const auto lines = exampletest::increment_lines(run.file("TERLAN.INP"));
  const auto qtot = exampletest::final_factors(lines);
  const auto loads = exampletest::load_file(run.file("LOAD.09"));
  ASSERT_EQ(loads.size(), qtot.size());
  const auto listed = exampletest::listing_increments(run.file("TERLAN.LIS"));
  ASSERT_EQ(listed.size(), lines.size());
  std::vector<Six> want(qtot.size());
  for (std::size_t v = 0; v < qtot.size(); ++v) {
    for (const auto& l : loads[v]) {
      ASSERT_EQ(l.pile, static_cast<std::int32_t>(kPiles));
      Six f = l.f;
      for (double& x : f) x *= qtot[v];
      const auto& h = model.heads[kPiles - 1];
      exampletest::add_about_origin(want[v], f, h[0], h[1], h[2]);
    }
    const auto last = std::find_if(listed.rbegin(), listed.rend(),
                                   [&](const auto& i) { return i.vector == static_cast<int>(v + 1); });
    ASSERT_NE(last, listed.rend());
    ASSERT_EQ(last->resultant.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(last->resultant[k], want[v][k], exampletest::printed_tolerance(want[v][k])) << v + 1 << " " << k + 1;
    // The script shows this table last for its load vector.
    std::string shown;
    for (const std::string& l : last->table) shown += l + "\n";
    EXPECT_TRUE(exampletest::contains(r.out, "), from TERLAN.LIS:\n" + shown)) << shown << "\nin\n" << r.out;
  }
  for (const auto& inc : listed) EXPECT_TRUE(inc.converged) << inc.vector << " " << inc.increment;

  const auto h = exampletest::interface_heads(run.file("INTERF.15"), kPiles);
  const Six& w = want.back();
  const double fs = std::max({std::fabs(w[0]), std::fabs(w[1]), std::fabs(w[2])});
  const double ms = std::max({std::fabs(w[3]), std::fabs(w[4]), std::fabs(w[5])});
  Six sum{};
  for (std::size_t j = 0; j + 1 < kPiles; ++j)
    exampletest::add_about_origin(sum, h.frc[j], model.heads[j][0], model.heads[j][1], model.heads[j][2]);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(sum[k], w[k], 1e-9 * (k < 3 ? fs : ms)) << "component " << k + 1;
  const Six& u = h.dsp[kPiles - 1];
  const double ts = exampletest::largest({u}, false), rs = exampletest::largest({u}, true);
  for (std::size_t j = 0; j + 1 < kPiles; ++j) {
    const double dx = model.heads[j][0] - model.heads[kPiles - 1][0];
    const double dy = model.heads[j][1] - model.heads[kPiles - 1][1];
    const Six rigid{u[0] - u[5] * dy, u[1] + u[5] * dx, u[2] - u[4] * dx + u[3] * dy, u[3], u[4], u[5]};
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(h.dsp[j][k], rigid[k], 1e-9 * (k < 3 ? ts : rs)) << "pile " << j + 1 << ", component " << k + 1;
  }
}

// The same piles given directly: a PILE.07 made from the T-file's values as single precision holds them
// (coordinates turned into the pile-group axes, section rows computed as the T-file reader computes them,
// element lengths from the node coordinates). The equations of both runs are the same numbers in the same
// order, so the head values of INTERF.15 are expected bit for bit (1e-12 of the largest of their kind
// allowed), and the listing's head tables of every increment are the same lines.
TEST(TFileExample, SameHeadsAsThePileFileOfItsValues) {
  ExampleDir t("tfile", exampletest::kTFileInputs);
  ASSERT_EQ(t.chain(false).exit_status, 0);
  ExampleDir p("tfile", {"TERLAN.INP", "LOAD.09"});
  testsupport::write_file(p.file("SOIL.10"), t.read("SOIL.10"));
  const TFileModel model = tfile_model(t.file("T1.FEM"));
  ASSERT_EQ(model.piles.piles.size(), kPiles);
  EXPECT_EQ(model.piles.sections.size(), 4u);
  testsupport::write_pile_file(p.file("PILE.07"), model.piles);
  const auto r = p.terlan();
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(exampletest::contains(p.read("TERLAN.MLG"), " PILE DATA FILE USED : \n THE PILES OF T1.FEM"));
  expect_same_heads(exampletest::interface_heads(t.file("INTERF.15"), kPiles),
                    exampletest::interface_heads(p.file("INTERF.15"), kPiles), 1e-12);
  const auto a = exampletest::listing_increments(t.file("TERLAN.LIS"));
  const auto b = exampletest::listing_increments(p.file("TERLAN.LIS"));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t n = 0; n < a.size(); ++n) {
    EXPECT_FALSE(a[n].table.empty());
    EXPECT_EQ(a[n].table, b[n].table) << "increment " << n + 1 << " of the listing";
  }
}

// The pile-model generator's piles of examples/case: LOAD.09 is the file that it writes there, byte for
// byte, and the heads agree to 1e-5 of the largest of their kind (the T-file holds the coordinates and
// the section values in single precision), in INTERF.15 and in the listing's tables of every increment
// (there also to the printed digits of both).
TEST(TFileExample, SameHeadsAsTheCase) {
  ExampleDir t("tfile", exampletest::kTFileInputs);
  ASSERT_EQ(t.chain(false).exit_status, 0);
  ExampleDir c("case", exampletest::kCaseInputs);
  ASSERT_EQ(c.chain().exit_status, 0);
  EXPECT_TRUE(t.read("LOAD.09") == c.read("LOAD.09"));
  expect_same_heads(exampletest::interface_heads(t.file("INTERF.15"), kPiles),
                    exampletest::interface_heads(c.file("INTERF.15"), kPiles), 1e-5);
  const auto a = exampletest::listing_increments(t.file("TERLAN.LIS"));
  const auto b = exampletest::listing_increments(c.file("TERLAN.LIS"));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t n = 0; n < a.size(); ++n) {
    ASSERT_EQ(a[n].heads.size(), kPiles);
    ASSERT_EQ(b[n].heads.size(), kPiles);
    std::vector<Six> want;
    for (const auto& row : b[n].heads) want.push_back(row.u);
    for (std::size_t j = 0; j < kPiles; ++j) {
      for (std::size_t k = 0; k < 6; ++k) {
        const double scale = exampletest::largest(want, k >= 3);
        const double got = a[n].heads[j].u[k];
        EXPECT_NEAR(got, want[j][k],
                    exampletest::printed_tolerance(got) + exampletest::printed_tolerance(want[j][k]) + 1e-5 * scale)
            << "increment " << n + 1 << ", pile " << j + 1 << ", component " << k + 1;
      }
    }
  }
}

}  // namespace
