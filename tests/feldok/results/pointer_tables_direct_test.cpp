// Pointer tables on a direct-access results file: creation, headers, extension, completion of temporary
// tables, slot pressure, deletion of tables and records, damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "feldok/results/array_slots.hpp"
#include "feldok/results/record_space.hpp"
#include "tests/feldok/results/table_fixture.hpp"

namespace {

using testsupport::cw::IATAB;
using testsupport::cw::IDSEQ;
using testsupport::cw::IFTAB;
using testsupport::cw::IPHED;
using testsupport::cw::IPTAB;
using testsupport::cw::NRTAB;
using testsupport::cw::NWALL;
using testsupport::cw::NWALL2;
using testsupport::cw::NWALL3;
using testsupport::cw::NWTAB;
using testsupport::cw::NWTAB2;

using PTAB73Test = testsupport::TableFiles;

// ---- creation and headers ------------------------------------------------------------------------------

TEST_F(PTAB73Test, DisplacementTableIsPermanentWithCompatibleHeader) {
  // Code 203 reads as 100 P + 10 T + NREF: P = 2 for double-precision values, type 0, three
  // references.
  ASSERT_EQ(ptab("AMDDISP", {1, 40, 3}, 203), 0);
  EXPECT_EQ(word("AMDDISP", IATAB), 0);
  EXPECT_EQ(word("AMDDISP", IFTAB), kResultsFile);
  EXPECT_EQ(word("AMDDISP", NRTAB), 203);
  EXPECT_EQ(word("AMDDISP", NWALL), 1);
  EXPECT_EQ(word("AMDDISP", NWALL2), 40);
  EXPECT_EQ(word("AMDDISP", NWALL3), 3);
  // Three words of packed name start at IPHED and five header words follow, so word 0 of the table
  // lies at IPHED + 8. Position k of the table is then the word at IPTAB + k.
  EXPECT_EQ(word("AMDDISP", IPTAB), word("AMDDISP", IPHED) + 3 + 5);
  // The five-word form holds its own length, the type code, the table address, the highest
  // references used and the extents. Three extents are packed as e1 * 1000000 + e2 * 1000 + e3, so
  // 1, 40, 3 gives 1040003; nothing is used yet, hence the 0.
  EXPECT_EQ(header("AMDDISP"), (std::vector<std::int64_t>{5, 203, word("AMDDISP", IPTAB), 0, 1040003}));
  // The packed name in front of the header.
  const auto name = file_words(word("AMDDISP", IPHED), 3);
  EXPECT_EQ(name[0], 3 + 256 * 8);
  // Word 0 and the 120 positions are cleared.
  for (const std::int64_t w : file_words(word("AMDDISP", IPTAB), 121)) EXPECT_EQ(w, 0);
}

TEST_F(PTAB73Test, SecondCallWithTheSameSizeAndAReductionAreRefused) {
  // The last argument of select sets how much is printed. At 1 the notes about the existing table
  // appear, at 0 the warning about a reduction still does, and at -1 nothing is printed while the
  // status stays 7333.
  select(0, "DEFAULT", kResultsFile, "FELDOK", 1);
  ASSERT_EQ(ptab("AMDDISP", {1, 40, 3}, 203), 0);
  mark();
  // A positive status reports a condition and a negative one an error. 7310 means that the table
  // was already there; a successful extension returns it too, so a caller must look at the extents
  // to tell the two apart.
  EXPECT_EQ(ptab("AMDDISP", {1, 40, 3}, 203), 7310);
  EXPECT_EQ(printed(), (std::vector<std::string>{" Pointer table already exists. IDGR: AMDDISP",
                                                 "     Pointer table already has requested size. IDGR: AMDDISP"}));
  // Records up to node 40.
  place("AMDDISP", {6, 1, 40, 2, 0.5, 0.25});
  const auto before = header("AMDDISP");
  select(0, "DEFAULT", kResultsFile, "FELDOK", 0);
  mark();
  EXPECT_EQ(ptab("AMDDISP", {1, 30, 3}, 203), 7333);
  EXPECT_EQ(printed(), (std::vector<std::string>{"     WARNING PTAB73, IDGR: AMDDISP",
                                                 "     Attempt to reduce pointer table size is ignored."}));
  EXPECT_EQ(word("AMDDISP", NWALL2), 40);
  EXPECT_EQ(header("AMDDISP"), before);
  select(0, "DEFAULT", kResultsFile, "FELDOK", -1);
  mark();
  EXPECT_EQ(ptab("AMDDISP", {1, 30, 3}, 203), 7333);
  EXPECT_TRUE(printed().empty());
}

// One input of the header length rule: the number of references, up to three extents (0 where a
// reference is not in use) and the header length expected for them.
struct FormCase {
  std::int32_t nref;
  std::int64_t e1, e2, e3;
  std::int64_t words;
};
// The length follows from the reference count and the extents alone, so the suite needs no files
// and does without the table fixture.
class HeaderFormTest : public testing::TestWithParam<FormCase> {};
TEST_P(HeaderFormTest, ThresholdsOfTheCompatibleForm) {
  const FormCase c = GetParam();
  EXPECT_EQ(feldok::tables::header_word_count(c.nref, c.e1, c.e2, c.e3), c.words);
}
// The cases sit on both sides of each limit. With two references the five-word form holds up to
// 21473 and 99999, with three up to 2147, 999 and 999. One step beyond in a single extent is
// enough for the long form of 7 or 9 words, however small the others are. With one reference or
// none the extent is not packed with another, and 2000000000 still takes five words.
INSTANTIATE_TEST_SUITE_P(Extents, HeaderFormTest,
                         testing::Values(FormCase{1, 2000000000, 0, 0, 5}, FormCase{0, 7, 0, 0, 5},
                                         FormCase{2, 21474, 5, 0, 7}, FormCase{2, 21473, 100000, 0, 7},
                                         FormCase{2, 21473, 99999, 0, 5}, FormCase{3, 2148, 1, 1, 9},
                                         FormCase{3, 1, 1000, 1, 9}, FormCase{3, 1, 1, 1000, 9},
                                         FormCase{3, 2147, 999, 999, 5}));

TEST_F(PTAB73Test, ExpandedHeadersOnTheFile) {
  ASSERT_EQ(ptab("WIDE2", {21474, 5}, 2), 0);
  // The long form does not pack. After the table address comes one pair for each reference, the
  // highest value used and then the extent: 0, 21474 for the first and 0, 5 for the second.
  EXPECT_EQ(header("WIDE2"), (std::vector<std::int64_t>{7, 2, word("WIDE2", IPTAB), 0, 21474, 0, 5}));
  ASSERT_EQ(ptab("DEEP3", {1, 1000, 1}, 3), 0);
  // The table has just 1000 positions, but the second extent needs four digits where the packed
  // form leaves three, so the header takes nine words and the table starts four words further from
  // IPHED than with the short form.
  EXPECT_EQ(header("DEEP3"), (std::vector<std::int64_t>{9, 3, word("DEEP3", IPTAB), 0, 1, 0, 1000, 0, 1}));
  EXPECT_EQ(word("DEEP3", IPTAB), word("DEEP3", IPHED) + 3 + 9);
  // A single-precision code of the hundreds 1 is stored without them.
  ASSERT_EQ(ptab("PAIR", {3, 4}, 102), 0);
  // The hundreds are dropped in the header on the file but not in the catalogue, so the two codes
  // must not be compared directly. Two extents are packed as e1 * 100000 + e2, which makes 3, 4
  // into 300004.
  EXPECT_EQ(word("PAIR", NRTAB), 102);
  EXPECT_EQ(header("PAIR"), (std::vector<std::int64_t>{5, 2, word("PAIR", IPTAB), 0, 300004}));
}

TEST_F(PTAB73Test, ProductLimitChangesNothing) {
  const auto ncat = rc.catalogue.NCAT;
  mark();
  // The table would need 50000 * 50000 = 2500000000 positions. The request is refused before the
  // catalogue is touched, so neither NCAT nor the name lookup may show a trace of the group.
  EXPECT_EQ(ptab("HUGE", {50000, 50000}, 2), -7335);
  EXPECT_EQ(printed(), (std::vector<std::string>{
                           " *** ERROR PTAB73, ERROR FLAG= -7335",
                           "     Maximum reference value exceeded. IDGR: HUGE     NTAB:       2 ITAB:   50000   50000       0"}));
  EXPECT_EQ(rc.catalogue.NCAT, ncat);
  EXPECT_EQ(idgr("HUGE"), 0);
  // An existing table keeps its size.
  ASSERT_EQ(ptab("PAIR", {3, 4}, 2), 0);
  // Each extent by itself fits a signed 32-bit integer, but the product 3 * 2147300000 =
  // 6441900000 does not. A refused extension has to leave the catalogue entry as it was.
  EXPECT_EQ(ptab("PAIR", {3, 2147300000}, 2), -7335);
  EXPECT_EQ(word("PAIR", NWALL2), 4);
}

TEST_F(PTAB73Test, FullCatalogueRefusesANewTable) {
  ASSERT_EQ(ptab("FIRST", {4}, 1), 0);
  // Entries below the last are released; the catalogue still ends at entry 200.
  rc.catalogue.NCAT = 200;
  mark();
  // The new entry would be NCAT + 1 = 201, the NGROUP of the message. The unused entries below 200
  // are not searched for a place, and NCAT must not move on after the refusal.
  EXPECT_EQ(ptab("LAST", {4}, 1), -7334);
  EXPECT_EQ(printed(), (std::vector<std::string>{" *** ERROR PTAB73, ERROR FLAG= -7334 NGROUP: 201",
                                                 "     Too many pointer tables. IDGR: LAST"}));
  EXPECT_EQ(rc.catalogue.NCAT, 200);
}

TEST_F(PTAB73Test, NrefOutsideTheRangeIsRefused) {
  // Code 5 reads as type 0 with five references. The refusal must not leave a catalogue entry
  // behind.
  EXPECT_EQ(ptab("ODD", {4}, 5), -7312);
  EXPECT_EQ(idgr("ODD"), 0);
}

TEST_F(PTAB73Test, NewTwoReferenceGroupSetsUpItsRecordChunks) {
  ASSERT_EQ(ptab("W1PANEL", {3, 4}, 2), 0);
  // Creating the table is enough to prepare the space for its records: no record has been placed
  // yet, but the chunks already belong to the output file and have room.
  EXPECT_EQ(rc.chunk_set.file, kResultsFile);
  EXPECT_EQ(rc.chunk_set.NCHNK, 3);
  EXPECT_GT(rc.chunk_set.chunks(3).free, 0);
}

// ---- extension -------------------------------------------------------------------------------------------

TEST_F(PTAB73Test, ExtensionKeepsEveryPointerWithItsReferences) {
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  // Value 1 is the number of values and value 2 the reference that selects the table position, so
  // these two records belong to positions 2 and 3, and position 1 stays empty.
  const std::int64_t a2 = place("AMATRIX", {3, 2, 7});
  const std::int64_t a3 = place("AMATRIX", {3, 3, 8});
  const std::int64_t old_header = word("AMATRIX", IPHED);
  EXPECT_EQ(ptab("AMATRIX", {9}, 1), 7310);
  EXPECT_EQ(word("AMATRIX", NWALL), 9);
  // NWALL is the size of the table and NWTAB the highest reference in use; an extension changes
  // the first and must keep the second.
  EXPECT_EQ(word("AMATRIX", NWTAB), 3);
  // The extended table is laid out in a new area, so a header or table address read before the
  // call is stale and has to be taken from the catalogue again.
  EXPECT_NE(word("AMATRIX", IPHED), old_header);
  EXPECT_EQ(pointer("AMATRIX", 1), 0);
  EXPECT_EQ(pointer("AMATRIX", 2), a2);
  EXPECT_EQ(pointer("AMATRIX", 3), a3);
  EXPECT_EQ(pointer("AMATRIX", 9), 0);

  ASSERT_EQ(ptab("GRID", {3, 4}, 3 - 1), 0);
  const std::int64_t b11 = place("GRID", {3, 1, 1});
  const std::int64_t b24 = place("GRID", {3, 2, 4});
  const std::int64_t b32 = place("GRID", {3, 3, 2});
  // Position (i, j) is (i - 1) * NWALL2 + j, so a wider second extent shifts the rows: (2, 4)
  // moves from 4 + 4 = 8 to 6 + 4 = 10. Copying the words in one block would leave pointers under
  // the wrong references.
  EXPECT_EQ(ptab("GRID", {5, 6}, 2), 7310);
  EXPECT_EQ(pointer("GRID", 1, 1), b11);
  EXPECT_EQ(pointer("GRID", 2, 4), b24);
  EXPECT_EQ(pointer("GRID", 3, 2), b32);
  EXPECT_EQ(pointer("GRID", 3, 3), 0);
  EXPECT_EQ(header("GRID")[4], 500006);

  ASSERT_EQ(ptab("CUBE", {2, 2, 2}, 3), 0);
  const std::int64_t c122 = place("CUBE", {4, 1, 2, 2});
  const std::int64_t c211 = place("CUBE", {4, 2, 1, 1});
  // Two extents change here, and both enter the position ((i - 1) * NWALL2 + j - 1) * NWALL3 + k.
  // Reference (1, 2, 2) moves from 4 to 6 and (2, 1, 1) from 5 to 13.
  EXPECT_EQ(ptab("CUBE", {2, 3, 4}, 3), 7310);
  EXPECT_EQ(pointer("CUBE", 1, 2, 2), c122);
  EXPECT_EQ(pointer("CUBE", 2, 1, 1), c211);
  EXPECT_EQ(pointer("CUBE", 2, 2, 2), 0);
}

TEST_F(PTAB73Test, ExtensionGivesTheOldAreaBack) {
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  const auto with_old = account();
  ASSERT_EQ(ptab("AMATRIX", {2000}, 1), 7310);
  // The old header and table form one area that is now free: a new table of the old size takes it again.
  const std::int64_t old_area = word("AMATRIX", IPHED);
  ASSERT_EQ(ptab("OTHER", {3}, 1), 0);
  EXPECT_LT(word("OTHER", IPHED), old_area);
  (void)with_old;
}

// ---- temporary tables ----------------------------------------------------------------------------------

TEST_F(PTAB73Test, TemporaryTableTakesASlotNamedAfterItsGroup) {
  // A first extent of -1 asks for a table whose size is not known yet. It is kept in an array
  // slot, with its number in IATAB, and has no header on the file, so IPHED is 0 until the table
  // is completed.
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  const std::int64_t slot = word("TEMP2", IATAB);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(word("TEMP2", NWALL), -1);
  EXPECT_EQ(rc.slots.SLOTAB(static_cast<std::int32_t>(slot)).owner, "PTAB73");
  // The slot text carries the group name. When slots run out, this is how the table in a slot is
  // traced back to its group, so the owner and the wording matter beyond being a label.
  EXPECT_EQ(rc.slots.SLOTAB(static_cast<std::int32_t>(slot)).text, "POINTER TABLE TEMP2");
  EXPECT_EQ(word("TEMP2", IPHED), 0);
}

TEST_F(PTAB73Test, CompletionMakesThreeByTwoAndLeavesTheTwinOut) {
  select(0, "DEFAULT", kResultsFile, "FELDOK", 1);
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  const std::int64_t slot = word("TEMP2", IATAB);
  // The highest first reference is 3 and the highest second one 2, which gives the 3 x 2 table.
  // The third record repeats the references of the first.
  const std::int64_t a12 = place("TEMP2", {3, 1, 2});
  const std::int64_t a31 = place("TEMP2", {3, 3, 1});
  const std::int64_t twin = place("TEMP2", {3, 1, 2});
  mark();
  // 7307 reports the duplicate, but the completion is carried through: the first arrival keeps the
  // position and the later one gets no pointer.
  EXPECT_EQ(ptcl("TEMP2"), 7307);
  const auto lines = printed();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[1], "     Record is already established. IDGR:TEMP2          2       1       2       0");
  // The line lists both addresses, the second right-justified in 16 columns, so the gap between
  // them is 16 less the number of its digits.
  EXPECT_NE(lines[2].find(std::to_string(a12) + std::string(16 - std::to_string(twin).size(), ' ') +
                          std::to_string(twin)),
            std::string::npos);
  EXPECT_EQ(word("TEMP2", NWALL), 3);
  EXPECT_EQ(word("TEMP2", NWALL2), 2);
  EXPECT_EQ(word("TEMP2", IATAB), 0);
  EXPECT_EQ(word("TEMP2", IDSEQ), 0);
  EXPECT_EQ(pointer("TEMP2", 1, 2), a12);
  EXPECT_EQ(pointer("TEMP2", 3, 1), a31);
  // Two of the 3 * 2 = 6 positions have a record; the other four must hold 0, not words left over
  // from the list of arrivals.
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}, {3, 2}}) {
    EXPECT_EQ(pointer("TEMP2", i, j), 0) << i << "," << j;
  }
  // A completed table is just as large as its highest references, so the used references and the
  // extents pack to the same word, 3 * 100000 + 2 = 300002.
  EXPECT_EQ(header("TEMP2"), (std::vector<std::int64_t>{5, 2, word("TEMP2", IPTAB), 300002, 300002}));
  EXPECT_EQ(rc.slots.SLOTAB(static_cast<std::int32_t>(slot)).state, feldok::slotstate::kFree);
  EXPECT_TRUE(printed_line("     Pointer table for TEMP2    in compatible form on file."));
}

