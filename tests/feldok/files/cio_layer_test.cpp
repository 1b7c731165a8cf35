/*
 * Checks word-addressed file transfers, opening, closing, committing, renaming and byte swapping
 * against files on disk, with system-call faults injected through fs.cio. A typical test opens a
 * handle through the fixture, arms a fault, makes the call and compares two outputs: a count or
 * status, and the system error number. Contents are then read back by a separate helper once the
 * handle is closed, so the layer is not checked only against itself. A fault has to be armed
 * directly before the call it should hit.
 */
#include "feldok/files/cio_layer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/feldok/files/direct_io_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using platform::CioOp;

class CioLayer : public testsupport::DirectIoFixture {
 protected:
  // Drops the error number and returns only the handle, so tests that check why an open failed
  // call CioOpen themselves. The size comes back in 8-byte words, not bytes.
  std::int64_t open(std::string_view name, std::int64_t mode, std::int64_t* size = nullptr) {
    std::int64_t err = 0, handle = 0, words = 0;
    feldok::CioOpen(fs, mode, err, handle, words, name);
    if (size != nullptr) *size = words;
    return handle;
  }
  // Expects success, so a test of a failing close has to call CioClose directly.
  void close(std::int64_t handle) {
    std::int64_t err = 0, status = 0;
    feldok::CioClose(fs, handle, err, status);
    EXPECT_EQ(status, 0);
  }
};

std::vector<std::int64_t> counting_words(std::size_t n) {
  std::vector<std::int64_t> w(n);
  // Adding i keeps words apart after the byte pattern repeats at 200: word 1 is 0x0101010101010102
  // and word 201 is 0x01010101010101CA. A block moved to the wrong offset therefore shows up in
  // the comparison.
  for (std::size_t i = 0; i < n; ++i) w[i] = static_cast<std::int64_t>(0x0101010101010101ULL * (i % 200) + i);
  return w;
}

// One fault to inject: op picks the direction that is disturbed, while the other direction runs
// undisturbed.
struct InterruptCase {
  CioOp op;
  int err;  // 0: the system call moves only half the bytes
};

class CioTransferInterrupted : public CioLayer, public testing::WithParamInterface<InterruptCase> {};

