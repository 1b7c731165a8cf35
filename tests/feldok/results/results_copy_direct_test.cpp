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
    const float v = 1.0f;
    std::memcpy(want.data() + want.size() - 4 - 16, &v, 4);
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
// with -7335 and the line of the largest reference before its table is laid out: the MD-file stays as
// small as the records copied before it. A sparse numbering within what the file can hold is copied whole.
struct ReferenceCase {
  std::string_view label;
  std::string text;
  std::int32_t want;  // MRES73's status
  std::string line;   // the line printed, empty when none is looked for
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.label; }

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

class CopiedReferences : public CopyFiles, public testing::WithParamInterface<ReferenceCase> {};

TEST_P(CopiedReferences, BeyondWhatTheFileCanHoldAreRefusedBeforeTheTableIsLaidOut) {
  const ReferenceCase& c = GetParam();
  ASSERT_FALSE(c.text.empty());
  write_file("IN", c.text);
  mark();
  EXPECT_EQ(copy_from("IN", true), c.want);
  const std::vector<std::string> lines = printed();
  if (!c.line.empty()) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << testing::PrintToString(lines);
  }
  // A refused copy wrote nothing large: the MD-file holds fewer words than a table the size of the floor.
  if (c.want < 0) {
    const std::int64_t written =
        feldok::packet_word(fs, feldok::kPacketWords * (kResultsFile - 1) + 1, feldok::packet::kWrittenLength);
    EXPECT_LT(written, feldok::tables::kTableFloor) << written;
  }
}

// The largest node number the M-file of the fixtures can hold, 1000000 + 64 x its size in bytes, in the
// file's layout; `past` one more.
std::int64_t largest_number(bool past) {
  const auto bytes = static_cast<std::int64_t>(read_file(fixture("M21.JXT")).size());
  return 1000000 + 64 * bytes + (past ? 1 : 0);
}
std::string largest_node(bool past) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.8E", static_cast<double>(largest_number(past)));
  return text.data();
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
        ReferenceCase{"the largest node number", second_node(largest_node(false)), 7301, ""},
        ReferenceCase{"one past the largest node number", second_node(largest_node(true)), -7335,
                      "     Maximum reference value exceeded. IDGR:GCOORD    NREF:       1  IREF: " +
                          std::to_string(largest_number(true))},
        // Nodes 1, 1000 and 100000: a sparse numbering is copied to the end of the file.
        ReferenceCase{"nodes 1, 1000, 100000",
                      second_node("1.00000000E+03",
                                  "GCOORD    1.00000000E+05 -2.00000000E+01  0.00000000E+00  0.00000000E+00\n"),
                      7301, ""}));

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
