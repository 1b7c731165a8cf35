// Pile records from the pile data file: PILEIN and CRNF12 on the two-pile example's files built by the test
// writers, the records read back from both storage files, every data check of the head and of the piles
// as a case table, the limits that keep the file's counts and indexes inside the tables, read failures,
// and a write failure of the storage files.
#include "terlan/model/pile_data.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/support/record_files.hpp"
#include "tests/terlan/model/two_piles_files.hpp"
#include "tests/wodrix/generator_fixture.hpp"
#include "wodrix/input_reader.hpp"
#include "wodrix/pile_build.hpp"
#include "wodrix/pile_file.hpp"
#include "tests/support/test_support.hpp"

namespace {

using terlantest::PileDataRun;
using testsupport::PileFileDesc;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The k-th pile record of a storage file, read back through the blocked record service.
std::unique_ptr<terlan::PILREC> read_back(terlan::TerlanContext& ctx, std::int32_t unit, std::int32_t k) {
  auto rec = std::make_unique<terlan::PILREC>();
  std::int32_t status = 0;
  terlan::REWIND_DA(ctx, unit, status);
  for (std::int32_t i = 1; i <= k; ++i) {
    terlan::SPEED_DA(ctx, 2, unit, terlan::kNUMI, terlan::kNUMR, rec->ints(), rec->reals(), status);
    EXPECT_EQ(status, 0) << "record " << i << " of unit " << unit;
  }
  return rec;
}

TEST(PILEIN, TitleCountsAndSections) {
  PileDataRun run;
  run.pile.label = "PILE FILE TITLE";
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  const std::string text = "\n PILE DATA FILE USED : \n PILE FILE TITLE";
  EXPECT_TRUE(contains(run.mlg(), text)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), text));
  EXPECT_EQ(run.ctx.rc().NUMCRS, 2);
  for (std::int32_t c = 1; c <= 15; ++c) {
    EXPECT_EQ(run.ctx.sectab->SECT(1, c), run.pile.sections[0][static_cast<std::size_t>(c - 1)]) << c;
    EXPECT_EQ(run.ctx.sectab->SECT(2, c), run.pile.sections[1][static_cast<std::size_t>(c - 1)]) << c;
  }
  EXPECT_EQ(run.ctx.rc().IERR, 0);
}

