// Pointer tables with records written by the direct-access writers and read back by the readers:
// completed temporary tables, slot pressure across the switch of the output to input, deletion.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/superelements.hpp"
#include "tests/feldok/results/table_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace cw = feldok::catword;
using testsupport::cw::IATAB;
using testsupport::cw::NWALL;
using testsupport::cw::NWALL2;
using testsupport::cw::NWTAB;

class TableRecordsTest : public testsupport::TableFiles {
 protected:
  std::int32_t write(std::string_view name, std::vector<float> v) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    feldok::PRES73(rc, name, ndim, v, ndim, st);
    return st;
  }
  std::int32_t write_d(std::string_view name, std::vector<double> v) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    feldok::PRES73_D(rc, name, ndim, v, ndim, st);
    return st;
  }
  // GRES73 of the record of these references; its status, the values in `q`.
  std::int32_t read(std::string_view name, std::vector<std::int32_t> ref, std::vector<float>& q) {
    q.assign(64, 0.0f);
    std::int32_t nw = 0, st = -1;
    feldok::GRES73(rc, name, nw, ref, static_cast<std::int32_t>(ref.size()), q, static_cast<std::int32_t>(q.size()), st);
    q.resize(static_cast<std::size_t>(std::max(nw, 0)));
    return st;
  }
};

TEST_F(TableRecordsTest, CompletedChainedTableReadsByItsReferences) {
  ASSERT_EQ(ptab("BNLOAD", {-1, 0, 0}, 52), 0);
  const std::vector<float> r17{9, 1, 0.5f, 0.25f, 0.125f, 7, 1, 2, 3};
  const std::vector<float> r23{9, 2, 1.5f, 1.25f, 1.125f, 3, 4, 5, 6};
  ASSERT_EQ(write("BNLOAD", r17), 0);
  ASSERT_EQ(write("BNLOAD", r23), 0);
  EXPECT_EQ(ptcl("BNLOAD"), 0);
  EXPECT_EQ(word("BNLOAD", NWALL), 2);
  EXPECT_EQ(word("BNLOAD", NWALL2), 7);
  select_output_as_input();
  std::vector<float> q;
  EXPECT_EQ(read("BNLOAD", {1, 7}, q), 7352);
  EXPECT_EQ(q, r17);
  EXPECT_EQ(read("BNLOAD", {2, 3}, q), 7352);
  EXPECT_EQ(q, r23);
}

// A short declaration in a text file (first value -1, -2 or -3, the extents in values 2 and 3) read by
// GREC73 with the direct-access file as output makes there the table of type code -value 1 - 1 (NREF 0,
// 1 or 2 for a name of no data group) with those extents, and reading goes on with the next record.
class ShortDeclaration : public TableRecordsTest, public testing::WithParamInterface<std::int32_t> {};

TEST_P(ShortDeclaration, TypeCodeIsMinusFirstValueMinusOne) {
  const std::int32_t first = GetParam();
  constexpr std::int32_t kIn = 30;
  const std::string value = std::to_string(first) + ".00000000E+00";
  testsupport::write_file("DECL.JXT", "MYGROUP " + std::string(16 - value.size(), ' ') + value +
                                          "  7.00000000E+00  3.00000000E+00  0.00000000E+00\n"
                                          "IEND                2.00            0.00            0.00            0.00\n");
  platform::OpenRequest r;
  r.path = "DECL.JXT";
  r.status = "OLD";
  r.form = platform::Form::Formatted;
  ASSERT_EQ(fc.io.open(kIn, r), 0);
  ASSERT_EQ(select(kIn, "FORMATTED", kResultsFile, "FELDOK"), 0);
  std::array<char, 8> name{};
  std::vector<float> q(20);
  std::int32_t nw = 0, maxw = 20, st = -1;
  feldok::GREC73(rc, name, nw, q, maxw, st);
  EXPECT_EQ(st, 7301);
  const std::int32_t nref = -first - 1;
  EXPECT_EQ(word("MYGROUP", cw::NRTAB), 100 + nref);
  if (nref >= 1) {
    EXPECT_EQ(word("MYGROUP", NWALL), 7);
  }
  if (nref == 2) {
    EXPECT_EQ(word("MYGROUP", NWALL2), 3);
  }
  EXPECT_EQ(fc.io.close(kIn), 0);
}
INSTANTIATE_TEST_SUITE_P(FirstValues, ShortDeclaration, testing::Values(-1, -2, -3),
                         [](const auto& info) { return "Minus" + std::to_string(-info.param); });

TEST_F(TableRecordsTest, TwelveTemporaryTablesAreReadableAfterTheSwitch) {
  EXPECT_EQ(free_slots(), 9);
  for (int g = 1; g <= 12; ++g) {
    const std::string name = "TEMP" + std::to_string(g);
    ASSERT_EQ(ptab(name, {-1, 0, 0}, 2), 0) << name;
    ASSERT_EQ(write(name, {4, static_cast<float>(g), 2, static_cast<float>(10 * g)}), 0) << name;
    ASSERT_EQ(write(name, {4, 1, 1, static_cast<float>(-g)}), 0) << name;
  }
  EXPECT_EQ(select_output_as_input(), 0);
  for (int g = 1; g <= 12; ++g) {
    const std::string name = "TEMP" + std::to_string(g);
    EXPECT_EQ(word(name, IATAB), 0) << name;
    std::vector<float> q;
    EXPECT_EQ(read(name, {g, 2}, q), 0) << name;
    EXPECT_EQ(q, (std::vector<float>{4, static_cast<float>(g), 2, static_cast<float>(10 * g)})) << name;
    EXPECT_EQ(read(name, {1, 1}, q), 0) << name;
    EXPECT_EQ(q, (std::vector<float>{4, 1, 1, static_cast<float>(-g)})) << name;
  }
  EXPECT_EQ(free_slots(), 9);
}

