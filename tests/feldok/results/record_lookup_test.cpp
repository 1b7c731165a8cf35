// SFIR73, GRES73 (and its members), GTXT73 and GNRC73 on direct-access results files, on records placed
// with the library's transfers: references in and outside the tables, the reference check, wrong numbers
// of references, text records into small line arrays, and counts of every table form.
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
using Lines = std::vector<std::string>;

// ---- GRES73 ----------------------------------------------------------------------------------------------

struct RefCase {
  std::string label;
  std::vector<std::int32_t> iref;
  std::int32_t niref;
  std::int32_t want;
};
class Gres73Refs : public ReaderCalls, public testing::WithParamInterface<RefCase> {};

// An NREF-3 table of 2 x 3 x 2 with the record (2, 3, 1) only.
TEST_P(Gres73Refs, StatusByReferences) {
  const std::int64_t g = group("AMDDISP", 3, {2, 3, 2});
  place_n(g, {2, 3, 1}, 8);
  read_back();
  const RefCase& c = GetParam();
  const Read<double> r = by_ref(ByRef::Gres73, "AMDDISP", c.iref, 100, c.niref);
  EXPECT_EQ(r.status, c.want);
  if (c.want == 0) {
    EXPECT_EQ(r.nw, 8);
    EXPECT_EQ(word(g, cw::IDSEQ), 2);
    EXPECT_EQ(word(g, cw::IDSEQ2), 3);
    EXPECT_EQ(word(g, cw::IDSEQ3), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Gres73Refs,
    testing::Values(RefCase{"Found", {2, 3, 1}, 3, 0}, RefCase{"NotEstablished", {1, 1, 1}, 3, 7306},
                    RefCase{"FirstZero", {0, 1, 1}, 3, 7305}, RefCase{"FirstAboveExtent", {3, 1, 1}, 3, 7305},
                    RefCase{"SecondAboveExtent", {1, 4, 1}, 3, 7305}, RefCase{"ThirdAboveExtent", {1, 1, 3}, 3, 7305},
                    // fewer references passed than the group has: the missing one counts as 0
                    RefCase{"OnePassed", {2, 3, 1}, 1, 7305}, RefCase{"TwoPassed", {2, 3, 1}, 2, 7305}),
    [](const testing::TestParamInfo<RefCase>& i) { return i.param.label; });

// One reference on an NREF-3 group: the "Wrong number" line whatever the switch, then 7305 and no read.
TEST_F(ReaderCalls, MissingReferencesCountAsZero) {
  const std::int64_t g = group("AMDDISP", 3, {2, 2, 2});
  place_n(g, {1, 1, 1}, 8);
  read_back();
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73, "AMDDISP", {1}).status, 7305);
  EXPECT_EQ(printed(), Lines{"     Wrong number of Reference values. IDGR:AMDDISP  NIREF:   1 NREF:   3"});
}

// NIREF 2 on an NREF-1 group: the line, then the record by IREF1 alone.
TEST_F(ReaderCalls, ExtraReferencesAreNotUsed) {
  const std::int64_t g = group("SCONCEPT", 1, {3, 0, 0});
  place_n(g, {2, 0, 0}, 8);
  read_back();
  mark();
  const Read<double> r = by_ref(ByRef::Gres73R, "SCONCEPT", {2, 77});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.nw, 8);
  EXPECT_EQ(printed(), Lines{"     Wrong number of Reference values. IDGR:SCONCEPT NIREF:   2 NREF:   1"});
}

struct CheckCase {
  std::string label;
  std::int64_t code;
  std::string name;
  Refs refs;
  std::int32_t place;  // the value that is made wrong
  double bad;
  std::int32_t values = 9;  // the record's length
};
class Gres73Check : public ReaderCalls, public testing::WithParamInterface<CheckCase> {};

