// MRES73 through a direct-access file: the M-files of the fixtures and long records copied into the
// MD-file and back, the option digit and the number width of a copy from a direct-access input.
#include "feldok/results/results_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/table_words.hpp"
#include "platform/word_order.hpp"
#include "tests/feldok/results/copy_fixture.hpp"

namespace {

// The 64-bit patterns of values, so that -0.0 and 0.0 differ.
std::vector<std::int64_t> bits_of(const std::vector<double>& v) {
  std::vector<std::int64_t> b;
  for (const double x : v) b.push_back(std::bit_cast<std::int64_t>(x));
  return b;
}

using testsupport::CopyFiles;
using testsupport::fixture;
using testsupport::read_file;
using testsupport::read_lines;
using testsupport::record_lengths;
using testsupport::write_file;

// ---- through a direct-access file --------------------------------------------------------------------------

// The M-files of the fixtures copied into the direct-access file and back: the end status 7301 of "IEND"
// 2 stays the copy's status on a direct-access output (no "IEND" is written there), and the copy back
// gives the file again, but for its end record ("IEND" 1.0).
struct FixtureCase {
  std::string_view file;
  bool formatted;
};
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
class CopyFixtures : public CopyFiles, public testing::WithParamInterface<FixtureCase> {};

TEST_P(CopyFixtures, ThroughDirectAccessAndBackIsTheSameFile) {
  const FixtureCase c = GetParam();
  write_file("IN", read_file(fixture(c.file)));
  ASSERT_EQ(copy_from("IN", c.formatted), 7301);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT", c.formatted), 0);
  std::string want = read_file(fixture(c.file));
  if (c.formatted) {
    const std::string two = "IEND                2.00", one = "IEND                1.00";
    const std::size_t at = want.rfind(two);
    ASSERT_EQ(at, want.rfind('\n', want.size() - 2) + 1);
    want.replace(at, one.size(), one);
  } else {
    platform::put_file_value(1.0f, reinterpret_cast<std::byte*>(want.data() + want.size() - 4 - 16));
  }
  EXPECT_EQ(read_file("OUT"), want);
}

INSTANTIATE_TEST_SUITE_P(MRES73, CopyFixtures,
                         testing::Values(FixtureCase{"M21.JXT", true}, FixtureCase{"M21.JXB", false},
                                         FixtureCase{"M21_DOUBLE.JXT", true}, FixtureCase{"M21_DOUBLE.JXB", false}));

// Records longer than the buffer: a type-2 record of 3001 values (a whole part of 1025), a type-0 record of
// 3000 values (1028) and two records of 2600 values of a double-precision group (203) go into the
// direct-access file and back, part by part from positions 1029 and 2053 (2050 for the type-2 record),
// and the sequential file comes back byte for byte.
class LongRecords : public CopyFiles, public testing::WithParamInterface<bool> {
 protected:
  static std::vector<double> record(std::int32_t n, double ref, double base, double step) {
    std::vector<double> v(static_cast<std::size_t>(n));
    v[0] = n;
    v[1] = ref;
    for (std::int32_t k = 3; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = base + step * k;
    return v;
  }
  void write_input(const std::string& path, bool formatted) {
    open_unit(kOut, path, "NEW", formatted);
    select(0, "DEFAULT", kOut, form(formatted));
    if (!formatted) {
      ASSERT_EQ(put("IRECSIZE", {2, 1024, 0, 0}), 0);
    }
    ASSERT_EQ(put("GCOORD", record(3001, 1, 0.25, 0.5)), 0);
    ASSERT_EQ(put("AMATRIX", record(3000, 1, -7.0, 0.125)), 0);
    ASSERT_EQ(table("AMDDISP", {1, 2, 1}, 203), 0);
    for (double node : {1.0, 2.0}) {
      std::vector<double> v = record(2600, 1, 1000.0 * node, 1.0 / 64);
      v[2] = node;
      v[3] = 1;
      ASSERT_EQ(put("AMDDISP", v, true), 0);
    }
    ASSERT_EQ(put("FORMAT16", {2, 16.8f}), 0);
    rc.output().number_width = 16;
    ASSERT_EQ(put("IEND", {1, 0, 0, 0}), 0);
    ASSERT_EQ(fc.io.close(kOut), 0);
  }
};

TEST_P(LongRecords, GoPartByPartThroughDirectAccessAndBack) {
  const bool formatted = GetParam();
  write_input("IN", formatted);
  // "IEND" 1.0 ends the input: 7302 on the direct-access output.
  ASSERT_EQ(copy_from("IN", formatted), 7302);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT", formatted), 0);
  EXPECT_EQ(read_file("OUT"), read_file("IN"));
  if (!formatted) {
    // The type-0 record: name and values 1-4, then 5-1028 with the whole record, then the pieces from 1029
    // and 2053; the double-precision records the same in 8-byte values.
    const std::vector<std::uint32_t> n = record_lengths(read_file("OUT"));
    const std::vector<std::uint32_t> single{24, 4096, 4096, 3792}, dbl{40, 8192, 8192, 4384};
    EXPECT_NE(std::search(n.begin(), n.end(), single.begin(), single.end()), n.end());
    EXPECT_EQ(std::count(n.begin(), n.end(), 8192u), 4);
  }
}

INSTANTIATE_TEST_SUITE_P(MRES73, LongRecords, testing::Bool());

// The option digit of a direct-access input: 1 leaves the superelement groups out, 2 copies only them,
// another digit copies everything; 10 and more keeps the output's superelement selection (no effect on a
// sequential output).
struct OptionCase {
  std::int32_t iopt;
  std::vector<std::string> names;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << "option " << c.iopt; }
class CopyOptions : public CopyFiles, public testing::WithParamInterface<OptionCase> {};

TEST_P(CopyOptions, DigitChoosesTheGroups) {
  ASSERT_EQ(put("HIERARCH", {5, 1, 0, 0, 0}), 0);
  ASSERT_EQ(put("HIERARCH", {5, 2, 1, 0, 0}), 0);
  ASSERT_EQ(put("HSUPTRAN", {5, 1, 1, 1, 1}), 0);
  ASSERT_EQ(put("GCOORD", {5, 1, 1.5, 2.5, 3.5}), 0);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT.JXT", true, GetParam().iopt), 0);
  std::vector<std::string> names;
  for (const std::string& l : read_lines("OUT.JXT"))
    if (l.substr(0, 8) != "        ") names.push_back(l.substr(0, 8));
  std::vector<std::string> want = GetParam().names;
  want.push_back("IEND    ");
  EXPECT_EQ(names, want);
}

INSTANTIATE_TEST_SUITE_P(
    MRES73, CopyOptions,
    testing::Values(OptionCase{0, {"HIERARCH", "HIERARCH", "HSUPTRAN", "GCOORD  "}},
                    OptionCase{1, {"GCOORD  "}}, OptionCase{11, {"GCOORD  "}},
                    OptionCase{2, {"HIERARCH", "HIERARCH", "HSUPTRAN"}}, OptionCase{12, {"HIERARCH", "HIERARCH", "HSUPTRAN"}},
                    OptionCase{-1, {"HIERARCH", "HIERARCH", "HSUPTRAN", "GCOORD  "}}));

// A direct-access input copied to a text output of width 24: "FORMAT16" 16.8 before the first group other
// than "RVNODDIS", the double-precision group between its declaration, "FORMAT24" and "FORMAT16" 2.0, 16.8;
// "RVNODDIS" first keeps the width and goes in the double-precision loop, closed by "FORMAT16" 2.0, 16.8.
TEST_F(CopyFiles, Format16StandsBeforeTheFirstGroupAtWidth24) {
  ASSERT_EQ(put("GCOORD", {5, 1, 1.5, 2.5, 3.5}), 0);
  ASSERT_EQ(table("AMDDISP", {1, 1, 1}, 203), 0);
  ASSERT_EQ(put("AMDDISP", {12, 1, 1, 1, 0, 6, 1.0 / 3, 2, 3, 4, 5, 6}, true), 0);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT.JXT", true, 0, 24), 0);
  const std::vector<std::string> l = read_lines("OUT.JXT");
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0].substr(0, 8), "FORMAT16");
  EXPECT_NE(l[0].find("16.80"), std::string::npos);
  EXPECT_EQ(l[0].find("2.00"), std::string::npos);
  EXPECT_EQ(l[1], "GCOORD    1.00000000E+00  1.50000000E+00  2.50000000E+00  3.50000000E+00");
  EXPECT_EQ(l[2].substr(0, 8), "AMDDISP ");  // the declaration
  EXPECT_EQ(l[4], "FORMAT24            2.00           24.16");
  EXPECT_EQ(l[5], "AMDDISP   1.2000000000000000E+01  1.0000000000000000E+00  1.0000000000000000E+00  1.0000000000000000E+00");
  EXPECT_EQ(l[6].substr(0, 32), "          0.0000000000000000E+00");
  EXPECT_NE(l[6].find("3.3333333333333331E-01"), std::string::npos);
  const std::vector<std::string> formats = lines_beginning("OUT.JXT", "FORMAT16");
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_NE(formats[1].find("2.00"), std::string::npos);
  EXPECT_NE(formats[1].find("16.80"), std::string::npos);
  EXPECT_EQ(l.back(), "IEND                1.00            0.00            0.00            0.00");
}

