// The pile records of the T-file route: CRNF12_KDMR on the two-pile example given as the model
// PILEIN_KDMR leaves (tables filled here) with its special values and tip code on a T-file, against CRNF12
// on the same piles given in PILE.07 with the values the T-file route's rules give by hand (diameters
// from the section table, lengths from the node coordinates, each element's own temperature strain); the
// release of the route's work arrays on every way out; the head-level check of pile groups with its
// tolerance; the messages of the steps shared with CRNF12 under this routine's name.
#include "terlan/model/tfile_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/terlan/model/tfile_route_fixture.hpp"
#include "tests/terlan/model/two_piles_files.hpp"
#include "tests/terlan/tfile_builder.hpp"
#include "terlan/model/tfile_piles.hpp"

namespace {

using terlantest::counted;
using terlantest::TFileRecord;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Records {
  std::vector<std::unique_ptr<terlan::PILREC>> piles;
};

// The k records of a storage file, read back through the blocked record service.
Records read_back(terlan::TerlanContext& ctx, std::int32_t unit, std::int32_t k) {
  Records r;
  std::int32_t status = 0;
  terlan::REWIND_DA(ctx, unit, status);
  for (std::int32_t i = 1; i <= k; ++i) {
    r.piles.push_back(std::make_unique<terlan::PILREC>());
    terlan::SPEED_DA(ctx, 2, unit, terlan::kNUMI, terlan::kNUMR, r.piles.back()->ints(), r.piles.back()->reals(),
                     status);
    EXPECT_EQ(status, 0) << "record " << i << " of unit " << unit;
  }
  return r;
}

// Temperature strains of the elements: the two elements of each section row differ.
constexpr double kTempStrain[2][4] = {{1.25e-4, 3.75e-4, -2.5e-4, 5.0e-4}, {6.25e-4, -1.0e-4, 0.0, 0.0}};
constexpr double kSpring = 1000.0, kDisplacement2 = 0.03125, kDisplacement3 = 0.015625;

// The example's piles as the T-file route has them: lengths from the coordinates, diameters from the
// section rows, each element's own temperature strain; pile 2's x spring and x soil displacements as the
// T-file gives them (single-precision exact).
testsupport::PileFileDesc example_piles() {
  testsupport::PileFileDesc d = terlantest::two_piles_pile();
  for (std::size_t p = 0; p < 2; ++p) {
    testsupport::PileDesc& pile = d.piles[p];
    for (std::size_t e = 0; e < pile.elements.size(); ++e) {
      const double dx = pile.x[e + 1] - pile.x[e], dy = pile.y[e + 1] - pile.y[e], dz = pile.z[e + 1] - pile.z[e];
      pile.elements[e].length = std::sqrt(dx * dx + dy * dy + dz * dz);
      pile.elements[e].diameter = d.sections[static_cast<std::size_t>(pile.elements[e].section - 1)][0];
      pile.elements[e].temperature_strain = kTempStrain[p][e];
    }
  }
  d.piles[1].value(testsupport::SpecialKind::Spring, 1, 2) = kSpring;
  d.piles[1].value(testsupport::SpecialKind::SoilDisplacement, 1, 2) = kDisplacement2;
  d.piles[1].value(testsupport::SpecialKind::SoilDisplacement, 1, 3) = kDisplacement3;
  return d;
}

// The T-file's records of the example: pile 1 on internal nodes 1..5, pile 2 on 6..8 (external numbers
// 100 + k); the beams, a spring element at node 7 with K11 = 1000 and its material, boundary records with
// prescribed x displacements at nodes 7 and 8, and concept 1's tip code 2 through its property list.
std::vector<TFileRecord> example_tfile() {
  std::vector<TFileRecord> r;
  for (int k = 1; k <= 8; ++k) r.push_back({"GNODE", {100.0 + k, 1.0 * k, 6.0, 123456.0}});
  const int beams[6][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {6, 7}, {7, 8}};
  for (int e = 1; e <= 6; ++e) {
    r.push_back({"GELMNT1", {1.0 * e, 1.0 * e, 15.0, 0.0, 1.0 * beams[e - 1][0], 1.0 * beams[e - 1][1]}});
  }
  r.push_back({"GELMNT1", {7.0, 7.0, 18.0, 0.0, 7.0}});
  for (int e = 1; e <= 7; ++e) r.push_back({"GELREF1", {1.0 * e, e <= 6 ? 1.0 : 5.0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}});
  std::vector<double> spring{5.0, 6.0};
  for (int r0 = 0; r0 < 6; ++r0)
    for (int c = r0; c < 6; ++c) spring.push_back(r0 == 0 && c == 0 ? kSpring : 0.0);
  r.push_back({"MGSPRNG", spring});
  for (int k = 1; k <= 8; ++k) r.push_back({"BNBCD", {1.0 * k, 6.0, 0, 0, 0, 0, 0, 0}});
  r.push_back({"BNDISPL", {1.0, 0.0, 0.0, 0.0, 7.0, 6.0, kDisplacement2, 0, 0, 0, 0, 0}});
  r.push_back({"BNDISPL", {1.0, 0.0, 0.0, 0.0, 8.0, 6.0, kDisplacement3, 0, 0, 0, 0, 0}});
  r.push_back({"SCONPLIS", counted({1.0, 1.0, 1.0, 1.0})});
  r.push_back({"SPROSELE", counted({1.0, 1.0, 9.0, 1.0})});
  r.push_back({"SPROPILE", counted({1.0, 0.0, 900.0, 2.0})});
  return r;
}

// An in-process run of the T-file route: the example's soil, the storage files, the T-file open as
// MD-file 2 and the tables PILEIN_KDMR leaves, filled here from `piles`.
struct RecordsRun : terlantest::PileDataRun {
  std::vector<TFileRecord> records = example_tfile();

