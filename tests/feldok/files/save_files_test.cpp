#include "feldok/files/save_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/system_start.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

// A line without its trailing blanks (the print line writes the report's whole line buffer).
std::string trimmed(const std::string& l) { return l.substr(0, l.find_last_not_of(' ') + 1); }
using feldok::packet_word;
namespace packet = feldok::packet;

class SAOP00Test : public testsupport::StartFixture {
 protected:
  // A start with three save files: sequential on unit 15 (records of 8 words), direct access on unit 16
  // (16 words) and a reserved packet (4 words).
  void start_three() {
    a.NSF = 3;
    a.MNWSR = {8, 16, 4};
    a.MSFU = {15, -16, 0};
    open00(a);
  }
  testsupport::StartArgs a;
};

TEST_F(SAOP00Test, SequentialDirectAndReservedSaveFiles) {
  start_three();
  ASSERT_EQ(fs.IERR, 0);
  const Lines got = lines();
  const Lines in_order{
      "     SAVE-FILE  1 OPENED ON UNIT  15 WITH INDEX   1 ON MAGNETIC TAPE WITH BLOCKSIZE=     8 WORDS",
      "     SAVE-FILE  2 OPENED ON UNIT -16 WITH INDEX  20 MAX LENGTH=********** WORDS AND BLOCKSIZE=    16 WORDS",
      "     SAVE-FILE  3 RESERVED IO PACKET WITH INDEX  39",
      "",
      "     HASHING TABLE WITH   2909 ENTRIES AT INDEX   60",
  };
  std::size_t next = 0;
  for (const std::string& l : got) {
    if (next < in_order.size() && l == in_order[next]) ++next;
  }
  EXPECT_EQ(next, in_order.size()) << "missing or out of order: " << in_order[std::min(next, in_order.size() - 1)];

  EXPECT_EQ(fs.area.NSF, 3);
  EXPECT_EQ(a.MNWSR, (std::vector<std::int64_t>{8, 16, 4}));
  // Sequential: word 10 -1, the tape length; direct: word 10 0, the direct length; reserved: length 0.
  EXPECT_EQ(packet_word(fs, 1, packet::kSaveKind), -1);
  EXPECT_EQ(packet_word(fs, 1, packet::kBlockCode), 8);
  EXPECT_EQ(packet_word(fs, 1, packet::kMaxLength), 1000000000);
  EXPECT_EQ(packet_word(fs, 1, packet::kUnitIndex), 1);
  EXPECT_EQ(packet_word(fs, 1, packet::kTransferCount), 0);
  EXPECT_EQ(packet_word(fs, 20, packet::kSaveKind), 0);
  EXPECT_EQ(packet_word(fs, 20, packet::kBlockCode), 16);
  EXPECT_EQ(packet_word(fs, 20, packet::kMaxLength), 137438952960);
  EXPECT_EQ(packet_word(fs, 20, packet::kUnitIndex), 20);
  EXPECT_EQ(packet_word(fs, 20, packet::kTransferCount), 0);
  EXPECT_EQ(packet_word(fs, 39, packet::kBlockCode), 4);
  EXPECT_EQ(packet_word(fs, 39, packet::kMaxLength), 0);
  EXPECT_EQ(packet_word(fs, 39, packet::kUnitIndex), 0);
  // Three packets: the pool's control block starts at 19 x 3 + 1 + 2.
  EXPECT_EQ(fs.start.HEAD, 60);
  EXPECT_TRUE(scratch_entries().empty());
}