TEST_F(CopyFiles, RvnoddisKeepsTheWidthOfTheOutput) {
  ASSERT_EQ(table("RVNODDIS", {1}, 1), 0);
  ASSERT_EQ(put("RVNODDIS", {5, 1, 0.5, 0.25, 0.125}), 0);
  ASSERT_EQ(put("GCOORD", {5, 1, 1.5, 2.5, 3.5}), 0);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT.JXT", true, 0, 24), 0);
  const std::vector<std::string> l = read_lines("OUT.JXT");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "RVNODDIS  5.0000000000000000E+00  1.0000000000000000E+00  5.0000000000000000E-01  2.5000000000000000E-01");
  EXPECT_EQ(l[1], "          1.2500000000000000E-01");
  EXPECT_EQ(l[2].substr(0, 8), "FORMAT16");
  EXPECT_NE(l[2].find("2.00"), std::string::npos);
  EXPECT_EQ(l[3], "GCOORD    1.00000000E+00  1.50000000E+00  2.50000000E+00  3.50000000E+00");
}

// ---- reference values beyond what the file can hold -----------------------------------------------------

// A reference value sizes its table. A damaged number in a small file copied into the MD-file is refused
// with -7335 and the line of the largest reference before its table is laid out: the MD-file and the
// scratch arrays stay as small as the records copied before it. A sparse numbering within what the file
// can hold is copied whole.
struct ReferenceCase {
  std::string_view label;
  std::string text;
  std::int32_t want;  // MRES73's status
  std::string line;   // the line printed, empty when none is looked for
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.label; }

