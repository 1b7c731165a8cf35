// PRES73, PRES73_R and PRES73_D on a direct-access results file: records behind permanent and temporary
// pointer tables, chained type-5 records, the writer's statuses and lines, damaged chains and tables, and a
// file written in the other byte order. Every value is read back from the file with the library's own
// transfers, bit for bit in the group's precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/text_records.hpp"
#include "tests/feldok/results/direct_writes.hpp"

namespace testsupport {
namespace {

using feldok::catword::IATAB;
using feldok::catword::IDSEQ;
using feldok::catword::IPSEQ;
using feldok::catword::IPTAB;
using feldok::catword::NRTAB;
using feldok::catword::NWALL;
using feldok::catword::NWALL2;
using feldok::catword::NWTAB;
using feldok::catword::NWTAB2;
using feldok::catword::NWTAB3;

// An AMDDISP-like record of 12 values for node n and load case c: values that single precision cannot
// hold, so that a narrowing on the way shows.
std::vector<double> displacement(std::int32_t n, std::int32_t c) {
  std::vector<double> v{12, 1, static_cast<double>(n), static_cast<double>(c)};
  for (std::int32_t k = 5; k <= 12; ++k) v.push_back(n / 3.0 + c * 1e-9 + k / 7.0);
  return v;
}

std::vector<float> narrowed(const std::vector<double>& v) { return {v.begin(), v.end()}; }

// The linear index of (i, j, k) in a table of extents (., e2, e3).
std::int64_t index3(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t e2, std::int64_t e3) {
  return ((i - 1) * e2 + (j - 1)) * e3 + k;
}

using Pres73Direct = DirectWrites;

TEST_F(Pres73Direct, DoubleGroupRecordsLieBehindTheirTableBitForBit) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 40, 3}, 203), 0);
  std::set<std::int64_t> addresses;
  for (std::int32_t n = 1; n <= 40; ++n) {
    for (std::int32_t c = 1; c <= 3; ++c) ASSERT_EQ(pres73_d("AMDDISP", displacement(n, c)), 0) << n << " " << c;
  }
  EXPECT_EQ(cat("AMDDISP", NWTAB), 1);
  EXPECT_EQ(cat("AMDDISP", NWTAB2), 40);
  EXPECT_EQ(cat("AMDDISP", NWTAB3), 3);
  for (std::int32_t n = 1; n <= 40; ++n) {
    for (std::int32_t c = 1; c <= 3; ++c) {
      const std::int64_t a = entry("AMDDISP", index3(1, n, c, 40, 3));
      ASSERT_GT(a, 0);
      addresses.insert(a);
      EXPECT_EQ(words(a, 12), bits(displacement(n, c))) << n << " " << c;
    }
  }
  EXPECT_EQ(addresses.size(), 120u);
  EXPECT_EQ(fs.IERR, 0);
}

// A writer of the other precision: its values are converted to the group's.
TEST_F(Pres73Direct, ValuesTakeTheGroupsPrecision) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 2, 1}, 203), 0);
  const std::vector<float> single = narrowed(displacement(1, 1));
  ASSERT_EQ(pres73("AMDDISP", single), 0);
  const std::vector<double> widened(single.begin(), single.end());
  EXPECT_EQ(words(entry("AMDDISP", 1), 12), bits(widened));

  // SCONCEPT (code 1) is single precision: PRES73_D narrows, PRES73_R stores as given.
  std::vector<double> props{8, 1, 1.0 / 3.0, 2.0 / 3.0, 1e-12, 12345.678901, 7, 8};
  ASSERT_EQ(pres73_d("SCONCEPT", props), 0);
  EXPECT_EQ(units(entry("SCONCEPT", 1), 8), bits(narrowed(props)));
  props[1] = 2;
  ASSERT_EQ(pres73_r("SCONCEPT", narrowed(props)), 0);
  EXPECT_EQ(units(entry("SCONCEPT", 2), 8), bits(narrowed(props)));
}