// The example: both storage files hold the same two records (113 direct-access records each); every value
// the record takes from the file and from the soil is in its place, and nothing of pile 1 is left in the
// record of pile 2.
TEST(CRNF12, ExampleRecordsOnBothFiles) {
  PileDataRun run;
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  auto& ctx = run.ctx;
  const terlan::NFTAB& nf = ctx.rc().nftab;
  EXPECT_EQ(ctx.IRECPT(nf.NF12), 227);
  EXPECT_EQ(ctx.IRECPT(nf.NF13), 227);
  for (std::int32_t k = 1; k <= 2; ++k) {
    const auto a = read_back(ctx, nf.NF12, k);
    const auto b = read_back(ctx, nf.NF13, k);
    EXPECT_TRUE(std::equal(a->ints().begin(), a->ints().end(), b->ints().begin())) << k;
    EXPECT_TRUE(std::equal(a->reals().begin(), a->reals().end(), b->reals().begin())) << k;
  }
  const auto p1 = read_back(ctx, nf.NF12, 1);
  const auto p2 = read_back(ctx, nf.NF12, 2);
  const std::vector<std::int32_t> lay1 = {1, 1, 2, 2, 3}, dia1 = {2, 2, 2, 1, 1};
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(p1->LAYNOD(n), lay1[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(p1->IDIANO(n), dia1[static_cast<std::size_t>(n - 1)]) << n;
  }
  const std::vector<std::int32_t> lay2 = {1, 1, 2};
  for (std::int32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(p2->LAYNOD(n), lay2[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(p2->IDIANO(n), 1) << n;
  }
  for (std::int32_t e = 1; e <= 4; ++e) {
    const auto& el = run.pile.piles[0].elements[static_cast<std::size_t>(e - 1)];
    EXPECT_EQ(p1->DIAEL(e), el.diameter);
    EXPECT_EQ(p1->ELLEN(e), el.length);
    EXPECT_EQ(p1->ICRSEL(e), el.section);
  }
  EXPECT_EQ(p2->SPV1(1, 2), 1000.0);
  EXPECT_EQ(p2->SPV3(1, 2), 0.02);
  EXPECT_EQ(p2->SPV3(1, 3), 0.01);
  // Pile 2 is zero beyond node 3 and element 2.
  for (std::int32_t n = 4; n <= 101; ++n) {
    EXPECT_EQ(p2->LAYNOD(n), 0) << n;
    EXPECT_EQ(p2->IDIANO(n), 0) << n;
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(p2->SDIMP(k, n), 0.0) << n;
  }
  for (std::int32_t e = 3; e <= 100; ++e) {
    EXPECT_EQ(p2->DIAEL(e), 0.0) << e;
    EXPECT_EQ(p2->ICRSEL(e), 0) << e;
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(p2->ELLOAD(k, e), 0.0) << e;
  }
  for (std::int32_t i = 1; i <= 6; ++i) EXPECT_EQ(p2->TIPSPR(i), 0.0) << i;
  EXPECT_GT(p1->TIPSPR(2), 0.0);
  const terlan::RUNCOM& rc = ctx.rc();
  EXPECT_EQ(rc.NEL(1), 4);
  EXPECT_EQ(rc.NEL(2), 2);
  EXPECT_EQ(rc.ICTIP(1), 2);
  EXPECT_EQ(rc.IGROUP, 0);
  EXPECT_EQ(ctx.pilgeo->ZNOD(5, 1), 20.0);
  EXPECT_EQ(ctx.pilgeo->XNOD(3, 2), 12.5);
}

// With a soil displacement table: pile 1 lies in an open hole wider than its elements, pile 2's head lies
// above its scour level and has no gap, whatever pile 1 had at node 1.
TEST(CRNF12, HeadAboveScourAfterGappedPileHasNoGap) {
  PileDataRun run;
  run.ctx.rc().NSDSP = 1;
  run.soil.displacements = {{0.0, 0.0, 0.0, 0.0, 3.0}};
  run.ctx.pforce.SCOURL(1) = 0.0;
  run.ctx.pforce.SCOURL(2) = 2.0;
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  const auto p1 = read_back(run.ctx, 12, 1);
  const auto p2 = read_back(run.ctx, 12, 2);
  EXPECT_DOUBLE_EQ(p1->GAPND(1), 0.75);
  EXPECT_EQ(p2->GAPND(1), 0.0);
  EXPECT_EQ(p2->DMAXND(1), 0.0);
  EXPECT_DOUBLE_EQ(p2->GAPND(2), 1.0);
}

// A pile without elements heads its group: IFIX becomes its own number whatever the file says, IGROUP
// becomes 1, its 18 special values are kept in its two matrices and it writes no record.
TEST(CRNF12, PileWithoutElementsHeadsGroupAndWritesNoRecord) {
  PileDataRun run;
  run.ctx.rc().NPH = 3;
  testsupport::PileDesc dummy = testsupport::straight_pile(1, 0, {5, 0, 0}, {5, 0, 0}, 0.0);
  dummy.ifix = 0;
  for (std::int32_t j = 1; j <= 18; ++j) {
    const std::int32_t k = (j - 1) % 6 + 1;
    const auto kind = static_cast<testsupport::SpecialKind>((j - 1) / 6);
    dummy.value(kind, k, 1) = 100.0 + j;
  }
  run.pile.piles.insert(run.pile.piles.begin(), dummy);
  run.pile.piles[1].number = 2;
  run.pile.piles[1].ifix = 1;
  run.pile.piles[2].number = 3;
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IFIX(1), 1);
  EXPECT_EQ(rc.IGROUP, 1);
  EXPECT_EQ(rc.IERR, 0);
  for (std::int32_t j = 1; j <= 18; ++j) EXPECT_EQ(run.ctx.pilgeo->special_value(j, 1), 100.0 + j) << j;
  EXPECT_EQ(run.ctx.IRECPT(12), 227);
  EXPECT_EQ(read_back(run.ctx, 12, 1)->DIAEL(1), 1.5);
}

// A group member whose head lies 1e-5 below its group head's head: 470 after all piles, the records are
// written and CRNF12 returns with the flag set.
TEST(CRNF12, HeadLevelOfGroupMemberDiffers) {
  PileDataRun run;
  run.ctx.rc().NPH = 3;
  testsupport::PileDesc dummy = testsupport::straight_pile(1, 0, {5, 0, -1e-5}, {5, 0, -1e-5}, 0.0);
  run.pile.piles.insert(run.pile.piles.begin(), dummy);
  run.pile.piles[1].number = 2;
  run.pile.piles[1].ifix = 1;
  run.pile.piles[2].number = 3;
  ASSERT_EQ(run.prepare(), -9999);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_TRUE(contains(run.mlg(), "\n ***** ERROR MESSAGE :      470       2       1   1.000E-05\n")) << run.mlg();
  EXPECT_EQ(run.ctx.IRECPT(13), 227);
}

// A head 1e-7 off its group head's level passes.
TEST(CRNF12, HeadLevelWithinToleranceAgrees) {
  PileDataRun run;
  run.ctx.rc().NPH = 3;
  run.pile.piles.insert(run.pile.piles.begin(), testsupport::straight_pile(1, 0, {5, 0, 1e-7}, {5, 0, 1e-7}, 0.0));
  run.pile.piles[1].number = 2;
  run.pile.piles[1].ifix = 1;
  run.pile.piles[2].number = 3;
  ASSERT_EQ(run.prepare(), -9999);
  EXPECT_EQ(run.ctx.rc().IERR, 0);
}

// The p-y diameter of the head of a pile whose first element has diameter 1.0, with diameters 0.5, 1.2 and
// 2.0: the midpoints are 0.85 and 1.6, so the head takes diameter 2.
TEST(CRNF12, HeadTakesDiameterByMidpoints) {
  PileDataRun run;
  run.soil.diameters = {0.5, 1.2, 2.0};
  for (auto& layer : run.soil.layers) layer.curves.resize(3);
  run.pile.piles[0].elements[0].diameter = 1.0;
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  const auto p1 = read_back(run.ctx, 12, 1);
  EXPECT_EQ(p1->IDIANO(1), 2);
  EXPECT_EQ(p1->IDIANO(2), 2);  // (1.0 + 1.5) / 2 = 1.25
  EXPECT_EQ(p1->IDIANO(5), 2);
}

// A node exactly at a layer bottom belongs to that layer.
TEST(CRNF12, NodeAtLayerBottomBelongsToIt) {
  PileDataRun run;
  run.pile.piles[0] = testsupport::straight_pile(1, 4, {0, 0, 0}, {0, 0, 40}, 1.5, 1);
  ASSERT_EQ(run.prepare(), -9999) << run.mlg();
  EXPECT_EQ(read_back(run.ctx, 12, 1)->LAYNOD(5), 3);
}

// ---- checks that end the run ---------------------------------------------------------------------------

struct PileCase {
  const char* name;
  std::function<void(PileDataRun&)> mutate;
  std::vector<std::string> messages;  // each expected in the message log, and but for the read ends the listing
  std::int32_t records;               // pile records written to each storage file before the end
  std::vector<std::string> absent = {};
};
void PrintTo(const PileCase& c, std::ostream* os) { *os << c.name; }
class CRNF12Checks : public testing::TestWithParam<PileCase> {};

std::string err(std::int32_t number, std::int32_t a, std::int32_t b, const std::string& value = "  0.000E+00") {
  auto field = [](std::int32_t v) {
    const std::string s = std::to_string(v);
    return s.size() > 8 ? std::string(8, '*') : std::string(8 - s.size(), ' ') + s;  // I8 overflows
  };
  return "\n ***** ERROR MESSAGE : " + field(number) + field(a) + field(b) + " " + value + "\n";
}

TEST_P(CRNF12Checks, ReportedThenRunEnds) {
  const PileCase& c = GetParam();
  PileDataRun run;
  c.mutate(run);
  EXPECT_EQ(run.prepare(), 1);
  EXPECT_NE(run.ctx.rc().IERR, 0);
  const std::string mlg = run.mlg();
  const std::string lis = run.lis();
  for (const auto& m : c.messages) {
    EXPECT_TRUE(contains(mlg, m)) << m << "\n" << mlg;
    // The end of file and the failed read of the pile data file are told on the message log alone.
    const bool read_end = contains(m, "END-OF-FILE AT UNIT") || contains(m, "ERROR TRYING TO READ FILE");
    EXPECT_EQ(contains(lis, m), !read_end) << m << "\n" << lis;
  }
  for (const auto& m : c.absent) EXPECT_FALSE(contains(mlg, m)) << m << "\n" << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_TRUE(contains(lis, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_EQ(run.ctx.IRECPT(12), 1 + 113 * c.records);
}

const std::string kEofPilein = "\n **** SR/PILEIN : END-OF-FILE AT UNIT \"NF7\"\n";
const std::string kEofCrnf12 = "\n **** SR/CRNF12 : END-OF-FILE AT UNIT \"NF7\"\n";
const std::string kReadPilein = "\n **** SR/PILEIN : ERROR TRYING TO READ FILE \"NF7\"\n";
const std::string kReadCrnf12 = "\n **** SR/CRNF12 : ERROR TRYING TO READ FILE \"NF7\"\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CRNF12Checks,
    testing::Values(
        PileCase{"PileCount", [](PileDataRun& r) { r.pile.numpil = 3; }, {err(280, 3, 2)}, 0},
        // The section count is checked before any section is read: no end of file for the missing ones.
        PileCase{"SectionCountAbove", [](PileDataRun& r) { r.pile.numcrs = 101; }, {err(290, 101, 100)}, 0,
                 {"END-OF-FILE"}},
        PileCase{"SectionCountBelow", [](PileDataRun& r) { r.pile.numcrs = -1; }, {err(290, -1, 100)}, 0},
        PileCase{"BothCounts",
                 [](PileDataRun& r) {
                   r.pile.numpil = 1;
                   r.pile.numcrs = 200;
                 },
                 {err(280, 1, 2) + err(290, 200, 100)}, 0},
        PileCase{"PileNumber", [](PileDataRun& r) { r.pile.piles[1].number = 3; }, {err(410, 2, 3)}, 1},
        PileCase{"FixedBeyondPiles", [](PileDataRun& r) { r.pile.piles[0].ifix = 5; }, {err(420, 1, 5)}, 0},
        PileCase{"FixedNegative", [](PileDataRun& r) { r.pile.piles[0].ifix = -1; }, {err(420, 1, -1)}, 0},
        // Too many elements: the pile's records are not read; the run ends after the checks of its head.
        PileCase{"ElementsAbove", [](PileDataRun& r) { r.pile.piles[0].nel = 101; }, {err(430, 1, 101)}, 0,
                 {"END-OF-FILE", "ERROR TRYING"}},
        // The largest count the file can hold: reported like any other, the tip check does not overflow.
        PileCase{"ElementsLargest", [](PileDataRun& r) { r.pile.piles[0].nel = 2147483647; },
                 {err(430, 1, 2147483647)}, 0, {"END-OF-FILE", "ERROR TRYING"}},
        PileCase{"ElementsNegative", [](PileDataRun& r) { r.pile.piles[1].nel = -1; },
                 {err(430, 2, -1) + err(440, 2, 0)}, 1},
        PileCase{"NegativeElementsFixedToOther",
                 [](PileDataRun& r) {
                   r.pile.piles[1].nel = -2;
                   r.pile.piles[1].ifix = 1;
                   r.pile.piles[1].ictip = 3;
                 },
                 {err(430, 2, -2) + err(460, 2, 1)}, 1},
        PileCase{"TipCodeAbove", [](PileDataRun& r) { r.pile.piles[0].ictip = 4; }, {err(440, 1, 4)}, 0},
        PileCase{"TipCodeBelow", [](PileDataRun& r) { r.pile.piles[0].ictip = -5; }, {err(440, 1, -5)}, 0},
        PileCase{"FixedToItself", [](PileDataRun& r) { r.pile.piles[0].ifix = 1; }, {err(450, 1, 4)}, 0},
        // Every check of the head is reported before the pile ends.
        PileCase{"AllOfOneHead",
                 [](PileDataRun& r) {
                   r.pile.piles[1].number = 7;
                   r.pile.piles[1].ifix = 2;
                   r.pile.piles[1].ictip = 9;
                 },
                 {err(410, 2, 7) + err(440, 2, 9) + err(450, 2, 2)}, 1},
        // A section outside the table or a diameter of zero or less: the pile is not built.
        PileCase{"SectionAbove", [](PileDataRun& r) { r.pile.piles[0].elements[2].section = 3; },
                 {err(480, 1, 3, "  3.000E+00")}, 0},
        PileCase{"SectionZero", [](PileDataRun& r) { r.pile.piles[1].elements[1].section = 0; },
                 {err(480, 2, 2, "  0.000E+00")}, 1},
        PileCase{"DiameterZero", [](PileDataRun& r) { r.pile.piles[0].elements[0].diameter = 0.0; },
                 {err(490, 1, 1)}, 0},
        PileCase{"DiameterNegative", [](PileDataRun& r) { r.pile.piles[0].elements[3].diameter = -1.0; },
                 {err(490, 1, 4, " -1.000E+00")}, 0},
        PileCase{"SectionAndDiameter",
                 [](PileDataRun& r) {
                   r.pile.piles[1].elements[0].section = 9;
                   r.pile.piles[1].elements[1].diameter = 0.0;
                 },
                 {err(480, 2, 1, "  9.000E+00") + err(490, 2, 2)}, 1},
        // A node 2e-6 below the last layer's bottom.
        PileCase{"NodeBelowLastLayer",
                 [](PileDataRun& r) { r.pile.piles[1].z[2] = 40.0 + 2e-6; },
                 {"\n **** SR/CRNF12 : ERROR, PILE NODE BELOW LAST SOIL LAYER\n"
                  " **** PILE,NODE,Z-NODE,Z-LAYER =     2    3    40.000    40.000\n\n"},
                 1},
        PileCase{"CutInHead", [](PileDataRun& r) { r.pile.cut_after = 3; }, {kEofPilein}, 0},
        PileCase{"CutBeforeCounts", [](PileDataRun& r) { r.pile.cut_after = 1; }, {kEofPilein}, 0},
        PileCase{"CutInFirstPile", [](PileDataRun& r) { r.pile.cut_after = 10; }, {kEofCrnf12}, 0},
        PileCase{"CutBeforeElementsOfSecondPile",
                 [](PileDataRun& r) { r.pile.cut_after = 4 + 24 + 22; }, {kEofCrnf12}, 1}),
    [](const testing::TestParamInfo<PileCase>& i) { return std::string(i.param.name); });

// Records shorter than their layout states, and a failed read: the read-error text of the routine
// reading, the run ended at once.
struct ShortRecordCase {
  const char* name;
  std::size_t record;  // 0-based record of PILE.07 to shorten; npos: the n-th read of NF7 fails instead
  int failing_read;
  std::string message;
  std::int32_t records;
};
void PrintTo(const ShortRecordCase& c, std::ostream* os) { *os << c.name; }
class PileFileReadErrors : public testing::TestWithParam<ShortRecordCase> {};

TEST_P(PileFileReadErrors, ReportedByTheRoutineReading) {
  const ShortRecordCase& c = GetParam();
  PileDataRun run;
  testsupport::write_soil_file(run.dir.file("SOIL.10"), run.soil);
  testsupport::write_pile_file(run.dir.file("PILE.07"), run.pile);
  if (c.record != std::string::npos) {
    auto records = testsupport::read_records(run.dir.file("PILE.07"));
    ASSERT_LT(c.record, records.size());
    records[c.record].resize(records[c.record].size() - 4);
    std::remove(run.dir.file("PILE.07").c_str());
    platform::IoContext io;
    platform::OpenRequest r;
    r.path = run.dir.file("PILE.07");
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    ASSERT_EQ(io.open(30, r), 0);
    for (const auto& rec : records) ASSERT_EQ(io.write_record(30, rec), 0);
    ASSERT_EQ(io.close(30), 0);
  }
  const terlan::NFTAB& nf = run.ctx.rc().nftab;
  run.open(nf.NF10, "SOIL.10", false);
  run.open(nf.NF7, "PILE.07", false);
  run.open(nf.NF12, "", true);
  run.open(nf.NF13, "", true);
  const std::int32_t code = run.ends_with([&] {
    terlan::SOILIN(run.ctx);
    if (c.failing_read > 0) run.fc.io.fail_after(platform::IoOp::Read, c.failing_read, EIO);
    terlan::PILEIN(run.ctx);
    terlan::CRNF12(run.ctx);
  });
  EXPECT_EQ(code, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, c.message + "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_EQ(run.ctx.IRECPT(12), 1 + 113 * c.records);
}

// PILE.07 of the example: 1 label, 2 counts, 3-4 sections, pile 1 from 5 (head) to 28 (element
// properties), pile 2 from 29 (head), 30-32 coordinates, 33-50 special values, 51-52 elements.
INSTANTIATE_TEST_SUITE_P(
    Records, PileFileReadErrors,
    testing::Values(ShortRecordCase{"Counts", 1, 0, kReadPilein, 0},
                    ShortRecordCase{"Section", 3, 0, kReadPilein, 0},
                    ShortRecordCase{"Head", 28, 0, kReadCrnf12, 1},
                    ShortRecordCase{"Coordinates", 31, 0, kReadCrnf12, 1},
                    ShortRecordCase{"SpecialValues", 49, 0, kReadCrnf12, 1},
                    ShortRecordCase{"ElementSizes", 50, 0, kReadCrnf12, 1},
                    // 12 bytes per element: one byte short of the second element's temperature strain.
                    ShortRecordCase{"ElementProperties", 51, 0, kReadCrnf12, 1},
                    ShortRecordCase{"FailedReadOfTitle", std::string::npos, 1, kReadPilein, 0},
                    ShortRecordCase{"FailedReadInPile", std::string::npos, 6, kReadCrnf12, 0}),
    [](const testing::TestParamInfo<ShortRecordCase>& i) { return std::string(i.param.name); });

// No space left while the first record goes to the second storage file: the record service's status ends
// the run with it as IERR; the line of CRNF12 shows the operation, the unit and the status, and the record
// store's line the transfer, each status in full after one blank where it fills its field. Pile 1 takes
// 113 writes of NF12 (2 integer and 111 real blocks); nothing else is written before NF13's first block.
struct SecondFileFailure {
  const char* name;
  int nth_write;
  std::int32_t status;
  int exit_status;  // 100608 has 0 as its low 8 bits: exit status 1
  std::int32_t pointer;
  const char* crnf12_line;
  const char* speed_da_line;
};
class CRNF12NoSpace : public testing::TestWithParam<SecondFileFailure> {};

TEST_P(CRNF12NoSpace, EndsTheRunWithTheWholeStatusShown) {
  const SecondFileFailure& c = GetParam();
  PileDataRun run;
  run.connect();
  ASSERT_EQ(run.ends_with([&] {
    terlan::SOILIN(run.ctx);
    terlan::PILEIN(run.ctx);
  }),
            -9999);
  run.fc.io.fail_after(platform::IoOp::Write, c.nth_write, ENOSPC);
  const std::int32_t code = run.ends_with([&] { terlan::CRNF12(run.ctx); });
  EXPECT_EQ(code, c.status);
  EXPECT_EQ(platform::exit_status(code), c.exit_status);
  EXPECT_EQ(run.ctx.rc().IERR, c.status);
  EXPECT_EQ(run.ctx.IRECPT(12), 114);
  EXPECT_EQ(run.ctx.IRECPT(13), c.pointer);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, std::string("\n\n ERROR OCCURED IN SR/CRNF12") + c.crnf12_line + "\n")) << mlg;
  EXPECT_TRUE(contains(mlg, std::string("\n\n **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=") +
                                c.speed_da_line + "\n"))
      << mlg;
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CRNF12NoSpace,
    testing::Values(SecondFileFailure{"FirstIntegerBlock", 114, 100608, 1, 1, "    1   13 100608",
                                      "      1     13    302  14118      1 100608"},
                    SecondFileFailure{"FirstRealBlock", 116, 1000608, 160, 3, "    1   13 1000608",
                                      "      1     13    302  14118      3 1000608"}),
    [](const testing::TestParamInfo<SecondFileFailure>& i) { return std::string(i.param.name); });

// A pile data file written by the pile-model generator from its four-pile example with a dummy pile
// passes the readers: four records of 19 nodes, the four heads fixed to pile 5.
TEST(CRNF12, FileOfThePileModelGenerator) {
  std::string bytes;
  {
    wodrixtest::GeneratorRun gen;
    const auto deck = terlantest::split_lines(
        testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/wodrix/four_piles_dummy.inp"));
    gen.open_input(deck);
    wodrix::INITPL(gen.wc());
    wodrix::READPI(gen.wc());
    ASSERT_EQ(gen.pc().IERR, 0) << gen.messages();
    wodrix::BUILD_WDRX(gen.wc());
    ASSERT_EQ(gen.pc().IERR, 0) << gen.messages();
    gen.open_output(gen.pc().NFPILE, "PILE.07", true);
    wodrix::SAVE_WDRX(gen.wc());
    ASSERT_EQ(gen.pc().IERR, 0) << gen.messages();
    bytes = gen.closed_text(gen.pc().NFPILE, "PILE.07");
  }
  PileDataRun run;
  run.ctx.rc().NPH = 5;
  testsupport::write_file(run.dir.file("PILE.07"), bytes);
  ASSERT_EQ(run.prepare(false), -9999) << run.mlg();
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.IGROUP, 1);
  EXPECT_EQ(rc.NUMCRS, 1);
  for (std::int32_t np = 1; np <= 4; ++np) {
    EXPECT_EQ(rc.NEL(np), 18) << np;
    EXPECT_EQ(rc.IFIX(np), 5) << np;
  }
  EXPECT_EQ(rc.NEL(5), 0);
  EXPECT_EQ(rc.IFIX(5), 5);
  EXPECT_EQ(run.ctx.IRECPT(12), 1 + 4 * 113);
  const auto p4 = read_back(run.ctx, 13, 4);
  EXPECT_EQ(p4->DIAEL(18), 1.524);
  EXPECT_EQ(p4->LAYNOD(19), 3);  // the tip at level 36
  EXPECT_EQ(p4->IDIANO(1), 50);  // 1.524 lies beyond the largest diameter 1.5: the last slot
  EXPECT_NEAR(p4->TEMPEL(1), 2.4e-4, 1e-18);
}

// Record sizes of the pile data file as the writer makes them and the reader takes them.
TEST(PILEIN, FileRecordSizes) {
  PileDataRun run;
  testsupport::write_pile_file(run.dir.file("PILE.07"), run.pile);
  const auto sizes = testsupport::framed_sizes(testsupport::read_file(run.dir.file("PILE.07")));
  ASSERT_EQ(sizes.size(), 52u);
  EXPECT_EQ(sizes[0], 80u);
  EXPECT_EQ(sizes[1], 8u);
  EXPECT_EQ(sizes[2], 120u);
  EXPECT_EQ(sizes[4], 16u);
  EXPECT_EQ(sizes[5], 40u);
  EXPECT_EQ(sizes[26], 64u);
  EXPECT_EQ(sizes[27], 48u);
  EXPECT_EQ(sizes[29], 24u);
}

}  // namespace