// The positions of tables a copy of `bytes` bytes may lay out: 2^18, and 64 to each byte of the file.
std::int64_t granted(std::size_t bytes) { return 262144 + 64 * static_cast<std::int64_t>(bytes); }

// A number in the files' 16-column layout, and as I8 prints it.
std::string field(std::int64_t v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%16.8E", static_cast<double>(v));
  return text.data();
}
std::string i8(std::int64_t v) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%8lld", static_cast<long long>(v));
  return text.data();
}

// The M-file of the fixtures with the second node numbered `node` (the first value of its GCOORD line).
std::string second_node(std::string_view node, std::string_view more = {}) {
  std::string text = read_file(fixture("M21.JXT"));
  const std::string line = "GCOORD    2.00000000E+00";
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return {};
  const std::size_t end = text.find('\n', at) + 1;
  std::string renumbered = text.substr(at, end - at);
  renumbered.replace(10, 14, node);
  return text.substr(0, at) + renumbered + std::string(more) + text.substr(end);
}

const std::string kEnd = "IEND      2.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n";

// A record of four values of a group that DGRTAB does not know (value 1 its length, value 2 its
// reference): its group gets a temporary table that grows to the reference.
std::string own_record(std::string_view group, std::int64_t reference) {
  std::string name(group);
  name.resize(8, ' ');
  return name + field(4) + field(reference) + field(0) + field(0) + "\n";
}
// The declaration of a table of one reference of extent `extent`.
std::string declaration(std::string_view group, std::int64_t extent) {
  std::string name(group);
  name.resize(8, ' ');
  return name + field(-4) + field(1) + field(extent) + field(0) + "\n";
}
// Records of groups "GROUP001", "GROUP002", ... up to `groups`, each made by `line`, and the end record.
std::string many_groups(std::int32_t groups, std::string (*line)(std::string_view, std::int64_t), std::int64_t v) {
  std::string text;
  for (std::int32_t g = 1; g <= groups; ++g) {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "GROUP%03d", g);
    text += line(name.data(), v);
  }
  return text + kEnd;
}
// The writer's line for a refused reference of a group of one reference.
std::string refused(std::string_view group, std::int64_t reference) {
  std::string name(group);
  name.resize(8, ' ');
  return "     Maximum reference value exceeded. IDGR:" + name + "  NREF:       1  IREF:" + i8(reference);
}
// A table declared of extent `extent`, then `more` records one reference beyond it each: every record
// extends the table by one.
std::string extended_by_one(std::int64_t extent, std::int32_t more) {
  std::string text = declaration("MYGROUP", extent);
  for (std::int32_t k = 1; k <= more; ++k) text += own_record("MYGROUP", extent + k);
  return text + kEnd;
}

