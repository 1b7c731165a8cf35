// The springs, loads and prescribed displacements of the T-file: TINFO1 on small T-files copied into
// MD-file 2 as the analysis opens them, and STFRCDIS on the tables it leaves, with the turn into pile-group
// axes checked by hand against a direction cosine matrix whose every element differs. The base model:
// nodes 1..4 (external numbers 10, 20, 30, 40), a pile on nodes 2, 3, 4, spring elements at nodes 3 and 4,
// a load at node 2, boundary records at nodes 1..4 (the copy stores them by node, so they are read in node
// order), a prescribed displacement at node 4.
#include "terlan/model/tfile_specials.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/terlan/model/tfile_route_fixture.hpp"

namespace {

using terlantest::TFileRecord;
using terlantest::TFileRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// COS(i, j) = kCos[i-1][j-1]: no two elements alike, so that a row taken for a column shows.
constexpr std::array<std::array<double, 3>, 3> kCos{{{0.5, 0.25, 0.125}, {-0.75, 0.375, 2.0}, {1.5, -0.625, 0.875}}};

// MGSPRNG values from position 2: material, 6 degrees of freedom, then the upper triangle row by row with
// diagonal d(1..6) and every off-diagonal term 7.0.
std::vector<double> spring_material(double material, const std::array<double, 6>& d, double dofs = 6.0) {
  std::vector<double> v{material, dofs};
  for (int r = 0; r < 6; ++r) {
    v.push_back(d[static_cast<std::size_t>(r)]);
    for (int c = r + 1; c < 6; ++c) v.push_back(7.0);
  }
  return v;
}

std::vector<double> load(double lc, double node, std::vector<double> comps) {
  std::vector<double> v{lc, 0.0, 0.0, 0.0, node, static_cast<double>(comps.size())};
  v.insert(v.end(), comps.begin(), comps.end());
  return v;
}

std::vector<double> boundary(double node, std::vector<double> codes) {
  std::vector<double> v{node, static_cast<double>(codes.size())};
  v.insert(v.end(), codes.begin(), codes.end());
  return v;
}

std::vector<TFileRecord> base_model() {
  std::vector<TFileRecord> r;
  for (int k = 1; k <= 4; ++k) r.push_back({"GNODE", {10.0 * k, 1.0 * k, 6.0, 123456.0}});
  for (int k = 1; k <= 4; ++k) r.push_back({"GCOORD", {1.0 * k, 0.0, 0.0, -5.0 * (k - 1)}});
  r.push_back({"GELMNT1", {101.0, 1.0, 15.0, 0.0, 2.0, 3.0}});
  r.push_back({"GELMNT1", {102.0, 2.0, 15.0, 0.0, 3.0, 4.0}});
  r.push_back({"GELMNT1", {103.0, 3.0, 18.0, 0.0, 3.0}});
  r.push_back({"GELMNT1", {104.0, 4.0, 18.0, 0.0, 4.0}});
  // GELREF1: internal element, MATNO, six zeros, GEONO, three zeros.
  for (int e = 1; e <= 4; ++e) {
    const double mat = e <= 2 ? 1.0 : e;
    r.push_back({"GELREF1", {1.0 * e, mat, 0, 0, 0, 0, 0, 0, e <= 2 ? 1.0 : 0.0, 0, 0, 0}});
  }
  r.push_back({"MISOSEL", {1.0, 2.1e11, 0.3, 7850.0, 0.0, 1.2e-05}});
  r.push_back({"MGSPRNG", spring_material(3.0, {1000, 2000, 3000, 4000, 5000, 6000})});
  r.push_back({"MGSPRNG", spring_material(4.0, {11, 12, 13, 14, 15, 16})});
  r.push_back({"BNLOAD", load(1.0, 2.0, {1, 2, 4, 8, 16, 32})});
  r.push_back({"BNBCD", boundary(1.0, {4, 4, 4, 4, 4, 4})});
  for (int k = 2; k <= 3; ++k) r.push_back({"BNBCD", boundary(1.0 * k, {0, 0, 0, 0, 0, 0})});
  r.push_back({"BNBCD", boundary(4.0, {1, 1, 2, 1, 1, 1})});
  r.push_back({"BNDISPL", load(1.0, 4.0, {0.0, 0.0, 0.0625, 0.0, 0.0, 0.0})});
  return r;
}

// Drops every record of `name` that `pick` chooses.
void drop(std::vector<TFileRecord>& r, const std::string& name, const std::function<bool(const TFileRecord&)>& pick) {
  std::erase_if(r, [&](const TFileRecord& x) { return x.name == name && pick(x); });
}
bool all(const TFileRecord&) { return true; }

// A run with the T-file written and open, the cosines in place and the model tables PILEIN_KDMR leaves:
// nodes and the pile's node list 2, 3, 4.
struct SpecialsRun : TFileRun {
  explicit SpecialsRun(std::vector<TFileRecord> model = base_model()) {
    records = std::move(model);
    terlan::RUNCOM& rc = ctx.rc();
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) rc.COS(i, j) = kCos[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    terlan::TFileModel& m = ctx.route.model;
    m.NTFNOD = 4;
    m.I_GNODE = platform::OneBasedDynamic<std::int32_t, 1>("test", 4);
    for (int k = 1; k <= 4; ++k) m.I_GNODE(k) = 10 * k;
    m.NPILTF = 1;
    m.INTERFNODNO = platform::OneBasedDynamic<std::int32_t, 2>("test", 101, 1);
    for (int n = 1; n <= 3; ++n) m.INTERFNODNO(n, 1) = n + 1;
  }
  // TINFO1 on the file; IERR.
  std::int32_t tinfo1() {
    EXPECT_EQ(open_tfile(), 0);
    terlan::TINFO1(ctx);
    return ctx.rc().IERR;
  }
  // STFRCDIS for the pile of two elements (or pile `pile`); IERR.
  std::int32_t stfrcdis(std::int32_t pile = 1, std::int32_t nel = 2) {
    terlan::STFRCDIS(ctx, pile, nel);
    return ctx.rc().IERR;
  }
  terlan::PILREC& rec() { return *ctx.pilrec; }
  const terlan::TFileSpecials& sp() { return ctx.route.specials; }
};

// (COS transposed) times v, by hand: component j is the sum over i of COS(i, j) v(i), translations and
// rotations apart.
std::array<double, 6> turned(const std::array<double, 6>& v) {
  std::array<double, 6> w{};
  for (int half = 0; half < 2; ++half)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        w[static_cast<std::size_t>(3 * half + j)] +=
            kCos[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * v[static_cast<std::size_t>(3 * half + i)];
  return w;
}

TEST(TINFO1, TablesOfTheBaseModel) {
  SpecialsRun run;
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  const auto& sp = run.sp();
  EXPECT_EQ(run.ctx.route.model.NTFREC, 4);
  ASSERT_EQ(sp.NSPRNG, 2);
  EXPECT_EQ(sp.I_SPRING(1), 3);
  EXPECT_EQ(sp.I_SPRING(2), 4);
  const std::array<double, 6> k1{1000, 2000, 3000, 4000, 5000, 6000}, k2{11, 12, 13, 14, 15, 16};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(sp.R_SPRING(c, 1), k1[static_cast<std::size_t>(c - 1)]) << c;
    EXPECT_EQ(sp.R_SPRING(c, 2), k2[static_cast<std::size_t>(c - 1)]) << c;
  }
  ASSERT_EQ(sp.NBNLOD, 1);
  EXPECT_EQ(sp.I_BNLOAD(1, 1), 2);
  EXPECT_EQ(sp.I_BNLOAD(2, 1), 6);
  EXPECT_EQ(sp.R_BNLOAD(6, 1), 32.0);
  ASSERT_EQ(sp.NBNBCD, 4);
  EXPECT_EQ(sp.I_BNBCD(1, 4), 4);
  EXPECT_EQ(sp.I_BNBCD(2, 4), 6);
  const std::array<std::int32_t, 6> codes{1, 1, 2, 1, 1, 1};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(sp.I_BNBCD(2 + c, 4), codes[static_cast<std::size_t>(c - 1)]) << c;
  EXPECT_EQ(sp.R_BNDISPL(3, 4), 0.0625);
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(sp.R_BNDISPL(c, k), 0.0) << k << c;
  EXPECT_FALSE(contains(run.mlg(), "WARNING")) << run.mlg();
}

// The pile's nodes 2, 3, 4 get the springs as they stand, the load and the prescribed displacement turned
// into pile-group axes.
TEST(STFRCDIS, SpringsAsTheyStandLoadsAndDisplacementsTurned) {
  SpecialsRun run;
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  ASSERT_EQ(run.stfrcdis(), 0) << run.mlg();
  const terlan::PILREC& rec = run.rec();
  const std::array<double, 6> k1{1000, 2000, 3000, 4000, 5000, 6000}, k2{11, 12, 13, 14, 15, 16};
  const std::array<double, 6> w = turned({1, 2, 4, 8, 16, 32});
  const std::array<double, 6> d = turned({0, 0, 0.0625, 0, 0, 0});
  for (int c = 1; c <= 6; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    EXPECT_EQ(rec.SPV1(c, 1), 0.0) << c;
    EXPECT_EQ(rec.SPV1(c, 2), k1[i]) << c;
    EXPECT_EQ(rec.SPV1(c, 3), k2[i]) << c;
    EXPECT_DOUBLE_EQ(rec.SPV2(c, 1), w[i]) << c;
    EXPECT_EQ(rec.SPV2(c, 2), 0.0) << c;
    EXPECT_EQ(rec.SPV2(c, 3), 0.0) << c;
    EXPECT_EQ(rec.SPV3(c, 1), 0.0) << c;
    EXPECT_EQ(rec.SPV3(c, 2), 0.0) << c;
    EXPECT_DOUBLE_EQ(rec.SPV3(c, 3), d[i]) << c;
  }
  // The third column of COS: the z displacement of the model becomes COS31, COS32, COS33.
  EXPECT_EQ(rec.SPV3(1, 3), 0.0625 * 1.5);
  EXPECT_EQ(rec.SPV3(2, 3), 0.0625 * -0.625);
  EXPECT_EQ(rec.SPV3(3, 3), 0.0625 * 0.875);
}

// A unit force and a unit moment become the first row of COS in their half of the vector; with NOPOS set
// they stay as they are.
struct UnitCase {
  std::vector<double> load;
  bool nopos;
  std::array<double, 6> want;
};
class STFRCDISUnit : public testing::TestWithParam<UnitCase> {};
TEST_P(STFRCDISUnit, LoadReachesNode) {
  std::vector<TFileRecord> model = base_model();
  drop(model, "BNLOAD", all);
  model.push_back({"BNLOAD", load(1.0, 3.0, GetParam().load)});
  SpecialsRun run(model);
  run.ctx.rc().NOPOS = GetParam().nopos;
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  ASSERT_EQ(run.stfrcdis(), 0) << run.mlg();
  const std::array<double, 6> springs{1000, 2000, 3000, 4000, 5000, 6000};
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(run.rec().SPV2(c, 2), GetParam().want[static_cast<std::size_t>(c - 1)]) << c;
    EXPECT_EQ(run.rec().SPV1(c, 2), springs[static_cast<std::size_t>(c - 1)]) << c;
  }
}
INSTANTIATE_TEST_SUITE_P(
    Loads, STFRCDISUnit,
    testing::Values(UnitCase{{1, 0, 0, 0, 0, 0}, false, {0.5, 0.25, 0.125, 0, 0, 0}},
                    UnitCase{{0, 0, 0, 1, 0, 0}, false, {0, 0, 0, 0.5, 0.25, 0.125}},
                    UnitCase{{0, 1, 0, 0, 0, 0}, false, {-0.75, 0.375, 2.0, 0, 0, 0}},
                    UnitCase{{1, 0, 0, 0, 0, 0}, true, {1, 0, 0, 0, 0, 0}},
                    UnitCase{{0, 0, 0, 1, 0, 0}, true, {0, 0, 0, 1, 0, 0}},
                    // Fewer components than six: the others are 0.0.
                    UnitCase{{1, 2}, true, {1, 2, 0, 0, 0, 0}}));

