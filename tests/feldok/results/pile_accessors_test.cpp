/*
 * Checks the pile accessors GETCPL, GETCEN, GETRIX, JXTGIF, GETCONAT and JXTGF1 against small
 * named T-files. A test loads a file into the fixture's `rc`, calls an accessor on it, then
 * compares the counts, lists, status and, where it matters, the message log. Output arguments are
 * often preset to values the call must overwrite or must leave alone, so both a missing write and
 * a stray one show up. The table-driven suites for GETCPL and GETCEN run their successful cases
 * over both roads of loading. JXTGF1 remembers the element it last read, so the order of its calls
 * is part of what is tested.
 */
#include "feldok/results/pile_accessors.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/feldok/results/tfile_fixture.hpp"

namespace {

using testsupport::Road;
using testsupport::TFileFiles;

// Preset for outputs. It differs from the counts, numbers and statuses the accessors are expected
// to write, so finding it afterwards proves that the slot was not touched.
constexpr std::int32_t kSentinel = -777;

class Accessors : public TFileFiles {
 protected:
  // Whether a line of the message log holds `text`.
  bool said(std::string_view text) {
    // A substring match lets callers leave out the leading blanks and the rest of a line: "GETCPL:
    // Error from PLIDKIT" also matches when the logged line is indented.
    for (const std::string& l : new_messages())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Meant to be streamed into an assertion, where GoogleTest evaluates it only on failure.
  std::string log() {
    std::string all;
    for (const std::string& l : new_messages()) all += l + "\n";
    return all;
  }
};

// ---- the analysis' road ------------------------------------------------------------------------------------

// The T-file copied with MRES73 as the analysis opens it, then read as the pile-model reader reads it.
TEST_F(Accessors, ReadThePileModelOfACopiedTFile) {
  const std::int32_t st = copy("pile.jxt");
  // Either end status counts as a finished copy; a different one means that the copy stopped
  // early.
  EXPECT_TRUE(st == feldok::status73::kEndOfResultFile || st == feldok::status73::kEndOfSuperelement) << st;
  float ftol = 0.012F;
  std::array<std::int32_t, 100> iconcl{}, inodel{};
  std::int32_t nconc = 0, ierr = 0;
  // The tolerance is passed as a variable because GETCPL can write to it: a zero is replaced by
  // the default.
  feldok::GETCPL(rc, 100, ftol, iconcl, inodel, nconc, ierr);
  EXPECT_EQ(ierr, 0) << log();
  ASSERT_EQ(nconc, 1);
  EXPECT_EQ(iconcl[0], 1);
  EXPECT_EQ(inodel[0], 1);

  std::array<std::int32_t, 100> ielem{};
  std::array<std::int32_t, 101> inode{};
  std::int32_t nel = 0, nnode = 0;
  // The node list gets one entry more than the element list, since a chain of n elements has n + 1
  // nodes: here 2 elements and 3 nodes.
  feldok::GETCEN(rc, 1, 100, 101, ielem, nel, inode, nnode, ierr);
  EXPECT_EQ(ierr, 0) << log();
  ASSERT_EQ(nel, 2);
  ASSERT_EQ(nnode, 3);
  EXPECT_EQ((std::array<std::int32_t, 2>{ielem[0], ielem[1]}), (std::array<std::int32_t, 2>{1, 2}));
  EXPECT_EQ((std::array<std::int32_t, 3>{inode[0], inode[1], inode[2]}), (std::array<std::int32_t, 3>{2, 3, 4}));

  std::array<std::int32_t, 1> ival{};
  std::int32_t nval = 0;
  // A positive element number reads that element's record and keeps it for the calls that follow.
  feldok::JXTGF1(rc, "MATNO", 1, 1, nval, ival, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ival[0], 1);
  // Element 0 means the element kept by the call before, so this call depends on the one above.
  // The option is also given in shortened form.
  feldok::JXTGF1(rc, "GEO", 0, 1, nval, ival, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ival[0], 1);

  std::array<float, 200> rdata{};
  std::int32_t ndata = 0, irix = 0, istat = 0;
  const std::array<std::int32_t, 1> geometry{1};
  // The geometry number obtained from the element is the search key here, which is how the reader
  // gets from an element to its section data.
  feldok::JXTGIF(rc, "GBEAMG", ndata, geometry, 1, rdata, 200, irix, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(irix, 1);
  // Exact equality is intended: the stored single-precision value has to come back unchanged.
  EXPECT_EQ(rdata[3], 7.6576E-02F);
}

// ---- GETCPL ----------------------------------------------------------------------------------------------------

struct CplCase {
  std::string_view file;
  // Room offered to GETCPL. Too little room is an error and does not give a shortened list, as
  // two_piles.jxt with capacity 1 shows.
  std::int32_t capacity;
  std::vector<std::int32_t> concepts;  // ICONCL(1..NCONC)
  // A positive entry is a node number, a negative one (-12) comes from FIXED TO data, and 0 means
  // that no connection was found.
  std::vector<std::int32_t> nodes;     // INODEL(1..NCONC)
  std::string_view message;            // for IERR -1; empty for success
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const CplCase& c, std::ostream* os) { *os << c.file << ", capacity " << c.capacity; }

// Each case on the file as the copy leaves it and as the fuzz harness's loader lays it out.
class GETCPLTest : public Accessors, public testing::WithParamInterface<std::tuple<CplCase, Road>> {};

TEST_P(GETCPLTest, ListsPileConceptsAndTheirConnections) {
  const CplCase& c = std::get<0>(GetParam());
  load(c.file, std::get<1>(GetParam()));
  float ftol = 0.012F;
  // Lists one longer than the capacity: the entry past it is never written.
  std::vector<std::int32_t> iconcl(static_cast<std::size_t>(c.capacity) + 1, kSentinel);
  std::vector<std::int32_t> inodel(iconcl);
  // Neither preset is a valid result, so a success with zero status has to be written by the call.
  std::int32_t nconc = kSentinel, ierr = kSentinel;
  feldok::GETCPL(rc, c.capacity, ftol, iconcl, inodel, nconc, ierr);
  // With capacity 2 the lists hold three entries, and index 2 is the guard that must survive.
  EXPECT_EQ(iconcl.back(), kSentinel);
  EXPECT_EQ(inodel.back(), kSentinel);
  // A tolerance other than zero has to come back as it was given.
  EXPECT_EQ(ftol, 0.012F);
  if (c.message.empty()) {
    EXPECT_EQ(ierr, 0) << log();
    // Must stay fatal: the ranges below are built from `nconc`, and a wrong count could run
    // outside the lists.
    ASSERT_EQ(nconc, static_cast<std::int32_t>(c.concepts.size()));
    EXPECT_EQ(std::vector<std::int32_t>(iconcl.begin(), iconcl.begin() + nconc), c.concepts);
    EXPECT_EQ(std::vector<std::int32_t>(inodel.begin(), inodel.begin() + nconc), c.nodes);
    EXPECT_TRUE(new_messages().empty()) << log();
  } else {
    EXPECT_EQ(ierr, -1);
    // The count is reset on failure even when concepts were found before it; what the lists hold
    // by then is left open.
    EXPECT_EQ(nconc, 0);
    EXPECT_TRUE(said(c.message)) << log();
  }
}

// 14 cases on two roads give 28 tests. Compare concepts_1_2_4.jxt with type5_concept.jxt: a gap in
// the numbering ends the list, whereas a concept of type 5 is only passed over and concept 2 is
// still listed.
INSTANTIATE_TEST_SUITE_P(
    TFiles, GETCPLTest,
    testing::Combine(testing::Values(
        // the pile head lies 0.01 from node 1, within 0.012 x the pipe's 1.0
        CplCase{"pile.jxt", 100, {1}, {1}, ""},
        CplCase{"fixed_to.jxt", 100, {1}, {-12}, ""},
        // concept 3 is not established: the list ends there
        CplCase{"concepts_1_2_4.jxt", 100, {1, 2}, {1, 1}, ""},
        CplCase{"type5_concept.jxt", 100, {2}, {1}, ""},
        CplCase{"no_bnbcd.jxt", 100, {1}, {0}, ""},
        CplCase{"coincident.jxt", 100, {1}, {1}, ""},
        // the geometry number comes from the per-node list when GEONO is -1
        CplCase{"lists.jxt", 100, {1}, {1}, ""},
        CplCase{"two_piles.jxt", 2, {1, 2}, {1, 1}, ""},
        CplCase{"two_piles.jxt", 1, {}, {}, "GETCPL: Error from PLIDKIT"},
        CplCase{"no_gpipe.jxt", 100, {}, {}, "GETCPL: Error from PLIDKIT"},
        CplCase{"no_sconcept.jxt", 100, {}, {}, "GETCPL: Error from PLIDKIT"},
        CplCase{"long_count.jxt", 100, {}, {}, "GETCPL: Error from PLIDKIT"},
        CplCase{"missing_mesh.jxt", 100, {}, {}, "GETCPL: Concept        7 not found"},
        CplCase{"fixed_no_data.jxt", 100, {}, {}, "Unable to find FIXED TO data for concept        1"}),
    testing::Values(Road::Copy, Road::Place)));

TEST_F(Accessors, GETCPLTakesTheDefaultToleranceForNone) {
  load("pile.jxt");
  float ftol = 0.0F;
  std::array<std::int32_t, 4> iconcl{}, inodel{};
  std::int32_t nconc = 0, ierr = 0;
  feldok::GETCPL(rc, 4, ftol, iconcl, inodel, nconc, ierr);
  // The default is written back into the caller's variable, so a later call with the same variable
  // would use 0.001.
  EXPECT_EQ(ftol, 0.001F);
  // 0.001 x 1.0 is closer than the 0.01 between the pile head and node 1
  EXPECT_EQ(ierr, 0);
  // A pile without a node in reach is still listed, with 0 as its node, and is not an error.
  ASSERT_EQ(nconc, 1);
  EXPECT_EQ(inodel[0], 0);
}

TEST_F(Accessors, GETCPLFixedToNeedsItsOwnLineAndTheErrorLine) {
  load("fixed_no_data.jxt");
  float ftol = 0.012F;
  std::array<std::int32_t, 4> iconcl{}, inodel{};
  std::int32_t nconc = 0, ierr = 0;
  feldok::GETCPL(rc, 4, ftol, iconcl, inodel, nconc, ierr);
  const std::vector<std::string> m = new_messages();
  // Fatal because the two lines are indexed next. The specific line comes first and the general
  // error line after it; the comparison is exact, including the blanks.
  ASSERT_EQ(m.size(), 2U) << log();
  EXPECT_EQ(m[0], "     * Unable to find FIXED TO data for concept        1");
  EXPECT_EQ(m[1], "       GETCPL: Error from PLIDKIT");
}

// ---- GETCEN ----------------------------------------------------------------------------------------------------

struct CenCase {
  std::string_view file;
  std::int32_t concept_number;
  // In the order GETCEN returns them, which is compared as well.
  std::vector<std::int32_t> elements;
  // Nodes in walking order from one end of the concept to the other; one longer than `elements`
  // unless both are empty.
  std::vector<std::int32_t> chain;
};

void PrintTo(const CenCase& c, std::ostream* os) { *os << c.file << ", concept " << c.concept_number; }

class GETCENTest : public Accessors, public testing::WithParamInterface<std::tuple<CenCase, Road>> {};

TEST_P(GETCENTest, GivesElementsAndTheirNodeChain) {
  const CenCase& c = std::get<0>(GetParam());
  load(c.file, std::get<1>(GetParam()));
  std::array<std::int32_t, 100> ielem{};
  std::array<std::int32_t, 101> inode{};
  std::int32_t nel = kSentinel, nnode = kSentinel, ierr = kSentinel;
  feldok::GETCEN(rc, c.concept_number, 100, 101, ielem, nel, inode, nnode, ierr);
  EXPECT_EQ(ierr, 0) << log();
  // Both counts are checked fatally before they are used to build ranges over the fixed arrays.
  ASSERT_EQ(nel, static_cast<std::int32_t>(c.elements.size()));
  ASSERT_EQ(nnode, static_cast<std::int32_t>(c.chain.size()));
  EXPECT_EQ(std::vector<std::int32_t>(ielem.begin(), ielem.begin() + nel), c.elements);
  EXPECT_EQ(std::vector<std::int32_t>(inode.begin(), inode.begin() + nnode), c.chain);
}

// For concept 2 of chains.jxt the two elements share node 11, so the first one is walked
// backwards: 10, 11, then 12. The type 5 case shows that an empty result is a success with both
// counts 0.
INSTANTIATE_TEST_SUITE_P(TFiles, GETCENTest,
                         testing::Combine(testing::Values(CenCase{"pile.jxt", 1, {1, 2}, {2, 3, 4}},
                                                          CenCase{"chains.jxt", 1, {1, 2, 3}, {10, 11, 12, 13}},
                                                          // (11, 10) then (11, 12): the chain turns to start at 10
                                                          CenCase{"chains.jxt", 2, {4, 5}, {10, 11, 12}},
                                                          // a concept of type 5 has no meshes
                                                          CenCase{"type5_concept.jxt", 1, {}, {}}),
                                          testing::Values(Road::Copy, Road::Place)));

struct CenErrorCase {
  std::string_view file;
  std::int32_t concept_number;
  // Room for elements; `maxnod` below is the room for nodes, and each can be exceeded separately.
  std::int32_t maxel;
  std::int32_t maxnod;
  std::string_view message;
};

void PrintTo(const CenErrorCase& c, std::ostream* os) {
  *os << c.file << ", concept " << c.concept_number << ", MAXEL " << c.maxel << ", MAXNOD " << c.maxnod;
}

// Takes no road as parameter, so these cases run only on the one `load` picks by default.
class GETCENErrorTest : public Accessors, public testing::WithParamInterface<CenErrorCase> {};

TEST_P(GETCENErrorTest, FailsWithItsLineAndNothingBesideTheLists) {
  const CenErrorCase& c = GetParam();
  load(c.file);
  std::vector<std::int32_t> ielem(static_cast<std::size_t>(c.maxel) + 1, kSentinel);
  std::vector<std::int32_t> inode(static_cast<std::size_t>(c.maxnod) + 1, kSentinel);
  // The status starts at the success value, so a failure that is never reported cannot pass.
  std::int32_t nel = kSentinel, nnode = kSentinel, ierr = 0;
  feldok::GETCEN(rc, c.concept_number, c.maxel, c.maxnod, ielem, nel, inode, nnode, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(nel, 0);
  EXPECT_EQ(nnode, 0);
  // Entries inside the stated room may have been filled before the failure; only the one past it
  // is guarded.
  EXPECT_EQ(ielem.back(), kSentinel);
  EXPECT_EQ(inode.back(), kSentinel);
  EXPECT_TRUE(said(c.message)) << log();
}

// The limits are chosen around the needs of the concept. Concept 1 of pile.jxt needs 2 elements
// and 3 nodes, so MAXEL 1 is one short. Concept 1 of chains.jxt needs 4 nodes, so MAXNOD 3 fails
// only at the end of the chain.
INSTANTIATE_TEST_SUITE_P(
    TFiles, GETCENErrorTest,
    testing::Values(CenErrorCase{"pile.jxt", 5, 100, 101, "GETCEN: Concept        5 does not exist"},
                    CenErrorCase{"pile.jxt", 1, 1, 101, "GETCEN: Error from PLIDKIT"},
                    // the first element's two nodes need room for two
                    CenErrorCase{"pile.jxt", 1, 100, 1, "GETCEN: Error from PLIDKIT"},
                    CenErrorCase{"chains.jxt", 1, 100, 3, "GETCEN: Error from PLIDKIT"},
                    CenErrorCase{"long_count.jxt", 1, 100, 101, "GETCEN: Error from PLIDKIT"},
                    CenErrorCase{"missing_mesh.jxt", 1, 100, 101, "GETCEN: Mesh data for concept        7 does not exist"},
                    // element 2 is of type 70, not a beam
                    CenErrorCase{"lists.jxt", 1, 100, 101, "GETCEN: Data mismatch for concept        2"}));

// ---- GETRIX ----------------------------------------------------------------------------------------------------

TEST_F(Accessors, GETRIXFindsARecordByTheValuesAfterItsFirst) {
  load("pile.jxt");
  std::array<float, 200> rdata{};
  std::int32_t ndata = 0, irix = kSentinel, istat = kSentinel;
  const std::array<std::int32_t, 1> geometry{1};
  // The integer key 1 is compared with the record's second value, which is why `rdata[1]` reads
  // 1.0 below.
  feldok::GETRIX(rc, "GBEAMG", ndata, geometry, 1, rdata, 200, irix, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(irix, 1);
  EXPECT_EQ(ndata, 17);
  EXPECT_EQ(rdata[1], 1.0F);
  EXPECT_EQ(rdata[2], 0.0F);
  EXPECT_EQ(rdata[3], 7.6576E-02F);

  // No key: the first record.
  feldok::JXTGIF(rc, "GPIPE", ndata, geometry, 0, rdata, 200, irix, istat);
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(irix, 1);
  EXPECT_EQ(rdata[3], 1.0F);

  // No record of geometry 2.
  const std::array<std::int32_t, 1> other{2};
  feldok::GETRIX(rc, "GPIPE", ndata, other, 1, rdata, 200, irix, istat);
  // A search that runs out of records reports the missing record and sets the index to 0, not to
  // the last record looked at.
  EXPECT_EQ(istat, feldok::status73::kRecordNotEstablished);
  EXPECT_EQ(irix, 0);
}

TEST_F(Accessors, GETRIXPassesTheReadersStatusOn) {
  load("no_gpipe.jxt");
  std::array<float, 200> rdata{};
  std::int32_t ndata = 0, irix = kSentinel, istat = 0;
  const std::array<std::int32_t, 1> geometry{1};
  feldok::GETRIX(rc, "GPIPE", ndata, geometry, 1, rdata, 200, irix, istat);
  // A missing table is told apart from a missing record, which gives kRecordNotEstablished.
  EXPECT_EQ(istat, feldok::status73::kTableNotEstablished);
  EXPECT_EQ(irix, 0);
}

TEST_F(Accessors, GETRIXStopsAtARecordLongerThanItsRoom) {
  load("pile.jxt");
  std::array<float, 200> rdata{};
  std::int32_t ndata = 0, irix = kSentinel, istat = 0;
  const std::array<std::int32_t, 1> geometry{1};
  // The record has 17 values and the stated room is 8. The array itself stays at 200, so the limit
  // under test is the argument, not the array.
  feldok::GETRIX(rc, "GBEAMG", ndata, geometry, 1, rdata, 8, irix, istat);
  EXPECT_EQ(istat, feldok::status73::kLongerThanBuffer);
  EXPECT_EQ(irix, 0);
}

// ---- GETCONAT --------------------------------------------------------------------------------------------------

TEST_F(Accessors, GETCONATFindsAttributesByKey) {
  load("fixed_to.jxt");
  const std::array<platform::FixedText<8>, 5> keys{"TIP-CODE", "EA-NEW", "GIP-NEW", "YLD-STRE", "RO-FLUID"};
  std::array<std::int32_t, 5> found{};
  found.fill(kSentinel);
  std::array<float, 5> value{};
  // Preset to -1.0 so that the 0.0 of an attribute not found is seen to be written by the call.
  value.fill(-1.0F);
  std::int32_t ierr = kSentinel;
  feldok::GETCONAT(rc, 1, keys, found, value, 5, ierr);
  EXPECT_EQ(ierr, 0) << log();
  // -1 marks an attribute that was found and 0 one that was not. A known key missing from the
  // concept is no error: its value becomes 0.0 and the status stays 0.
  EXPECT_EQ(found, (std::array<std::int32_t, 5>{-1, -1, -1, 0, 0}));
  EXPECT_EQ(value, (std::array<float, 5>{3.0F, 1.5E+10F, 2.5E+09F, 0.0F, 0.0F}));
}

TEST_F(Accessors, GETCONATStopsAtAnUnknownKey) {
  load("fixed_to.jxt");
  const std::array<platform::FixedText<8>, 3> keys{"TIP-CODE", "TIP-CODX", "EA-NEW"};
  std::array<std::int32_t, 3> found{kSentinel, kSentinel, kSentinel};
  std::array<float, 3> value{-1.0F, -1.0F, -1.0F};
  std::int32_t ierr = 0;
  feldok::GETCONAT(rc, 1, keys, found, value, 3, ierr);
  EXPECT_EQ(ierr, -1);
  // Keys are handled in order. The first keeps its result, the unknown second is set to 0 and 0.0,
  // and the third is never reached, so its presets remain.
  EXPECT_EQ(found, (std::array<std::int32_t, 3>{-1, 0, kSentinel}));
  EXPECT_EQ(value, (std::array<float, 3>{3.0F, 0.0F, -1.0F}));
  EXPECT_TRUE(said("GETCONAT: Searched attribute not available")) << log();
}

TEST_F(Accessors, GETCONATWithoutPropertyListFindsNothing) {
  load("pile.jxt");
  const std::array<platform::FixedText<8>, 2> keys{"YLD-STRE", "FIXED-TO"};
  std::array<std::int32_t, 2> found{kSentinel, kSentinel};
  std::array<float, 2> value{-1.0F, -1.0F};
  std::int32_t ierr = kSentinel;
  feldok::GETCONAT(rc, 1, keys, found, value, 2, ierr);
  EXPECT_EQ(ierr, 0);
  // Without a property list known keys simply count as not found, and the status is still 0.
  EXPECT_EQ(found, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(value, (std::array<float, 2>{0.0F, 0.0F}));
}

// ---- JXTGF1 ----------------------------------------------------------------------------------------------------

struct Gf1Call {
  std::string_view option;
  // 0 stands for the element kept from an earlier call in the same case.
  std::int32_t element;
  std::int32_t mxval;
  // Negative for errors. A positive status tells of values that did not fit: a list of two read
  // into room for one gives 1, and the one value that fits is still returned.
  std::int32_t ierr;
  std::vector<std::int32_t> values;  // IVAL(1..NVAL); for NVAL -1 see `nval`
  // -100 serves as "not set", because -1 is itself an expected count.
  std::int32_t nval = -100;          // NVAL when it is not the size of `values`
};

struct Gf1Case {
  std::string_view file;
  // The order matters, since a call with element 0 relies on the calls before it.
  std::vector<Gf1Call> calls;  // in turn, on one context
};

void PrintTo(const Gf1Case& c, std::ostream* os) { *os << c.file; }

class JXTGF1Test : public Accessors, public testing::WithParamInterface<Gf1Case> {};

TEST_P(JXTGF1Test, ReturnsTheFieldsOfTheKeptElement) {
  // Loaded once, outside the loop; loading again for every call would break the calls with element
  // 0.
  load(GetParam().file);
  for (const Gf1Call& c : GetParam().calls) {
    SCOPED_TRACE(std::string(c.option) + " element " + std::to_string(c.element));
    // The clamp keeps the size valid for a negative room, and the extra entry is the guard: room 0
    // still gives a list of one.
    std::vector<std::int32_t> ival(static_cast<std::size_t>(std::max(c.mxval, 0)) + 1, kSentinel);
    std::int32_t nval = kSentinel, ierr = kSentinel;
    feldok::JXTGF1(rc, c.option, c.element, c.mxval, nval, ival, ierr);
    EXPECT_EQ(ierr, c.ierr) << log();
    const std::int32_t want = c.nval != -100 ? c.nval : static_cast<std::int32_t>(c.values.size());
    // Fatal since the loop below indexes the expected values by `nval`. It also ends the whole
    // case, so later calls are not run after a wrong count.
    ASSERT_EQ(nval, want);
    for (std::int32_t k = 0; k < nval; ++k) EXPECT_EQ(ival[static_cast<std::size_t>(k)], c.values[static_cast<std::size_t>(k)]);
    EXPECT_EQ(ival.back(), kSentinel);
  }
}

// In pile.jxt the failed read of element 9 leaves element 2 in place, so the next MATNO with
// element 0 still gives 1. In lists.jxt element 1 stores 1, 2, 5, 6, 7, 8 in a row, and finding
// ECCNO means stepping over the two lists before it. Element 5 fails for GEONO but not for MATNO,
// so that error belongs to the option and not to the element.
INSTANTIATE_TEST_SUITE_P(
    TFiles, JXTGF1Test,
    testing::Values(
        Gf1Case{"pile.jxt",
                {{"MATNO", 1, 1, 0, {1}},
                 {"GEO", 0, 1, 0, {1}},
                 {"geono", 2, 1, 0, {1}},
                 // STRENO and STREPONO both begin so
                 {"STRE", 0, 1, -2, {}},
                 {"FIXNO", 0, 1, 0, {}},
                 // an element without a record keeps the record read before
                 {"MATNO", 9, 1, -1, {}},
                 {"MATNO", 0, 1, 0, {1}},
                 {"MATNO", 0, 0, -6, {}}}},
        Gf1Case{"lists.jxt",
                {{"GEONO", 1, 4, 0, {1, 2}},
                 {"GEONO", 0, 1, 1, {1}},
                 // the lists stand one after the other: GEONO, FIXNO, ECCNO
                 {"FIXNO", 0, 4, 0, {5, 6}},
                 {"ECCNO", 0, 2, 0, {7, 8}},
                 {"TRANSNO", 0, 4, 0, {}},
                 {"ECCNO", 0, 0, -6, {}},
                 // type 70 has no fixed node count
                 {"GEONO", 2, 4, 0, {}, -1},
                 {"GEONO", 3, 4, -5, {}},
                 // the list would run past the record
                 {"GEONO", 4, 4, -1, {}},
                 {"GEONO", 5, 4, -4, {}},
                 {"MATNO", 5, 4, 0, {1}},
                 // an option without a list (0) takes no place: FIXNO and ECCNO follow GEONO's 0 directly
                 {"GEONO", 6, 4, 0, {}},
                 {"FIXNO", 0, 4, 0, {9, 10}},
                 {"ECCNO", 0, 4, 0, {11, 12}}}}));

TEST_F(Accessors, JXTGF1NeedsAnElementFirst) {
  load("pile.jxt");
  std::array<std::int32_t, 2> ival{};
  std::int32_t nval = kSentinel, ierr = 0;
  // Nothing has been read since the file was loaded, so element 0 has no record to refer to.
  feldok::JXTGF1(rc, "MATNO", 0, 2, nval, ival, ierr);
  EXPECT_EQ(ierr, -3);
  EXPECT_EQ(nval, 0);
  const std::vector<std::string> m = new_messages();
  ASSERT_EQ(m.size(), 2U) << log();
  EXPECT_EQ(m[0], " ***** JXTGF1 called with IELNO = 0, but no data has been read. Call JXTGF1");
  EXPECT_EQ(m[1], "       with a positive element number first.");
}

TEST_F(Accessors, JXTGF1ReportsItsOptionAndMxval) {
  load("pile.jxt");
  std::array<std::int32_t, 2> ival{};
  std::int32_t nval = 0, ierr = 0;
  feldok::JXTGF1(rc, "STRE", 1, 2, nval, ival, ierr);
  EXPECT_EQ(ierr, -2);
  feldok::JXTGF1(rc, "MATNO", 1, -3, nval, ival, ierr);
  EXPECT_EQ(ierr, -6);
  const std::vector<std::string> m = new_messages();
  // One line from the option error and two from the room error, in the order of the calls.
  ASSERT_EQ(m.size(), 3U) << log();
  EXPECT_EQ(m[0], " ***** JXTGF1 called with illegal OPTION: STRE");
  EXPECT_EQ(m[1], " ***** JXTGF1 called with illegal value of MXVAL:      -3. The value must be");
  EXPECT_EQ(m[2], "       positive.");
}

}  // namespace