// A record whose stored reference differs from its place (or is NaN) is destroyed: the record report,
// the first values in the "RECORD:" line and the error line.
TEST_P(Gres73Check, StoredReferenceMustMatch) {
  const CheckCase& c = GetParam();
  const std::int64_t g = group(c.name, c.code, {3, 7, 3});
  std::vector<double> v = record_of(c.values, c.code, c.refs);
  v[static_cast<std::size_t>(c.place - 1)] = c.bad;
  place(g, c.refs, v);
  read_back();
  std::vector<std::int32_t> iref;
  for (int k = 0; k < feldok::group_nref(c.code); ++k) iref.push_back(static_cast<std::int32_t>(c.refs[static_cast<std::size_t>(k)]));
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73D, c.name, iref).status, -7356);
  const Lines p = printed();
  // The "RECORD:" line takes a second line for a sixth value.
  ASSERT_EQ(p.size(), c.values >= 6 ? 6u : 5u);
  EXPECT_EQ(p[0], "     Record is empty or destroyed. IDGR:" + c.name);
  EXPECT_EQ(p[3].substr(0, 13), "     RECORD: ");
  EXPECT_EQ(p.back(), " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7356");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Gres73Check,
    testing::Values(CheckCase{"NrefOne", 1, "SCONCEPT", {2, 0, 0}, 2, 3.0},
                    CheckCase{"TypeThree", 31, "GNODE", {2, 0, 0}, 3, 1.0},
                    CheckCase{"TypeFiveSecond", 52, "BNLOAD", {1, 7, 0}, 6, 6.0},
                    CheckCase{"NrefThree", 3, "AMDDISP", {1, 2, 3}, 4, 2.0},
                    CheckCase{"NanReference", 1, "SCONCEPT", {2, 0, 0}, 2, std::numeric_limits<double>::quiet_NaN()},
                    // the wrong reference is the record's last value
                    CheckCase{"NrefOneLastValue", 1, "SCONCEPT", {2, 0, 0}, 2, 3.0, 2},
                    CheckCase{"NrefThreeLastValue", 3, "AMDDISP", {1, 2, 3}, 4, 2.0, 4}),
    [](const testing::TestParamInfo<CheckCase>& i) { return i.param.label; });

// The "RECORD:" line shows the first six values, five to a line (the layout starts again for the sixth).
TEST_F(ReaderCalls, RecordLineShowsTheFirstSixValues) {
  const std::int64_t g = group("SCONCEPT", 1, {3, 0, 0});
  place(g, {1, 0, 0}, {7, 2, 3, 4, 5, 6, 7});
  read_back();
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73, "SCONCEPT", {1}).status, -7356);
  const Lines p = printed();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[3], "     RECORD:  7.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00  5.0000E+00");
  EXPECT_EQ(p[4], "     RECORD:  6.0000E+00");
}

// A NaN first value of a stored record is a destroyed record, never converted.
TEST_F(ReaderCalls, NanLengthByReference) {
  const std::int64_t g = group("AMDDISP", 203, {1, 1, 1});
  const std::int64_t at = place_n(g, {1, 1, 1}, 12);
  write_values(g, at, {std::numeric_limits<double>::infinity()});
  read_back();
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73D, "AMDDISP", {1, 1, 1}).status, -7356);
  EXPECT_EQ(printed().back(), " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7356");
}

// A record's first value is its length, at least 1 (the length itself): a first value of 0 or below is a
// destroyed record. A group without references has no stored reference that could show the damage.
class Gres73NoLength : public ReaderCalls, public testing::WithParamInterface<double> {};

TEST_P(Gres73NoLength, IsADestroyedRecord) {
  const std::int64_t g = group("SEQUENCE", 0, {3, 0, 0});
  const std::int64_t at = place_n(g, {2, 0, 0}, 5);
  write_values(g, at, {GetParam()});
  read_back();
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73, "SEQUENCE", {2}).status, -7356);
  const Lines p = printed();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], "     Record is empty or destroyed. IDGR:SEQUENCE");
  EXPECT_EQ(p.back(), " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7356");
}

INSTANTIATE_TEST_SUITE_P(Lengths, Gres73NoLength, testing::Values(0.0, -2.0, 0.4));

// Each member gives the values bit for bit in its precision; a record longer than MAXW comes cut with
// 7304, and the reference check looks only at the values delivered.
TEST_F(ReaderCalls, MembersReadInTheirPrecision) {
  const std::int64_t d = group("AMDDISP", 203, {1, 2, 1});
  std::vector<double> v = record_of(12, 203, {1, 2, 1});
  v[6] = 1.0 / 3.0;
  place(d, {1, 2, 1}, v);
  read_back();
  EXPECT_EQ(by_ref(ByRef::Gres73D, "AMDDISP", {1, 2, 1}).q, v);
  const Read<double> s = by_ref(ByRef::Gres73, "AMDDISP", {1, 2, 1});
  EXPECT_EQ(s.q[6], static_cast<double>(static_cast<float>(1.0 / 3.0)));
  const Read<double> cut = by_ref(ByRef::Gres73R, "AMDDISP", {1, 2, 1}, 3);
  EXPECT_EQ(cut.status, 7304);
  EXPECT_EQ(cut.nw, 3);
}

