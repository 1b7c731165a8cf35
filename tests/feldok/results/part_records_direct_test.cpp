// GREM73_D, GREM73_R, GREM73, PREM73 and PREM73_D on a direct-access results file whose tables and records
// the test places with the library's own transfers: parts by position, the table states, the kept
// position of a call without references, the extension of a record and its failures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/results/part_records.hpp"
#include "feldok/results/record_writer.hpp"
#include "tests/feldok/results/placed_records.hpp"

namespace testsupport {
namespace {

enum class Member { Grem73D, Grem73R, Grem73 };

constexpr double kGuard = -777.5;

struct Piece {
  std::int32_t nw = -99, status = -99, nwmax = 0;
  std::vector<double> v;
  bool guard_intact = true;
};

class DirectParts : public PlacedRecords {
 protected:
  Piece read(Member m, const std::string& name, std::vector<std::int32_t> iref, std::int32_t nref, std::int32_t ip,
            std::int32_t nwmax) {
    Piece p;
    p.nwmax = nwmax;
    const std::size_t n = static_cast<std::size_t>(nwmax);
    if (m == Member::Grem73D) {
      std::vector<double> a(n + 1, kGuard);
      feldok::GREM73_D(rc, name, p.nw, iref, nref, ip, a, p.nwmax, p.status);
      p.guard_intact = a[n] == kGuard;
      p.v.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      std::vector<float> a(n + 1, static_cast<float>(kGuard));
      if (m == Member::Grem73R) {
        feldok::GREM73_R(rc, name, p.nw, iref, nref, ip, a, p.nwmax, p.status);
      } else {
        feldok::GREM73(rc, name, p.nw, iref, nref, ip, a, p.nwmax, p.status);
      }
      p.guard_intact = a[n] == static_cast<float>(kGuard);
      p.v.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return p;
  }

  // A part written from an array one element longer than NWMAX, its last element a guard that must never
  // reach the file.
  std::int32_t write(bool dbl, const std::string& name, std::int32_t nw, std::vector<std::int32_t> iref,
                     std::int32_t nref, std::int32_t ip, std::vector<double> v) {
    std::int32_t st = -99;
    std::int32_t nwmax = static_cast<std::int32_t>(v.size());
    v.push_back(kGuard);
    if (dbl) {
      feldok::PREM73_D(rc, name, nw, iref, nref, ip, v, nwmax, st);
    } else {
      const std::vector<float> f(v.begin(), v.end());
      feldok::PREM73(rc, name, nw, iref, nref, ip, f, nwmax, st);
    }
    return st;
  }

  // The whole record at `ref` of an NREF-1 group as GREM73_D gives it.
  std::vector<double> record(const std::string& name, std::int32_t ref) {
    const Piece p = read(Member::Grem73D, name, {ref}, 1, 1, 4000);
    EXPECT_TRUE(p.status == 0) << p.status;
    return std::vector<double>(p.v.begin(), p.v.begin() + std::max(p.nw, 0));
  }

  // The free space the allocation account knows of, as its dump shows it.
  std::vector<std::string> account_dump() {
    mark();
    feldok::ALDU03(fs, kFile);
    return printed();
  }

  static std::vector<double> values(std::int64_t first, std::int64_t last) {
    std::vector<double> v;
    for (std::int64_t k = first; k <= last; ++k) v.push_back(k + 0.25);
    return v;
  }
};

// ---- the part readers --------------------------------------------------------------------------------------

class GREM73DirectMembers : public DirectParts, public testing::WithParamInterface<std::tuple<Member, bool>> {
 protected:
  Member member() const { return std::get<0>(GetParam()); }
  bool dbl() const { return std::get<1>(GetParam()); }
  // A type-0 group of one reference (extent 5) holding a record of 10 values at reference 2.
  void SetUp() override {
    DirectParts::SetUp();
    idgr = group("PARTREC", dbl() ? 201 : 101, {5, 0, 0});
    place_n(idgr, {2, 0, 0}, 10);
    read_back();
  }
  std::int64_t idgr = 0;
};

// A record of 10 values: IP 5 and room 100 give values 5 to 10; room 4 gives 5 to 8 with 7304; IP 10 gives
// one value; IP 11 (and IP 0) are outside the record (7332, NW the record's length).
TEST_P(GREM73DirectMembers, PartsByPosition) {
  Piece p = read(member(), "PARTREC", {2}, 1, 5, 100);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.nw, 6);
  EXPECT_EQ(std::vector<double>(p.v.begin(), p.v.begin() + 6), (std::vector<double>{5.25, 6.25, 7.25, 8.25, 9.25, 10.25}));
  EXPECT_TRUE(p.guard_intact);