TEST_F(Pres73Direct, ReferenceBeyondTheExtentExtendsTheTable) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 4, 2}, 203), 0);
  ASSERT_EQ(pres73_d("AMDDISP", displacement(3, 2)), 0);
  select(0, "DEFAULT", kResultsFile, "FELDOK", 1);
  mark();
  std::vector<double> v = displacement(4, 2);
  v[1] = 2;
  ASSERT_EQ(pres73_d("AMDDISP", v), 7305);
  const auto notes = printed();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "     Pointer table extended.AMDDISP        3"), notes.end());
  EXPECT_EQ(cat("AMDDISP", NWALL), 2);
  EXPECT_EQ(cat("AMDDISP", NWTAB), 2);
  EXPECT_EQ(words(entry("AMDDISP", index3(2, 4, 2, 4, 2)), 12), bits(v));
  EXPECT_EQ(words(entry("AMDDISP", index3(1, 3, 2, 4, 2)), 12), bits(displacement(3, 2)));

  // Without notes the extension is silent; a short buffer turns 7305 into 7304.
  select(0, "DEFAULT", kResultsFile, "FELDOK", 0);
  mark();
  v = displacement(5, 3);
  v[1] = 3;
  EXPECT_EQ(pres73_d("AMDDISP", v, 10), 7304);
  EXPECT_EQ(ndim(), 10);
  for (const auto& l : printed()) EXPECT_EQ(l.find("extended"), std::string::npos) << l;
  const auto got = words(entry("AMDDISP", index3(3, 5, 3, 5, 3)), 10);
  EXPECT_EQ(got, bits(std::vector<double>(v.begin(), v.begin() + 10)));
}

TEST_F(Pres73Direct, ShortBufferWritesWhatItHoldsWithRoomForTheRecord) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 2, 1}, 203), 0);
  std::vector<double> v = displacement(1, 1);
  EXPECT_EQ(pres73_d("AMDDISP", v, 10), 7304);
  EXPECT_EQ(ndim(), 10);
  const std::int64_t a = entry("AMDDISP", 1);
  EXPECT_EQ(words(a, 10), bits(std::vector<double>(v.begin(), v.begin() + 10)));
  // The next record begins after the room of all 12 values.
  v = displacement(2, 1);
  ASSERT_EQ(pres73_d("AMDDISP", v), 0);
  const std::int64_t b = entry("AMDDISP", 2);
  EXPECT_TRUE(b >= a + 12 || b + 12 <= a);
}

// The second record under the same references, by each writer: 7307 with its two lines, the first
// record left as it was.
struct EstablishedCase {
  int writer;  // 0 PRES73, 1 PRES73_R, 2 PRES73_D
  std::size_t width;
};
class Pres73Established : public DirectWrites, public testing::WithParamInterface<EstablishedCase> {};

TEST_P(Pres73Established, SecondRecordWithTheSameReferencesIsRefused) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 2, 2}, 203), 0);
  const std::vector<double> first = displacement(2, 1);
  ASSERT_EQ(pres73_d("AMDDISP", first), 0);
  const std::int64_t a = entry("AMDDISP", index3(1, 2, 1, 2, 2));
  mark();
  std::vector<double> again = first;
  again[6] = -1.0;
  const auto write = [&] {
    switch (GetParam().writer) {
      case 0: return pres73("AMDDISP", narrowed(again));
      case 1: return pres73_r("AMDDISP", narrowed(again));
      default: return pres73_d("AMDDISP", again);
    }
  };
  EXPECT_EQ(write(), 7307);
  const std::size_t w = GetParam().width;
  const std::int32_t i = idgr("AMDDISP");
  EXPECT_EQ(printed(),
            (std::vector<std::string>{"     Record is already established. IDGR:AMDDISP        3       1       2       1",
                                      std::string(20, ' ') + field(i, w) + field(0, w) + field(kResultsFile, w) +
                                          field(cat("AMDDISP", IPTAB) + 3, w) + field(a, w)}));
  EXPECT_EQ(words(a, 12), bits(first));
  // A negative print switch silences the lines, not the status.
  select(0, "DEFAULT", kResultsFile, "FELDOK", -1);
  mark();
  EXPECT_EQ(write(), 7307);
  EXPECT_TRUE(printed().empty());
}
INSTANTIATE_TEST_SUITE_P(Writers, Pres73Established,
                         testing::Values(EstablishedCase{0, 16}, EstablishedCase{1, 16}, EstablishedCase{2, 10}));