// An interrupted or short system transfer is continued: the whole count arrives, byte for byte.
TEST_P(CioTransferInterrupted, CompletesTheWholeTransfer) {
  const auto c = GetParam();
  const std::int64_t h = open("data.bin", feldok::kCioNew);
  ASSERT_GE(h, 0);
  auto words = counting_words(1000);
  std::int64_t err = 0, done = 0;
  if (c.op == CioOp::Write) {
    c.err == 0 ? fs.cio.short_after(CioOp::Write, 1) : fs.cio.fail_after(CioOp::Write, 1, c.err);
  }
  feldok::CioTransfer(fs, h, feldok::kCioWrite, 24, 1000, words, err, done);
  EXPECT_EQ(done, 1000);
  EXPECT_EQ(err, 0);
  // No word of the pattern is -1, so a word the read never filled fails the comparison.
  std::vector<std::int64_t> back(1000, -1);
  // The read fault is armed only after the write has finished, so a failure here points at the
  // read path.
  if (c.op == CioOp::Read) {
    c.err == 0 ? fs.cio.short_after(CioOp::Read, 1) : fs.cio.fail_after(CioOp::Read, 1, c.err);
  }
  feldok::CioTransfer(fs, h, feldok::kCioReadOp, 24, 1000, back, err, done);
  EXPECT_EQ(done, 1000);
  EXPECT_EQ(back, words);
  close(h);
  const std::string file = testsupport::read_file("data.bin");
  // Offsets and counts are in 8-byte words: 24 skipped plus 1000 written end at word 1024, which
  // is byte 8192.
  ASSERT_EQ(file.size(), 8u * 1024);
  EXPECT_EQ(std::memcmp(file.data() + 8 * 24, words.data(), 8000), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, CioTransferInterrupted,
                         testing::Values(InterruptCase{CioOp::Write, 0}, InterruptCase{CioOp::Write, EINTR},
                                         InterruptCase{CioOp::Read, 0}, InterruptCase{CioOp::Read, EINTR}));

class CioTransferNoSpace : public CioLayer, public testing::WithParamInterface<int> {};

TEST_P(CioTransferNoSpace, FullDeviceOrQuotaGivesMinusSeven) {
  const std::int64_t h = open("data.bin", feldok::kCioNew);
  auto words = counting_words(64);
  std::int64_t err = 0, done = 0;
  fs.cio.short_after(CioOp::Write, 1);  // half arrives, then the device is full
  fs.cio.fail_after(CioOp::Write, 2, GetParam());
  feldok::CioTransfer(fs, h, feldok::kCioWrite, 0, 64, words, err, done);
  // Although 32 of the 64 words may already be on disk, the result is the no-space code and not a
  // partial count.
  EXPECT_EQ(done, feldok::kCioNoSpace);
  EXPECT_EQ(err, GetParam());
  close(h);
}

INSTANTIATE_TEST_SUITE_P(Errnos, CioTransferNoSpace, testing::Values(ENOSPC, EDQUOT, EFBIG));

TEST_F(CioLayer, OtherErrorsGiveTheSystemResult) {
  const std::int64_t h = open("data.bin", feldok::kCioNew);
  auto words = counting_words(8);
  std::int64_t err = 0, done = 0;
  fs.cio.fail_after(CioOp::Read, 1, EIO);
  feldok::CioTransfer(fs, h, feldok::kCioReadOp, 0, 8, words, err, done);
  EXPECT_EQ(done, -1);
  EXPECT_EQ(err, EIO);
  // A count the data cannot hold is refused before any system call.
  feldok::CioTransfer(fs, h, feldok::kCioWrite, 0, 9, words, err, done);
  EXPECT_EQ(done, -1);
  EXPECT_EQ(err, EINVAL);
  close(h);
  // The file is still empty, so the refused 9-word write did not store the 8 words that were
  // available.
  EXPECT_EQ(testsupport::read_file("data.bin"), "");
}

// Every 4-byte group of what a swapped handle reads is reversed; a read at the end of the file moves the
// whole words there are.
TEST_F(CioLayer, SwappedHandleReversesFourByteGroupsAndRefusesWrites) {
  std::string bytes;
  for (int i = 1; i <= 20; ++i) bytes.push_back(static_cast<char>(i));
  testsupport::write_file("model.bin", bytes);
  std::int64_t size = 0;
  const std::int64_t h = open("model.bin", feldok::kCioOld, &size);
  // 20 bytes hold two whole words; the last 4 bytes are not counted, and the 4-word read below
  // also stops at 2.
  EXPECT_EQ(size, 2);
  feldok::CioSetSwap(fs, h, 1);
  std::vector<std::int64_t> words(4, 0);
  std::int64_t err = 0, done = 0;
  feldok::CioTransfer(fs, h, feldok::kCioReadOp, 0, 4, words, err, done);
  EXPECT_EQ(done, 2);
  // Reversal is within 4 bytes, not 8: the first word reads 4 3 2 1 8 7 6 5, not 8 down to 1.
  const unsigned char want[16] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13};
  EXPECT_EQ(std::memcmp(words.data(), want, 16), 0);
  feldok::CioTransfer(fs, h, feldok::kCioWrite, 0, 1, words, err, done);
  EXPECT_EQ(done, -1);
  EXPECT_EQ(err, EBADF);
  close(h);
  EXPECT_EQ(testsupport::read_file("model.bin"), bytes);
  // A new handle starts native.
  const std::int64_t again = open("model.bin", feldok::kCioRead);
  // The flag is looked up by handle number, so if a number is reused, a flag left over from the
  // earlier open would reverse this file's data too.
  EXPECT_EQ(fs.swap_flag.at(again), 0);
  close(again);
}

TEST_F(CioLayer, OpenCutsTrailingBlanksAndRefusesLongNames) {
  std::int64_t size = -1;
  const std::int64_t h = open("plain.bin      ", feldok::kCioUnknown, &size);
  ASSERT_GE(h, 0);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(testsupport::file_exists("plain.bin"));
  close(h);
  // err starts at -1 to show that the call sets it. A name that is too long gives handle -1 with
  // err 0, whereas a failed system open also gives its error number.
  std::int64_t err = -1, handle = 0, words = 0;
  feldok::CioOpen(fs, feldok::kCioUnknown, err, handle, words, std::string(513, 'a'));
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(err, 0);
  feldok::CioOpen(fs, feldok::kCioOld, err, handle, words, "missing.bin");
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(err, ENOENT);
}