  p = read(member(), "PARTREC", {2}, 1, 5, 4);
  EXPECT_EQ(p.status, 7304);
  EXPECT_EQ(p.nw, 4);
  EXPECT_EQ(p.v, (std::vector<double>{5.25, 6.25, 7.25, 8.25}));
  EXPECT_TRUE(p.guard_intact);

  p = read(member(), "PARTREC", {2}, 1, 10, 4);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.nw, 1);
  EXPECT_EQ(p.v[0], 10.25);
  for (const std::int32_t ip : {11, 0}) {
    p = read(member(), "PARTREC", {2}, 1, ip, 4);
    EXPECT_EQ(p.status, 7332) << ip;
    EXPECT_EQ(p.nw, 10) << ip;
    EXPECT_TRUE(p.guard_intact);
  }
}

// References: 0 and past the extent are 7305, an empty entry 7306 (its note only with the print switch
// above 0), a group without a table 7309; NW and the array are left alone.
TEST_P(GREM73DirectMembers, ReferencesOutsideOrEmpty) {
  for (const std::int32_t r : {0, 6, -1}) {
    const Piece p = read(member(), "PARTREC", {r}, 1, 1, 4);
    EXPECT_EQ(p.status, 7305) << r;
    EXPECT_EQ(p.nw, -99);
    EXPECT_TRUE(p.guard_intact);
  }
  mark();
  Piece p = read(member(), "PARTREC", {3}, 1, 1, 4);
  EXPECT_EQ(p.status, 7306);
  EXPECT_TRUE(printed().empty());
  select(kFile, "FELDOK", kFile, "FELDOK", 1);
  mark();
  p = read(member(), "PARTREC", {3}, 1, 1, 4);
  EXPECT_EQ(p.status, 7306);
  EXPECT_TRUE(printed_line("     Record does not exist. IDGR: PARTREC  NREF:   1 IREF:       3"));
  p = read(member(), "NOSUCH", {1}, 1, 1, 4);
  EXPECT_EQ(p.status, 7309);
}

// A call without reference values (NREF 7): the first call of a group, or one after a call on another
// group only, has no position (7305); after a call on the same group it reads that record again.
TEST_P(GREM73DirectMembers, CallWithoutReferencesKeepsItsGroup) {
  const std::int64_t other = group("OTHERREC", dbl() ? 201 : 101, {5, 0, 0});
  place_n(other, {1, 0, 0}, 6);
  Piece p = read(member(), "PARTREC", {}, 7, 3, 4);
  EXPECT_EQ(p.status, 7305);
  p = read(member(), "OTHERREC", {1}, 1, 1, 10);
  ASSERT_EQ(p.status, 0);
  p = read(member(), "PARTREC", {}, 7, 3, 4);
  EXPECT_EQ(p.status, 7305);
  p = read(member(), "PARTREC", {2}, 1, 1, 4);
  ASSERT_EQ(p.status, 7304);
  p = read(member(), "PARTREC", {}, 7, 7, 10);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.nw, 4);
  EXPECT_EQ(p.v[0], 7.25);
  // Another member keeps positions of its own.
  const Member second = member() == Member::Grem73 ? Member::Grem73D : Member::Grem73;
  EXPECT_EQ(read(second, "PARTREC", {}, 7, 7, 10).status, 7305);
}

// A length word that is no finite number of at least 1: -7356 with the record report, nothing placed.
TEST_P(GREM73DirectMembers, DestroyedLengthWord) {
  const std::int64_t address = entry_at(position(idgr, {2, 0, 0}));
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    write_values(idgr, address, {bad});
    const Piece p = read(member(), "PARTREC", {2}, 1, 1, 4);
    EXPECT_EQ(p.status, -7356);
    EXPECT_TRUE(p.guard_intact);
    EXPECT_TRUE(printed_line("     Record is empty or destroyed. IDGR:PARTREC"));
  }
}

INSTANTIATE_TEST_SUITE_P(Members, GREM73DirectMembers,
                         testing::Combine(testing::Values(Member::Grem73D, Member::Grem73R, Member::Grem73),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Member, bool>>& info) {
                           const Member m = std::get<0>(info.param);
                           return std::string(m == Member::Grem73D   ? "GREM73D"
                                              : m == Member::Grem73R ? "GREM73R"
                                                                     : "GREM73") +
                                  (std::get<1>(info.param) ? "Double" : "Single");
                         });