TEST_F(Pres73Direct, ReferenceBelowOneIsRefusedWithItsLines) {
  ASSERT_EQ(ptab73("AMDDISP", {1, 2, 1}, 203), 0);
  mark();
  std::vector<double> v = displacement(-3, 1);
  EXPECT_EQ(pres73_d("AMDDISP", v), -7336);
  EXPECT_EQ(printed(),
            (std::vector<std::string>{
                "     Reference is zero or negative. IDGR:AMDDISP   NREF:       3  IREF:       1      -3       1",
                " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7336     0",
                "     Pointer table error. IDGR:AMDDISP        3       1      -3       1"}));
  EXPECT_EQ(cat("AMDDISP", NWTAB2), 0);
  EXPECT_EQ(entry("AMDDISP", 1), 0);
  EXPECT_EQ(entry("AMDDISP", 2), 0);
  EXPECT_EQ(fs.IERR, 0);
}

// A prepared table without references holds the records in sequence and grows past its length.
TEST_F(Pres73Direct, SequenceTableGrowsPastItsLength) {
  ASSERT_EQ(ptab73("IDENT", {2}, 20), 0);
  const std::vector<std::vector<float>> records{{5, 1, 2, 3, 4}, {5, 5, 6, 7, 8}, {5, 9, 10, 11, 12}};
  EXPECT_EQ(pres73("IDENT", records[0]), 0);
  EXPECT_EQ(pres73("IDENT", records[1]), 0);
  EXPECT_EQ(pres73("IDENT", records[2]), 7305);
  EXPECT_EQ(cat("IDENT", NWTAB), 3);
  EXPECT_EQ(cat("IDENT", IDSEQ), 3);
  EXPECT_GE(cat("IDENT", NWALL), 3);
  for (std::int64_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(units(entry("IDENT", k), 5), bits(records[static_cast<std::size_t>(k - 1)])) << k;
  }
}

// ---- temporary tables ----

// The writer asks for a table of code 10 T; PTAB73 gives a group known from DGRTAB its own references, so
// that GNODE records stand by their node numbers.
TEST_F(Pres73Direct, TypeThreeGroupWithoutTableGetsATemporaryTable) {
  const std::vector<float> a{5, 1, 7, 0.5f, -2.25f}, b{5, 1, 3, 1.5f, 0.1f};
  ASSERT_EQ(pres73("GNODE", a), 0);
  EXPECT_EQ(cat("GNODE", NWALL), -1);
  EXPECT_GT(cat("GNODE", IATAB), 0);
  EXPECT_EQ(cat("GNODE", IPSEQ), cat("GNODE", IPTAB) + 7);
  ASSERT_EQ(pres73("GNODE", b), 0);
  EXPECT_EQ(cat("GNODE", IPSEQ), cat("GNODE", IPTAB) + 3);
  EXPECT_EQ(units(entry("GNODE", 7), 5), bits(a));
  EXPECT_EQ(units(entry("GNODE", 3), 5), bits(b));
}

// Text records without references stand in sequence.
TEST_F(Pres73Direct, GroupWithoutReferencesIsStoredInSequence) {
  const std::vector<float> a{5, 1, 0, 0, 0}, b{5, 2, 0, 0, 0};
  ASSERT_EQ(pres73("DATE", a), 0);
  EXPECT_EQ(cat("DATE", NRTAB) % 100, 40);
  EXPECT_EQ(cat("DATE", IPSEQ), cat("DATE", IPTAB) + 1);
  ASSERT_EQ(pres73("DATE", b), 0);
  EXPECT_EQ(cat("DATE", NWTAB), 2);
  EXPECT_EQ(cat("DATE", IPSEQ), cat("DATE", IPTAB) + 2);
  EXPECT_EQ(units(entry("DATE", 1), 5), bits(a));
  EXPECT_EQ(units(entry("DATE", 2), 5), bits(b));
}

