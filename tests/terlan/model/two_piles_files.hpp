// The data files of the two-pile example (tests/fixtures/terlan/two_piles.inp), built by the test writers,
// and an in-process run of the analysis with them connected as TERLA1 connects them.
// SOIL.10: layers with bottoms 5, 15 and 40, p-y diameters 1.0 and 1.5, mudline at level 0.
// PILE.07: pile 1 vertical from (0, 0, 0) to level 20 in four elements of diameters 1.5, 1.5, 1.0, 1.0,
// tip code 2; pile 2 from (10, 0, 0) to (12.5, 0, 10) in two elements of 1.0, tip code 0, node 2 an x
// spring with an x soil displacement of 0.02, node 3 an x soil displacement of 0.01.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/units.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/support/pile_file_writer.hpp"
#include "tests/support/soil_file_writer.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace terlantest {

// Soil modulus E and Poisson's ratio of the three layers.
inline constexpr std::array<double, 3> kLayerModulus = {2000.0, 5000.0, 12000.0};
inline constexpr std::array<double, 3> kLayerPoisson = {0.30, 0.35, 0.40};

inline testsupport::SoilFileDesc two_piles_soil() {
  testsupport::SoilFileDesc d;
  d.label = "SOIL OF THE TWO-PILE EXAMPLE";
  const std::array<double, 3> bottoms = {5.0, 15.0, 40.0};
  for (std::size_t l = 0; l < 3; ++l) {
    testsupport::SoilLayerDesc layer;
    layer.bottom = bottoms[l];
    layer.values[3] = kLayerModulus[l];
    layer.values[4] = kLayerPoisson[l];
    layer.curves.resize(2);
    d.layers.push_back(layer);
  }
  d.diameters = {1.0, 1.5};
  d.z_mudline = 0.0;
  d.esol0 = 2000.0;
  d.esol1 = 100.0;
  d.posavr = 0.35;
  return d;
}

// A tube section of diameter D and wall t of steel (E 2.1e8, G 8.1e7, unit weight 78.5) filled with water
// (unit weight 10): the section row of the pile data file.
inline std::array<double, 15> tube_section(double D, double t) {
  const double E = 2.1e8, G = 8.1e7;
  const double A = M_PI * (D - t) * t;
  const double I = M_PI / 64.0 * (std::pow(D, 4) - std::pow(D - 2.0 * t, 4));
  return {D, t, A, 2.0 * I / D, E * A, G * A, E * I, G * 2.0 * I, 78.5, 10.0, 1.2e-5, 3.55e5, E, G, 0.0};
}

inline testsupport::PileFileDesc two_piles_pile() {
  testsupport::PileFileDesc d;
  d.label = "PILES OF THE TWO-PILE EXAMPLE";
  d.sections = {tube_section(1.5, 0.05), tube_section(1.0, 0.04)};
  testsupport::PileDesc p1 = testsupport::straight_pile(1, 4, {0, 0, 0}, {0, 0, 20}, 1.5, 1);
  p1.ictip = 2;
  for (std::size_t e = 2; e < 4; ++e) {
    p1.elements[e].diameter = 1.0;
    p1.elements[e].section = 2;
  }
  testsupport::PileDesc p2 = testsupport::straight_pile(2, 2, {10, 0, 0}, {12.5, 0, 10}, 1.0, 2);
  p2.ictip = 0;
  p2.value(testsupport::SpecialKind::Spring, 1, 2) = 1000.0;
  p2.value(testsupport::SpecialKind::SoilDisplacement, 1, 2) = 0.02;
  p2.value(testsupport::SpecialKind::SoilDisplacement, 1, 3) = 0.01;
  d.piles = {p1, p2};
  return d;
}

// An in-process run with the example's input values that CRNF12 reads, SOIL.10 on NF10, PILE.07 on NF7 and
// the two pile data storage files on NF12 and NF13.
struct PileDataRun : TerlanRun {
  testsupport::SoilFileDesc soil = two_piles_soil();
  testsupport::PileFileDesc pile = two_piles_pile();

  PileDataRun() {
    terlan::RUNCOM& rc = ctx.rc();
    rc.NPH = 2;
    rc.LAYER = 3;
    rc.NSDSP = 0;
    rc.SCOUR = 0.0;
    rc.ACCZ = 1.0;
  }
  void open(std::int32_t unit, const std::string& name, bool direct) {
    platform::OpenRequest r;
    r.path = name;
    r.status = direct ? "SCRATCH" : "OLD";
    r.form = platform::Form::Unformatted;
    if (direct) {
      r.access = platform::Access::Direct;
      r.record_length = 1024;
    }
    ASSERT_EQ(fc.io.open(unit, r), 0) << name;
  }
  // Writes both files (PILE.07 only when `write_pile`, else it is there) and connects them and the storage
  // files.
  void connect(bool write_pile = true) {
    testsupport::write_soil_file(dir.file("SOIL.10"), soil);
    if (write_pile) testsupport::write_pile_file(dir.file("PILE.07"), pile);
    const terlan::NFTAB& nf = ctx.rc().nftab;
    open(nf.NF10, "SOIL.10", false);
    open(nf.NF7, "PILE.07", false);
    open(nf.NF12, "", true);
    open(nf.NF13, "", true);
  }
  // SOILIN, PILEIN and CRNF12 as TERLA1 calls them; the exit code, -9999 when all three returned.
  std::int32_t prepare(bool write_pile = true) {
    connect(write_pile);
    return ends_with([&] {
      terlan::SOILIN(ctx);
      terlan::PILEIN(ctx);
      terlan::CRNF12(ctx);
    });
  }
};

}  // namespace terlantest