// Two and three references: positions in the table's rows; a temporary table answers 7321 for two
// references and 7305 for three.
TEST_F(DirectParts, GREM73TwoAndThreeReferences) {
  const std::int64_t two = group("TWOREF", 102, {3, 4, 0});
  place_n(two, {2, 3, 0}, 8);
  const std::int64_t three = group("THREEREF", 203, {2, 3, 4});
  place_n(three, {2, 1, 4}, 9);
  read_back();
  Piece p = read(Member::Grem73, "TWOREF", {2, 3}, 2, 2, 10);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.nw, 7);
  EXPECT_EQ(p.v[0], 2.0);
  EXPECT_EQ(p.v[1], 3.0);
  p = read(Member::Grem73D, "THREEREF", {2, 1, 4}, 3, 9, 10);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.nw, 1);
  EXPECT_EQ(p.v[0], 9.25);
  EXPECT_EQ(read(Member::Grem73D, "THREEREF", {2, 4, 1}, 3, 1, 10).status, 7305);

  word(two, feldok::catword::NWALL) = -1;
  word(three, feldok::catword::NWALL) = -1;
  EXPECT_EQ(read(Member::Grem73R, "TWOREF", {2, 3}, 2, 1, 10).status, 7321);
  EXPECT_EQ(read(Member::Grem73R, "THREEREF", {2, 1, 4}, 3, 1, 10).status, 7305);
}

// Values travel at the precision of their source: a double record narrowed for GREM73_R, a single one
// widened exactly for GREM73_D.
TEST_F(DirectParts, GREM73PrecisionOnTheWay) {
  const std::int64_t d = group("DBLREC", 201, {1, 0, 0});
  place(d, {1, 0, 0}, {4, 1, 1.0 / 3.0, 1e-300});
  const std::int64_t s = group("SGLREC", 101, {1, 0, 0});
  place(s, {1, 0, 0}, {3, 1, 0.1});
  read_back();
  Piece p = read(Member::Grem73D, "DBLREC", {1}, 1, 3, 2);
  EXPECT_EQ(p.v, (std::vector<double>{1.0 / 3.0, 1e-300}));
  p = read(Member::Grem73R, "DBLREC", {1}, 1, 3, 2);
  EXPECT_EQ(p.v, (std::vector<double>{static_cast<double>(1.0f / 3.0f), 0.0}));
  p = read(Member::Grem73D, "SGLREC", {1}, 1, 3, 1);
  EXPECT_EQ(p.v[0], static_cast<double>(0.1f));
}

// ---- positions that cannot be formed -----------------------------------------------------------------------

// Catalogue words under which the pointer-table position of valid references lies beyond 64 bits (a
// damaged catalogue): every reader and writer refuses the references as outside the table (7305, with its
// note under the print switch), and no transfer is tried at a position that wrapped round (the library's
// error flag stays clear).
struct UnformablePosition {
  const char* name;
  std::int64_t code;  // 100 P + 10 T + NREF
  std::array<std::int64_t, 3> extent;
  std::array<std::int64_t, 3> words;  // IPTAB, NWALL2, NWALL3 set over the group's own (0: left alone)
  std::vector<std::int32_t> iref;
};
void PrintTo(const UnformablePosition& c, std::ostream* os) { *os << c.name; }
constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();

class PositionOverflow : public DirectParts, public testing::WithParamInterface<UnformablePosition> {};