// Loads of load case 2 are passed over; two loads on one node add up; the last of two boundary records of
// one node counts.
TEST(STFRCDIS, LoadCaseTwoPassedOverLoadsAdd) {
  std::vector<TFileRecord> model = base_model();
  model.push_back({"BNLOAD", load(2.0, 2.0, {100, 100, 100, 100, 100, 100})});
  model.push_back({"BNLOAD", load(1.0, 2.0, {0.5, 0, 0, 0, 0, 0.25})});
  SpecialsRun run(model);
  run.ctx.rc().NOPOS = true;
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  EXPECT_EQ(run.sp().NBNLOD, 2);
  ASSERT_EQ(run.stfrcdis(), 0) << run.mlg();
  const std::array<double, 6> want{1.5, 2, 4, 8, 16, 32.25};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(run.rec().SPV2(c, 1), want[static_cast<std::size_t>(c - 1)]) << c;
}

// The loads of the record before are cleared; springs and displacements of nodes without any stay as the
// record holds them (the caller clears the record).
TEST(STFRCDIS, ClearsLoadsOfThePileNodes) {
  SpecialsRun run;
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  for (int n = 1; n <= 3; ++n) run.rec().SPV2(1, n) = 99.0;
  run.rec().SPV2(1, 4) = 99.0;
  run.ctx.rc().NOPOS = true;
  ASSERT_EQ(run.stfrcdis(), 0);
  EXPECT_EQ(run.rec().SPV2(1, 1), 1.0);
  EXPECT_EQ(run.rec().SPV2(1, 2), 0.0);
  EXPECT_EQ(run.rec().SPV2(1, 3), 0.0);
  EXPECT_EQ(run.rec().SPV2(1, 4), 99.0);  // not a node of the pile
}

