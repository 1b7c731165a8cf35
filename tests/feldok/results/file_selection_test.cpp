/*
 * Checks how SRES73 picks the input and output results files out of a table of ten logical files.
 * A test calls it through the helper sres, one or more times on the same context, so a later call
 * starts from the table, indices and printed lines the earlier ones left. The outcome is read from
 * the returned status, the indices rc.IIN and rc.IOUT (0 for no file), the table entries and the
 * printed lines. The last suite covers the set-up done at the first direct-access selection.
 */
#include "feldok/results/file_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/feldok/files/library_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

class FileSelection : public testsupport::LibraryFixture {
 protected:
  feldok::ResultsContext rc{fs};

  // The numbers go in through members because SRES73 can change them, as "CURRENT" does, and a
  // test reads them back afterwards. The status starts at -99, so a call that left it unset would
  // match none of the expected codes.
  std::int32_t sres(std::int32_t in, std::string_view tin, std::int32_t out, std::string_view tout,
                    std::int32_t print = 0) {
    nin = in;
    nout = out;
    std::int32_t istat = -99;
    feldok::SRES73(rc, nin, tin, nout, tout, print, istat);
    return istat;
  }
  Lines printed() {
    Lines out = lines();
    // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  const feldok::LogicalFile& file(std::int64_t k) const { return rc.RESFIL(k); }
  // Takes n further logical files with formatted units 31.. as input, the output staying unit 40.
  void fill(int n) {
    // Unit 40 must already be the output, or the first call would use up one more logical file for
    // it. A failed ASSERT leaves just this helper, not the calling test.
    for (int k = 0; k < n; ++k) ASSERT_EQ(sres(31 + k, "FORMATTED", 40, "UNFORMATTED"), 0);
  }

  std::int32_t nin = 0;
  std::int32_t nout = 0;
};

TEST_F(FileSelection, SequentialFilesTakeFreeLogicalFiles) {
  EXPECT_EQ(sres(22, "FORMATTED", 23, "UNFORMATTED", 1), 0);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(rc.IOUT, 2);
  EXPECT_EQ(rc.IPSW73, 1);
  EXPECT_EQ(file(1).number, 22);
  EXPECT_EQ(file(1).code, "FORMATTED");
  EXPECT_EQ(file(1).record_size, 0);
  EXPECT_EQ(file(1).width(), 16);
  EXPECT_EQ(file(2).number, 23);
  EXPECT_EQ(file(2).code, "UNFORMATTED");
  EXPECT_EQ(file(2).record_size, 1024);
  EXPECT_EQ(file(2).superelement, -1);
  EXPECT_EQ(printed(), (Lines{"     Input  result file is FORMATTED Unit  22",
                              "     Output result file is UNFORMATTED Unit  23"}));
  // The same selection again is unchanged and says nothing; the print switch follows every call.
  EXPECT_EQ(sres(22, "FORMATTED", 23, "UNFORMATTED", 0), 0);
  EXPECT_EQ(rc.IPSW73, 0);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(rc.IOUT, 2);
  // The lines add up over the whole test, so these two are still those of the first call.
  EXPECT_EQ(printed().size(), 2u);
}

TEST_F(FileSelection, TraceLinesAtPrintSwitchThree) {
  fs.IW = kPrintUnit;
  EXPECT_EQ(sres(5, "FORMATTED", 7, "FORMATTED", 3), 0);
  EXPECT_EQ(printed(), (Lines{"     Maintenance file is  Unit  27 Printswitch   3",
                              "     Input  result file is FORMATTED Unit   5",
                              "     Output result file is FORMATTED Unit   7",
                              "     Input  result file is FORMATTED Unit   5",
                              "     Output result file is FORMATTED Unit   7"}));
}

TEST_F(FileSelection, SameCodeAndNumberShareALogicalFile) {
  EXPECT_EQ(sres(22, "UNFORMATTED", 22, "UNFORMATTED"), 0);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(rc.IOUT, 1);
  // A unit under another code is another logical file.
  EXPECT_EQ(sres(22, "FORMATTED", 22, "UNFORMATTED"), 0);
  // Logical file 1 is still in use for the output, so the input gets the next free one.
  EXPECT_EQ(rc.IIN, 2);
  EXPECT_EQ(rc.IOUT, 1);
}

TEST_F(FileSelection, NegativeNumberReleasesCurrentAndDefaultKeep) {
  ASSERT_EQ(sres(5, "FORMATTED", 9, "UNFORMATTED"), 0);
  // Set by hand so that the release below has something to clear.
  rc.RESFIL(1).pending_name = "GNODE";
  rc.RESFIL(1).number_width = 24;
  EXPECT_EQ(sres(0, "CURRENT", 0, "CURRENT"), 0);
  EXPECT_EQ(nin, 5);
  EXPECT_EQ(nout, 9);
  // "DEFAULT" keeps the selection as "CURRENT" does, but leaves the caller's numbers alone: 77
  // stays 77 instead of becoming 5.
  EXPECT_EQ(sres(77, "DEFAULT", 78, "DEFAULT"), 0);
  EXPECT_EQ(nin, 77);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(rc.IOUT, 2);

  EXPECT_EQ(sres(-5, "FORMATTED", 0, "DEFAULT"), 0);
  EXPECT_EQ(rc.IIN, 0);
  EXPECT_TRUE(file(1).is_free());
  EXPECT_TRUE(file(1).pending_name.is_blank());
  EXPECT_EQ(file(1).superelement, -1);
  EXPECT_EQ(rc.IOUT, 2);
  EXPECT_EQ(sres(0, "CURRENT", 0, "CURRENT"), 0);
  EXPECT_EQ(nin, 0);
  EXPECT_EQ(nout, 9);

  // The freed logical file is taken again and holds nothing of the earlier file.
  EXPECT_EQ(sres(6, "FORMATTED", -9, "UNFORMATTED"), 0);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(file(1).number, 6);
  EXPECT_EQ(file(1).number_width, 0);
  EXPECT_EQ(rc.IOUT, 0);
  EXPECT_TRUE(file(2).is_free());
}

TEST_F(FileSelection, ReleaseOfANumberNotSelectedTakesNothing) {
  ASSERT_EQ(sres(5, "FORMATTED", 0, "DEFAULT"), 0);
  EXPECT_EQ(sres(-8, "FORMATTED", -8, "UNFORMATTED"), 0);
  // The side ends with no file although nothing matched -8; unit 5 keeps logical file 1 without
  // being selected.
  EXPECT_EQ(rc.IIN, 0);
  EXPECT_EQ(rc.IOUT, 0);
  for (std::int64_t k = 2; k <= 10; ++k) EXPECT_TRUE(file(k).is_free()) << k;
  EXPECT_EQ(file(1).number, 5);
}

TEST_F(FileSelection, AnotherCodeClearsTheCurrentFile) {
  ASSERT_EQ(sres(5, "FORMATTED", 6, "FORMATTED"), 0);
  // The numbers are positive, so it is the code alone that frees the files here.
  EXPECT_EQ(sres(5, "NONE", 6, "CLOSED"), 0);
  EXPECT_TRUE(file(1).is_free());
  EXPECT_TRUE(file(2).is_free());
  EXPECT_EQ(sres(0, "CURRENT", 0, "CURRENT"), 0);
  EXPECT_EQ(nin, 0);
  EXPECT_EQ(nout, 0);
}

TEST_F(FileSelection, EleventhInputFileLeavesBothSidesAsTheyWere) {
  ASSERT_EQ(sres(30, "FORMATTED", 40, "UNFORMATTED"), 0);  // logical files 1 and 2
  fill(8);                                                  // 3 .. 10
  ASSERT_EQ(rc.IIN, 10);
  EXPECT_EQ(sres(50, "FORMATTED", 51, "UNFORMATTED", 1), 7399);
  EXPECT_EQ(rc.IIN, 10);
  EXPECT_EQ(rc.IOUT, 2);
  // The line for unit 50 stands alone: the call ends at the input side, before unit 51 is looked
  // at.
  EXPECT_EQ(printed(), Lines{"     MD-file:   50 is empty."});
  // Silent below print switch 1; a file in use is still found.
  EXPECT_EQ(sres(50, "FORMATTED", 0, "DEFAULT"), 7399);
  EXPECT_EQ(printed().size(), 1u);
  EXPECT_EQ(sres(30, "FORMATTED", 40, "UNFORMATTED"), 0);
  EXPECT_EQ(rc.IIN, 1);
}

// The search for a free logical file comes before the code is looked at: with all ten in use even
// "DEFAULT" and "CURRENT" report 7399, and change nothing.
TEST_F(FileSelection, FullTableAnswersEveryNewCodeWith7399) {
  ASSERT_EQ(sres(30, "FORMATTED", 40, "UNFORMATTED"), 0);
  fill(8);
  EXPECT_EQ(sres(0, "DEFAULT", 0, "DEFAULT"), 7399);
  // Unit 38 is found as logical file 10 (31 took 3, so 38 took 10), so the 7399 comes from the
  // output side, and nout stays 0 instead of becoming 40.
  EXPECT_EQ(sres(38, "FORMATTED", 0, "CURRENT"), 7399);
  EXPECT_EQ(nout, 0);
  EXPECT_EQ(rc.IIN, 10);
  EXPECT_EQ(rc.IOUT, 2);
}

TEST_F(FileSelection, EleventhOutputFileKeepsTheOutput) {
  ASSERT_EQ(sres(30, "FORMATTED", 40, "UNFORMATTED"), 0);
  fill(8);
  EXPECT_EQ(sres(32, "FORMATTED", 41, "UNFORMATTED", 1), 7399);
  // Unit 32 is logical file 4. The input side is finished first and is not undone when the output
  // fails.
  EXPECT_EQ(rc.IIN, 4);  // the input side was done
  EXPECT_EQ(rc.IOUT, 2);
  EXPECT_EQ(printed(), Lines{"     MD-file:   41 is empty."});
}

TEST_F(FileSelection, FirstCallClearsTheTable) {
  // This entry would match the selection below; that the input gets logical file 1 shows the table
  // was cleared before the search.
  rc.RESFIL(3).number = 12;
  rc.RESFIL(3).code = "FORMATTED";
  rc.RESFIL(3).superelement = 4;
  ASSERT_EQ(sres(12, "FORMATTED", 0, "DEFAULT"), 0);
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_TRUE(file(3).is_free());
  EXPECT_EQ(file(3).superelement, -1);
}

// A value of NCDA with the base slot and the scratch slots expected from it.
struct SlotCase {
  std::int64_t ncda;
  std::int64_t base;
  std::vector<std::int64_t> scratch;
};
class DirectAccessStart : public FileSelection, public testing::WithParamInterface<SlotCase> {};

TEST_P(DirectAccessStart, SetsUpCatalogueAndSlotsOnce) {
  fs.NCDA = GetParam().ncda;
  // Values other than the starting ones, so that the checks below can tell a reset from an
  // untouched field.
  rc.catalogue.NCAT = 7;
  rc.read_cache = 3;
  rc.reading_order = 2;
  // No library is started here: MD-file 1 holds no control packets, so it holds no results data base,
  // and it is selected all the same.
  ASSERT_EQ(sres(1, "FELDOK", 1, "FELDOK", 1), 7341);
  EXPECT_EQ(printed(), (Lines{"     MD-file:    1 is empty.", "     Input  result file is FELDOK MD-file   1"}));
  EXPECT_EQ(rc.IIN, 1);
  EXPECT_EQ(rc.IOUT, 1);
  EXPECT_EQ(rc.catalogue.NCAT, 0);
  EXPECT_EQ(rc.read_cache, 0);
  EXPECT_EQ(rc.reading_order, 1);
  EXPECT_EQ(rc.base_slot, GetParam().base);
  std::vector<std::int64_t> slots;
  for (std::int64_t k = 1; k <= rc.scratch_slot_count; ++k) slots.push_back(rc.scratch_slots(k).slot);
  EXPECT_EQ(slots, GetParam().scratch);
  // Only the first selection of a direct-access file starts the layer.
  rc.catalogue.NCAT = 2;
  // MD-file 2 is new to the table, yet the catalogue count set above survives.
  ASSERT_EQ(sres(2, "FELDOK", 1, "FELDOK"), 7341);
  EXPECT_EQ(rc.catalogue.NCAT, 2);
}

// The values 49 and 50 stand on either side of the change: below 50 the base slot is 7 with two
// scratch slots behind it, from 50 on it is 45 with five, and 200 gives no more than 50 does.
INSTANTIATE_TEST_SUITE_P(Counts, DirectAccessStart,
                         testing::Values(SlotCase{0, 7, {8, 9}}, SlotCase{49, 7, {8, 9}},
                                         SlotCase{50, 45, {46, 47, 48, 49, 50}},
                                         SlotCase{200, 45, {46, 47, 48, 49, 50}}));

}  // namespace