TEST_F(PTAB73Test, CompletionOfChainedRecordsTakesTheSecondReferenceFromValueSix) {
  // BNLOAD is of type 5 with two references: values 2 and 6.
  ASSERT_EQ(ptab("BNLOAD", {-1, 0, 0}, 52), 0);
  const std::int64_t a17 = place("BNLOAD", {9, 1, 0.5, 0.25, 0.125, 7, 1, 1, 1});
  const std::int64_t a23 = place("BNLOAD", {9, 2, 0.5, 0.25, 0.125, 3, 1, 1, 1});
  EXPECT_EQ(ptcl("BNLOAD"), 0);
  // The extents come from different records, 2 from the second and 7 from the first. Value 3 is
  // 0.5 in both, so taking the second reference from there would not give this size.
  EXPECT_EQ(word("BNLOAD", NWALL), 2);
  EXPECT_EQ(word("BNLOAD", NWALL2), 7);
  EXPECT_EQ(pointer("BNLOAD", 1, 7), a17);
  EXPECT_EQ(pointer("BNLOAD", 2, 3), a23);
  EXPECT_EQ(pointer("BNLOAD", 1, 1), 0);
}

TEST_F(PTAB73Test, CompletionChainsATwinOfTypeFive) {
  ASSERT_EQ(ptab("BNLOAD", {-1, 0, 0}, 52), 0);
  const std::int64_t a12 = place("BNLOAD", {9, 1, 0, 0, 0, 2, 0, 0, 0});
  place("BNLOAD", {9, 3, 0, 0, 0, 1, 0, 0, 0});
  const std::int64_t twin = place("BNLOAD", {9, 1, 0, 0, 0, 2, 5, 5, 5});
  // For type 5 a repeated reference is legitimate: the later record is linked behind the first
  // instead of being left out, and the status is 0, not 7307.
  EXPECT_EQ(ptcl("BNLOAD"), 0);
  EXPECT_EQ(pointer("BNLOAD", 1, 2), a12);
  // Starting at -1 makes sure that the value compared was read from the file. A chain word holds
  // the address of the next record, and 0 ends the chain.
  std::int64_t next = -1;
  ASSERT_TRUE(feldok::tables::read_chain_word(rc, kResultsFile, 1, a12, next));
  EXPECT_EQ(next, twin);
  ASSERT_TRUE(feldok::tables::read_chain_word(rc, kResultsFile, 1, twin, next));
  EXPECT_EQ(next, 0);
}

