// GREM73_D, GREM73_R, GREM73, PREM73 and PREM73_D on JXT and JXB files: the parts of a record that the
// record readers and writers left unfinished, the golden files of the parts written, and every buffer
// guarded by a sentinel one element past NWMAX.
// The golden files change only through the update run: UPDATE_GOLDEN=1 writes them anew into the tree,
// and their diff is reviewed.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "feldok/results/part_records.hpp"
#include "platform/word_order.hpp"
#include "tests/feldok/results/sequential_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {
namespace {

constexpr std::int32_t kPredefined = 7309;
constexpr std::int32_t kCut = 7304;
constexpr float kSentinelF = -777.25f;
constexpr double kSentinelD = -777.125;

enum class Member { Grem73D, Grem73R, Grem73 };
std::string member_name(const testing::TestParamInfo<Member>& info) {
  return info.param == Member::Grem73D ? "GREM73D" : info.param == Member::Grem73R ? "GREM73R" : "GREM73";
}

// Value k of a record: exact in single precision, different at every position.
double value_at(std::int64_t k) { return static_cast<double>(static_cast<float>(k + 0.25 * (k % 7))); }

std::vector<double> counted(std::int32_t n) {
  std::vector<double> v{static_cast<double>(n)};
  for (std::int32_t k = 2; k <= n; ++k) v.push_back(value_at(k));
  return v;
}

// The packed units of three text lines of 72 characters.
std::vector<double> three_lines() {
  std::vector<double> units;
  for (const char* line : {"FIRST LINE OF THE DATE RECORD", "SECOND LINE", "THIRD LINE, THE LAST"}) {
    std::string t(line);
    t.resize(72, ' ');
    const auto p = packed_text(t);
    units.insert(units.end(), p.begin(), p.end());
  }
  return units;
}

std::string unpacked(const std::vector<double>& units, std::size_t at) {
  std::vector<std::int32_t> w;
  for (std::size_t i = at; i < units.size() && i < at + 19; ++i) {
    w.push_back(std::bit_cast<std::int32_t>(static_cast<float>(units[i])));
  }
  std::array<char, 72> text{};
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(text, nchar, w, nword, 2);
  std::string s(text.data(), text.size());
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// One part read: what came back, in double precision, the buffer guarded one element past NWMAX.
struct Piece {
  std::int32_t nw = -99;
  std::int32_t status = -99;
  std::int32_t nwmax = 0;
  std::vector<double> v;
  bool guard_intact = true;
};

class PartFiles : public SequentialFiles {
 protected:
  Piece read_part(Member m, std::int32_t ip, std::int32_t nwmax, const std::string& name) {
    Piece p;
    p.nwmax = nwmax;
    const std::vector<std::int32_t> iref{0};
    const std::size_t n = static_cast<std::size_t>(nwmax);
    if (m == Member::Grem73D) {
      std::vector<double> a(n + 1, kSentinelD);
      feldok::GREM73_D(rc, name, p.nw, iref, 0, ip, a, p.nwmax, p.status);
      p.guard_intact = a[n] == kSentinelD;
      p.v.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
      std::vector<float> a(n + 1, kSentinelF);
      if (m == Member::Grem73R) {
        feldok::GREM73_R(rc, name, p.nw, iref, 0, ip, a, p.nwmax, p.status);
      } else {
        feldok::GREM73(rc, name, p.nw, iref, 0, ip, a, p.nwmax, p.status);
      }
      p.guard_intact = a[n] == kSentinelF;
      p.v.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return p;
  }

  // A part written: the values in a buffer one element longer than NWMAX whose last element is a
  // sentinel that must never reach the file.
  std::int32_t write_part(bool dbl, const std::string& name, std::int32_t nw, const std::vector<double>& v,
                          std::int32_t nwmax, std::int32_t* nwmax_out = nullptr) {
    std::int32_t st = -99, room = nwmax;
    const std::vector<std::int32_t> iref{0};
    if (dbl) {
      std::vector<double> a(v);
      a.resize(static_cast<std::size_t>(nwmax), 0.0);
      a.push_back(kSentinelD);
      feldok::PREM73_D(rc, name, nw, iref, 0, 1, a, room, st);
    } else {
      std::vector<float> a(v.begin(), v.end());
      a.resize(static_cast<std::size_t>(nwmax), 0.0f);
      a.push_back(kSentinelF);
      feldok::PREM73(rc, name, nw, iref, 0, 1, a, room, st);
    }
    if (nwmax_out != nullptr) *nwmax_out = room;
    return st;
  }

  // The records of a JXB file, their frames taken off.
  static std::vector<std::string> records(const std::string& bytes) {
    std::vector<std::string> r;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
      const auto len = platform::file_value<std::uint32_t>(reinterpret_cast<const std::byte*>(bytes.data()) + at);
      r.push_back(bytes.substr(at + 4, len));
      at += len + 8;
    }
    return r;
  }
  static std::vector<float> floats(const std::string& rec, std::size_t from) {
    std::vector<float> f((rec.size() - from) / 4);
    platform::from_file_order(reinterpret_cast<const std::byte*>(rec.data()) + from, std::span<float>(f));
    return f;
  }
  static std::vector<double> doubles(const std::string& rec, std::size_t from) {
    std::vector<double> d((rec.size() - from) / 8);
    platform::from_file_order(reinterpret_cast<const std::byte*>(rec.data()) + from, std::span<double>(d));
    return d;
  }

  bool printed_line(std::string_view text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  void compare_golden(const std::string& file, const std::string& golden) {
    const std::string path = std::string(testsupport::fixtures_dir()) + "/feldok_results/" + golden;
    const std::string made = read_file(file);
    if (std::getenv("UPDATE_GOLDEN") != nullptr) write_file(path, made);
    EXPECT_EQ(made, read_file(path)) << "differs from " << path;
  }
};

// ---- the part readers on sequential files ----------------------------------------------------------------

class GREM73Members : public PartFiles, public testing::WithParamInterface<Member> {};

// A JXT type-0 record of 15 values read with MAXW 4 leaves 11 unread: NWMAX 9 takes two whole lines (8
// values, 3 left) after NWMAX 3, which cannot take a line, gave -7304; then the last 3 come back with the
// look-up's 7309.
TEST_P(GREM73Members, FormattedCountedRecordInWholeLines) {
  open_output(true, "PARTS.JXT");
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(15)), 0);
  ASSERT_EQ(write(Writer::Pres73, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  const Got first = read(Reader::Grec73, 4);
  ASSERT_EQ(first.status, kCut);
  ASSERT_EQ(in().ahead_single(1), 11.0f);

  Piece p = read_part(GetParam(), 5, 3, "CPDATA");
  EXPECT_EQ(p.status, -kCut);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(in().ahead_single(1), 11.0f);

  p = read_part(GetParam(), 5, 9, "CPDATA");
  EXPECT_EQ(p.status, kCut);
  EXPECT_EQ(p.nw, 8);
  EXPECT_TRUE(p.guard_intact);
  for (std::int32_t k = 0; k < 8; ++k) EXPECT_EQ(p.v[static_cast<std::size_t>(k)], value_at(5 + k)) << k;
  EXPECT_EQ(in().ahead_single(1), 3.0f);

  p = read_part(GetParam(), 13, 100, "CPDATA");
  EXPECT_EQ(p.status, kPredefined);
  EXPECT_EQ(p.nw, 3);
  EXPECT_EQ(std::vector<double>(p.v.begin(), p.v.begin() + 3),
            (std::vector<double>{value_at(13), value_at(14), value_at(15)}));
  EXPECT_EQ(in().ahead_single(1), 0.0f);
  EXPECT_EQ(read(Reader::Grec73).status, 7301);
}

// A JXB type-0 record with 2500 values unread, record size 1024, NWMAX 2048: two physical records, 7304,
// 452 left; the next call returns the 452.
TEST_P(GREM73Members, UnformattedCountedRecordInWholeRecords) {
  open_output(false, "PARTS.JXB");
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(2504)), 0);
  reopen_as_input();
  in().record_size = 1024;
  ASSERT_EQ(read(Reader::Grec73, 4).status, kCut);
  ASSERT_EQ(in().ahead_single(1), 2500.0f);

  Piece p = read_part(GetParam(), 5, 2048, "CPDATA");
  EXPECT_EQ(p.status, kCut);
  EXPECT_EQ(p.nw, 2048);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(p.v.front(), value_at(5));
  EXPECT_EQ(p.v.back(), value_at(2052));
  EXPECT_EQ(in().ahead_single(1), 452.0f);

  p = read_part(GetParam(), 2053, 2048, "CPDATA");
  EXPECT_EQ(p.status, kPredefined);
  EXPECT_EQ(p.nw, 452);
  EXPECT_EQ(p.v[451], value_at(2504));
  EXPECT_EQ(in().ahead_single(1), 0.0f);
}

// With less room than one record of the record size nothing is read: -7304.
TEST_P(GREM73Members, UnformattedRecordLargerThanTheRoomIsRefused) {
  open_output(false, "PARTS.JXB");
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(2504)), 0);
  reopen_as_input();
  in().record_size = 1024;
  ASSERT_EQ(read(Reader::Grec73, 4).status, kCut);
  const Piece p = read_part(GetParam(), 5, 1000, "CPDATA");
  EXPECT_EQ(p.status, -kCut);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(in().ahead_single(1), 2500.0f);
  EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM GREM73"));
}