  // SOILIN, the T-file and the model tables; false when something failed.
  bool prepare_route() {
    pile = example_piles();
    connect();
    if (ends_with([&] { terlan::SOILIN(ctx); }) != -9999) return false;
    if (terlantest::open_tfile(*this, records) != 0) return false;
    fill_model();
    return true;
  }

  void fill_model() {
    terlan::RUNCOM& rc = ctx.rc();
    terlan::TFileModel& m = ctx.route.model;
    const auto npiles = static_cast<std::int32_t>(pile.piles.size());
    rc.NPH = npiles;
    rc.NUMCRS = static_cast<std::int32_t>(pile.sections.size());
    for (std::int32_t c = 1; c <= rc.NUMCRS; ++c)
      for (std::int32_t j = 1; j <= 15; ++j) ctx.sectab->SECT(c, j) = pile.sections[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(j - 1)];
    for (int i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
    m.TOLCON = static_cast<double>(0.012F);
    m.NTFNOD = 8;
    m.NPILTF = 2;
    m.NTFREC = 7;
    m.I_GNODE = platform::OneBasedDynamic<std::int32_t, 1>("test", 8);
    for (int k = 1; k <= 8; ++k) m.I_GNODE(k) = 100 + k;
    m.XYZG = platform::OneBasedDynamic<double, 2>("test", 3, 8);
    m.XYZ = platform::OneBasedDynamic<double, 2>("test", 3, 8);
    m.XYZG_COUPL = platform::OneBasedDynamic<double, 2>("test", 3, 2);
    m.I_GELMNT1 = platform::OneBasedDynamic<std::int32_t, 2>("test", 6, 7);
    m.INTERFELNO = platform::OneBasedDynamic<std::int32_t, 2>("test", 100, 2);
    m.INTERFNODNO = platform::OneBasedDynamic<std::int32_t, 2>("test", 101, 2);
    m.CROSS_ATTR = platform::OneBasedDynamic<double, 2>("test", 6, 2);
    m.ICROSS_ATTR = platform::OneBasedDynamic<std::int32_t, 1>("test", 2);
    m.R_GPIPE = platform::OneBasedDynamic<double, 2>("test", 8, 1);
    m.R_GBEAMG = platform::OneBasedDynamic<double, 2>("test", 16, 1);
    m.R_MISOSEL = platform::OneBasedDynamic<double, 2>("test", 6, 1);
    m.IEL_CRS_COMB = platform::OneBasedDynamic<std::int32_t, 2>("test", 3, 2);
    m.ICROSS_ALL_PILES = platform::OneBasedDynamic<std::int32_t, 2>("test", 4, npiles);
    m.TEMP_STRAIN = platform::OneBasedDynamic<double, 2>("test", 4, npiles);
    std::int32_t node = 0;
    for (std::int32_t i = 1; i <= npiles; ++i) {
      const testsupport::PileDesc& p = pile.piles[static_cast<std::size_t>(i - 1)];
      rc.NEL(i) = p.nel;
      rc.IFIX(i) = p.ifix == i ? 0 : p.ifix;
      m.CONNUM(i) = i;
      for (std::int32_t n = 1; n <= p.nel + 1; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        ctx.pilgeo->XNOD(n, i) = p.x[k];
        ctx.pilgeo->YNOD(n, i) = p.y[k];
        ctx.pilgeo->ZNOD(n, i) = p.z[k];
        if (i <= 2) m.INTERFNODNO(n, i) = ++node;
      }
      for (std::int32_t e = 1; e <= p.nel; ++e) {
        m.ICROSS_ALL_PILES(e, i) = p.elements[static_cast<std::size_t>(e - 1)].section;
        m.TEMP_STRAIN(e, i) = p.elements[static_cast<std::size_t>(e - 1)].temperature_strain;
      }
    }
  }
};

// The records of CRNF12 on the example's PILE.07 (with the T-file route's values), pile by pile.
Records direct_records() {
  terlantest::PileDataRun run;
  run.pile = example_piles();
  EXPECT_EQ(run.prepare(), -9999) << run.mlg();
  return read_back(run.ctx, 12, 2);
}

TEST(CRNF12KDMR, RecordsAsFromThePileDataFile) {
  const Records want = direct_records();
  RecordsRun run;
  ASSERT_TRUE(run.prepare_route()) << run.mlg();
  ASSERT_EQ(run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); }), -9999) << run.mlg();
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.ICTIP(1), 2);
  EXPECT_EQ(rc.ICTIP(2), 0);
  EXPECT_EQ(rc.IGROUP, 0);
  EXPECT_EQ(run.ctx.IRECPT(12), 227);
  EXPECT_EQ(run.ctx.IRECPT(13), 227);
  for (const std::int32_t unit : {12, 13}) {
    const Records got = read_back(run.ctx, unit, 2);
    for (std::size_t p = 0; p < 2; ++p) {
      const terlan::PILREC& a = *got.piles[p];
      const terlan::PILREC& b = *want.piles[p];
      for (std::int32_t i = 1; i <= terlan::kNUMI; ++i) ASSERT_EQ(a.I(i), b.I(i)) << unit << " pile " << p + 1 << " int " << i;
      for (std::int32_t i = 1; i <= terlan::kNUMR; ++i) ASSERT_EQ(a.R(i), b.R(i)) << unit << " pile " << p + 1 << " real " << i;
    }
  }
  // By hand: the values the route's rules give.
  const Records got = read_back(run.ctx, 12, 2);
  const terlan::PILREC& p1 = *got.piles[0];
  const terlan::PILREC& p2 = *got.piles[1];
  for (std::int32_t e = 1; e <= 4; ++e) {
    EXPECT_EQ(p1.TEMPEL(e), kTempStrain[0][e - 1]) << e;  // not SECT(c, 11), which both rows hold
    EXPECT_EQ(p1.ELLEN(e), 5.0) << e;
    EXPECT_EQ(p1.DIAEL(e), e <= 2 ? 1.5 : 1.0) << e;
    EXPECT_EQ(p1.ICRSEL(e), e <= 2 ? 1 : 2) << e;
  }
  EXPECT_EQ(p2.ELLEN(1), std::sqrt(1.25 * 1.25 + 5.0 * 5.0));
  EXPECT_EQ(p2.SPV1(1, 2), kSpring);
  EXPECT_EQ(p2.SPV1(2, 2), 0.0);
  EXPECT_EQ(p2.SPV3(1, 2), kDisplacement2);
  EXPECT_EQ(p2.SPV3(1, 3), kDisplacement3);
  const std::vector<std::int32_t> lay1 = {1, 1, 2, 2, 3}, dia1 = {2, 2, 2, 1, 1};
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(p1.LAYNOD(n), lay1[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(p1.IDIANO(n), dia1[static_cast<std::size_t>(n - 1)]) << n;
  }
}