TEST_F(PTAB73Test, CompletionOfAOneReferenceTableCopiesItsWords) {
  // Code 31 is type 3 with one reference, which such a record keeps in value 3 instead of value 2:
  // 4 here and 2 in the next one.
  ASSERT_EQ(ptab("GNODE", {-1, 0, 0}, 31), 0);
  const std::int64_t a = place("GNODE", {5, 0, 4, 1, 1});
  const std::int64_t b = place("GNODE", {5, 0, 2, 1, 1});
  EXPECT_EQ(ptcl("GNODE"), 0);
  EXPECT_EQ(word("GNODE", NWALL), 4);
  EXPECT_EQ(pointer("GNODE", 4), a);
  EXPECT_EQ(pointer("GNODE", 2), b);
  EXPECT_EQ(pointer("GNODE", 1), 0);
  EXPECT_EQ(header("GNODE"), (std::vector<std::int64_t>{5, 31, word("GNODE", IPTAB), 4, 4}));
}

TEST_F(PTAB73Test, CompletionOfThreeReferencesUsesTheHighestOfEach) {
  // A first extent of 0 asks for a temporary table here just as -1 does.
  ASSERT_EQ(ptab("CUBE", {0, 0, 0}, 3), 0);
  const std::int64_t a = place("CUBE", {4, 2, 1, 3});
  const std::int64_t b = place("CUBE", {4, 1, 4, 1});
  EXPECT_EQ(ptcl("CUBE"), 0);
  // The size is taken for each reference separately: (2, 1, 3) and (1, 4, 1) give 2 x 4 x 3, that
  // is 24 positions for two records.
  EXPECT_EQ(word("CUBE", NWALL), 2);
  EXPECT_EQ(word("CUBE", NWALL2), 4);
  EXPECT_EQ(word("CUBE", NWALL3), 3);
  EXPECT_EQ(pointer("CUBE", 2, 1, 3), a);
  EXPECT_EQ(pointer("CUBE", 1, 4, 1), b);
  EXPECT_EQ(header("CUBE"), (std::vector<std::int64_t>{5, 3, word("CUBE", IPTAB), 2004003, 2004003}));
}

