// Tests of the superelement look-up on the matrix interface file: the type-70 element found behind other
// elements, its matrix reference from value 5 or from GELREF1, the AMATRIX record with its entries, and
// each failed read reported under the caller's name with the M-file path, ending the run.
#include "terlan/solve/superelement_matrix.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/program_end.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/superelement_file.hpp"

namespace {

bool contains(const std::string& s, const std::string& wanted) { return s.find(wanted) != std::string::npos; }

// Only K is set here, a 12 by 12 identity matrix filled with indices from 1. The remaining fields
// keep the defaults of SuperelementFile, so a test that changes one switch differs from the good
// file in that point alone.
solvetest::SuperelementFile two_nodes() {
  solvetest::SuperelementFile f;
  f.K = solvetest::DenseMatrix(12);
  for (std::int32_t i = 1; i <= 12; ++i) f.K(i, i) = 1.0;
  return f;
}

// The parameter goes into reference_in_element: true puts the matrix reference in the element
// itself, false leaves it to GELREF1. Both cases must give the same results.
class FindSuperelementMatrix : public testing::TestWithParam<bool> {};

// The matrix reference is value 5 of the element, or value 3 of the element's GELREF1 record when that is
// 0; the AMATRIX record of the reference comes with its entries.
TEST_P(FindSuperelementMatrix, TakesTheReferenceFromTheElementOrItsGelref1) {
  terlantest::TerlanRun run;
  solvetest::SuperelementFile f = two_nodes();
  f.reference_in_element = GetParam();
  solvetest::make_matrix_file(run, f);
  const terlan::SuperelementMatrix m =
      terlan::find_superelement_matrix(run.ctx, "BUILD", terlan::kStiffnessAmatrixMissing);
  EXPECT_EQ(m.external_element, 12);
  EXPECT_EQ(m.internal_element, 2);
  EXPECT_EQ(m.reference, 7);
  // A fatal check, because the next line indexes the vector.
  ASSERT_EQ(m.amatrix.size(), 24u);
  // The record carries its own reference at index 1, so the 7 here shows that the record fetched
  // is the one m.reference names.
  EXPECT_EQ(m.amatrix[1], 7.0);
  EXPECT_EQ(m.entries.E, 8);
  ASSERT_EQ(m.entries.entries.size(), 2u);
  const auto stiffness = m.entries.first_of_type(1);
  // Fatal as well: the optional is dereferenced below.
  ASSERT_TRUE(stiffness.has_value());
  EXPECT_EQ(stiffness->number, 3);
  EXPECT_EQ(stiffness->storage, 1);
  EXPECT_EQ(m.entries.first_of_type(4)->number, 5);
}

INSTANTIATE_TEST_SUITE_P(Reference, FindSuperelementMatrix, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so the bool is turned into a word.
                           return std::string(i.param ? "InElement" : "ThroughGelref1");
                         });

struct LookupFailure {
  const char* name;
  // A plain function pointer, so the lambdas of the rows must not capture anything.
  void (*spoil)(solvetest::SuperelementFile&);
  const char* called;
  // Each text is searched for on its own in the message log; their order is not checked.
  std::vector<std::string> lines;
};

class FindSuperelementMatrixFailures : public testing::TestWithParam<LookupFailure> {};

TEST_P(FindSuperelementMatrixFailures, ReportUnderTheCallersNameAndEndTheRun) {
  terlantest::TerlanRun run;
  solvetest::SuperelementFile f = two_nodes();
  // Spoiling must come before make_matrix_file, which builds the file from f.
  GetParam().spoil(f);
  solvetest::make_matrix_file(run, f);
  // The caller's name and both texts differ from those of the test above, so finding them in the
  // log proves that they come from the arguments.
  const std::int32_t code = run.ends_with([&] {
    (void)terlan::find_superelement_matrix(run.ctx, "LOAD", {"FIRST TEXT OF THE CALLER", "SECOND TEXT"});
  });
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_NE(run.ctx.rc().IERR, 0);
  const std::string mlg = run.mlg();
  for (const std::string& l : GetParam().lines) EXPECT_TRUE(contains(mlg, l)) << l << "\n" << mlg;
  EXPECT_TRUE(contains(mlg, "FILENAME: M21.JXD\n")) << mlg;
  EXPECT_TRUE(contains(mlg, std::string("ERROR/WARNING STATUS RETURNED FROM ROUTINE ") + GetParam().called))
      << mlg;
  EXPECT_TRUE(contains(mlg, "CALLED FROM LOAD")) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
}

// The rows follow the look-up's steps: element, reference, AMATRIX record. The last two both fail
// in GRES73, so their texts tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindSuperelementMatrixFailures,
    testing::Values(
        LookupFailure{"NoSuperelement", [](solvetest::SuperelementFile& f) { f.with_superelement = false; },
                      "GREC73",
                      {" ** WARNING ** NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.",
                       "               WHEN READING FROM MATRIX INTERFACE FILE.", "STATUS FLAG =        1"}},
        LookupFailure{"NoGelref1",
                      [](solvetest::SuperelementFile& f) {
                        // Both switches are needed: with the reference still in the element,
                        // GELREF1 would not be consulted and its absence would go unnoticed.
                        f.reference_in_element = false;
                        f.with_gelref = false;
                      },
                      "GRES73",
                      {"NOT FOUND 'GELREF1' REC. FOR STIFFNES FOR SUPER-",
                       "               STRUCT. WHEN READING FROM MATRIX INTERFACE FILE.",
                       "               INTERN. ELEMENT NO.:       2", "               EXTERN. ELEMENT NO.:      12"}},
        LookupFailure{"NoAmatrix", [](solvetest::SuperelementFile& f) { f.with_amatrix = false; }, "GRES73",
                      {"FIRST TEXT OF THE CALLER", "               SECOND TEXT"}}),
    [](const testing::TestParamInfo<LookupFailure>& i) { return std::string(i.param.name); });

// A file without any GELMNT1 record: the first record cannot be set.
TEST(FindSuperelementMatrix, NoElementGroupFailsAtTheFirstRecord) {
  terlantest::TerlanRun run;
  solvetest::start_matrix_file(run);
  // One AMATRIX record with reference 7 and no elements, so the run must end before any reference
  // is looked up.
  solvetest::put_single(run, "AMATRIX", {0, 7, 0, 0, 8, 0, 0, 0});
  solvetest::select_matrix_file(run);
  const std::int32_t code = run.ends_with([&] {
    (void)terlan::find_superelement_matrix(run.ctx, "BUILD", terlan::kStiffnessAmatrixMissing);
  });
  EXPECT_NE(platform::exit_status(code), 0);
  const std::string mlg = run.mlg();
  // Unlike the NoSuperelement row, where elements are read until none is left and GREC73 reports
  // it, here the positioning itself fails in SFIR73.
  EXPECT_TRUE(contains(mlg, "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.")) << mlg;
  EXPECT_TRUE(contains(mlg, "ROUTINE SFIR73")) << mlg;
}

}  // namespace