// A type-3 record with two continuation lines left, followed by another record: 8 values, NW = IP + 7,
// the next record's first line kept as read-ahead; a call that meets a first line at once answers 7332.
TEST_P(GREM73Members, LinesUpToTheNextRecord) {
  open_output(true, "PARTS.JXT");
  ASSERT_EQ(write(Writer::Pres73, "GNODE", counted(13)), 0);
  ASSERT_EQ(write(Writer::Pres73, "GNODE", counted(5)), 0);
  ASSERT_EQ(write(Writer::Pres73, "GNODE", counted(5)), 0);
  reopen_as_input();
  Got g = read(Reader::Grec73, 5);
  ASSERT_EQ(g.status, kCut);
  ASSERT_EQ(g.nw, 5);

  Piece p = read_part(GetParam(), 6, 100, "GNODE");
  EXPECT_EQ(p.status, kPredefined);
  EXPECT_EQ(p.nw, 6 + 7);
  EXPECT_TRUE(p.guard_intact);
  for (std::int32_t k = 0; k < 8; ++k) EXPECT_EQ(p.v[static_cast<std::size_t>(k)], value_at(6 + k)) << k;
  EXPECT_EQ(in().pending_name.view(), "GNODE   ");

  // The next record comes from the read-ahead.
  g = read(Reader::Grec73, 5);
  ASSERT_EQ(g.status, kCut);
  ASSERT_EQ(g.nw, 5);
  p = read_part(GetParam(), 6, 100, "GNODE");
  EXPECT_EQ(p.status, 7332);
  EXPECT_EQ(in().pending_name.view(), "GNODE   ");
  g = read(Reader::Grec73);
  EXPECT_EQ(g.status, kPredefined);
  EXPECT_EQ(g.nw, 5);
  EXPECT_EQ(g.q[4], static_cast<float>(value_at(5)));
}