TEST_F(PTAB73Test, ExistingTemporaryTableIsCompletedBeforeItIsCompared) {
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  const std::int64_t a = place("TEMP2", {3, 2, 2});
  // Completion first turns the list into a 2 x 2 table, the size set by the record at (2, 2). The
  // request for 4 x 4 is then an ordinary extension, hence 7310, and moves the pointer from
  // position 4 to 4 + 2 = 6.
  EXPECT_EQ(ptab("TEMP2", {4, 4}, 2), 7310);
  EXPECT_EQ(word("TEMP2", NWALL), 4);
  EXPECT_EQ(word("TEMP2", NWALL2), 4);
  EXPECT_EQ(word("TEMP2", IATAB), 0);
  EXPECT_EQ(pointer("TEMP2", 2, 2), a);
}

TEST_F(PTAB73Test, NanReferenceInACompletedRecordIsDamage) {
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  place("TEMP2", {3, 1, 1});
  const std::int64_t bad = place("TEMP2", {3, 2, 2});
  // The record is changed after its arrival, so the damage shows up when the completion reads it
  // again. Comparisons with NaN are false, which means that a check written as reference > limit
  // would let it through to the position calculation.
  write_values(1, bad, {3, std::numeric_limits<double>::quiet_NaN(), 2});
  mark();
  EXPECT_EQ(ptcl("TEMP2"), -7337);
  const auto lines = printed();
  // The message is followed by eight catalogue words, one to a line. PHED73 adds a closing error
  // line of its own, which makes ten there.
  ASSERT_EQ(lines.size(), 9U);
  EXPECT_EQ(lines[0], "     Pointer table is empty or corrupted, IDGR:TEMP2");
  EXPECT_EQ(lines[4].substr(0, 14), "         NWALL");
}