// A dummy pile (above NPILTF) gets nothing: the connection node 1 has a boundary record but no value of
// the file reaches the record.
TEST(STFRCDIS, DummyPileGetsNothing) {
  std::vector<TFileRecord> model = base_model();
  model.push_back({"BNDISPL", load(1.0, 1.0, {0.25, 0, 0, 0, 0, 0})});
  model.push_back({"BNLOAD", load(1.0, 1.0, {3, 3, 3, 3, 3, 3})});
  SpecialsRun run(model);
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  ASSERT_EQ(run.stfrcdis(2, 0), 0);
  for (double v : run.rec().reals()) ASSERT_EQ(v, 0.0);
}

// A T-file without BNLOAD records has no loads, one without BNBCD no boundary records; neither is an error.
struct AbsentCase {
  std::string group;
  std::int32_t loads, boundaries;
};
class TINFO1Absent : public testing::TestWithParam<AbsentCase> {};
TEST_P(TINFO1Absent, NoRecordsNoError) {
  std::vector<TFileRecord> model = base_model();
  drop(model, GetParam().group, all);
  if (GetParam().group == "BNBCD") drop(model, "BNDISPL", all);
  SpecialsRun run(model);
  EXPECT_EQ(run.tinfo1(), 0) << run.mlg();
  EXPECT_EQ(run.sp().NSPRNG, 2);
  EXPECT_EQ(run.sp().NBNLOD, GetParam().loads);
  EXPECT_EQ(run.sp().NBNBCD, GetParam().boundaries);
  EXPECT_FALSE(contains(run.mlg(), "TINFO1")) << run.mlg();
}
INSTANTIATE_TEST_SUITE_P(Groups, TINFO1Absent,
                         testing::Values(AbsentCase{"BNLOAD", 0, 4}, AbsentCase{"BNBCD", 1, 0}));