// Room for less than one line of four values: 7304 at once with NWMAX 0.
TEST_P(GREM73Members, LinesNeedRoomForFour) {
  open_output(true, "PARTS.JXT");
  ASSERT_EQ(write(Writer::Pres73, "GNODE", counted(13)), 0);
  reopen_as_input();
  ASSERT_EQ(read(Reader::Grec73, 5).status, kCut);
  const Piece p = read_part(GetParam(), 6, 3, "GNODE");
  EXPECT_EQ(p.status, kCut);
  EXPECT_EQ(p.nwmax, 0);
  EXPECT_TRUE(p.guard_intact);
}

INSTANTIATE_TEST_SUITE_P(Members, GREM73Members,
                         testing::Values(Member::Grem73D, Member::Grem73R, Member::Grem73), member_name);

// A three-line DATE read with room for one line by the record reader leaves lines 2 and 3: room for one
// line takes line 2 (7304, read-ahead (3, 3)); room for less than a line gives -7304; then line 3 and the
// end (read-ahead 0, 0).
class GREM73Texts : public PartFiles, public testing::WithParamInterface<Member> {};

TEST_P(GREM73Texts, LinesTakenOnlyWhenTheyFit) {
  open_output(true, "TEXT.JXT");
  std::vector<double> date{0, 1, 0, 3, 72};
  const std::vector<double> units = three_lines();
  date.insert(date.end(), units.begin(), units.end());
  date[0] = static_cast<double>(date.size());
  ASSERT_EQ(write(Writer::Pres73, "DATE", date), 0);
  reopen_as_input();
  const Got g = read(Reader::Grec73, 5 + 19);
  ASSERT_EQ(g.status, kCut);
  ASSERT_EQ(in().ahead_single(3), 2.0f);
  ASSERT_EQ(in().ahead_single(4), 3.0f);

  Piece p = read_part(GetParam(), 25, 18, "DATE");
  EXPECT_EQ(p.status, -kCut);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(in().ahead_single(3), 2.0f);

  p = read_part(GetParam(), 25, 19 + 18, "DATE");
  EXPECT_EQ(p.status, kCut);
  EXPECT_EQ(p.nw, 19);
  EXPECT_EQ(p.nwmax, 19);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(unpacked(p.v, 0), "SECOND LINE");
  EXPECT_EQ(in().ahead_single(3), 3.0f);
  EXPECT_EQ(in().ahead_single(4), 3.0f);

  p = read_part(GetParam(), 44, 100, "DATE");
  EXPECT_EQ(p.status, kPredefined);
  EXPECT_EQ(p.nw, 19);
  EXPECT_EQ(unpacked(p.v, 0), "THIRD LINE, THE LAST");
  EXPECT_EQ(in().ahead_single(3), 0.0f);
  EXPECT_EQ(in().ahead_single(4), 0.0f);
  // Nothing is left: the next part reads nothing.
  p = read_part(GetParam(), 63, 100, "DATE");
  EXPECT_EQ(p.nw, 0);
}