// A record of exactly MAXW values comes whole; one value more than MAXW is cut with 7304.
TEST_F(ReaderCalls, RecordThatFillsTheRoomComesWhole) {
  const std::int64_t g = group("SCONCEPT", 1, {3, 0, 0});
  place_n(g, {2, 0, 0}, 8);
  read_back();
  for (const ByRef which : {ByRef::Gres73, ByRef::Gres73R, ByRef::Gres73D}) {
    const Read<double> whole = by_ref(which, "SCONCEPT", {2}, 8);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.nw, 8);
    const Read<double> cut = by_ref(which, "SCONCEPT", {2}, 7);
    EXPECT_EQ(cut.status, 7304);
    EXPECT_EQ(cut.nw, 7);
  }
}

TEST_F(ReaderCalls, LookupsNeedADirectAccessInput) {
  read_back();
  rc.input().code = "FORMATTED";
  mark();
  EXPECT_EQ(by_ref(ByRef::Gres73, "AMDDISP", {1, 1, 1}).status, -7308);
  EXPECT_EQ(printed(), (Lines{"     Impossible file type for operation. FORMATTED",
                              " *** ERROR RETURN FROM GRES73, ERROR FLAG = -7308"}));
  std::int32_t nrec = 5, nref = 0, st = 0;
  std::array<std::int32_t, 3> ext{};
  feldok::GNRC73(rc, "AMDDISP", nrec, ext, nref, st);
  EXPECT_EQ(st, -7308);
  EXPECT_EQ(nrec, 0);
  EXPECT_EQ(sfir("AMDDISP"), 0);
}

// ---- SFIR73 -----------------------------------------------------------------------------------------------

TEST_F(ReaderCalls, RewindClearsThePlaceAndKeepsTheOrder) {
  const std::int64_t g = group("W1PANEL", 2, {2, 2, 0});
  place_n(g, {1, 1, 0}, 6);
  place_n(g, {2, 2, 0}, 6);
  read_back();
  EXPECT_EQ(next(Next::Grec73, "W1PANEL").status, 0);
  EXPECT_EQ(sfir("W1PANEL"), 0);
  EXPECT_EQ(word(g, cw::IDSEQ), 0);
  EXPECT_EQ(word(g, cw::IDSEQ2), 0);
  EXPECT_EQ(word(g, cw::IORDER), 1);
  EXPECT_EQ(refs_of(g, next(Next::Grec73, "W1PANEL")), (Refs{1, 1, 0}));
  // An order given becomes the order of groups catalogued from now on as well.
  EXPECT_EQ(sfir("W1PANEL", 2), 0);
  EXPECT_EQ(rc.reading_order, 2);
  rc.IPSW73 = 1;
  mark();
  EXPECT_EQ(sfir("SCONCEPT"), 7309);
  group("GNODE", 31, {1, 0, 0});
  word(feldok::catalogue_index(rc.catalogue.NCAT), cw::NWTAB) = 0;
  EXPECT_EQ(sfir("GNODE"), 7303);
  EXPECT_EQ(printed(), (Lines{"     Pointer table does not exist, IDGR:SCONCEPT",
                              "     End of data group type. IDGR: GNODE"}));
}

// ---- GTXT73 -----------------------------------------------------------------------------------------------