class CopiedReferences : public CopyFiles, public testing::WithParamInterface<ReferenceCase> {
 protected:
  // Words held by the output MD-file and by the scratch arrays' Master-file and CD-file.
  std::int64_t words_held() {
    const auto written = [&](std::int64_t indt) {
      return indt > 0 ? feldok::packet_word(fs, indt, feldok::packet::kWrittenLength) : 0;
    };
    return written(feldok::kPacketWords * (kResultsFile - 1) + 1) + written(fs.start.cd.master_packet) +
           written(fs.start.cd.cd_packet);
  }
};

TEST_P(CopiedReferences, BeyondWhatTheFileCanHoldAreRefusedBeforeTheTableIsLaidOut) {
  const ReferenceCase& c = GetParam();
  ASSERT_FALSE(c.text.empty());
  write_file("IN", c.text);
  mark();
  const std::int64_t held = words_held();
  EXPECT_EQ(copy_from("IN", true), c.want);
  const std::vector<std::string> lines = printed();
  if (!c.line.empty()) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << testing::PrintToString(lines);
  }
  // Whatever the file asks for, its tables take no more than the positions granted to its size, once on
  // the MD-file and once in the scratch arrays, with a block of each file besides: a file of a few
  // kilobytes costs a few megabytes at most.
  const std::int64_t most = 2 * granted(c.text.size()) + 3 * 1024;
  EXPECT_LE(words_held() - held, most) << words_held() - held;
  // Selecting the MD-file as input completes what was taken: still within the bound.
  EXPECT_EQ(select_output_as_input(), 0);
  EXPECT_LE(words_held() - held, most) << words_held() - held;
}

// The largest reference a file of one group of two records can hold, and one more; the file's size does
// not change with the number in it.
std::string two_records(std::int64_t reference) {
  return own_record("MYGROUP", 1) + own_record("MYGROUP", reference) + kEnd;
}
const std::int64_t kLargestOfTwo = granted(two_records(1).size());
// Two groups that share what the file can hold: the first takes `first` positions, the second the rest
// (and `beyond` more).
const std::int64_t kTwoGroups = granted((own_record("GROUPA", 1) + own_record("GROUPB", 1) + kEnd).size());
std::string sharing(std::int64_t first, std::int64_t beyond) {
  return own_record("GROUPA", first) + own_record("GROUPB", kTwoGroups - first + beyond) + kEnd;
}