TEST_F(Pres73Direct, TemporaryTableOfOneReferenceGrowsToItsReferences) {
  const std::vector<float> three{6, 3, 1, 2, 3, 4}, one{6, 1, 9, 8, 7, 6};
  ASSERT_EQ(pres73("SCONCEPT", three), 0);
  EXPECT_EQ(cat("SCONCEPT", NWALL), -1);
  EXPECT_EQ(cat("SCONCEPT", NWTAB), 3);
  EXPECT_EQ(cat("SCONCEPT", IPSEQ), cat("SCONCEPT", IPTAB) + 3);
  EXPECT_EQ(entry("SCONCEPT", 1), 0);
  EXPECT_EQ(entry("SCONCEPT", 2), 0);
  ASSERT_EQ(pres73("SCONCEPT", one), 0);
  EXPECT_EQ(cat("SCONCEPT", NWTAB), 3);
  EXPECT_EQ(cat("SCONCEPT", IDSEQ), 1);
  EXPECT_EQ(units(entry("SCONCEPT", 3), 6), bits(three));
  EXPECT_EQ(units(entry("SCONCEPT", 1), 6), bits(one));
  // Read back from the table in memory, an occupied place is refused.
  mark();
  EXPECT_EQ(pres73("SCONCEPT", three), 7307);
  EXPECT_EQ(printed().size(), 2u);
}

// An unknown name is a group of one reference value, value 2.
TEST_F(Pres73Direct, UnknownNameGetsATemporaryTableOfOneReference) {
  const std::vector<float> v{4, 2, 0.25f, 0.5f};
  ASSERT_EQ(pres73("MYRECS", v), 0);
  EXPECT_EQ(cat("MYRECS", NRTAB) % 100, 1);
  EXPECT_EQ(units(entry("MYRECS", 2), 4), bits(v));
}

// A reference beyond the longest table: the write ends, the table in memory does not grow.
TEST_F(Pres73Direct, TemporaryTableDoesNotGrowBeyondTheLongestTable) {
  ASSERT_EQ(pres73("SCONCEPT", {4, 2, 1, 1}), 0);
  mark();
  EXPECT_EQ(pres73("SCONCEPT", {4, 3e9f, 1, 1}), -7335);
  EXPECT_EQ(printed(),
            (std::vector<std::string>{
                "     Maximum reference value exceeded. IDGR:SCONCEPT  NREF:       1  IREF:********",
                " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7335     0",
                "     Pointer table error. IDGR:SCONCEPT       1********       0       0"}));
  EXPECT_EQ(cat("SCONCEPT", NWTAB), 2);
  EXPECT_EQ(cat("SCONCEPT", IDSEQ), 2);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(pres73("SCONCEPT", {4, 4, 1, 1}), 0);
  EXPECT_EQ(cat("SCONCEPT", NWTAB), 4);
}