// An arrival whose stored reference lies one above the highest reference seen (the record changed after
// it arrived) is not the record the list was built from: -7337, whichever reference it is.
struct OneAbove {
  const char* label;
  std::vector<double> changed;  // the second arrival's values on the file afterwards
};
// Joins the file fixture to the parameter interface, because these cases need a real results file
// as well as a value for each run.
class PTCL73OneAbove : public PTAB73Test, public testing::WithParamInterface<OneAbove> {};

TEST_P(PTCL73OneAbove, ArrivalBeyondTheHighestReferenceIsDamage) {
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  place("TEMP2", {3, 1, 2});
  const std::int64_t second = place("TEMP2", {3, 2, 1});
  // The arrivals (1, 2) and (2, 1) set the limits 2 and 2. Both changed records would compute to
  // position 5 of a four-word table: (3, 1) as 2 * 2 + 1 and (2, 3) as 1 * 2 + 3.
  write_values(1, second, GetParam().changed);
  mark();
  EXPECT_EQ(ptcl("TEMP2"), -7337);
  const auto lines = printed();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "     Pointer table is empty or corrupted, IDGR:TEMP2");
}
INSTANTIATE_TEST_SUITE_P(References, PTCL73OneAbove,
                         testing::Values(OneAbove{"First", {3, 3, 1}}, OneAbove{"Second", {3, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.label); });

// A group of type code 100 (single precision, type 0, no reference) keeps 0 in header word 2: the code
// less 100, as for the other codes from 100 to 199 (101 keeps 1).
TEST_F(PTAB73Test, TypeCodeOneHundredIsStoredAsZero) {
  ASSERT_EQ(ptab("SEQ100", {6}, 100), 0);
  ASSERT_EQ(word("SEQ100", NRTAB), 100);
  const std::vector<std::int64_t> h = header("SEQ100");
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[1], 0);
  ASSERT_EQ(ptab("SEQ101", {6}, 101), 0);
  EXPECT_EQ(header("SEQ101")[1], 1);
}

TEST_F(PTAB73Test, CyclicChainInACompletionReturns) {
  ASSERT_EQ(ptab("BNLOAD", {-1, 0, 0}, 52), 0);
  const std::int64_t a = place("BNLOAD", {9, 1, 0, 0, 0, 2, 0, 0, 0});
  place("BNLOAD", {9, 1, 0, 0, 0, 2, 0, 0, 0});
  // The first record's chain word leads back to itself; the second arrival then walks the chain.
  ASSERT_TRUE(feldok::tables::write_chain_word(rc, kResultsFile, 1, a, a));
  // No 0 ever turns up in this chain, so the walk has to end by some other means than the end mark
  // and report damage.
  EXPECT_EQ(ptcl("BNLOAD"), -7337);
}

// ---- slot pressure ----------------------------------------------------------------------------------------

TEST_F(PTAB73Test, TenthTemporaryTableCompletesTheFirstAndTakesItsSlot) {
  EXPECT_EQ(free_slots(), 9);
  std::vector<std::int64_t> slots;
  std::vector<std::int64_t> address;
  // Twelve temporary tables compete for nine slots, so the last three each need one that an
  // earlier table gives up. TEMP1 is also the start of TEMP10, TEMP11 and TEMP12, so a lookup has
  // to compare the whole name.
  for (int g = 1; g <= 12; ++g) {
    const std::string name = "TEMP" + std::to_string(g);
    ASSERT_EQ(ptab(name, {-1, 0, 0}, 2), 0) << name;
    slots.push_back(word(name, IATAB));
    // Group g gets one record at (g, 2). Its final extent g and its address identify it later,
    // however early the table was completed.
    address.push_back(place(name, {3, static_cast<double>(g), 2}));
  }
  // The tenth found the first through its slot and completed it.
  EXPECT_EQ(word("TEMP1", NWALL), 1);
  EXPECT_EQ(word("TEMP1", IATAB), 0);
  EXPECT_EQ(slots[9], slots[0]);
  EXPECT_EQ(pointer("TEMP1", 1, 2), address[0]);
  // Some of these tables were already completed under slot pressure; completing them once more
  // must return 0 and leave them as they are.
  for (int g = 1; g <= 12; ++g) EXPECT_EQ(ptcl("TEMP" + std::to_string(g)), 0);
  for (int g = 1; g <= 12; ++g) {
    const std::string name = "TEMP" + std::to_string(g);
    EXPECT_EQ(word(name, NWALL), g) << name;
    EXPECT_EQ(pointer(name, g, 2), address[static_cast<std::size_t>(g - 1)]) << name;
  }
  EXPECT_EQ(free_slots(), 9);
}

TEST_F(PTAB73Test, NoSlotToFreeGivesScratchNotAvailableAtOnce) {
  // Every free slot held by another owner: no slot of this routine to complete.
  for (int k = 0; k < 9; ++k) {
    std::int32_t s = 0, ierr = 0;
    feldok::NEWSLT(rc, "OTHER", "SOMETHING", s, ierr);
    ASSERT_EQ(ierr, 0);
  }
  mark();
  // The slots belong to another owner and must not be taken from it. With no table of its own to
  // complete, the call has to give up at once.
  EXPECT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), -7311);
  EXPECT_EQ(printed(), (std::vector<std::string>{" *** ERROR PTAB73, FLAG= -7311 Scratch array not available."}));
  // A slot of this routine whose group is no temporary table of the output: completing it frees nothing.
  std::int32_t one = 1;
  std::int32_t ierr = 0;
  // Releasing this slot leaves a single free one, which NEWSLT takes again under the name of this
  // routine. The slots are then as full as before, but one of them looks like a candidate for
  // completion.
  feldok::RELSLT(rc, one, ierr);
  feldok::NEWSLT(rc, "PTAB73", "POINTER TABLE GHOST", one, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_EQ(ptab("TEMP3", {-1, 0, 0}, 2), -7311);
}