// Every way out gives back the route's work arrays but the node coordinate tables, after the report of
// the way out.
struct ExitCase {
  std::string label;
  std::function<void(RecordsRun&)> change;  // before the T-file is written
  std::function<void(RecordsRun&)> before;  // after the tables are filled
  bool ends;                                // the run ends inside CRNF12_KDMR
  std::vector<std::string> texts;           // on the message log
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.label; }
class CRNF12KDMRRelease : public testing::TestWithParam<ExitCase> {};
TEST_P(CRNF12KDMRRelease, WorkArraysGoneCoordinatesStay) {
  RecordsRun run;
  GetParam().change(run);
  ASSERT_TRUE(run.prepare_route()) << run.mlg();
  GetParam().before(run);
  const std::int32_t code = run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); });
  EXPECT_EQ(code != -9999, GetParam().ends) << run.mlg();
  const std::string mlg = run.mlg();
  for (const std::string& t : GetParam().texts) EXPECT_TRUE(contains(mlg, t)) << t << "\n" << mlg;
  const terlan::TFileModel& m = run.ctx.route.model;
  const terlan::TFileSpecials& s = run.ctx.route.specials;
  for (const auto* t : {&m.I_GELMNT1, &m.INTERFELNO, &m.INTERFNODNO, &m.IEL_CRS_COMB, &m.ICROSS_ALL_PILES,
                        &s.I_BNLOAD, &s.I_BNBCD})
    EXPECT_EQ(t->storage().size(), 0U) << t->name();
  for (const auto* t : {&m.CROSS_ATTR, &m.R_GPIPE, &m.R_GBEAMG, &m.R_MISOSEL, &m.TEMP_STRAIN, &s.R_SPRING,
                        &s.R_BNLOAD, &s.R_BNDISPL})
    EXPECT_EQ(t->storage().size(), 0U) << t->name();
  for (const auto* t : {&m.I_GNODE, &m.ICROSS_ATTR, &s.I_SPRING}) EXPECT_EQ(t->storage().size(), 0U) << t->name();
  EXPECT_EQ(m.XYZG.storage().size(), 24U);
  EXPECT_EQ(m.XYZ.storage().size(), 24U);
  EXPECT_EQ(m.XYZG_COUPL.storage().size(), 6U);
}
INSTANTIATE_TEST_SUITE_P(
    Exits, CRNF12KDMRRelease,
    testing::Values(
        ExitCase{"normal end", [](RecordsRun&) {}, [](RecordsRun&) {}, false, {}},
        ExitCase{"spring of 5 degrees of freedom",
                 [](RecordsRun& r) {
                   for (TFileRecord& t : r.records)
                     if (t.name == "MGSPRNG") t.values[1] = 5.0;
                 },
                 [](RecordsRun&) {}, true, {" *** ERROR *** TINFO1"}},
        ExitCase{"node below the last layer", [](RecordsRun&) {},
                 [](RecordsRun& r) { r.ctx.pilgeo->ZNOD(5, 1) = 40.5; }, true, {"SR/CRNF12_KDMR : ERROR, PILE NODE"}},
        ExitCase{"failing write", [](RecordsRun&) {},
                 [](RecordsRun& r) { r.fc.io.fail_after(platform::IoOp::Write, 114, ENOSPC); }, false,
                 {" ERROR OCCURED IN SR/CRNF12_KDMR"}},
        // A property list entry that is no selector: the tip-code look-up fails.
        ExitCase{"tip code not to be had",
                 [](RecordsRun& r) {
                   for (TFileRecord& t : r.records)
                     if (t.name == "SCONPLIS") t.values[3] = 2.0;
                 },
                 [](RecordsRun&) {}, true,
                 {" *** ERROR *** GETCONAT", "ERROR/WARNING IN ROUTINE CRNF12_KDMR"}},
        ExitCase{"allocation of a TINFO1 table", [](RecordsRun&) {},
                 [](RecordsRun& r) { r.ctx.failing_allocation = "R_BNDISPL"; }, true,
                 {"MEMORY ALLOCATION OF REAL ARRAY R_BNDISPL", " *** ERROR *** TINFO1"}}));