// A displacement of -0.01 on a degree of freedom of code 1 makes that code 2.
TEST(TINFO1, GivenDisplacementMakesCodeTwo) {
  std::vector<TFileRecord> model = base_model();
  model.push_back({"BNDISPL", load(1.0, 3.0, {0, -0.01, 0, 0, 0, 0})});
  drop(model, "BNBCD", [](const TFileRecord& r) { return r.values[0] == 3.0; });
  model.push_back({"BNBCD", boundary(3.0, {1, 1, 1, 1, 1, 1})});
  SpecialsRun run(model);
  ASSERT_EQ(run.tinfo1(), 0) << run.mlg();
  const auto& sp = run.sp();
  ASSERT_EQ(sp.I_BNBCD(1, 3), 3);
  const std::array<std::int32_t, 6> codes{1, 2, 1, 1, 1, 1};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(sp.I_BNBCD(2 + c, 3), codes[static_cast<std::size_t>(c - 1)]) << c;
  EXPECT_EQ(sp.R_BNDISPL(2, 3), static_cast<double>(-0.01F));
}

// Code 2 without a BNDISPL record: the warning with the results layer's status, that record kept with
// displacements 0.0, and the boundary records after it still read.
TEST(TINFO1, CodeTwoWithoutDisplacementWarnsAndReadsOn) {
  std::vector<TFileRecord> model = base_model();
  drop(model, "BNBCD", [](const TFileRecord& r) { return r.values[0] == 2.0; });
  model.push_back({"BNBCD", boundary(2.0, {1, 1, 2, 1, 1, 1})});
  SpecialsRun run(model);
  const std::int32_t ierr = run.tinfo1();
  EXPECT_GT(ierr, 0);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, " ** WARNING ** NOT FOUND BNDISPL RECORD ON STRUCT. /PILE INPUT INTERFACE FI\n")) << mlg;
  EXPECT_TRUE(contains(mlg, "ALTHOUGH BNBCD RECORD WITH AT LEAST ONE FIX=2 FOUND.")) << mlg;
  EXPECT_TRUE(contains(mlg, "EXTERNAL NODE NUMBER.:      20")) << mlg;
  EXPECT_TRUE(contains(mlg, "LOCAL LOADCASE NUMBER:       1")) << mlg;
  EXPECT_TRUE(contains(mlg, "FILENAME: T1.FEM")) << mlg;
  const auto& sp = run.sp();
  ASSERT_EQ(sp.NBNBCD, 4);
  EXPECT_EQ(sp.I_BNBCD(1, 2), 2);
  EXPECT_EQ(sp.I_BNBCD(5, 2), 2);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(sp.R_BNDISPL(c, 2), 0.0);
  EXPECT_EQ(sp.R_BNDISPL(3, 4), 0.0625);
}