// ---- the directory word and the base slot ---------------------------------------------------------------

TEST_F(PTAB73Test, DirectoryWordFollowsTheHeader) {
  // A word of the file standing for the group's position in a superelement's directory.
  std::int64_t f = kResultsFile;
  const std::int64_t dir = feldok::IAMI03(fs, f, 1);
  // -1 is neither a header address nor the 0 for no header, so each value found here later must
  // have been written by the library.
  put_file_word(dir, -1);
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  // The directory position is entered after the table was created, so the extension below is the
  // first call that can update the word.
  word("AMATRIX", testsupport::cw::IPDIR) = dir;
  ASSERT_EQ(ptab("AMATRIX", {5}, 1), 7310);
  EXPECT_EQ(file_words(dir, 1)[0], word("AMATRIX", IPHED));
  // Extended into a temporary table: the old words as they stand, and no header (0) in the directory.
  const std::int64_t a2 = place("AMATRIX", {3, 2, 1});
  ASSERT_EQ(ptab("AMATRIX", {0}, 1), 7310);
  EXPECT_GT(word("AMATRIX", IATAB), 0);
  EXPECT_EQ(word("AMATRIX", NWALL), -1);
  EXPECT_EQ(word("AMATRIX", NWTAB), 2);
  EXPECT_EQ(pointer("AMATRIX", 2), a2);
  EXPECT_EQ(file_words(dir, 1)[0], 0);
  // Its completion enters the new header, its deletion 0.
  ASSERT_EQ(ptcl("AMATRIX"), 0);
  // The extent falls from the earlier 5 to 2. Going through a temporary table sizes the result by
  // its highest reference, so this route can shrink a table, which a direct request for a smaller
  // size cannot.
  EXPECT_EQ(word("AMATRIX", NWALL), 2);
  EXPECT_EQ(pointer("AMATRIX", 2), a2);
  EXPECT_EQ(file_words(dir, 1)[0], word("AMATRIX", IPHED));
  std::int32_t st = -1;
  feldok::DTAB73(rc, "AMATRIX", st);
  // Position 1 never received a record, which is what 7306 reports; the table is deleted all the
  // same.
  EXPECT_EQ(st, 7306);
  EXPECT_EQ(file_words(dir, 1)[0], 0);
  EXPECT_EQ(free_slots(), 9);
}

TEST_F(PTAB73Test, TypeOneTableWithoutSizesLiesInTheBaseSlot) {
  ASSERT_EQ(ptab("PANEL", {0, 0}, 12), 0);
  // Code 12 is type 1 with two references. Its unsized table goes to the base slot instead of one
  // of the nine free ones, and NWALL stays 0 where the other temporary tables show -1.
  EXPECT_EQ(word("PANEL", IATAB), rc.base_slot);
  EXPECT_EQ(word("PANEL", NWALL), 0);
  EXPECT_EQ(word("PANEL", IDSEQ), 100000);
  EXPECT_EQ(word("PANEL", IPHED), 0);
  EXPECT_EQ(free_slots(), 9);
}

// ---- a file protected against writing ------------------------------------------------------------------

TEST_F(PTAB73Test, ProtectedFileRefusesANewTable) {
  // The protection comes from the mode given on opening, so the file has to be closed and opened
  // again as READ.
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(fs.IERR, 0);
  open_md_file(kResultsFile, "RESULTS.JXD", "READ");
  ASSERT_EQ(fs.IERR, 0);
  mark();
  EXPECT_EQ(ptab("AMATRIX", {3}, 1), -7319);
  // The failure is handed over in the status, and the file layer's own error is cleared, so that
  // the next file call does not start with an old error.
  EXPECT_EQ(fs.IERR, 0);
  const auto lines = printed();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(printed_line("     Writing is not allowed on this file."));
  EXPECT_EQ(lines.back(), " *** ERROR RETURN FROM PHED73, ERROR FLAG = -7319");
  std::int64_t address = 0;
  std::int32_t st = 0;
  const std::vector<std::int32_t> ref{1, 1};
  // Asking for record space runs into the same protection and must report it in the same way,
  // again without leaving a file error behind.
  feldok::CHNK73(rc, "W1PANEL", ref, 2, kResultsFile, address, 10, st);
  EXPECT_EQ(st, -7319);
  EXPECT_EQ(fs.IERR, 0);
}

// ---- PHED73 ------------------------------------------------------------------------------------------------

TEST_F(PTAB73Test, HeaderOfAnotherNameIsDamage) {
  ASSERT_EQ(ptab("AMDDISP", {1, 40, 3}, 203), 0);
  const auto other = feldok::tables::packed_name("AMDSTIFF");
  for (std::size_t k = 0; k < other.size(); ++k) {
    // Replaces the name in front of the header on the file while the catalogue still says AMDDISP,
    // as if the entry pointed at the header of another group.
    put_file_word(word("AMDDISP", IPHED) + static_cast<std::int64_t>(k), other[k]);
  }
  mark();
  std::int32_t st = 0;
  feldok::PHED73(rc, "AMDDISP", idgr("AMDDISP"), 3, st);
  EXPECT_EQ(st, -7337);
  const auto lines = printed();
  // The message, eight catalogue words and the closing error line make ten.
  ASSERT_EQ(lines.size(), 10U);
  EXPECT_EQ(lines[0], "     Pointer table is empty or corrupted, IDGR:AMDDISP");
  EXPECT_EQ(lines[1], "         IATAB         0");
  EXPECT_EQ(lines[4], "         NWALL         1");
  EXPECT_EQ(lines[7], "         NRTAB       203");
  EXPECT_EQ(lines[9], " *** ERROR RETURN FROM PHED73, ERROR FLAG = -7337");
}