// The run's end after a report of a called routine, under this routine's name.
TEST(CRNF12KDMR, SpringOfFiveDegreesOfFreedomEndsTheRun) {
  RecordsRun run;
  for (TFileRecord& t : run.records)
    if (t.name == "MGSPRNG") t.values[1] = 5.0;
  ASSERT_TRUE(run.prepare_route()) << run.mlg();
  const std::int32_t code = run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); });
  EXPECT_NE(code, -9999);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_EQ(run.ctx.rc().IERR, -1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, " *** ERROR *** Number of degrees of freedom is not equal to 6 for")) << mlg;
  EXPECT_TRUE(contains(mlg, "ERROR/WARNING IN ROUTINE TINFO1")) << mlg;
  EXPECT_TRUE(contains(mlg, " *** ERROR *** TINFO1")) << mlg;
  EXPECT_TRUE(contains(mlg, "ERROR/WARNING IN ROUTINE CRNF12_KDMR")) << mlg;
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
}

// The shared steps report under CRNF12_KDMR: a node below the last layer, a failing write (which returns
// with the status set for TERLA1 to end the run).
TEST(CRNF12KDMR, NodeBelowLastLayerNamesTheRoutine) {
  RecordsRun run;
  ASSERT_TRUE(run.prepare_route()) << run.mlg();
  run.ctx.pilgeo->ZNOD(5, 1) = 40.5;
  EXPECT_NE(run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); }), -9999);
  EXPECT_TRUE(contains(run.mlg(), " **** SR/CRNF12_KDMR : ERROR, PILE NODE BELOW LAST SOIL LAYER\n")) << run.mlg();
  EXPECT_EQ(run.ctx.rc().IERR, 1);
}