class TextRecords : public ReaderCalls {
 protected:
  // A DATE record of the given lines, each packed at length `chars`.
  void date(const std::vector<std::string>& lines, std::int32_t chars) {
    const std::int64_t g = group("DATE", 40, {1, 0, 0});
    std::vector<double> v{0, 1, 0, static_cast<double>(lines.size()), static_cast<double>(chars)};
    for (const std::string& l : lines) {
      std::string t = l;
      t.resize(static_cast<std::size_t>(chars), ' ');
      const auto p = packed_units_of(t);
      v.insert(v.end(), p.begin(), p.end());
    }
    v[0] = static_cast<double>(v.size());
    place(g, {1, 0, 0}, v);
  }
  struct Text {
    std::int32_t nhead = -1, nlin = -1, status = -1;
    std::string head;
    Lines lines;
  };
  Text gtxt(std::string_view name, std::int32_t ref, std::int32_t maxlin, std::size_t l1, std::size_t l2) {
    Text t;
    std::vector<char> head(l1 + 1, '#');
    std::vector<char> lines(static_cast<std::size_t>(maxlin) * l2 + 1, '#');
    const std::array<std::int32_t, 2> iref{ref, 0};
    feldok::GTXT73(rc, name, iref, 1, std::span<char>(head.data(), l1), t.nhead, maxlin,
                   std::span<char>(lines.data(), lines.size() - 1), l2, t.nlin, t.status);
    EXPECT_EQ(head.back(), '#');
    EXPECT_EQ(lines.back(), '#');
    t.head.assign(head.data(), l1);
    for (std::int32_t j = 0; j < maxlin; ++j) t.lines.emplace_back(lines.data() + static_cast<std::size_t>(j) * l2, l2);
    return t;
  }
};

TEST_F(TextRecords, DateLinesAreUnpacked) {
  date({"FIRST LINE", "SECOND LINE", "THIRD"}, 72);
  read_back();
  const Text t = gtxt("DATE", 1, 5, 8, 72);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.nhead, 0);
  ASSERT_EQ(t.nlin, 3);
  EXPECT_EQ(t.lines[1], "SECOND LINE" + std::string(61, ' '));
  EXPECT_EQ(t.lines[3], std::string(72, '#'));
}

// More lines than MAXLIN and longer lines than L2: the lines that fit, cut, and the note at switch 3.
TEST_F(TextRecords, DateLongerThanTheCallersLines) {
  date({"ALPHA-BETA-GAMMA", "DELTA-EPSILON", "ZETA"}, 72);
  read_back();
  rc.IPSW73 = 3;
  mark();
  const Text t = gtxt("DATE", 1, 2, 8, 10);
  EXPECT_EQ(t.status, 0);
  ASSERT_EQ(t.nlin, 2);
  EXPECT_EQ(t.lines[0], "ALPHA-BETA");
  EXPECT_EQ(t.lines[1], "DELTA-EPSI");
  EXPECT_TRUE(printed_line("     Data group longer than buffer."));
}

// A name group: the head text and the lines; a head longer than L1 is cut.
TEST_F(TextRecords, NameGroupHeadAndLines) {
  const std::int64_t g = group("TDNODE", 41, {3, 0, 0});
  std::vector<double> v{0, 2, 100 + 12, 200 + 8};
  for (const std::string& s : {std::string("NODE-TWELVE "), std::string("LINE ONE"), std::string("LINE TWO")}) {
    const auto p = packed_units_of(s);
    v.insert(v.end(), p.begin(), p.end());
  }
  v[0] = static_cast<double>(v.size());
  place(g, {2, 0, 0}, v);
  read_back();
  const Text t = gtxt("TDNODE", 2, 3, 4, 8);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.nhead, 1);
  EXPECT_EQ(t.head, "NODE");
  ASSERT_EQ(t.nlin, 2);
  EXPECT_EQ(t.lines[0], "LINE ONE");
  EXPECT_EQ(t.lines[1], "LINE TWO");
}

// A record whose texts run past its length cannot be decoded: -7335 and its block.
TEST_F(TextRecords, TextRunningPastTheRecord) {
  const std::int64_t g = group("DATE", 40, {1, 0, 0});
  std::vector<double> v{0, 1, 0, 2, 72};
  const auto p = packed_units_of(std::string(72, 'X'));
  v.insert(v.end(), p.begin(), p.end());
  v[0] = static_cast<double>(v.size());
  place(g, {1, 0, 0}, v);
  read_back();
  mark();
  const Text t = gtxt("DATE", 1, 2, 8, 72);
  EXPECT_EQ(t.status, -7335);
  EXPECT_EQ(t.nlin, 1);
  const Lines out = printed();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "     Error decoding Text record, IDGR:DATE");
  EXPECT_EQ(out[3], " *** ERROR RETURN FROM GTXT73, ERROR FLAG = -7335");
}