INSTANTIATE_TEST_SUITE_P(
    MRES73, CopiedReferences,
    testing::Values(
        ReferenceCase{"node 2.0E+07", second_node("2.00000000E+07"), -7335,
                      "     Maximum reference value exceeded. IDGR:GCOORD    NREF:       1  IREF:20000000"},
        ReferenceCase{"node 2.0E+08", second_node("2.00000000E+08"), -7335,
                      "     Maximum reference value exceeded. IDGR:GCOORD    NREF:       1  IREF:********"},
        ReferenceCase{"node 2.0E+09", second_node("2.00000000E+09"), -7335,
                      "     Maximum reference value exceeded. IDGR:GCOORD    NREF:       1  IREF:********"},
        // A table declared of extent 1.0E+09.
        ReferenceCase{"declared extent 1.0E+09",
                      "MYGROUP  -4.00000000E+00  1.00000000E+00  1.00000000E+09  0.00000000E+00\n" + kEnd, -7335,
                      "     Maximum reference value exceeded. IDGR: MYGROUP  NTAB:       1 ITAB:********       0       0"},
        // A group of three references, each 1.0E+06: its arrival list would complete to 1.0E+18 places.
        ReferenceCase{"references (1E6, 1E6, 1E6)",
                      "MYGROUP  -4.00000000E+00  3.00000000E+00  0.00000000E+00  0.00000000E+00\n"
                      "MYGROUP   4.00000000E+00  1.00000000E+06  1.00000000E+06  1.00000000E+06\n" + kEnd,
                      -7335,
                      "     Maximum reference value exceeded. IDGR:MYGROUP   NREF:       3  IREF: 1000000 1000000 1000000"},
        ReferenceCase{"the largest reference", two_records(kLargestOfTwo), 7301, ""},
        ReferenceCase{"one past the largest reference", two_records(kLargestOfTwo + 1), -7335,
                      refused("MYGROUP", kLargestOfTwo + 1)},
        // The tables of a file share what it can hold, though each alone would fit.
        ReferenceCase{"two groups that fit together", sharing(100000, 0), 7301, ""},
        ReferenceCase{"two groups one position beyond", sharing(100000, 1), -7335,
                      refused("GROUPB", kTwoGroups - 100000 + 1)},
        // 41 lines of 73 bytes may lay out 453696 positions: four tables of 100000, not five.
        ReferenceCase{"40 tables declared of extent 100000", many_groups(40, declaration, 100000), -7335,
                      "     Maximum reference value exceeded. IDGR: GROUP005 NTAB:       1 ITAB:  100000       0       0"},
        ReferenceCase{"40 groups with a reference of 100000", many_groups(40, own_record, 100000), -7335,
                      refused("GROUP005", 100000)},
        // Two arrival lists of 400 x 400 positions each: five lines may lay out 285504 positions.
        ReferenceCase{"two arrival lists of 160000 positions",
                      "GROUPA   -4.00000000E+00  2.00000000E+00  0.00000000E+00  0.00000000E+00\n"
                      "GROUPA    4.00000000E+00  4.00000000E+02  4.00000000E+02  0.00000000E+00\n"
                      "GROUPB   -4.00000000E+00  2.00000000E+00  0.00000000E+00  0.00000000E+00\n"
                      "GROUPB    4.00000000E+00  4.00000000E+02  4.00000000E+02  0.00000000E+00\n" + kEnd,
                      -7335, "     Maximum reference value exceeded. IDGR:GROUPB    NREF:       2  IREF:     400     400"},
        // Each extension lays the table out anew: 32 lines may lay out 411648 positions, the declared 100000
        // and three extensions (100001, 100002, 100003), not the fourth.
        ReferenceCase{"a table of 100000 extended 30 times by one", extended_by_one(100000, 30), -7335,
                      "     Maximum reference value exceeded. IDGR: MYGROUP  NTAB:       1 ITAB:  100004       0       0"},
        // Nodes 1, 1000 and 100000: a sparse numbering is copied to the end of the file.
        ReferenceCase{"nodes 1, 1000, 100000",
                      second_node("1.00000000E+03",
                                  "GCOORD    1.00000000E+05 -2.00000000E+01  0.00000000E+00  0.00000000E+00\n"),
                      7301, ""}));