TEST_P(PositionOverflow, ReadsAsAReferenceOutsideTheTable) {
  const UnformablePosition& c = GetParam();
  const std::int64_t idgr = group("WIDEREC", c.code, c.extent);
  place_n(idgr, {1, 1, 1}, 6);
  read_back();
  const std::array<std::int32_t, 3> set{feldok::catword::IPTAB, feldok::catword::NWALL2, feldok::catword::NWALL3};
  for (std::size_t k = 0; k < 3; ++k) {
    if (c.words[k] != 0) word(idgr, set[k]) = c.words[k];
  }
  const auto nref = static_cast<std::int32_t>(c.iref.size());
  for (const Member m : {Member::Grem73D, Member::Grem73R, Member::Grem73}) {
    const Piece p = read(m, "WIDEREC", c.iref, nref, 1, 4);
    EXPECT_EQ(p.status, 7305) << static_cast<int>(m);
    EXPECT_EQ(p.nw, -99);
    EXPECT_TRUE(p.guard_intact);
    EXPECT_EQ(fs.IERR, 0);
  }
  for (const bool dbl : {false, true}) {
    EXPECT_EQ(write(dbl, "WIDEREC", 6, c.iref, nref, 2, {-2}), 7305) << dbl;
    EXPECT_EQ(fs.IERR, 0);
  }
  select(kFile, "FELDOK", kFile, "FELDOK", 1);
  mark();
  EXPECT_EQ(read(Member::Grem73, "WIDEREC", c.iref, nref, 1, 4).status, 7305);
  EXPECT_EQ(write(true, "WIDEREC", 6, c.iref, nref, 2, {-2}), 7305);
  const std::vector<std::string> notes = printed();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("     Reference outside pointer table. IDGR: WIDEREC"), std::string::npos) << notes[0];
  EXPECT_NE(notes[1].find("     Reference outside pointer table. IDGR:WIDEREC"), std::string::npos) << notes[1];
}

INSTANTIATE_TEST_SUITE_P(
    Words, PositionOverflow,
    testing::Values(
        // the table's base at the top: base + 1
        UnformablePosition{"BaseAtTheTop", 101, {5, 0, 0}, {kTop, 0, 0}, {1}},
        // rows of 2^62 entries: (3 - 1) 2^62
        UnformablePosition{"RowPastTheTop", 102, {3, 4, 0}, {0, std::int64_t{1} << 62, 0}, {3, 1}},
        // a base near the top and a short offset: base + (2 - 1) 4 + 4
        UnformablePosition{"OffsetPastTheTop", 102, {3, 4, 0}, {kTop - 5, 0, 0}, {2, 4}},
        // planes of 2^32 rows of 2^31 entries: (2 - 1) 2^32 2^31
        UnformablePosition{"PlanePastTheTop", 103, {2, 3, 4}, {0, std::int64_t{1} << 32, std::int64_t{1} << 31},
                           {2, 1, 1}}),
    [](const testing::TestParamInfo<UnformablePosition>& info) { return std::string(info.param.name); });

// The writer's positions from the table's own word IDSEQ (a call with NREF 0 and reference 0 on a table,
// and any call of fewer than one reference on a temporary one) are checked the same way.
TEST_F(DirectParts, PREM73PositionFromIdseqPastTheTop) {
  const std::int64_t idgr = group("WIDEREC", 101, {5, 0, 0});
  place_n(idgr, {1, 0, 0}, 6);
  read_back();
  word(idgr, feldok::catword::IPTAB) = kTop;
  word(idgr, feldok::catword::IDSEQ) = 1;
  EXPECT_EQ(write(false, "WIDEREC", 6, {0}, 0, 2, {-2}), 7305);
  EXPECT_EQ(fs.IERR, 0);
  word(idgr, feldok::catword::NWALL) = -1;
  EXPECT_EQ(write(false, "WIDEREC", 6, {}, 0, 2, {-2}), 7305);
  EXPECT_EQ(fs.IERR, 0);
}

// ---- the part writers --------------------------------------------------------------------------------------

class PREM73Direct : public DirectParts, public testing::WithParamInterface<bool> {
 protected:
  bool dbl() const { return GetParam(); }
  void SetUp() override {
    DirectParts::SetUp();
    idgr = group("PARTREC", dbl() ? 201 : 101, {5, 0, 0});
    address = place_n(idgr, {1, 0, 0}, 1000);
    read_back();
  }
  std::int64_t idgr = 0, address = 0;
};

// A record of 1000 values written with NW 1500 from IP 1001: it moves to an area of 1500 whose length word
// is 1500, values 2 to 1000 copied over, the part at 1001 to 1500; the old area is given back.
TEST_P(PREM73Direct, ExtensionMovesTheRecord) {
  const std::vector<double> before = record("PARTREC", 1);
  ASSERT_EQ(before.size(), 1000u);
  EXPECT_EQ(write(dbl(), "PARTREC", 1500, {1}, 1, 1001, values(1001, 1500)), 0);
  const std::int64_t moved = entry_at(position(idgr, {1, 0, 0}));
  EXPECT_NE(moved, address);
  const std::vector<double> after = record("PARTREC", 1);
  ASSERT_EQ(after.size(), 1500u);
  EXPECT_EQ(after[0], 1500.0);
  EXPECT_EQ(std::vector<double>(after.begin() + 1, after.begin() + 1000),
            std::vector<double>(before.begin() + 1, before.end()));
  EXPECT_EQ(std::vector<double>(after.begin() + 1000, after.end()), values(1001, 1500));
  // The old area is free again: an area of its size is handed out there.
  std::int64_t f = kFile;
  EXPECT_EQ(dbl() ? feldok::IAMD03(fs, f, 1000) : feldok::IAMS03(fs, f, 1000), address);
}

