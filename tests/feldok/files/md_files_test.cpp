#include "feldok/files/md_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/frame_context.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"
#include "tests/support/test_support.hpp"

#include <cerrno>

namespace {

// Before the system start there is nothing to close: no output, no file, the error flag unchanged.
TEST(MACL02, FreshLibraryClosesNothing) {
  testsupport::TempDir dir;
  testsupport::ChangeDir cd(dir.path());
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = "LOG";
  log.status = "NEW";
  ASSERT_EQ(fc.io.open(6, log), 0);
  feldok::FileSystemContext fs(fc);
  fs.IERR = -17;
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, -17);
  EXPECT_TRUE(fc.io.is_open(6));
  fc.io.close(6);
  EXPECT_EQ(testsupport::read_file(dir.file("LOG")), "");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace

// ---- MACL02 of files opened by MAOP02 ----

namespace {

using testsupport::read_file;
using testsupport::text_unit;
using testsupport::write_file;

class MACL02Test : public testsupport::MdOpenFixture {};

// A READ file is left byte for byte as it was, by MACL02 of the file and by the final close.
TEST_F(MACL02Test, ReadOnlyFileIsNeverWritten) {
  EXPECT_EQ(open(1, "ro.dat", "NEW"), "EMPTY");
  write_words(1, kNWR + 1, std::vector<std::int64_t>(500, 3));
  feldok::MACL02(fs, 1);
  const std::string before = read_file("ro.dat");
  for (std::int64_t ifil : {1, 0}) {
    EXPECT_EQ(open(1, "ro.dat", "READ"), "READ");
    EXPECT_EQ(read_words(1, kNWR + 1, 2), (std::vector<std::int64_t>{3, 3}));
    word(1, feldok::packet::kWrittenLength) = kNWR + 900;  // a length the file does not record
    feldok::MACL02(fs, ifil);
    EXPECT_EQ(fs.IERR, 0);
    EXPECT_EQ(read_file("ro.dat"), before) << ifil;
  }
}

// A file whose first packet carries no length (here a file of plain data opened EXTEND, whose unit 4
// reads as a count of 3; opened OLD such a file is refused) keeps its first words; only the written words
// change.
TEST_F(MACL02Test, FileWithoutPacketsKeepsItsFirstWords) {
  make_file("plain.dat", {123456, 654321, 7, 3, 55, 66}, 2 * kNWR);
  EXPECT_EQ(open(1, "plain.dat", "EXTEND"), "EXTEND");
  EXPECT_EQ(MRC(1), kNWR);
  write_words(1, 10, {99});
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const auto u = units_of("plain.dat");
  EXPECT_EQ(std::vector<std::int32_t>(u.begin(), u.begin() + 6), (std::vector<std::int32_t>{123456, 654321, 7, 3, 55, 66}));
  EXPECT_EQ(u[18], 99);
}

// An earlier error does not stop the final close: every modified block and the length reach the file,
// and the error is in force again afterwards.
TEST_F(MACL02Test, EarlierErrorIsKeptAndEverythingWritten) {
  EXPECT_EQ(open(1, "kept.dat", "NEW"), "EMPTY");
  EXPECT_EQ(open(2, "kept2.dat", "NEW"), "EMPTY");
  std::vector<std::int64_t> data(2 * kNWR + 10);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::int64_t>(k) - 500;
  write_words(1, kNWR + 1, data);
  write_words(2, kNWR + 1, {1, 2, 3});
  read_words(1, MRC(1), 2);  // beyond the written data
  ASSERT_EQ(fs.IERR, -3);
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(KMAX(1), 0);
  const auto u = units_of("kept.dat");
  ASSERT_EQ(u.size(), static_cast<std::size_t>(2 * (4 * kNWR)));
  EXPECT_EQ(u[7], kNWR + 2 * kNWR + 10);
  for (std::size_t k = 0; k < data.size(); ++k) {
    ASSERT_EQ(u[2 * (kNWR + k)], static_cast<std::int32_t>(data[k])) << k;
  }
  EXPECT_EQ(units_of("kept2.dat")[7], kNWR + 3);
}

// A failed commit or close of a written file is a failed write: -2 and its line.
TEST_F(MACL02Test, FailedCommitOrCloseIsAnError) {
  for (const auto op : {platform::CioOp::Commit, platform::CioOp::Close}) {
    EXPECT_EQ(open(1, "commit.dat", "NEW"), "EMPTY");
    write_words(1, kNWR + 1, {1});
    mark();
    fs.cio.fail_after(op, 1, EIO);
    feldok::MACL02(fs, 1);
    EXPECT_EQ(fs.IERR, -2);
    EXPECT_TRUE(printed_line(" *** Error writing buffer to disk. IST:"));
    EXPECT_EQ(KMAX(1), 0);
    fs.cio.clear_failures();
    fs.IERR = 0;
  }
}

TEST_F(MACL02Test, FileNumbers) {
  EXPECT_EQ(open(3, "three.dat", "NEW"), "EMPTY");
  feldok::MACL02(fs, (std::int64_t{1} << 30) + 3);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(KMAX(3), 0);
  mark();
  feldok::MACL02(fs, 3);
  EXPECT_EQ(fs.IERR, 209);
  const auto p = printed();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], " *** MD-FILE    3 IS NOT OPEN.");
  EXPECT_EQ(p[1], "     NIPREA2001 MRC           0 KMAX           0");
  fs.IERR = 0;
  for (std::int64_t bad : {std::int64_t{4}, std::int64_t{-1}}) {
    mark();
    feldok::MACL02(fs, bad);
    EXPECT_EQ(fs.IERR, -201);
    const auto q = printed();
    ASSERT_FALSE(q.empty());
    EXPECT_NE(q[0].find(" *** FILE NUMBER IS WRONG"), std::string::npos);
    EXPECT_EQ(q.back(), "     ERROR FLAG = -201");
    fs.IERR = 0;
  }
}

// Closing one file frees its buffers for the others and leaves the pool sound.
TEST_F(MACL02Test, ClosingAFileFreesItsBuffers) {
  const std::int64_t H = fs.start.HEAD;
  auto free_count = [&] {
    std::int64_t n = 0;
    for (std::int64_t p = fs.IA.word(H); p != H && n <= fs.start.NBUF; p = fs.IA.word(p)) ++n;
    return n;
  };
  const std::int64_t all = free_count();
  EXPECT_EQ(open(1, "a.dat", "NEW"), "EMPTY");
  write_words(1, kNWR + 1, std::vector<std::int64_t>(5 * kNWR, 4));
  EXPECT_LT(free_count(), all);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_count(), all);
  for (std::int64_t h = 0; h < fs.IA.word(H + 2); ++h) EXPECT_EQ(fs.IA.word(H + 4 + h), 0) << h;
  feldok::HCHK02(fs);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(open(1, "a.dat", "OLD"), "OLD");
  EXPECT_EQ(read_words(1, 6 * kNWR, 1), std::vector<std::int64_t>{4});
}

}  // namespace