INSTANTIATE_TEST_SUITE_P(Members, GREM73Texts, testing::Values(Member::Grem73R, Member::Grem73), member_name);

TEST_F(PartFiles, GREM73DRefusesTextsOfSequentialFiles) {
  open_output(false, "TEXT.JXB");
  std::vector<double> date{0, 1, 0, 3, 72};
  const std::vector<double> units = three_lines();
  date.insert(date.end(), units.begin(), units.end());
  date[0] = static_cast<double>(date.size());
  ASSERT_EQ(write(Writer::Pres73, "DATE", date), 0);
  reopen_as_input();
  ASSERT_EQ(read(Reader::Grec73, 5 + 19).status, kCut);
  const Piece p = read_part(Member::Grem73D, 25, 100, "DATE");
  EXPECT_EQ(p.status, -7339);
  EXPECT_TRUE(printed_line("     Impossible data group type. IDGR: DATE"));
  EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM GREM73_D, ERROR FLAG = -7339"));
}

// At width 24 a JXB part comes back in double precision, every bit of it.
TEST_F(PartFiles, GREM73DKeepsDoublePrecision) {
  open_output(false, "WIDE.JXB");
  ASSERT_EQ(write(Writer::Pres73, "FORMAT24", {2, 24.16, 0, 0}), 0);
  std::vector<double> v{12};
  for (std::int32_t k = 2; k <= 12; ++k) v.push_back(1.0 / k);
  ASSERT_EQ(write(Writer::Pres73D, "CPDATA", v), 0);
  reopen_as_input();
  in().record_size = 1024;
  ASSERT_EQ(read(Reader::Grec73).status, 7354);
  ASSERT_EQ(read(Reader::Grec73, 4).status, kCut);
  const Piece p = read_part(Member::Grem73D, 5, 20, "CPDATA");
  EXPECT_EQ(p.nw, 8);
  for (std::int32_t k = 0; k < 8; ++k) EXPECT_EQ(p.v[static_cast<std::size_t>(k)], 1.0 / (5 + k)) << k;
}