TEST_F(TableRecordsTest, DeletionGivesTheAccountBackAsBeforeTheWrites) {
  const auto before = account();
  ASSERT_EQ(ptab("AMDDISP", {1, 2, 1}, 203), 0);
  std::vector<double> disp(12, 0.25);
  disp[0] = 12, disp[1] = 1, disp[2] = 1, disp[3] = 1;
  ASSERT_EQ(write_d("AMDDISP", disp), 0);
  disp[2] = 2;
  ASSERT_EQ(write_d("AMDDISP", disp), 0);
  std::vector<float> matrix(30, 1.0f);
  matrix[0] = 30, matrix[1] = 1;
  ASSERT_EQ(write("AMATRIX", matrix), 0);
  select_output_as_input();
  std::int32_t nw = 0, st = -1;
  const std::vector<std::int32_t> one{1};
  feldok::DREC73(rc, "AMATRIX", nw, one, 1, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nw, 30);
  const std::vector<std::int32_t> node2{1, 2, 1};
  feldok::DREC73(rc, "AMDDISP", nw, node2, 3, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nw, 12);
  feldok::DTAB73(rc, "AMDDISP", st);
  EXPECT_EQ(st, 7306);  // the record of node 2 is gone already
  // Its only record deleted, AMATRIX holds no record (NWTAB 0); its table still goes.
  feldok::DTAB73(rc, "AMATRIX", st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(idgr("AMATRIX"), 0);
  EXPECT_EQ(account(), before);
}

// A file of every kind of table, saved as superelement 1 and restored from the file: every group deletes
// with the statuses of its records. With FELDOK_TABLES_SEED set the file is also copied there (the seed of
// the tables' fuzz harness).
TEST_F(TableRecordsTest, SavedTablesOfEveryKindDeleteAfterTheirRestore) {
  ASSERT_EQ(ptab("AMDDISP", {1, 2, 1}, 203), 0);
  std::vector<double> disp(12, 0.5);
  disp[0] = 12, disp[1] = 1, disp[2] = 1, disp[3] = 1;
  ASSERT_EQ(write_d("AMDDISP", disp), 0);
  ASSERT_EQ(ptab("BNLOAD", {2, 3}, 52), 0);
  ASSERT_EQ(write("BNLOAD", {9, 1, 0.5f, 0.25f, 0.125f, 2, 1, 2, 3}), 0);
  ASSERT_EQ(write("BNLOAD", {5, 1, 0.5f, 0.25f, 0.125f, 2}), 0);
  ASSERT_EQ(write("GNODE", {5, 1, 7, 0, 1}), 0);
  ASSERT_EQ(write("GNODE", {5, 2, 3, 0, 1}), 0);
  ASSERT_EQ(write("AMATRIX", {6, 1, 1, 2, 3, 4}), 0);
  ASSERT_EQ(ptab("W1PANEL", {2, 2}, 2), 0);
  ASSERT_EQ(write("W1PANEL", {4, 1, 2, 9}), 0);
  ASSERT_EQ(write("W1PANEL", {4, 2, 2, 8}), 0);
  std::int32_t st = -1;
  feldok::PSEL73(rc, 1, st);
  ASSERT_EQ(st, 0);
  feldok::RSEL73(rc, st);
  ASSERT_EQ(st, 0);
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(fs.IERR, 0);
  if (const char* seed = std::getenv("FELDOK_TABLES_SEED")) {
    std::filesystem::copy_file("RESULTS.JXD", seed, std::filesystem::copy_options::overwrite_existing);
  }
  ASSERT_EQ(open_md_file(kResultsFile, "RESULTS.JXD", "OLD"), "RESULTS");
  select_output_as_input();
  std::int32_t isel = 1;
  feldok::CSEL73(rc, isel, st);
  ASSERT_EQ(st, 0);
  // GNODE's records stand by their node numbers 7 and 3: the restored table holds 7 positions, of which
  // 1, 2, 4, 5 and 6 are empty, so that its deletion reports missing records.
  EXPECT_EQ(word("GNODE", NWTAB), 7);
  EXPECT_EQ(word("GNODE", NWALL), 7);
  EXPECT_EQ(word("GNODE", IATAB), 0);
  std::int32_t nw = 0;
  const std::vector<std::int32_t> ref{1, 2, 1};
  feldok::DREC73(rc, "BNLOAD", nw, ref, 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nw, 14);
  for (const auto& [name, want] : std::vector<std::pair<std::string, std::int32_t>>{
           {"AMDDISP", 7306}, {"BNLOAD", 7306}, {"GNODE", 7306}, {"AMATRIX", 0}, {"W1PANEL", 7306}}) {
    feldok::DTAB73(rc, name, st);
    EXPECT_EQ(st, want) << name;
    EXPECT_EQ(fs.IERR, 0) << name;
  }
}

}  // namespace