// Within the record: the part lands at IP; past NWMAX nothing; IP one past the end is 7332; a type-5 group
// cannot grow (-7353) and its record stays.
TEST_P(PREM73Direct, PartsInsideTheRecord) {
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 999, {-1.5, -2.5}), 0);
  std::vector<double> r = record("PARTREC", 1);
  EXPECT_EQ(r[998], -1.5);
  EXPECT_EQ(r[999], -2.5);
  // Four values from 998 on: the record takes three of them.
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 998, {7, 8, 9, 10}), 0);
  r = record("PARTREC", 1);
  ASSERT_EQ(r.size(), 1000u);
  EXPECT_EQ(r[997], 7.0);
  EXPECT_EQ(r[999], 9.0);
  // Fewer values than the record has from IP on: they are written, 7304.
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 10, {-10}), 7304);
  EXPECT_EQ(record("PARTREC", 1)[9], -10.0);
  EXPECT_EQ(record("PARTREC", 1)[10], 11.25);
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 1001, {1}), 7332);
  EXPECT_EQ(write(dbl(), "PARTREC", 10, {1}, 1, 0, {1}), 7332);
  EXPECT_EQ(write(dbl(), "PARTREC", 10, {2}, 1, 1, {1}), 7306);
  EXPECT_EQ(write(dbl(), "PARTREC", 10, {6}, 1, 1, {1}), 7305);
  EXPECT_EQ(write(dbl(), "NOSUCH", 10, {1}, 1, 1, {1}), 7309);
  EXPECT_TRUE(printed_line("     Pointer table does not exist, IDGR:NOSUCH"));

  const std::int64_t chained = group("CHAINREC", dbl() ? 251 : 151, {2, 0, 0});
  place_n(chained, {1, 0, 0}, 12);
  EXPECT_EQ(write(dbl(), "CHAINREC", 20, {1}, 1, 13, values(13, 20)), -7353);
  EXPECT_TRUE(printed_line("     Data group type 5. IDGR: CHAINREC cannot be extended by PREM73"));
  EXPECT_EQ(record("CHAINREC", 1).size(), 12u);
}

// A call without reference values continues the record of this group's last call; the first call of a
// group, or one after a call on another group, gives 7305.
TEST_P(PREM73Direct, CallWithoutReferencesKeepsItsGroup) {
  const std::int64_t other = group("OTHERREC", dbl() ? 201 : 101, {5, 0, 0});
  place_n(other, {1, 0, 0}, 6);
  // (7304: a part of one value into a longer record.)
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {}, 7, 5, {-5}), 7305);
  EXPECT_EQ(write(dbl(), "OTHERREC", 6, {1}, 1, 2, {-2}), 7304);
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {}, 7, 5, {-5}), 7305);
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 2, {-2}), 7304);
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {}, 7, 5, {-5}), 7304);
  EXPECT_EQ(record("PARTREC", 1)[4], -5.0);
  EXPECT_EQ(record("OTHERREC", 1)[1], -2.0);
}

// The table states: a temporary table (word 4 = -1) takes reference 1 directly and offers its position in
// word 8 for more references; word 4 = 0 is no table; below -1 the last call's position.
TEST_P(PREM73Direct, PositionByTableState) {
  word(idgr, feldok::catword::NWALL) = -1;
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 3, {-3}), 7304);
  word(idgr, feldok::catword::IPSEQ) = position(idgr, {1, 0, 0});
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {9, 9}, 2, 4, {-4}), 7304);
  word(idgr, feldok::catword::NWALL) = -2;
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {}, 0, 6, {-6}), 7304);
  word(idgr, feldok::catword::NWALL) = 0;
  EXPECT_EQ(write(dbl(), "PARTREC", 1000, {1}, 1, 7, {-7}), 7305);
  word(idgr, feldok::catword::NWALL) = 5;
  const std::vector<double> r = record("PARTREC", 1);
  EXPECT_EQ(r[2], -3.0);
  EXPECT_EQ(r[3], -4.0);
  EXPECT_EQ(r[5], -6.0);
  EXPECT_EQ(r[6], 7.25);
}