// A JXB file without a record size continues a type-0 record in records of a blank name and four values:
// the part reader takes them four at a time, a record with a name ends the record.
TEST_F(PartFiles, GREM73UnformattedWithoutRecordSize) {
  open_output(false, "NAMES.JXB");
  out().record_size = 0;
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(14)), 0);
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(4)), 0);
  reopen_as_input();
  ASSERT_EQ(read(Reader::Grec73, 4).status, kCut);
  ASSERT_EQ(in().ahead_single(1), 10.0f);
  Piece p = read_part(Member::Grem73, 5, 9, "CPDATA");
  EXPECT_EQ(p.status, kCut);
  EXPECT_EQ(p.nw, 8);
  EXPECT_TRUE(p.guard_intact);
  EXPECT_EQ(in().ahead_single(1), 2.0f);
  p = read_part(Member::Grem73, 13, 9, "CPDATA");
  EXPECT_EQ(p.status, kPredefined);
  EXPECT_EQ(p.nw, 2);
  EXPECT_EQ(p.v[1], value_at(14));
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.nw, 4);
}

// ---- the part writers on sequential files ----------------------------------------------------------------

// JXT: a part of 10 values makes three lines, the last with two values; 1024 values with NWMAX 1024 make
// 256 lines and answer 7304 (a part as long as the buffer is taken as cut).
TEST_F(PartFiles, PREM73FormattedPartsMatchGolden) {
  open_output(true, "PARTS.JXT");
  std::int32_t ndim = 4;
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(1038), -1, &ndim, 4), kCut);
  std::vector<double> part;
  for (std::int32_t k = 5; k <= 14; ++k) part.push_back(value_at(k));
  std::int32_t nwmax = 0;
  EXPECT_EQ(write_part(false, "CPDATA", 10, part, 1024, &nwmax), 0);
  EXPECT_EQ(nwmax, 1024);
  part.clear();
  for (std::int32_t k = 15; k <= 1038; ++k) part.push_back(value_at(k));
  EXPECT_EQ(write_part(false, "CPDATA", 1024, part, 1024, &nwmax), kCut);
  EXPECT_EQ(nwmax, 1024);
  ASSERT_EQ(write(Writer::Pres73, "IEND", {2, 0, 0, 0}), 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  compare_golden("PARTS.JXT", "part_records.jxt");

  const std::vector<std::string> l = read_lines("PARTS.JXT");
  ASSERT_EQ(l.size(), 1u + 3u + 256u + 1u);
  // value_at(k) = k + (k mod 7) / 4
  EXPECT_EQ(l[1], "          6.25000000E+00  7.50000000E+00  7.00000000E+00  8.25000000E+00");
  EXPECT_EQ(l[3], "          1.45000000E+01  1.40000000E+01");
  EXPECT_EQ(l[259], "          1.03650000E+03  1.03600000E+03  1.03725000E+03  1.03850000E+03");
  EXPECT_EQ(l.back().substr(0, 4), "IEND");
}