// One missing MGSPRNG record no longer drops the rest: spring 1 keeps stiffnesses 0.0 after the warning,
// spring 2, the load and the boundary record with its BNDISPL still reach SPV1-SPV3.
TEST(TINFO1, SpringWithoutMaterialRecordReadsOn) {
  std::vector<TFileRecord> model = base_model();
  drop(model, "MGSPRNG", [](const TFileRecord& r) { return r.values[0] == 3.0; });
  SpecialsRun run(model);
  run.ctx.rc().NOPOS = true;
  EXPECT_EQ(run.tinfo1(), feldok::status73::kRecordNotEstablished) << run.mlg();
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, " ** WARNING ** Could not get MGSPRNG record for support spring on 'T-file'.")) << mlg;
  EXPECT_TRUE(contains(mlg, "CONN. TO EXT.NODE NO.:      30")) << mlg;
  EXPECT_TRUE(contains(mlg, "INTERNAL ELEMENT NO.:       3")) << mlg;
  ASSERT_EQ(run.stfrcdis(), 0);
  const terlan::PILREC& rec = run.rec();
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(rec.SPV1(c, 2), 0.0) << c;
    EXPECT_EQ(rec.SPV1(c, 3), 10.0 + c) << c;
  }
  EXPECT_EQ(rec.SPV2(6, 1), 32.0);
  EXPECT_EQ(rec.SPV3(3, 3), 0.0625);
}