// The status fills its field (the integer part's six digits) or runs beyond it (the real part's seven, at
// NF13's third block): shown in full after one blank either way.
TEST(CRNF12KDMR, FailingWriteReturnsWithStatus) {
  struct Case {
    int nth_write;
    std::int32_t status, pointer;
    const char* line;
  };
  for (const Case& c : {Case{114, 100608, 1, "    1   13 100608"}, Case{116, 1000608, 3, "    1   13 1000608"}}) {
    SCOPED_TRACE(c.nth_write);
    RecordsRun run;
    ASSERT_TRUE(run.prepare_route()) << run.mlg();
    run.fc.io.fail_after(platform::IoOp::Write, c.nth_write, ENOSPC);
    ASSERT_EQ(run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); }), -9999);
    EXPECT_EQ(run.ctx.rc().IERR, c.status);
    EXPECT_EQ(run.ctx.IRECPT(13), c.pointer);
    EXPECT_TRUE(contains(run.mlg(), std::string("\n\n ERROR OCCURED IN SR/CRNF12_KDMR") + c.line + "\n")) << run.mlg();
  }
}

// Piles 1 and 2 fixed to the dummy pile 3, whose node 1 is at level 0 and which has a boundary record with
// a prescribed displacement at its connection node (internal node 1, pile 1's head): the dummy pile's
// special values stay 0. The head-level tolerance is TOLCON times the diameter of the pile's own first
// element: 0.018 for pile 1 (1.5), 0.012 for pile 2 (1.0).
struct LevelCase {
  double dz1, dz2;  // head levels of piles 1 and 2 against the dummy pile's
  std::vector<std::int32_t> reported;
};
class CRNF12KDMRHeadLevel : public testing::TestWithParam<LevelCase> {};
TEST_P(CRNF12KDMRHeadLevel, ToleranceOfTheFirstSection) {
  RecordsRun run;
  run.records.push_back({"BNDISPL", {1.0, 0.0, 0.0, 0.0, 1.0, 6.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}});
  run.records.push_back({"BNLOAD", {1.0, 0.0, 0.0, 0.0, 1.0, 6.0, 9, 9, 9, 9, 9, 9}});
  ASSERT_TRUE(run.prepare_route()) << run.mlg();
  terlan::RUNCOM& rc = run.ctx.rc();
  // Rebuild the tables with the dummy pile: the piles' heads shifted to their levels.
  run.pile.piles[0].ifix = 3;
  run.pile.piles[1].ifix = 3;
  run.pile.piles[0].z[0] += GetParam().dz1;
  run.pile.piles[1].z[0] += GetParam().dz2;
  run.pile.piles.push_back(testsupport::straight_pile(3, 0, {0, 0, 0}, {0, 0, 0}, 0.0));
  run.fill_model();
  ASSERT_EQ(rc.NPH, 3);
  ASSERT_EQ(run.ends_with([&] { terlan::CRNF12_KDMR(run.ctx); }), -9999) << run.mlg();
  EXPECT_EQ(rc.IFIX(3), 3);
  EXPECT_EQ(rc.IGROUP, 1);
  for (std::int32_t j = 1; j <= 18; ++j) EXPECT_EQ(run.ctx.pilgeo->special_value(j, 3), 0.0) << j;
  const std::string mlg = run.mlg();
  EXPECT_EQ(rc.IERR, GetParam().reported.empty() ? 0 : 1) << mlg;
  for (const std::int32_t w : {1, 2}) {
    const bool want = std::find(GetParam().reported.begin(), GetParam().reported.end(), w) != GetParam().reported.end();
    const std::string line = " ***** ERROR MESSAGE :      470       " + std::to_string(w) + "       3";
    EXPECT_EQ(contains(mlg, line), want) << w << "\n" << mlg;
  }
}
INSTANTIATE_TEST_SUITE_P(Levels, CRNF12KDMRHeadLevel,
                         testing::Values(LevelCase{0.0, 0.0, {}}, LevelCase{0.015, 0.0, {}},
                                         LevelCase{0.0, 0.015, {2}}, LevelCase{-0.02, 0.011, {1}},
                                         LevelCase{0.02, -0.013, {1, 2}}));

