// MRES73: copies between the three forms of results files, checked on the hand-made M-files of
// tests/fixtures/mfile and on records built here, by reading the copies back and by the physical records
// of the binary files.
#include "feldok/results/results_copy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/feldok/results/copy_fixture.hpp"

namespace {

using testsupport::CopyFiles;
using testsupport::fixture;
using testsupport::read_file;
using testsupport::read_lines;
using testsupport::Record;
using testsupport::record_lengths;
using testsupport::write_file;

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

// The JXB M-file through a JXT file and back holds the same records (the declarations of the binary file
// are consumed on the way: a sequential input declares nothing to a text output).
TEST_F(CopyFiles, BinaryMFileThroughTextAndBackHoldsTheSameRecords) {
  write_file("IN.JXB", read_file(fixture("M21.JXB")));
  EXPECT_EQ(copy_sequential("IN.JXB", false, "MID.JXT", true), 0);
  EXPECT_EQ(copy_sequential("MID.JXT", true, "OUT.JXB", false), 0);
  const std::vector<Record> want = data_of(records_of(fixture("M21.JXB"), false));
  EXPECT_EQ(want.size(), 11u);
  EXPECT_EQ(data_of(records_of("OUT.JXB", false)), want);
  EXPECT_EQ(data_of(records_of("MID.JXT", true)), want);
}

// The end records of the input: 7301 (IEND 2) and 7302 (IEND 1) both end a sequential output with one
// IEND 1.0 and return the status of that write; an input without IEND ends in -7301 with the error line
// and no IEND written.
struct EndCase {
  std::string_view last_line;
  std::int32_t ierr;
  bool iend_written;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << "'" << c.last_line.substr(0, 24) << "'"; }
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

// ---- long records between sequential files --------------------------------------------------------------

// A type-0 record of 3000 values and a type-2 record of 3001 from a JXT file into a JXB file: the whole
// record moves 1028 values (1025 for the type-2 record), the rest in pieces of 1024 from positions 1029 and
// 2053; the binary records show the pieces, and the copy back gives the text file again.
TEST_F(CopyFiles, LongRecordsBetweenSequentialFilesGoInPieces) {
  open_unit(kOut, "IN.JXT", "NEW", true);
  select(0, "DEFAULT", kOut, "FORMATTED");
  std::vector<double> a(3000), g(3001);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = 0.125 * static_cast<double>(k) - 7.0;
  for (std::size_t k = 0; k < g.size(); ++k) g[k] = 0.5 * static_cast<double>(k) + 0.25;
  a[0] = 3000;
  a[1] = 1;
  g[0] = 3001;
  g[1] = 1;
  ASSERT_EQ(put("AMATRIX", a), 0);
  ASSERT_EQ(put("GCOORD", g), 0);
  ASSERT_EQ(put("IEND", {1, 0, 0, 0}), 0);
  ASSERT_EQ(fc.io.close(kOut), 0);
  EXPECT_EQ(copy_sequential("IN.JXT", true, "MID.JXB", false), 0);
  const std::vector<std::uint32_t> n = record_lengths(read_file("MID.JXB"));
  // IRECSIZE; AMATRIX 1-4, 5-1028, 1029-2052, 2053-3000; GCOORD 2-5 and 749 records of four; IEND.
  ASSERT_EQ(n.size(), 1u + 4u + 1u + 749u + 1u);
  EXPECT_EQ(std::vector<std::uint32_t>(n.begin(), n.begin() + 6),
            (std::vector<std::uint32_t>{24, 24, 4096, 4096, 3792, 24}));
  EXPECT_EQ(std::count(n.begin() + 6, n.end(), 24u), 750);
  EXPECT_EQ(copy_sequential("MID.JXB", false, "OUT.JXT", true), 0);
  EXPECT_EQ(read_file("OUT.JXT"), read_file("IN.JXT"));
}

}  // namespace