// Records (1,2), (3,1), (1,2) of a group of two references: an arrival list, completed into a 3 x 2 table
// in which the second (1,2) record finds its place taken.
TEST_F(Pres73Direct, TemporaryTableOfTwoReferencesIsAnArrivalList) {
  const std::vector<std::vector<float>> records{{5, 1, 2, 0.5f, 1}, {5, 3, 1, 0.25f, 2}, {5, 1, 2, 0.125f, 3}};
  for (const auto& r : records) ASSERT_EQ(pres73("W1PANEL", r), 0);
  EXPECT_EQ(cat("W1PANEL", NWALL), -1);
  EXPECT_EQ(cat("W1PANEL", IDSEQ), 3);
  EXPECT_EQ(cat("W1PANEL", NWTAB), 3);
  EXPECT_EQ(cat("W1PANEL", NWTAB2), 2);
  EXPECT_EQ(cat("W1PANEL", IPSEQ), cat("W1PANEL", IPTAB) + 3);
  std::vector<std::int64_t> arrived;
  for (std::int64_t k = 1; k <= 3; ++k) {
    arrived.push_back(entry("W1PANEL", k));
    EXPECT_EQ(units(arrived.back(), 5), bits(records[static_cast<std::size_t>(k - 1)]));
  }
  std::int32_t st = 0;
  feldok::PTCL73(rc, "W1PANEL", st);
  EXPECT_EQ(st, 7307);
  EXPECT_EQ(cat("W1PANEL", NWALL), 3);
  EXPECT_EQ(cat("W1PANEL", NWALL2), 2);
  EXPECT_EQ(cat("W1PANEL", IATAB), 0);
  EXPECT_EQ(entry("W1PANEL", 2), arrived[0]);
  EXPECT_EQ(entry("W1PANEL", 5), arrived[1]);
  for (const std::int64_t r : {1, 3, 4, 6}) EXPECT_EQ(entry("W1PANEL", r), 0) << r;
}

// ---- chains of type-5 records ----

TEST_F(Pres73Direct, SingleRecordsUnderTheSameReferencesAreChained) {
  ASSERT_EQ(ptab73("BNLOAD", {2, 3}, 52), 0);
  std::vector<std::vector<float>> records;
  for (std::int32_t k = 1; k <= 3; ++k) records.push_back({9, 1, 0.5f * k, 3, 4, 2, 7.0f * k, 8, 9});
  ASSERT_EQ(pres73("BNLOAD", records[0]), 0);
  const std::int64_t first = entry("BNLOAD", 2);
  EXPECT_EQ(chain_word(first), 0);
  ASSERT_EQ(pres73("BNLOAD", records[1]), 0);
  EXPECT_EQ(cat("BNLOAD", IPSEQ), 0);
  const std::int64_t second = chain_word(first);
  ASSERT_GT(second, 0);
  ASSERT_EQ(pres73("BNLOAD", records[2]), 0);
  EXPECT_EQ(cat("BNLOAD", IPSEQ), 0);
  const std::int64_t third = chain_word(second);
  EXPECT_EQ(chain_word(third), 0);
  EXPECT_EQ(entry("BNLOAD", 2), first);
  EXPECT_EQ(units(first, 9), bits(records[0]));
  EXPECT_EQ(units(second, 9), bits(records[1]));
  EXPECT_EQ(units(third, 9), bits(records[2]));
}

TEST_F(Pres73Direct, DoubleRecordsUnderTheSameReferencesAreChained) {
  ASSERT_EQ(ptab73("BNLOAD", {2, 3}, 252), 0);
  const std::vector<double> a{7, 2, 1.0 / 3, 0, 0, 3, 1e-300}, b{7, 2, 2.0 / 3, 0, 0, 3, -1e300};
  ASSERT_EQ(pres73_d("BNLOAD", a), 0);
  ASSERT_EQ(pres73_d("BNLOAD", b), 0);
  const std::int64_t first = entry("BNLOAD", 6);
  const std::int64_t second = chain_word_double(first);
  EXPECT_EQ(cat("BNLOAD", IPSEQ), 0);
  EXPECT_EQ(chain_word_double(second), 0);
  EXPECT_EQ(words(first, 7), bits(a));
  EXPECT_EQ(words(second, 7), bits(b));
}

// Three records under one pair of references, and the file then selected as input too. Written behind a
// temporary table (completed at the selection) the walk starts at the table's first entry: the chain
// (7351, 7351, 7352), then the end of the group (7303). Behind a permanent table it goes on after the
// record the writer addressed last: the end first, then the chain. The place a writer keeps in IPSEQ,
// or the address of the chain word it linked, taken by the reader for a record would give -7356.
struct ChainReadBack {
  const char* label;
  std::int32_t code;
  std::vector<std::int32_t> extents;
  bool double_reader;
  std::vector<std::int32_t> statuses;
};
class Pres73ChainReadBack : public DirectWrites, public testing::WithParamInterface<ChainReadBack> {};