// The whole T-file route of the pile model on a file made by the builder: four vertical piles of four
// elements standing on four structure nodes, a spring at node 3 of pile 2, a spring at node 2 of pile 1
// whose MGSPRNG record is missing, two loads of load case 1 (and one of load case 2) at the head of pile
// 3, a prescribed x displacement at the tip of pile 4. PILEIN_KDMR then CRNF12_KDMR: four records on both
// files with the special values at their nodes; the missing spring record is a warning and the values
// after it still arrive.
TEST(CRNF12KDMR, AfterPileinKdmrOnABuilderFile) {
  terlantest::PileDataRun run;
  run.connect();
  ASSERT_EQ(run.ends_with([&] { terlan::SOILIN(run.ctx); }), -9999) << run.mlg();
  terlan::RUNCOM& rc = run.ctx.rc();
  for (std::int32_t i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
  rc.NPH = 0;
  tfiletest::TFileBuilder t;
  t.pipe(1, 1.2, 0.03);
  t.material(1);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{5, 5}, {-5, 5}, {-5, -5}, {5, -5}}) {
    t.vertical_pile(x, y, 0.0, 20.0, 4, 1, 1, 0.0);
  }
  // Nodes of pile i: 6(i-1) + 1 the structure node, + 2 the head, ..., + 6 the tip.
  const auto node = [](std::int32_t pile, std::int32_t n) { return 6 * (pile - 1) + 1 + n; };
  t.spring_element(node(1, 2), 9);
  t.spring_element(node(2, 3), 5);
  t.springs.push_back({5, 6, {1000, 2000, 3000, 4000, 5000, 6000}});
  t.loads.push_back({1, node(3, 1), {1, 2, 3, 4, 5, 6}});
  t.loads.push_back({2, node(3, 1), {100, 100, 100, 100, 100, 100}});
  t.loads.push_back({1, node(3, 1), {0.5, 0, 0, 0, 0, 0.25}});
  t.nodes[static_cast<std::size_t>(node(4, 5) - 1)].codes[0] = 2;
  t.boundary_displacements.push_back({1, node(4, 5), {0.03125, 0, 0, 0, 0, 0}});
  t.write(run.dir.file("T1.FEM"));
  tfiletest::open_tfile(run.ctx);
  ASSERT_EQ(run.ends_with([&] {
    terlan::PILEIN_KDMR(run.ctx);
    terlan::CRNF12_KDMR(run.ctx);
  }),
            -9999)
      << run.mlg();
  EXPECT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.NPH, 4);
  EXPECT_EQ(run.ctx.IRECPT(12), 4 * 113 + 1);
  EXPECT_EQ(run.ctx.IRECPT(13), 4 * 113 + 1);
  EXPECT_TRUE(contains(run.mlg(), " ** WARNING ** Could not get MGSPRNG record for support spring on 'T-file'."))
      << run.mlg();
  const Records got = read_back(run.ctx, 13, 4);
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_EQ(got.piles[0]->SPV1(c, 2), 0.0) << c;
    EXPECT_EQ(got.piles[1]->SPV1(c, 3), 1000.0 * c) << c;
    EXPECT_EQ(got.piles[2]->SPV2(c, 1), c + (c == 1 ? 0.5 : c == 6 ? 0.25 : 0.0)) << c;
    EXPECT_EQ(got.piles[3]->SPV3(c, 5), c == 1 ? 0.03125 : 0.0) << c;
  }
  for (std::int32_t e = 1; e <= 4; ++e) {
    EXPECT_EQ(got.piles[0]->DIAEL(e), tfiletest::f32(1.2)) << e;
    EXPECT_EQ(got.piles[0]->ELLEN(e), 5.0) << e;
  }
  EXPECT_EQ(run.ctx.route.model.INTERFNODNO.storage().size(), 0U);
  EXPECT_GT(run.ctx.route.model.XYZ.storage().size(), 0U);
}

}  // namespace
