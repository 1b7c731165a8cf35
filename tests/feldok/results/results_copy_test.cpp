// MRES73: copies between the three forms of results files, checked on the hand-made M-files of
// tests/fixtures/mfile and on records built here, by reading the copies back and by the physical records
// of the binary files.
#include "feldok/results/results_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace {

using testsupport::read_file;
using testsupport::read_lines;
using testsupport::write_file;

std::string fixture(std::string_view name) { return std::string(FIXTURES_DIR) + "/mfile/" + std::string(name); }

// The byte counts of the framed records of a binary sequential file.
std::vector<std::uint32_t> record_lengths(const std::string& bytes) {
  std::vector<std::uint32_t> n;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t len = 0;
    std::memcpy(&len, bytes.data() + at, 4);
    n.push_back(len);
    at += 8 + len;
  }
  return n;
}

// One record as a reader returned it.
struct Record {
  std::string name;
  std::int32_t status = 0;
  std::vector<double> v;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  os << "'" << r.name << "' st " << r.status << " nw " << r.v.size() << ":";
  for (std::size_t i = 0; i < std::min<std::size_t>(r.v.size(), 8); ++i) os << " " << r.v[i];
  return os;
}

class CopyFiles : public testsupport::DirectFiles {
 protected:
  static constexpr std::int32_t kIn = 30;
  static constexpr std::int32_t kOut = 31;

  void open_unit(std::int32_t unit, const std::string& path, const std::string& status, bool formatted) {
    platform::OpenRequest r;
    r.path = path;
    r.status = status;
    r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
    ASSERT_EQ(fc.io.open(unit, r), 0) << path;
  }
  static std::string_view form(bool formatted) { return formatted ? "FORMATTED" : "UNFORMATTED"; }

  // A sequential copy: `in` (a file of the test directory) on unit 30 into a new `out` on unit 31; its IERR.
  std::int32_t copy_sequential(const std::string& in, bool in_formatted, const std::string& out,
                               bool out_formatted, std::int32_t iopt = 0) {
    open_unit(kIn, in, "OLD", in_formatted);
    open_unit(kOut, out, "NEW", out_formatted);
    EXPECT_EQ(select(kIn, form(in_formatted), kOut, form(out_formatted)), 0);
    std::int32_t ierr = -1;
    feldok::MRES73(rc, iopt, ierr);
    EXPECT_EQ(fc.io.close(kIn), 0);
    EXPECT_EQ(fc.io.close(kOut), 0);
    return ierr;
  }

  // Every record of a sequential file as GREC73_R delivers it, up to and with the first status that is
  // not a record (the end records, or an error).
  std::vector<Record> records_of(const std::string& path, bool formatted) {
    open_unit(kIn, path, "OLD", formatted);
    EXPECT_EQ(select(kIn, form(formatted), 0, "NONE"), 0);
    std::vector<Record> all;
    for (int guard = 0; guard < 100000; ++guard) {
      std::array<char, 8> name{};
      std::vector<float> q(4000);
      std::int32_t nw = 0, maxw = 4000, st = 0;
      feldok::GREC73_R(rc, name, nw, q, maxw, st);
      Record r{std::string(name.data(), 8), st, {}};
      for (std::int32_t i = 0; i < std::clamp(nw, 0, maxw); ++i) r.v.push_back(q[static_cast<std::size_t>(i)]);
      all.push_back(r);
      if (st != 0 && st != feldok::status73::kTableNotEstablished && st != feldok::status73::kUnknownGroup &&
          st != feldok::status73::kPrecisionChanged)
        break;
    }
    EXPECT_EQ(fc.io.close(kIn), 0);
    return all;
  }
  // The records of a copy without its end records.
  static std::vector<Record> data_of(std::vector<Record> r) {
    while (!r.empty() && r.back().status != 0 && r.back().status != feldok::status73::kTableNotEstablished)
      r.pop_back();
    return r;
  }
};

// ---- sequential to sequential -----------------------------------------------------------------------------

// A JXT M-file copied into a JXB file and back gives the M-file's lines again, but for its end: the copy
// ends a sequential output with "IEND" 1.0 (end of superelement), not the 2.0 the file came with.
TEST_F(CopyFiles, TextMFileThroughBinaryAndBackKeepsEveryLine) {
  write_file("IN.JXT", read_file(fixture("M21.JXT")));
  EXPECT_EQ(copy_sequential("IN.JXT", true, "MID.JXB", false), 0);
  EXPECT_EQ(copy_sequential("MID.JXB", false, "OUT.JXT", true), 0);
  std::vector<std::string> want = read_lines(fixture("M21.JXT"));
  std::vector<std::string> got = read_lines("OUT.JXT");
  ASSERT_EQ(want.back(), "IEND                2.00            0.00            0.00            0.00");
  want.back() = "IEND                1.00            0.00            0.00            0.00";
  EXPECT_EQ(got, want);
  // The binary file starts with its record size and holds the same records.
  const std::vector<std::uint32_t> n = record_lengths(read_file("MID.JXB"));
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.front(), 24u);
  EXPECT_EQ(read_file("MID.JXB").substr(4, 8), "IRECSIZE");
  EXPECT_EQ(data_of(records_of("MID.JXB", false)), data_of(records_of(fixture("M21.JXT"), true)));
}