// Each selection measures the tables against its own input: a second file copied into the same MD-file
// may take as much again as the first.
TEST_F(CopyFiles, EachSelectionMeasuresTablesAgainstItsOwnInput) {
  const std::string first = own_record("GROUPA", 1) + own_record("GROUPA", 250000) + kEnd;
  const std::string second = own_record("GROUPB", 1) + own_record("GROUPB", 250000) + kEnd;
  write_file("IN1", first);
  write_file("IN2", second);
  EXPECT_EQ(copy_from("IN1", true), 7301);
  EXPECT_EQ(copy_from("IN2", true), 7301);
}

// A double-precision group (code 203) copied group by group from one direct-access file into another goes
// through the double-precision readers and writers: its values arrive bit for bit, where a copy in single
// precision would narrow them.
TEST_F(CopyFiles, DoubleGroupBetweenDirectAccessFilesKeepsEveryBit) {
  ASSERT_EQ(table("AMDDISP", {1, 2, 1}, 203), 0);
  const std::vector<double> first{8, 1, 1, 1, 1.0 / 3.0, -2.0 / 7.0, 1e-300, 0.1};
  const std::vector<double> second{8, 1, 2, 1, 5.0 / 3.0, 1e300, -0.0, 2.0 / 3.0};
  ASSERT_EQ(put("AMDDISP", first, true), 0);
  ASSERT_EQ(put("AMDDISP", second, true), 0);
  ASSERT_EQ(open_md_file(2, "COPY.JXD", "NEW"), "EMPTY");
  ASSERT_EQ(select(kResultsFile, "FELDOK", 2, "FELDOK"), 0);
  std::int32_t ierr = -1;
  // Option 10: the groups written here are no superelement's, so the selection is not released first.
  feldok::MRES73(rc, 10, ierr);
  ASSERT_GE(ierr, 0);
  ASSERT_EQ(select(2, "FELDOK", 2, "FELDOK"), 0);
  for (const auto& want : {first, second}) {
    std::vector<double> q(20);
    std::int32_t nw = 0, st = -1;
    const std::array<std::int32_t, 3> iref{1, static_cast<std::int32_t>(want[2]), 1};
    feldok::GRES73_D(rc, "AMDDISP", nw, iref, 3, q, 20, st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(nw, 8);
    q.resize(8);
    EXPECT_EQ(bits_of(q), bits_of(want));
  }
}

// The sparse numbering comes back whole from the MD-file.
TEST_F(CopyFiles, SparseNodeNumbersComeBackWhole) {
  const std::string text =
      second_node("1.00000000E+03", "GCOORD    1.00000000E+05 -2.00000000E+01  0.00000000E+00  0.00000000E+00\n");
  ASSERT_FALSE(text.empty());
  write_file("IN", text);
  ASSERT_EQ(copy_from("IN", true), 7301);
  ASSERT_EQ(select_output_as_input(), 0);
  ASSERT_EQ(copy_into("OUT", true), 0);
  const std::vector<std::string> nodes = lines_beginning("OUT", "GCOORD");
  EXPECT_EQ(nodes, (std::vector<std::string>{
                       "GCOORD    1.00000000E+00  1.00000000E+01  0.00000000E+00  0.00000000E+00",
                       "GCOORD    1.00000000E+03 -1.00000000E+01  0.00000000E+00  0.00000000E+00",
                       "GCOORD    1.00000000E+05 -2.00000000E+01  0.00000000E+00  0.00000000E+00"}));
}

}  // namespace