TEST_P(Pres73ChainReadBack, SameFileReadsTheChainFromItsFirstRecord) {
  const ChainReadBack& c = GetParam();
  ASSERT_EQ(ptab73("BNLOAD", c.extents, c.code), 0);
  for (std::int32_t k = 1; k <= 3; ++k) {
    const std::vector<float> r{9, 1, 0.5f * static_cast<float>(k), 3, 4, 2, 7.0f * static_cast<float>(k), 8, 9};
    ASSERT_EQ(pres73("BNLOAD", r), 0) << k;
  }
  ASSERT_EQ(select_output_as_input(), 0);
  std::vector<std::int32_t> statuses;
  std::vector<double> seventh;
  for (int call = 0; call < 4; ++call) {
    std::array<char, 8> name{};
    platform::assign_text(name, "BNLOAD");
    std::int32_t nw = 0, maxw = 20, st = 0;
    if (c.double_reader) {
      std::vector<double> q(20, 0.0);
      feldok::GREC73_D(rc, name, nw, q, maxw, st);
      if (st == 7351 || st == 7352) seventh.push_back(q[6]);
    } else {
      std::vector<float> q(20, 0.0f);
      feldok::GREC73(rc, name, nw, q, maxw, st);
      if (st == 7351 || st == 7352) seventh.push_back(q[6]);
    }
    statuses.push_back(st);
  }
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(seventh, (std::vector<double>{7.0, 14.0, 21.0}));
}
INSTANTIATE_TEST_SUITE_P(
    Groups, Pres73ChainReadBack,
    testing::Values(ChainReadBack{"Temporary", 52, {-1, 0}, false, {7351, 7351, 7352, 7303}},
                    ChainReadBack{"TemporaryDouble", 252, {-1, 0}, false, {7351, 7351, 7352, 7303}},
                    ChainReadBack{"TemporaryIntoDouble", 52, {-1, 0}, true, {7351, 7351, 7352, 7303}},
                    ChainReadBack{"Permanent", 52, {2, 3}, false, {7303, 7351, 7351, 7352}},
                    ChainReadBack{"PermanentDouble", 252, {2, 3}, true, {7303, 7351, 7351, 7352}}),
    [](const auto& info) { return std::string(info.param.label); });

// A failed write of a type-5 record names its second reference as the record keeps it, in value 6: a
// reference of -2 there (value 3 holding 5) is refused and shown as such.
TEST_F(Pres73Direct, FailedChainedRecordShowsValueSixAsSecondReference) {
  ASSERT_EQ(ptab73("BNLOAD", {2, 3}, 52), 0);
  mark();
  EXPECT_EQ(pres73("BNLOAD", {9, 1, 5, 3, 4, -2, 7, 8, 9}), -7336);
  const auto lines = printed();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "     Pointer table error. IDGR:" + padded("BNLOAD", 8) + field(2, 8) + field(1, 8) +
                             field(-2, 8) + field(0, 8));
}

// A damaged chain ends the walk: every write returns, with the damaged-table lines.
struct DamagedChain {
  const char* what;
  int link;  // 0 the second record back to the first, 1 the first to itself, 2 outside the file, 3 unit 1
};
class Pres73DamagedChain : public DirectWrites, public testing::WithParamInterface<DamagedChain> {};