TEST_F(CioLayer, CommitAndCloseReportTheSystemError) {
  const std::int64_t h = open("data.bin", feldok::kCioNew);
  std::int64_t err = 0, status = 0;
  feldok::CioCommit(fs, h, err, status);
  EXPECT_EQ(status, 0);
  // The count starts when the fault is armed: one commit has already succeeded, and 1 still means
  // the next one.
  fs.cio.fail_after(CioOp::Commit, 1, EIO);
  feldok::CioCommit(fs, h, err, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err, EIO);
  fs.cio.fail_after(CioOp::Close, 1, EIO);
  feldok::CioClose(fs, h, err, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err, EIO);
  // A close that reports an error still gives up the handle, so it must not be closed again.
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

struct RenameCase {
  const char* name;
  bool old_exists;
  bool new_exists;
  int inject;  // errno of an injected rename failure, 0: none
  std::int64_t want;
};

class CioRenameTest : public CioLayer, public testing::WithParamInterface<RenameCase> {};

TEST_P(CioRenameTest, StatusByCase) {
  const auto c = GetParam();
  if (c.old_exists) testsupport::write_file("a.dat", "new data");
  if (c.new_exists) testsupport::write_file("a.dat.bak", "last good");
  if (c.inject != 0) fs.cio.fail_after(CioOp::Rename, 1, c.inject);
  // 99 is none of the expected results, so a status that was never set is noticed.
  std::int64_t err = 0, status = 99;
  feldok::CioRename(fs, "a.dat   ", "a.dat.bak  ", err, status);
  EXPECT_EQ(status, c.want);
  // Success must move the contents and remove the old name; a failure must leave both files as
  // they were, so the last good backup survives.
  if (c.want == 0) {
    EXPECT_FALSE(testsupport::file_exists("a.dat"));
    EXPECT_EQ(testsupport::read_file("a.dat.bak"), "new data");
  } else if (c.old_exists) {
    EXPECT_EQ(testsupport::read_file("a.dat"), "new data");
    if (c.new_exists) {
      EXPECT_EQ(testsupport::read_file("a.dat.bak"), "last good");
    }
  }
  if (c.inject != 0) {
    EXPECT_EQ(err, c.inject);
  }
}

// The last two cases start from the same files and differ only in the injected error: EISDIR gives
// -16, while EXDEV gives the general -1.
INSTANTIATE_TEST_SUITE_P(Cases, CioRenameTest,
                         testing::Values(RenameCase{"no old file", false, false, 0, 1},
                                         RenameCase{"moves aside", true, false, 0, 0},
                                         RenameCase{"replaces backup", true, true, 0, 0},
                                         RenameCase{"rename fails", true, true, EXDEV, -1},
                                         RenameCase{"backup not replaceable", true, true, EISDIR, -16}));

TEST_F(CioLayer, RenameRefusesNamesOver512Characters) {
  std::int64_t err = 0, status = 0;
  // Neither source file exists, yet the status is -17 and not the 1 for a missing old file, so the
  // length of both names is checked first.
  feldok::CioRename(fs, std::string(600, 'x'), "b", err, status);
  EXPECT_EQ(status, -17);
  feldok::CioRename(fs, "b", std::string(513, 'x'), err, status);
  EXPECT_EQ(status, -17);
}

TEST_F(CioLayer, SwapModeTableStartsAtMinusTwo) {
  for (std::int64_t slot : {1, 50, 100}) EXPECT_EQ(feldok::CioSwapMode(fs, 0, slot), feldok::kSwapTest);
  // A nonzero mode is stored in the slot and returned, while 0 only asks. Slot 7 thus keeps 2 on
  // the next call, slot 8 is unaffected, and -2 puts the starting value back.
  EXPECT_EQ(feldok::CioSwapMode(fs, 2, 7), 2);
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 7), 2);
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 8), feldok::kSwapTest);
  EXPECT_EQ(feldok::CioSwapMode(fs, -2, 7), -2);
}

}  // namespace