// JXB: a type-3 part of 6 values is two records of a blank name and four values, the second 5, 6, 0, 0;
// a type-0 part of 2500 values with NWMAX 2048 is two records of 1024 reals, 7304 and NWMAX 2048; PREM73_D
// at width 24 writes 8-byte values, each from its own position.
TEST_F(PartFiles, PREM73UnformattedPartsMatchGolden) {
  open_output(false, "PARTS.JXB");
  std::int32_t nwmax = 0;
  EXPECT_EQ(write_part(false, "GNODE", 6, {1, 2, 3, 4, 5, 6}, 6, &nwmax), 0);
  std::vector<double> part;
  for (std::int32_t k = 1; k <= 2500; ++k) part.push_back(value_at(k));
  part.resize(2048);
  EXPECT_EQ(write_part(false, "CPDATA", 2500, part, 2048, &nwmax), kCut);
  EXPECT_EQ(nwmax, 2048);
  ASSERT_EQ(write(Writer::Pres73, "FORMAT24", {2, 24.16, 0, 0}), 0);
  ASSERT_EQ(out().width(), 24);
  EXPECT_EQ(write_part(true, "CPDATA", 3, {1.0 / 3.0, 2.0 / 3.0, 1e-300}, 3, &nwmax), 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  compare_golden("PARTS.JXB", "part_records.jxb");

  const std::vector<std::string> r = records(read_file("PARTS.JXB"));
  ASSERT_EQ(r.size(), 2u + 2u + 1u + 1u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(r[i].size(), 24u);
    EXPECT_EQ(r[i].substr(0, 8), "        ");
  }
  EXPECT_EQ(floats(r[0], 8), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats(r[1], 8), (std::vector<float>{5, 6, 0, 0}));
  EXPECT_EQ(r[2].size(), 4096u);
  EXPECT_EQ(r[3].size(), 4096u);
  EXPECT_EQ(floats(r[3], 0).back(), static_cast<float>(value_at(2048)));
  EXPECT_EQ(doubles(r[5], 0), (std::vector<double>{1.0 / 3.0, 2.0 / 3.0, 1e-300}));
}

// The parts written by PREM73 after a first part of PRES73 read back through GREC73 and GREM73 as the
// record that was cut: a 3000-value type-0 record in JXT and JXB.
class PREM73RoundTrip : public PartFiles, public testing::WithParamInterface<bool> {};

TEST_P(PREM73RoundTrip, RecordCutIntoPartsReadsBackWhole) {
  const bool formatted = GetParam();
  open_output(formatted, formatted ? "BIG.JXT" : "BIG.JXB");
  const std::vector<double> whole = counted(3000);
  std::int32_t ndim = 1028;
  ASSERT_EQ(write(Writer::Pres73R, "CPDATA", whole, -1, &ndim, 1028), kCut);
  std::int64_t at = ndim + 1;
  while (at <= 3000) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(1024, 3000 - at + 1));
    std::vector<double> part(whole.begin() + (at - 1), whole.begin() + (at - 1) + n);
    std::int32_t nwmax = 0;
    const std::int32_t st = write_part(false, "CPDATA", n, part, 1024, &nwmax);
    ASSERT_TRUE(st == 0 || st == kCut) << st;
    at += nwmax < n ? nwmax : n;
  }
  ASSERT_EQ(write(Writer::Pres73, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  in().record_size = formatted ? 0 : 1024;
  std::vector<double> back;
  Got g = read(Reader::Grec73, 1028);
  ASSERT_EQ(g.status, kCut);
  back.assign(g.q.begin(), g.q.end());
  std::int32_t st = kCut;
  while (st == kCut) {
    const Piece p = read_part(Member::Grem73, static_cast<std::int32_t>(back.size()) + 1, 1024, "CPDATA");
    ASSERT_TRUE(p.guard_intact);
    st = p.status;
    back.insert(back.end(), p.v.begin(), p.v.begin() + p.nw);
  }
  EXPECT_EQ(st, kPredefined);
  EXPECT_EQ(back, whole);
  EXPECT_EQ(read(Reader::Grec73).status, 7301);
}

INSTANTIATE_TEST_SUITE_P(Forms, PREM73RoundTrip, testing::Values(true, false));

// A type-3 record copied in parts: the reader's NW of such a part is the position of its last value, the
// writer takes the part's number of values, NW - IP + 1, as a copier hands it; the record reads back whole.
// Handed the reader's NW as it is, the writer would take values past the part.
TEST_F(PartFiles, PREM73LinesCopiedFromTheReadersPart) {
  open_output(true, "IN.JXT");
  ASSERT_EQ(write(Writer::Pres73, "GNODE", counted(21)), 0);
  ASSERT_EQ(write(Writer::Pres73, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  const Got first = read(Reader::Grec73, 9);
  ASSERT_EQ(first.status, kCut);
  ASSERT_EQ(first.nw, 9);
  const Piece p = read_part(Member::Grem73, 10, 100, "GNODE");
  ASSERT_EQ(p.nw, 21);
  ASSERT_EQ(fc.io.close(kUnit), 0);

  open_output(true, "OUT.JXT");
  std::int32_t ndim = 9;
  std::vector<double> head(first.q.begin(), first.q.end());
  head[0] = 21;
  ASSERT_EQ(write(Writer::Pres73, "GNODE", head, 21, &ndim, 9), kCut);
  std::int32_t nwmax = 100, st = -99;
  const std::vector<std::int32_t> iref{0};
  const std::vector<float> part(p.v.begin(), p.v.end());
  feldok::PREM73(rc, "GNODE", p.nw - 10 + 1, iref, 0, 10, part, nwmax, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  EXPECT_EQ(read_lines("OUT.JXT").size(), 5u);
  open_input(true, "OUT.JXT");
  const Got back = read(Reader::Grec73);
  EXPECT_EQ(back.nw, 21);
  for (std::int32_t k = 2; k <= 21; ++k) EXPECT_EQ(back.q[static_cast<std::size_t>(k - 1)], static_cast<float>(value_at(k))) << k;
}

// Texts: the packed lines of the part are written while they lie within NWMAX; with room for none -7304.
TEST_F(PartFiles, PREM73TextLinesOnlyWhenTheyFit) {
  open_output(true, "TEXT.JXT");
  const std::vector<double> units = three_lines();
  std::int32_t nwmax = 0;
  EXPECT_EQ(write_part(false, "DATE", 57, units, 18, &nwmax), -kCut);
  EXPECT_TRUE(read_file("TEXT.JXT").empty());
  EXPECT_EQ(write_part(false, "DATE", 57, units, 19 + 18, &nwmax), kCut);
  EXPECT_EQ(nwmax, 19);
  EXPECT_EQ(write_part(false, "DATE", 38, std::vector<double>(units.begin() + 19, units.end()), 38, &nwmax), 0);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::vector<std::string> l = read_lines("TEXT.JXT");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].substr(0, 29), "FIRST LINE OF THE DATE RECORD");
  EXPECT_EQ(l[0].size(), 72u);
  EXPECT_EQ(l[2].substr(0, 20), "THIRD LINE, THE LAST");
}

// The refusals of the writers: texts for PREM73_D, IRECSIZE, a record size of 0, and a part longer than
// NWMAX whose NWMAX holds no whole record; nothing is written. A part of NW <= NWMAX is written whole.
struct Refusal {
  bool dbl;
  bool formatted;
  const char* name;
  std::int32_t nw, nwmax, record_size;
  std::int32_t status;
  std::size_t records;  // records (JXB) or lines (JXT) written
};
class PREM73Refusals : public PartFiles, public testing::WithParamInterface<Refusal> {};

TEST_P(PREM73Refusals, StatusAndWhatIsWritten) {
  const Refusal& c = GetParam();
  open_output(c.formatted, "OUT.SEQ");
  out().record_size = c.record_size;
  std::vector<double> v;
  for (std::int32_t k = 1; k <= c.nwmax; ++k) v.push_back(value_at(k));
  EXPECT_EQ(write_part(c.dbl, c.name, c.nw, v, c.nwmax), c.status);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::string bytes = read_file("OUT.SEQ");
  EXPECT_EQ(c.formatted ? read_lines("OUT.SEQ").size() : records(bytes).size(), c.records);
  if (c.status < 0) {
    EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM PREM73, ERROR FLAG ="));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PREM73Refusals,
    testing::Values(Refusal{true, true, "DATE", 19, 19, 0, -7339, 0}, Refusal{true, false, "TDNODE", 19, 19, 1024, -7339, 0},
                    Refusal{false, false, "IRECSIZE", 4, 4, 1024, -7339, 0},
                    Refusal{false, false, "CPDATA", 10, 10, 0, -7317, 0},
                    Refusal{false, false, "CPDATA", 2000, 1000, 1024, -kCut, 0},
                    Refusal{false, false, "CPDATA", 10, 20, 1024, 0, 1},
                    Refusal{false, false, "CPDATA", 1500, 1024, 1024, kCut, 1},
                    Refusal{false, true, "CPDATA", 7, 4, 0, kCut, 1}, Refusal{false, true, "CPDATA", 3, 4, 0, 0, 1}));

}  // namespace
}  // namespace testsupport