TEST_P(Pres73DamagedChain, WalkEndsWithTheDamagedTableExit) {
  ASSERT_EQ(ptab73("BNLOAD", {1, 1}, 52), 0);
  const std::vector<float> r{6, 1, 0, 0, 0, 1};
  ASSERT_EQ(pres73("BNLOAD", r), 0);
  ASSERT_EQ(pres73("BNLOAD", r), 0);
  const std::int64_t first = entry("BNLOAD", 1);
  const std::int64_t second = chain_word(first);
  switch (GetParam().link) {
    case 0: set_chain_word(second, first); break;
    case 1: set_chain_word(first, first); break;
    case 2: set_chain_word(second, std::int64_t{1} << 40); break;
    default: set_chain_word(second, 1); break;
  }
  mark();
  EXPECT_EQ(pres73("BNLOAD", r), -7337);
  const auto lines = printed();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "     Pointer table is empty or corrupted, IDGR:BNLOAD");
  EXPECT_EQ(lines[1], "         IATAB         0");
  EXPECT_EQ(lines[9], " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7337     0");
  EXPECT_EQ(fs.IERR, 0);
}
INSTANTIATE_TEST_SUITE_P(Links, Pres73DamagedChain,
                         testing::Values(DamagedChain{"cycle", 0}, DamagedChain{"self", 1},
                                         DamagedChain{"outside", 2}, DamagedChain{"before the file", 3}),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

// A sequence table whose extent is 0 is damaged.
TEST_F(Pres73Direct, EmptySequenceTableIsDamaged) {
  ASSERT_EQ(pres73("DATE", {5, 1, 0, 0, 0}), 0);
  const std::int32_t i = idgr("DATE");
  rc.catalogue.word(i, NWALL) = 0;
  mark();
  EXPECT_EQ(pres73("DATE", {5, 2, 0, 0, 0}), -7337);
  const auto lines = printed();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4], "         NWALL         0");
  EXPECT_EQ(lines[5], "         IDSEQ         2");
}

// ---- a file written in the other byte order ----

// Every 4-byte group of the file after its first block reversed, as a machine of the other byte order
// writes its records and tables.
void reverse_groups(const std::string& path, std::size_t first_block) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(bytes.size(), first_block);
  for (std::size_t k = first_block; k + 4 <= bytes.size(); k += 4) {
    std::swap(bytes[k], bytes[k + 3]);
    std::swap(bytes[k + 1], bytes[k + 2]);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The library opens a file it finds written in the other byte order for reading only, its transfers
// reversing every 4-byte group. Its byte-order test looks for control packets laid out as the other
// machine lays them out; this file keeps the packets of its first block as written here, is opened for
// reading as the test then opens it, and gets the marks of a file found swapped.
TEST_F(Pres73Direct, FileOfTheOtherByteOrderIsNotWritten) {
  ASSERT_EQ(pres73("GNODE", {5, 1, 1, 0, 0}), 0);
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(fs.IERR, 0);
  reverse_groups("RESULTS.JXD", 8 * 1024);
  open_md_file(kResultsFile, "RESULTS.JXD", "READ");
  ASSERT_EQ(fs.IERR, 0);
  feldok::CioSetSwap(fs, feldok::packet_word(fs, 1, feldok::packet::kHandle), 1);
  feldok::CioSwapMode(fs, feldok::kSwapDetected, kResultsFile);
  ASSERT_LT(feldok::packet_word(fs, 1, feldok::packet::kMaxLength), 0);
  // The record written before reads back through the reversal.
  EXPECT_EQ(units(entry("GNODE", 1), 5), bits(std::vector<float>{5, 1, 1, 0, 0}));
  mark();
  EXPECT_EQ(pres73("SCONCEPT", {4, 1, 1, 1}), -7319);
  const auto lines = printed();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "     Writing is not allowed on this file."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7319     0"),
            lines.end());
  EXPECT_EQ(fs.IERR, 0);
  // The same for a text record, which PTXT73 writes through PRES73.
  const std::array<std::int32_t, 2> iref{1, 0};
  const std::string line(72, 'D');
  const std::array<std::string_view, 1> text{line};
  std::int32_t st = 0;
  feldok::PTXT73(rc, "DATE", iref, 0, "", 0, text, 1, st);
  EXPECT_EQ(st, -7319);
  EXPECT_EQ(fs.IERR, 0);
}

}  // namespace
}  // namespace testsupport