// A save file that cannot be opened stops the start: -1 from SAOP00, the later files are not opened,
// and the start ends with -1.
TEST_F(SAOP00Test, FailedOpenStopsTheLaterFiles) {
  fs.fc.io.fail_after(platform::IoOp::Open, 1, EACCES);
  start_three();
  EXPECT_EQ(fs.IERR, -1);
  const Lines got = lines();
  std::size_t saop = 0, open00 = 0, opened = 0;
  for (const std::string& l : got) {
    saop += l == " *** ERROR RETURN FROM SAOP00 ***";
    open00 += l == " *** ERROR RETURN FROM OPEN00 ***";
    opened += l.find("SAVE-FILE") != std::string::npos;
  }
  EXPECT_EQ(saop, 1u);
  EXPECT_EQ(open00, 1u);
  EXPECT_EQ(opened, 0u);
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

// Records of the sequential save file: written, rewound, read back, stepped back over, with the
// position (word 2), the file end (word 1) and the transfer count (word 6) kept.
TEST_F(SAOP00Test, RecordsRoundTrip) {
  start_three();
  ASSERT_EQ(fs.IERR, 0);
  const std::vector<std::int64_t> first{1, 2, 3, 4, 5, 6, 7, -8}, second{11, 12, 13, 14, 15, 16, 17, 1LL << 40};
  EXPECT_EQ(feldok::ITPO00(fs, 1, first), 8);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 9);
  EXPECT_EQ(packet_word(fs, 1, packet::kFileEnd), 8);
  EXPECT_EQ(feldok::ITPO00(fs, 1, second), 8);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 17);
  EXPECT_EQ(packet_word(fs, 1, packet::kFileEnd), 16);
  EXPECT_EQ(packet_word(fs, 1, packet::kTransferCount), 16);

  EXPECT_EQ(feldok::ITPR00(fs, 1), 0);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 1);
  std::vector<std::int64_t> got(8, 0);
  EXPECT_EQ(feldok::ITPI00(fs, 1, got), 8);
  EXPECT_EQ(got, first);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 9);
  EXPECT_EQ(packet_word(fs, 1, packet::kFileEnd), 16);
  EXPECT_EQ(feldok::ITPB00(fs, 1), 0);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 1);
  EXPECT_EQ(feldok::ITPB00(fs, 1), 0);  // stays at 1
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 1);
  EXPECT_EQ(feldok::ITPI00(fs, 1, got), 8);
  EXPECT_EQ(got, first);
  EXPECT_EQ(feldok::ITPI00(fs, 1, got), 8);
  EXPECT_EQ(got, second);
  EXPECT_EQ(packet_word(fs, 1, packet::kTransferCount), 40);
  // No counting while word 6 is negative.
  packet_word(fs, 1, packet::kTransferCount) = -1;
  EXPECT_EQ(feldok::ITPR00(fs, 1), 0);
  EXPECT_EQ(feldok::ITPI00(fs, 1, got), 8);
  EXPECT_EQ(packet_word(fs, 1, packet::kTransferCount), -1);
}

// Reading beyond the last record reports the end of file (status -1, kept as it is).
TEST_F(SAOP00Test, ReadAtTheEndReportsTheStatus) {
  start_three();
  ASSERT_EQ(fs.IERR, 0);
  const std::size_t before = lines().size();
  std::vector<std::int64_t> got(8, 7);
  EXPECT_EQ(feldok::ITPI00(fs, 1, got), -1);
  EXPECT_EQ(got, std::vector<std::int64_t>(8, 7));
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 1);
  const Lines all = lines();
  const Lines report(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], " *** ERROR ***  Error detected in ITPI00");
  bool marked = false;
  for (const std::string& l : report) {
    marked = marked || trimmed(l) == " *** Error reading on unit:        15. Status is:        -1";
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(fs.IERR, 0);
}

// A failed write: the negated status, nothing moved, the position kept.
TEST_F(SAOP00Test, FailedWriteGivesTheNegatedStatus) {
  start_three();
  ASSERT_EQ(fs.IERR, 0);
  const std::size_t before = lines().size();
  fs.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
  const std::vector<std::int64_t> record(8, 3);
  EXPECT_EQ(feldok::ITPO00(fs, 1, record), -608);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 1);
  EXPECT_EQ(packet_word(fs, 1, packet::kTransferCount), 0);
  const Lines all = lines();
  const Lines report(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], " *** ERROR ***  Error detected in ITPO00");
  bool marked = false;
  for (const std::string& l : report) {
    marked = marked || trimmed(l) == " *** Error writing on unit :         15. Status is :       608";
  }
  EXPECT_TRUE(marked);
  // The next write goes through.
  EXPECT_EQ(feldok::ITPO00(fs, 1, record), 8);
}

// A backspace failure: a packet whose unit the unit layer has not open.
TEST_F(SAOP00Test, BackspaceOfAUnitNotOpen) {
  start_three();
  ASSERT_EQ(fs.IERR, 0);
  packet_word(fs, 1, packet::kUnit) = 77;
  packet_word(fs, 1, packet::kPosition) = 17;
  const std::size_t before = lines().size();
  EXPECT_EQ(feldok::ITPB00(fs, 1), -26);
  EXPECT_EQ(packet_word(fs, 1, packet::kPosition), 17);
  const Lines all = lines();
  const Lines report(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], "  ** ERROR **  Error detected in ITPB00");
  bool unmarked = false;
  for (const std::string& l : report) {
    unmarked = unmarked || trimmed(l) == "     Error backspaceing unit:        77. Status is:        26";
  }
  EXPECT_TRUE(unmarked);
}

}  // namespace