TEST_F(PTAB73Test, HeaderUpdateWritesTheHighestReferences) {
  ASSERT_EQ(ptab("WIDE2", {21474, 5}, 2), 0);
  // The highest references are set in the catalogue by hand; PHED73 has to carry them to the file
  // without changing the extents beside them.
  word("WIDE2", NWTAB) = 12;
  word("WIDE2", NWTAB2) = 3;
  std::int32_t st = -1;
  feldok::PHED73(rc, "WIDE2", idgr("WIDE2"), 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(header("WIDE2"), (std::vector<std::int64_t>{7, 2, word("WIDE2", IPTAB), 12, 21474, 3, 5}));
  ASSERT_EQ(ptab("AMDDISP", {1, 40, 3}, 203), 0);
  word("AMDDISP", NWTAB) = 1;
  word("AMDDISP", NWTAB2) = 40;
  word("AMDDISP", testsupport::cw::NWTAB3) = 2;
  feldok::PHED73(rc, "AMDDISP", idgr("AMDDISP"), 3, st);
  // Word 4 packs the highest references, 1 * 1000000 + 40 * 1000 + 2, and so differs from the
  // packed extents 1040003 in the last digit.
  EXPECT_EQ(header("AMDDISP")[3], 1040002);
}

TEST_F(PTAB73Test, HeaderNeedsADirectAccessOutput) {
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  const std::int32_t id = idgr("AMATRIX");
  // The negative file number selects an output that is not a direct-access file. The catalogue
  // index is taken before this, while the results file is still the output.
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  std::int32_t st = 0;
  feldok::PHED73(rc, "AMATRIX", id, 1, st);
  EXPECT_EQ(st, -7308);
  EXPECT_EQ(printed(), (std::vector<std::string>{"     Impossible file type.",
                                                 " *** ERROR RETURN FROM PHED73, ERROR FLAG = -7308"}));
}

// ---- deletion ------------------------------------------------------------------------------------------

using DTAB73Test = testsupport::TableFiles;

TEST_F(DTAB73Test, DeletingTablesAndRecordsRestoresTheAccount) {
  const auto before = account();
  ASSERT_EQ(ptab("AMDDISP", {1, 2, 1}, 203), 0);
  place("AMDDISP", {12, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  place("AMDDISP", {12, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(ptab("AMATRIX", {2}, 1), 0);
  // Value 1 announces 40 values although just the first two are listed; the deletion below returns
  // this 40 as the length.
  place("AMATRIX", {40, 1});
  place("AMATRIX", {40, 2});
  std::int32_t st = -1;
  feldok::DTAB73(rc, "AMDDISP", st);
  // Both positions of the 1 x 2 x 1 table hold a record, so the deletion meets no gap and returns
  // 0.
  EXPECT_EQ(st, 0);
  EXPECT_EQ(idgr("AMDDISP"), 0);
  select_output_as_input();
  std::int32_t nw = 0;
  for (const std::int32_t r : {1, 2}) {
    const std::vector<std::int32_t> ref{r};
    feldok::DREC73(rc, "AMATRIX", nw, ref, 1, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(nw, 40);
  }
  // The records are gone: the table's position 1 reports 7306, and the table goes.
  feldok::DTAB73(rc, "AMATRIX", st);
  EXPECT_EQ(st, 7306);
  EXPECT_EQ(idgr("AMATRIX"), 0);
  EXPECT_EQ(account(), before);
}

TEST_F(DTAB73Test, DeletingADoubleRecordGivesItsLengthAndItsArea) {
  ASSERT_EQ(ptab("AMDDISP", {1, 2, 1}, 203), 0);
  select_output_as_input();
  // Taken after the table was created, so the comparison covers the record alone and not the
  // table.
  const auto before = account();
  place("AMDDISP", {12, 1, 2, 1, 1, 2, 3, 4, 5, 6, 7, 8});
  std::int32_t nw = 0, st = -1;
  const std::vector<std::int32_t> ref{1, 2, 1};
  feldok::DREC73(rc, "AMDDISP", nw, ref, 3, st);
  EXPECT_EQ(st, 0);
  // The length is counted in values, not in file units, although the record is in double
  // precision.
  EXPECT_EQ(nw, 12);
  EXPECT_EQ(pointer("AMDDISP", 1, 2, 1), 0);
  EXPECT_EQ(account(), before);
  // Deleting it again finds no record.
  feldok::DREC73(rc, "AMDDISP", nw, ref, 3, st);
  EXPECT_EQ(st, 7306);
}

TEST_F(DTAB73Test, MissingReferencesCountAsZero) {
  ASSERT_EQ(ptab("AMDDISP", {1, 2, 1}, 203), 0);
  place("AMDDISP", {4, 1, 1, 1});
  select(kResultsFile, "FELDOK", kResultsFile, "FELDOK", 1);
  mark();
  std::int32_t nw = 0, st = -1;
  const std::vector<std::int32_t> ref{1};
  feldok::DREC73(rc, "AMDDISP", nw, ref, 1, st);
  // The two references not given count as 0. (1, 0, 0) would compute to position -1, in front of
  // the table, so the call must stop with 7305 and leave the record at (1, 1, 1) alone.
  EXPECT_EQ(st, 7305);
  const auto lines = printed();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], "     Wrong number of Reference values. IDGR:AMDDISP  NIREF:   1 NREF:   3");
  EXPECT_EQ(lines[1].substr(0, 42), "     Reference outside pointer table.AMDDI");
  EXPECT_NE(pointer("AMDDISP", 1, 1, 1), 0);
}

TEST_F(DTAB73Test, ChainedRecordsGoWithTheirChain) {
  const auto before = account();
  ASSERT_EQ(ptab("BNLOAD", {2, 3}, 52), 0);
  place("BNLOAD", {9, 1, 0, 0, 0, 2, 0, 0, 0});
  place("BNLOAD", {5, 1, 0, 0, 0, 2});
  select_output_as_input();
  std::int32_t nw = 0, st = -1;
  const std::vector<std::int32_t> ref{1, 2};
  feldok::DREC73(rc, "BNLOAD", nw, ref, 2, st);
  EXPECT_EQ(st, 0);
  // One call removes the whole chain at these references, and the length returned is the sum over
  // its records, 9 + 5 = 14.
  EXPECT_EQ(nw, 14);
  // The other five positions of the 2 x 3 table hold no record.
  feldok::DTAB73(rc, "BNLOAD", st);
  EXPECT_EQ(st, 7306);
  EXPECT_EQ(account(), before);
}

TEST_F(DTAB73Test, HierarchyIsNeverDeleted) {
  ASSERT_EQ(ptab("HIERARCH", {4}, 1), 0);
  place("HIERARCH", {3, 1, 1});
  std::int32_t st = -1;
  feldok::DTAB73(rc, "HIERARCH", st);
  // The status is 0 although nothing was deleted, so a caller cannot learn from it that the group
  // is still there.
  EXPECT_EQ(st, 0);
  EXPECT_GT(idgr("HIERARCH"), 0);
  EXPECT_NE(pointer("HIERARCH", 1), 0);
}

TEST_F(DTAB73Test, MissingGroupsAndRecords) {
  select(0, "DEFAULT", kResultsFile, "FELDOK", 2);
  mark();
  std::int32_t st = -1;
  feldok::DTAB73(rc, "AMATRIX", st);
  EXPECT_EQ(st, 7309);
  EXPECT_EQ(printed(), (std::vector<std::string>{"     Pointer table does not exist, IDGR:AMATRIX"}));
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  place("AMATRIX", {3, 1, 1});
  place("AMATRIX", {3, 3, 1});
  mark();
  feldok::DTAB73(rc, "AMATRIX", st);
  // The gap at reference 2 is reported but does not stop the deletion: the record at 3 and the
  // table itself still go.
  EXPECT_EQ(st, 7306);
  EXPECT_TRUE(printed_line("     Record does not exist, IDGR: AMATRIX  IREF:       2       0"));
  EXPECT_TRUE(printed_line("     End of data group type.AMATRIX"));
  EXPECT_EQ(idgr("AMATRIX"), 0);
}

TEST_F(DTAB73Test, TemporaryTableIsCompletedAndItsSlotGivenBack) {
  ASSERT_EQ(ptab("TEMP2", {-1, 0, 0}, 2), 0);
  place("TEMP2", {3, 1, 2});
  place("TEMP2", {3, 1, 1});
  std::int32_t st = -1;
  feldok::DTAB73(rc, "TEMP2", st);
  // Completion gives a 1 x 2 table with both positions filled, so there is no missing record to
  // report and the status is 0.
  EXPECT_EQ(st, 0);
  EXPECT_EQ(free_slots(), 9);
  EXPECT_EQ(idgr("TEMP2"), 0);
}

TEST_F(DTAB73Test, NeedsDirectAccessFiles) {
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  std::int32_t st = 0;
  feldok::DTAB73(rc, "AMATRIX", st);
  // The group does not exist either, which would give 7309; the file type is checked before the
  // name is looked up.
  EXPECT_EQ(st, -7308);
  std::int32_t nw = 0;
  const std::vector<std::int32_t> ref{1};
  feldok::DREC73(rc, "AMATRIX", nw, ref, 1, st);
  EXPECT_EQ(st, -7308);
  EXPECT_EQ(printed().back(), " *** ERROR RETURN FROM DREC73, ERROR FLAG = -7308");
}

// ---- damaged files ---------------------------------------------------------------------------------------

TEST_F(DTAB73Test, TableEntryOutsideTheFileIsDamage) {
  ASSERT_EQ(ptab("AMATRIX", {3}, 1), 0);
  place("AMATRIX", {3, 1, 1});
  // IPTAB + 1 is the word for reference 1. The address put there lies far beyond the end of the
  // file, and the deletion must notice this instead of releasing an area there.
  put_file_word(word("AMATRIX", IPTAB) + 1, 1000000000000);
  mark();
  std::int32_t st = 0;
  feldok::DTAB73(rc, "AMATRIX", st);
  EXPECT_EQ(st, -7337);
  EXPECT_EQ(printed().front(), "     Pointer table is empty or corrupted, IDGR:AMATRIX");
}

TEST_F(DTAB73Test, CyclicChainsReturn) {
  ASSERT_EQ(ptab("BNLOAD", {2, 3}, 52), 0);
  const std::int64_t a = place("BNLOAD", {6, 1, 0, 0, 0, 2});
  const std::int64_t b = place("BNLOAD", {6, 1, 0, 0, 0, 2});
  // The second record was chained behind the first, and this link leads back, giving a loop of
  // two. Checking whether a record points to itself would not find it.
  ASSERT_TRUE(feldok::tables::write_chain_word(rc, kResultsFile, 1, b, a));
  select_output_as_input();
  std::int32_t nw = 0, st = 0;
  const std::vector<std::int32_t> ref{1, 2};
  feldok::DREC73(rc, "BNLOAD", nw, ref, 2, st);
  EXPECT_EQ(st, -7337);
}

TEST_F(DTAB73Test, ChainLinkOutsideTheFileReturns) {
  ASSERT_EQ(ptab("BNLOAD", {2, 3}, 52), 0);
  const std::int64_t a = place("BNLOAD", {6, 1, 0, 0, 0, 2});
  // The record itself is intact and its link leads to address 2^40, far outside the file, so the
  // damage appears when the chain is followed past the first record.
  ASSERT_TRUE(feldok::tables::write_chain_word(rc, kResultsFile, 1, a, 1LL << 40));
  std::int32_t st = 0;
  feldok::DTAB73(rc, "BNLOAD", st);
  EXPECT_EQ(st, -7337);
}

}  // namespace
