// The next-record readers GREC73, GREC73_R and GREC73_D on a direct-access results file: the walk through
// a group's pointer table in each reading order, empty entries, temporary tables, type-5 chains, records
// of the other precision, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/feldok/results/reader_calls.hpp"

namespace testsupport {
namespace {

using Refs = std::array<std::int64_t, 3>;

class NextDirect : public ReaderCalls, public testing::WithParamInterface<Next> {};

// Entries 1 and 3 of an NREF-1 table are established: the walk gives 1, 3, then the end of the group,
// and starts again at 1.
TEST_P(NextDirect, CycleOverEstablishedEntries) {
  const std::int64_t g = group("SCONCEPT", 1, {3, 0, 0});
  place_n(g, {1, 0, 0}, 7);
  place_n(g, {3, 0, 0}, 9);
  read_back();
  const Read<double> a = next(GetParam(), "SCONCEPT");
  EXPECT_EQ(a.status, 0);
  ASSERT_EQ(a.nw, 7);
  EXPECT_EQ(a.q[1], 1.0);
  EXPECT_EQ(a.q[6], 7.25);
  const Read<double> b = next(GetParam(), "SCONCEPT");
  ASSERT_EQ(b.nw, 9);
  EXPECT_EQ(b.q[1], 3.0);
  EXPECT_EQ(next(GetParam(), "SCONCEPT").status, 7303);
  const Read<double> again = next(GetParam(), "SCONCEPT");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.q[1], 1.0);
}

// A group whose entries are all 0 ends at once, and so does every later call.
TEST_P(NextDirect, EmptyTableEndsAtOnce) {
  group("SCONCEPT", 1, {4, 0, 0});
  read_back();
  EXPECT_EQ(next(GetParam(), "SCONCEPT").status, 7303);
  EXPECT_EQ(next(GetParam(), "SCONCEPT").status, 7303);
}

// A group without a table here: 7309 and its note at print switch 1.
TEST_P(NextDirect, GroupWithoutTable) {
  read_back();
  rc.IPSW73 = 1;
  mark();
  EXPECT_EQ(next(GetParam(), "SCONCEPT").status, 7309);
  EXPECT_EQ(printed(), std::vector<std::string>{"     Pointer table does not exist. IDGR: SCONCEPT"});
}

// A record longer than MAXW gives MAXW values with 7304; the array beyond MAXW is left alone.
TEST_P(NextDirect, RecordLongerThanRoom) {
  const std::int64_t g = group("SCONCEPT", 1, {1, 0, 0});
  place_n(g, {1, 0, 0}, 40);
  read_back();
  const Read<double> r = next(GetParam(), "SCONCEPT", 25);
  EXPECT_EQ(r.status, 7304);
  EXPECT_EQ(r.nw, 25);
  EXPECT_EQ(r.q[24], 25.25);
}

INSTANTIATE_TEST_SUITE_P(Members, NextDirect, testing::Values(Next::Grec73, Next::Grec73R, Next::Grec73D));

// ---- the reading orders ----------------------------------------------------------------------------------

// The order of references in which a walk meets every entry of a table of extents e, wheels given as
// reference numbers (0-based) fastest first; computed by plain loops, independently of the reader.
std::vector<Refs> walk_order(const Refs& e, std::vector<int> fastest_first) {
  std::vector<Refs> out;
  const int n = static_cast<int>(fastest_first.size());
  Refs c{1, 1, 1};
  for (;;) {
    out.push_back(n == 2 ? Refs{c[0], c[1], 0} : c);
    int i = 0;
    for (; i < n; ++i) {
      const auto k = static_cast<std::size_t>(fastest_first[static_cast<std::size_t>(i)]);
      if (c[k] < e[k]) {
        ++c[k];
        break;
      }
      c[k] = 1;
    }
    if (i == n) return out;
  }
}

struct OrderCase {
  std::string label;
  std::string name;
  std::int64_t code;
  Refs extent;
  std::int32_t order;
  std::vector<int> fastest_first;
};
class ReadingOrder : public ReaderCalls, public testing::WithParamInterface<OrderCase> {};

// Every entry of the table established: the walk in the group's order meets each once, ends with 7303
// and then starts again at the first entry; the order code is given through SFIR73.
TEST_P(ReadingOrder, WalksEveryEntryInOrder) {
  const OrderCase& c = GetParam();
  const std::int64_t g = group(c.name, c.code, c.extent);
  const std::int32_t nref = feldok::group_nref(c.code);
  for (const Refs& r : walk_order(c.extent, nref == 2 ? std::vector<int>{1, 0} : std::vector<int>{2, 1, 0})) {
    place_n(g, r, 6);
  }
  read_back();
  ASSERT_EQ(sfir(c.name, c.order), 0);
  EXPECT_EQ(word(g, cw::IORDER), c.order);
  const std::vector<Refs> want = walk_order(c.extent, c.fastest_first);
  for (int round = 0; round < 2; ++round) {
    for (const Refs& r : want) {
      const Read<double> got = next(Next::Grec73, c.name);
      ASSERT_EQ(got.status, 0);
      EXPECT_EQ(refs_of(g, got), r) << "round " << round;
    }
    EXPECT_EQ(next(Next::Grec73, c.name).status, 7303);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReadingOrder,
    testing::Values(OrderCase{"Three1", "AMDDISP", 3, {3, 2, 2}, 1, {2, 1, 0}},
                    OrderCase{"Three2", "AMDDISP", 3, {3, 2, 2}, 2, {2, 0, 1}},
                    OrderCase{"Three3", "AMDDISP", 3, {3, 2, 2}, 3, {0, 1, 2}},
                    // an order code with no rule of its own reads as order 1
                    OrderCase{"Three7", "AMDDISP", 3, {3, 2, 2}, 7, {2, 1, 0}},
                    OrderCase{"Two1", "W1PANEL", 2, {3, 2, 0}, 1, {1, 0}},
                    OrderCase{"Two2", "W1PANEL", 2, {3, 2, 0}, 2, {0, 1}},
                    OrderCase{"Two3", "W1PANEL", 2, {3, 2, 0}, 3, {1, 0}}),
    [](const testing::TestParamInfo<OrderCase>& i) { return i.param.label; });

// Empty entries are passed over silently; GRES73 places the walk, which goes on after the record read.
TEST_F(ReaderCalls, WalkSkipsEmptyEntriesAndGoesOnAfterLookup) {
  const std::int64_t g = group("AMDDISP", 3, {2, 2, 2});
  place_n(g, {1, 1, 2}, 6);
  place_n(g, {2, 1, 1}, 6);
  place_n(g, {2, 2, 2}, 6);
  read_back();
  mark();
  EXPECT_EQ(refs_of(g, next(Next::Grec73, "AMDDISP")), (Refs{1, 1, 2}));
  EXPECT_EQ(refs_of(g, next(Next::Grec73, "AMDDISP")), (Refs{2, 1, 1}));
  EXPECT_EQ(refs_of(g, next(Next::Grec73, "AMDDISP")), (Refs{2, 2, 2}));
  EXPECT_EQ(next(Next::Grec73, "AMDDISP").status, 7303);
  EXPECT_TRUE(printed().empty());
  EXPECT_EQ(by_ref(ByRef::Gres73, "AMDDISP", {1, 1, 2}).status, 0);
  EXPECT_EQ(refs_of(g, next(Next::Grec73, "AMDDISP")), (Refs{2, 1, 1}));
}

// A table of two references that is still temporary cannot be walked (7321) nor addressed (7305).
TEST_F(ReaderCalls, TemporaryTableIsNotWalked) {
  const std::int64_t g = group("W1PANEL", 2, {2, 2, 0});
  place_n(g, {1, 1, 0}, 6);
  read_back();
  word(g, cw::NWALL) = -1;
  rc.IPSW73 = 1;
  mark();
  EXPECT_EQ(next(Next::Grec73, "W1PANEL").status, 7321);
  EXPECT_EQ(by_ref(ByRef::Gres73, "W1PANEL", {1, 1}).status, 7305);
  EXPECT_EQ(printed(), (std::vector<std::string>{
                           "     Pointer table is temporary and not completed. IDGR: W1PANEL",
                           "     Reference outside pointer table. IDGR:W1PANEL  NREF:   2 IREF:       1       1"}));
}

// ---- chains -------------------------------------------------------------------------------------------

struct ChainCase {
  std::string label;
  std::int64_t code;
  Next reader;
};
class Chains : public ReaderCalls, public testing::WithParamInterface<ChainCase> {};

// Two records under (1, 2) and one under (2, 1): the first two come as 7351 and 7352, the third as 7352.
TEST_P(Chains, ChainIsReadToItsEndBeforeTheNextEntry) {
  const std::int64_t g = group("BNLOAD", GetParam().code, {2, 2, 0});
  place(g, {1, 2, 0}, record_of(9, GetParam().code, {1, 2, 0}));
  auto second = record_of(9, GetParam().code, {1, 2, 0});
  second[8] = 99.5;
  place(g, {1, 2, 0}, second);
  place_n(g, {2, 1, 0}, 5 + 4);
  read_back();
  const Read<double> a = next(GetParam().reader, "BNLOAD");
  EXPECT_EQ(a.status, 7351);
  EXPECT_EQ(a.q[8], 9.25);
  const Read<double> b = next(GetParam().reader, "BNLOAD");
  EXPECT_EQ(b.status, 7352);
  EXPECT_EQ(b.q[8], 99.5);
  const Read<double> c = next(GetParam().reader, "BNLOAD");
  EXPECT_EQ(c.status, 7352);
  EXPECT_EQ(refs_of(g, c), (Refs{2, 1, 0}));
  EXPECT_EQ(next(GetParam().reader, "BNLOAD").status, 7303);
  // GRES73 reads the first of a chain; the walk then goes on with the second.
  EXPECT_EQ(by_ref(ByRef::Gres73, "BNLOAD", {1, 2}).status, 7351);
  EXPECT_EQ(next(GetParam().reader, "BNLOAD").q[8], 99.5);
}

INSTANTIATE_TEST_SUITE_P(Precisions, Chains,
                         testing::Values(ChainCase{"Single", 52, Next::Grec73}, ChainCase{"Double", 252, Next::Grec73},
                                         ChainCase{"DoubleIntoDouble", 252, Next::Grec73D},
                                         ChainCase{"SingleIntoDouble", 52, Next::Grec73D}),
                         [](const testing::TestParamInfo<ChainCase>& i) { return i.param.label; });

// A chain word that leads back to its own record: the walk over the calls ends with -7356 and the record
// report once it has taken more links than the file could hold, and the next call starts afresh.
TEST_F(ReaderCalls, CyclicChainEndsAsDestroyedRecord) {
  const std::int64_t g = group("BNLOAD", 52, {1, 1, 0});
  const std::int64_t at = place_n(g, {1, 1, 0}, 9);
  write_chain(g, at, at);
  read_back();
  std::int32_t status = 0;
  int calls = 0;
  while (calls < 200000) {
    status = next(Next::Grec73, "BNLOAD").status;
    ++calls;
    if (status != 7351) break;
  }
  EXPECT_EQ(status, -7356);
  EXPECT_TRUE(printed_line("     Record is empty or destroyed. IDGR:BNLOAD"));
  EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM GREC73, ERROR FLAG = -7356"));
  EXPECT_EQ(next(Next::Grec73, "BNLOAD").status, 7303);
  // GRES73 starts the walk at the record; the circle is met on the next link.
  EXPECT_EQ(by_ref(ByRef::Gres73, "BNLOAD", {1, 1}).status, 7351);
  EXPECT_EQ(next(Next::Grec73, "BNLOAD").status, -7356);
}

// A chain word pointing outside the file ends the walk with -7356 at once.
TEST_F(ReaderCalls, ChainLinkOutsideTheFile) {
  const std::int64_t g = group("BNLOAD", 252, {1, 1, 0});
  const std::int64_t at = place_n(g, {1, 1, 0}, 9);
  write_chain(g, at, std::int64_t{1} << 36);
  read_back();
  EXPECT_EQ(next(Next::Grec73D, "BNLOAD").status, 7351);
  mark();
  EXPECT_EQ(next(Next::Grec73D, "BNLOAD").status, -7356);
  EXPECT_EQ(printed()[1], "     POINTER: 68719476736 NWG:       0");
}

// A table entry that points outside the file is a destroyed record for the walk and for the look-up,
// and the walk goes on with the next entry.
TEST_F(ReaderCalls, TableEntryOutsideTheFile) {
  const std::int64_t g = group("SCONCEPT", 1, {2, 0, 0});
  place_n(g, {2, 0, 0}, 6);
  set_entry(position(g, {1, 0, 0}), std::int64_t{1} << 36);
  read_back();
  EXPECT_EQ(next(Next::Grec73, "SCONCEPT").status, -7356);
  EXPECT_EQ(next(Next::Grec73, "SCONCEPT").q[1], 2.0);
  EXPECT_EQ(by_ref(ByRef::Gres73D, "SCONCEPT", {1}).status, -7356);
}

// ---- damaged records and precision ----------------------------------------------------------------------

// A NaN length is a destroyed record, with the record report and the error line; nothing is converted.
TEST_F(ReaderCalls, NanLengthIsDestroyedRecord) {
  const std::int64_t g = group("SCONCEPT", 1, {2, 0, 0});
  const std::int64_t at = place_n(g, {1, 0, 0}, 6);
  write_values(g, at, {std::numeric_limits<double>::quiet_NaN()});
  place_n(g, {2, 0, 0}, 6);
  read_back();
  mark();
  EXPECT_EQ(next(Next::Grec73R, "SCONCEPT").status, -7356);
  EXPECT_EQ(printed(), (std::vector<std::string>{
                           "     Record is empty or destroyed. IDGR:SCONCEPT",
                           "     POINTER:" + std::string(12 - std::to_string(at).size(), ' ') + std::to_string(at) +
                               " NWG:       0",
                           "     NREF:   1 IREF:       1       0       0",
                           " *** ERROR RETURN FROM GREC73_R, ERROR FLAG = -7356"}));
  // The walk goes on with the next record.
  EXPECT_EQ(next(Next::Grec73R, "SCONCEPT").q[1], 2.0);
}

// A length of 0 or less is a destroyed record too.
TEST_F(ReaderCalls, NonPositiveLengthIsDestroyedRecord) {
  const std::int64_t g = group("SCONCEPT", 1, {1, 0, 0});
  const std::int64_t at = place_n(g, {1, 0, 0}, 6);
  write_values(g, at, {-3.0});
  read_back();
  const Read<double> r = next(Next::Grec73, "SCONCEPT");
  EXPECT_EQ(r.status, -7356);
  EXPECT_EQ(r.nw, -3);
}

// A double-precision record of 2000 values comes to GREC73 converted chunk by chunk, to GREC73_D bit for
// bit; a single-precision record reaches GREC73_D widened exactly.
TEST_F(ReaderCalls, RecordsReachEitherPrecision) {
  const std::int64_t d = group("AMDDISP", 203, {1, 1, 1});
  std::vector<double> v(2000);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = 1.0 / (static_cast<double>(k) + 3.0);
  v[0] = 2000;
  v[1] = v[2] = v[3] = 1;
  place(d, {1, 1, 1}, v);
  const std::int64_t s = group("SCONCEPT", 1, {1, 0, 0});
  std::vector<double> w = record_of(12, 1, {1, 0, 0});
  w[5] = 0.1;
  place(s, {1, 0, 0}, w);
  read_back();
  const Read<double> narrow = next(Next::Grec73, "AMDDISP");
  ASSERT_EQ(narrow.nw, 2000);
  for (std::size_t k = 0; k < v.size(); ++k) ASSERT_EQ(narrow.q[k], static_cast<double>(static_cast<float>(v[k]))) << k;
  ASSERT_EQ(sfir("AMDDISP"), 0);
  const Read<double> wide = next(Next::Grec73D, "AMDDISP");
  ASSERT_EQ(wide.nw, 2000);
  EXPECT_EQ(wide.q, v);
  const Read<double> widened = next(Next::Grec73D, "SCONCEPT");
  ASSERT_EQ(widened.nw, 12);
  EXPECT_EQ(widened.q[5], static_cast<double>(0.1f));
}

// An input of no known file type is refused with its report.
TEST_F(ReaderCalls, InputOfNoKnownTypeIsRefused) {
  read_back();
  rc.input().code = "TAPE";
  mark();
  EXPECT_EQ(next(Next::Grec73D, "SCONCEPT").status, -7308);
  EXPECT_EQ(printed(), (std::vector<std::string>{"     Impossible file type for operation. TAPE",
                                                 " *** ERROR RETURN FROM GREC73, ERROR FLAG = -7308"}));
}

// ---- GREC73_D on a direct-access file --------------------------------------------------------------------

using GREC73D = ReaderCalls;

// An NREF-1 group with entries 1 and 3: the cycle 1, 3, 7303, 1 in double precision.
TEST_F(GREC73D, JxdCycle) {
  const std::int64_t g = group("SCONCEPT", 201, {3, 0, 0});
  place_n(g, {1, 0, 0}, 5);
  place_n(g, {3, 0, 0}, 5);
  read_back();
  std::vector<std::int32_t> seen;
  for (int call = 0; call < 4; ++call) {
    const Read<double> r = next(Next::Grec73D, "SCONCEPT");
    seen.push_back(r.status == 0 ? static_cast<std::int32_t>(r.q[1]) : r.status);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 3, 7303, 1}));
}

// One temporary table of two references: the walk answers 7321, a look-up by references 7305.
TEST_F(GREC73D, TemporaryTableAnswers7321And7305) {
  const std::int64_t g = group("W1PANEL", 202, {2, 2, 0});
  place_n(g, {2, 1, 0}, 5);
  read_back();
  word(g, cw::NWALL) = -1;
  EXPECT_EQ(next(Next::Grec73D, "W1PANEL").status, 7321);
  EXPECT_EQ(by_ref(ByRef::Gres73D, "W1PANEL", {2, 1}).status, 7305);
}

}  // namespace
}  // namespace testsupport