// Errors of the file's contents: each reported by ERRWRN under TINFO1 with status -1, which ends the run.
struct ContentCase {
  std::string label;
  std::function<void(std::vector<TFileRecord>&)> change;
  std::vector<std::string> texts;
};
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.label; }
class TINFO1Content : public testing::TestWithParam<ContentCase> {};
TEST_P(TINFO1Content, ReportedAndNegative) {
  std::vector<TFileRecord> model = base_model();
  GetParam().change(model);
  SpecialsRun run(model);
  EXPECT_EQ(run.tinfo1(), -1);
  const std::string mlg = run.mlg();
  for (const std::string& t : GetParam().texts) EXPECT_TRUE(contains(mlg, t)) << t << "\n" << mlg;
  EXPECT_TRUE(contains(mlg, "ERROR/WARNING STATUS IS:       -1")) << mlg;
  EXPECT_TRUE(contains(mlg, "ERROR/WARNING IN ROUTINE TINFO1")) << mlg;
}
INSTANTIATE_TEST_SUITE_P(
    Errors, TINFO1Content,
    testing::Values(
        ContentCase{"spring of 5 degrees of freedom",
                    [](auto& m) {
                      drop(m, "MGSPRNG", [](const TFileRecord& r) { return r.values[0] == 4.0; });
                      m.push_back({"MGSPRNG", spring_material(4.0, {1, 1, 1, 1, 1, 1}, 5.0)});
                    },
                    {" *** ERROR *** Number of degrees of freedom is not equal to 6 for",
                     "spring element on 'T-file'.", "INTERNAL NODE NO.:       4"}},
        ContentCase{"load of 7 components",
                    [](auto& m) { m.push_back({"BNLOAD", load(1.0, 3.0, {1, 1, 1, 1, 1, 1, 1})}); },
                    {" *** ERROR *** MORE THAN 6 COMPONENTS IN 'BNLOAD' OR 'BNBCD' RECORD.",
                     "WHEN READING FROM PILE INPUT INTERFACE FILE.", "RECORD NO.:       2",
                     "COMPONENTS:       7"}},
        ContentCase{"boundary record of 7 codes",
                    [](auto& m) {
                      drop(m, "BNBCD", [](const TFileRecord& r) { return r.values[0] == 3.0; });
                      m.push_back({"BNBCD", boundary(3.0, {1, 1, 1, 1, 1, 1, 1})});
                    },
                    {" *** ERROR *** MORE THAN 6 COMPONENTS IN 'BNLOAD' OR 'BNBCD' RECORD.", "RECORD NO.:       3",
                     "COMPONENTS:       7"}},
        ContentCase{"spring at a node the file does not have",
                    [](auto& m) {
                      m.push_back({"GELMNT1", {105.0, 5.0, 18.0, 0.0, 9.0}});
                      m.push_back({"GELREF1", {5.0, 4.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
                    },
                    {" *** ERROR *** ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", "NUMBER:       9",
                     "NO. OF RECORDS:       4"}},
        ContentCase{"boundary record at a node the file does not have",
                    [](auto& m) { m.push_back({"BNBCD", boundary(9.0, {0, 0, 0, 0, 0, 0})}); },
                    {" *** ERROR *** ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", "NUMBER:       9"}}));

// A failed allocation: the allocation report under the table's name, TINFO1 negative.
struct AllocationCase {
  std::string table;
  std::string line;
};
class TINFO1Allocation : public testing::TestWithParam<AllocationCase> {};
TEST_P(TINFO1Allocation, ReportedUnderItsName) {
  SpecialsRun run;
  run.ctx.failing_allocation = GetParam().table;
  EXPECT_LT(run.tinfo1(), 0);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, GetParam().line)) << mlg;
  EXPECT_TRUE(contains(mlg, "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE TINFO1")) << mlg;
}
INSTANTIATE_TEST_SUITE_P(
    Tables, TINFO1Allocation,
    testing::Values(
        AllocationCase{"I_SPRING", "MEMORY ALLOCATION OF INTEGER ARRAY I_SPRING"},
        AllocationCase{"R_SPRING", "MEMORY ALLOCATION OF REAL ARRAY R_SPRING"},
        AllocationCase{"I_BNLOAD", "MEMORY ALLOCATION OF INTEGER ARRAY I_BNLOAD"},
        AllocationCase{"R_BNLOAD", "MEMORY ALLOCATION OF REAL ARRAY R_BNLOAD"},
        AllocationCase{"I_BNBCD", "MEMORY ALLOCATION OF INTEGER ARRAY I_BNBCD"},
        AllocationCase{"R_BNDISPL", "MEMORY ALLOCATION OF REAL ARRAY R_BNDISPL"}));

}  // namespace