// Each library call of the 1000 -> 1500 extension failed in turn. Up to the new address in the table the
// record reads back with its 1000 values and the account is as before; a failure of the old area's
// release leaves the record moved, with its 1000 values, and reported.
TEST_P(PREM73Direct, ExtensionFailingAtEachLibraryCall) {
  const std::vector<double> before = record("PARTREC", 1);
  const std::vector<std::string> account = account_dump();
  std::vector<std::int32_t> statuses;
  for (int n = 1;; ++n) {
    rc.parts.fail_after(n);
    const std::int32_t st = write(dbl(), "PARTREC", 1500, {1}, 1, 1001, values(1001, 1500));
    rc.parts.fail_after(0);
    if (st == 0) {
      ASSERT_GT(n, 8);
      break;
    }
    statuses.push_back(st);
    ASSERT_LT(fs.IERR, 0) << n;
    fs.IERR = 0;
    if (st == -7328) {
      // The new area holds the record's 1000 values and the new length; the part was not written.
      const Piece moved = read(Member::Grem73D, "PARTREC", {1}, 1, 1, 1000);
      ASSERT_EQ(moved.status, 7304);
      EXPECT_EQ(moved.v[0], 1500.0);
      EXPECT_EQ(std::vector<double>(moved.v.begin() + 1, moved.v.end()), std::vector<double>(before.begin() + 1, before.end()));
      // Put the record back for the next try.
      set_entry(position(idgr, {1, 0, 0}), address);
      continue;
    }
    const std::vector<double> r = record("PARTREC", 1);
    EXPECT_EQ(r, before) << "failure " << n << " status " << st;
    EXPECT_EQ(account_dump(), account) << "failure " << n;
  }
  // allocation, length word, four copies of a read and a write, the address, the release
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{-7318, -7315, -7325, -7315, -7325, -7315, -7325, -7315, -7325, -7315,
                                                 -7314, -7328}));
}

// The part copy of a long record into a direct-access file: the record writer writes its first 1028
// values (7304), the part writer the pieces from 1029 and 2053 on; the part reader gives the record back
// value for value in the group's precision.
TEST_P(PREM73Direct, RecordWrittenInPartsReadsBack) {
  const std::int64_t big = group("BIGREC", dbl() ? 201 : 101, {2, 0, 0});
  (void)big;
  const std::int32_t n = dbl() ? 2600 : 3000;
  std::vector<double> whole{static_cast<double>(n), 2.0};
  for (std::int32_t k = 3; k <= n; ++k) whole.push_back(dbl() ? 1.0 / k : static_cast<double>(static_cast<float>(1.0 / k)));
  std::int32_t ndim = 1028, st = -99;
  if (dbl()) {
    feldok::PRES73_D(rc, "BIGREC", n, whole, ndim, st);
  } else {
    const std::vector<float> f(whole.begin(), whole.end());
    feldok::PRES73_R(rc, "BIGREC", n, std::span<const float>(f.data(), 1028), ndim, st);
  }
  ASSERT_EQ(st, 7304);
  std::vector<std::int32_t> starts;
  for (std::int32_t at = 1029; at <= n; at += 1024) {
    starts.push_back(at);
    const std::int32_t m = std::min(1024, n - at + 1);
    const std::vector<double> piece(whole.begin() + (at - 1), whole.begin() + (at - 1) + m);
    const std::int32_t wst = write(dbl(), "BIGREC", n, {2}, 1, at, piece);
    EXPECT_EQ(wst, at + 1024 <= n ? 7304 : 0) << at;
  }
  EXPECT_EQ(starts, (std::vector<std::int32_t>{1029, 2053}));
  std::vector<double> back;
  for (std::int32_t ip = 1; ip <= n; ip += 1024) {
    const Piece p = read(dbl() ? Member::Grem73D : Member::Grem73R, "BIGREC", {2}, 1, ip, 1024);
    ASSERT_TRUE(p.status == 0 || p.status == 7304) << p.status;
    ASSERT_TRUE(p.guard_intact);
    back.insert(back.end(), p.v.begin(), p.v.begin() + p.nw);
  }
  EXPECT_EQ(back, whole);
}

INSTANTIATE_TEST_SUITE_P(Precisions, PREM73Direct, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PREM73D" : "PREM73");
                         });

}  // namespace
}  // namespace testsupport