TEST_F(TextRecords, StatusesOfTheLookup) {
  const std::int64_t g = group("SCONCEPT", 1, {1, 0, 0});
  place_n(g, {1, 0, 0}, 6);
  date({"A"}, 72);
  read_back();
  EXPECT_EQ(gtxt("DATE", 2, 1, 8, 72).status, 7305);
  mark();
  const Text other = gtxt("SCONCEPT", 1, 1, 8, 72);
  EXPECT_EQ(other.status, -7301);
  EXPECT_EQ(printed(), (Lines{"     Impossible data group type.", " *** ERROR RETURN FROM GTXT73, ERROR FLAG = -7301"}));
  EXPECT_EQ(gtxt("TEXT", 1, 1, 8, 72).status, 7309);
}

// ---- GNRC73 -----------------------------------------------------------------------------------------------

struct CountResult {
  std::int32_t nrec = -1, nref = -1, status = -1;
  std::array<std::int32_t, 3> ext{-1, -1, -1};
};

class Counts : public ReaderCalls {
 protected:
  CountResult gnrc(std::string_view name) {
    CountResult c;
    feldok::GNRC73(rc, name, c.nrec, c.ext, c.nref, c.status);
    return c;
  }
};

TEST_F(Counts, EveryTableForm) {
  const std::int64_t one = group("SCONCEPT", 1, {400, 0, 0});
  for (std::int64_t r : {1, 299, 300, 301, 400}) place_n(one, {r, 0, 0}, 4);
  const std::int64_t two = group("W1PANEL", 2, {3, 350, 0});
  for (Refs r : {Refs{1, 1, 0}, Refs{2, 350, 0}, Refs{3, 301, 0}}) place_n(two, r, 4);
  const std::int64_t three = group("AMDDISP", 3, {2, 2, 3});
  for (Refs r : {Refs{1, 1, 1}, Refs{2, 2, 3}}) place_n(three, r, 4);
  const std::int64_t chained = group("BNLOAD", 252, {2, 2, 0});
  for (Refs r : {Refs{1, 2, 0}, Refs{1, 2, 0}, Refs{1, 2, 0}, Refs{2, 1, 0}}) place_n(chained, r, 9);
  group("CPDATA", 0, {5, 0, 0});
  read_back();
  auto c = gnrc("SCONCEPT");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.nrec, 5);
  EXPECT_EQ(c.nref, 1);
  EXPECT_EQ(c.ext[0], 400);
  c = gnrc("W1PANEL");
  EXPECT_EQ(c.nrec, 3);
  EXPECT_EQ(c.ext[1], 350);
  c = gnrc("AMDDISP");
  EXPECT_EQ(c.nrec, 2);
  EXPECT_EQ(c.ext, (std::array<std::int32_t, 3>{2, 2, 3}));
  c = gnrc("BNLOAD");
  EXPECT_EQ(c.nrec, 4);
  c = gnrc("CPDATA");
  EXPECT_EQ(c.nrec, 5);
  EXPECT_EQ(c.ext[0], 5);
}

TEST_F(Counts, GroupsWithoutTables) {
  read_back();
  rc.IPSW73 = 1;
  mark();
  CountResult c = gnrc("AMDDISP");
  EXPECT_EQ(c.status, 7309);
  EXPECT_EQ(c.nrec, 0);
  EXPECT_EQ(c.nref, 3);
  EXPECT_EQ(c.ext, (std::array<std::int32_t, 3>{0, 0, 0}));
  c = gnrc("NOSUCH");
  EXPECT_EQ(c.status, 7331);
  EXPECT_EQ(c.ext[0], 0);
  EXPECT_EQ(printed(), (Lines{" No records of type AMDDISP", " Unknown data group type NOSUCH"}));
}

// A chain that leads back to itself is counted no further than the file could hold: -7356.
TEST_F(Counts, CyclicChainIsDestroyed) {
  const std::int64_t g = group("BNLOAD", 52, {1, 1, 0});
  const std::int64_t at = place_n(g, {1, 1, 0}, 9);
  write_chain(g, at, at);
  read_back();
  mark();
  EXPECT_EQ(gnrc("BNLOAD").status, -7356);
  EXPECT_TRUE(printed_line("     Record is empty or destroyed. IDGR:BNLOAD"));
  EXPECT_TRUE(printed_line(" *** ERROR GNRC73, FLAG= -7356"));
}

}  // namespace
}  // namespace testsupport