// The JXB M-file through a JXT file and back is the same file byte for byte, again but for the value of
// its last record.
TEST_F(CopyFiles, BinaryMFileThroughTextAndBackIsTheSameBytes) {
  write_file("IN.JXB", read_file(fixture("M21.JXB")));
  EXPECT_EQ(copy_sequential("IN.JXB", false, "MID.JXT", true), 0);
  EXPECT_EQ(copy_sequential("MID.JXT", true, "OUT.JXB", false), 0);
  std::string want = read_file(fixture("M21.JXB"));
  const float one = 1.0f;
  // The last record: length, "IEND    ", four values, length.
  std::memcpy(want.data() + want.size() - 4 - 16, &one, 4);
  EXPECT_EQ(read_file("OUT.JXB"), want);
}

// The end records of the input: 7301 (IEND 2) and 7302 (IEND 1) both end a sequential output with one
// IEND 1.0 and return the status of that write; an input without IEND ends in -7301 with the error line
// and no IEND written.
struct EndCase {
  std::string_view last_line;
  std::int32_t ierr;
  bool iend_written;
};
class CopyEnds : public CopyFiles, public testing::WithParamInterface<EndCase> {};

TEST_P(CopyEnds, SequentialOutputEndsWithOneIendOrTheErrorLine) {
  const std::string head = "GCOORD    1.00000000E+00  1.00000000E+01  0.00000000E+00  0.00000000E+00\n";
  std::string in = head;
  if (!GetParam().last_line.empty()) in += std::string(GetParam().last_line) + "\n";
  write_file("IN.JXT", in);
  mark();
  EXPECT_EQ(copy_sequential("IN.JXT", true, "OUT.JXT", true), GetParam().ierr);
  std::vector<std::string> want{head.substr(0, head.size() - 1)};
  if (GetParam().iend_written) want.push_back("IEND                1.00            0.00            0.00            0.00");
  EXPECT_EQ(read_lines("OUT.JXT"), want);
  EXPECT_EQ(printed_line(" *** ERROR RETURN FROM MRES73, ERROR FLAG = -7301"), GetParam().ierr == -7301);
}

INSTANTIATE_TEST_SUITE_P(
    MRES73, CopyEnds,
    testing::Values(EndCase{"IEND                2.00            0.00            0.00            0.00", 0, true},
                    EndCase{"IEND                1.00            0.00            0.00            0.00", 0, true},
                    EndCase{"IEND                4.00", 0, true}, EndCase{"", -7301, false}));

// ---- the same file ------------------------------------------------------------------------------------------

// A JXT input and a JXB output on one unit are one file: 7308 with its block, tested before anything is
// written, so that the input is left as it was byte for byte.
TEST_F(CopyFiles, TextInputAndBinaryOutputOnOneUnitAreRefusedBeforeAnyWrite) {
  write_file("IN.JXT", read_file(fixture("M21.JXT")));
  open_unit(kIn, "IN.JXT", "OLD", true);
  ASSERT_EQ(select(kIn, "FORMATTED", kIn, "UNFORMATTED"), 0);
  ASSERT_NE(rc.IIN, rc.IOUT);
  mark();
  std::int32_t ierr = 0;
  feldok::MRES73(rc, 0, ierr);
  EXPECT_EQ(ierr, 7308);
  EXPECT_EQ(printed(), (std::vector<std::string>{" *** Impossible file type for operation.",
                                                 "     Input  file:FORMATTED   Unit  30",
                                                 "     Output file:UNFORMATTED Unit  30",
                                                 " *** ERROR RETURN FROM MRES73, ERROR FLAG =  7308"}));
  ASSERT_EQ(fc.io.close(kIn), 0);
  EXPECT_EQ(read_file("IN.JXT"), read_file(fixture("M21.JXT")));
  // The output's record size is not touched either.
  EXPECT_EQ(rc.output().record_size, feldok::kDefaultRecordSize);
}

TEST_F(CopyFiles, OneMdFileAsInputAndOutputIsRefused) {
  select(kResultsFile, "FELDOK", kResultsFile, "FELDOK");
  mark();
  std::int32_t ierr = 0;
  feldok::MRES73(rc, 0, ierr);
  EXPECT_EQ(ierr, 7308);
  EXPECT_EQ(printed().size(), 4u);
  EXPECT_TRUE(printed_line("     Input  file:FELDOK      Unit   1"));
}

// The trace of print switch 3 names the option and both files.
TEST_F(CopyFiles, TraceNamesOptionAndFiles) {
  write_file("IN.JXT", "IEND                2.00\n");
  open_unit(kIn, "IN.JXT", "OLD", true);
  open_unit(kOut, "OUT.JXB", "NEW", false);
  ASSERT_EQ(select(kIn, "FORMATTED", kOut, "UNFORMATTED", 3), 0);
  mark();
  std::int32_t ierr = -1;
  feldok::MRES73(rc, 12, ierr);
  EXPECT_EQ(ierr, 0);
  ASSERT_FALSE(printed().empty());
  EXPECT_EQ(printed().front(), "     MRES73 opt  12 from FORMATTED    30 to UNFORMATTED  31");
}

}  // namespace
