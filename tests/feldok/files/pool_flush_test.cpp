// FLSH02 on named MD-files with file control information: the written length goes into the file's first
// packet with the data, except for a file that may only be read, which stays as it is on disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"

namespace {

using Words = std::vector<std::int64_t>;

class FLSH02Test : public testsupport::MdOpenFixture {
 protected:
  static Words words(std::int64_t n, std::int64_t seed) {
    Words w(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = seed * 7919 + i;
    return w;
  }
};

// Units 8 and 9 of the "FELDOK" packet hold the written length once the file is flushed; the data words
// are on disk though the file stays open and its buffers cached.
TEST_F(FLSH02Test, WritesLengthAndDataOfAFileOpenForWriting) {
  ASSERT_EQ(open(1, "F21.JXD", "NEW"), "EMPTY");
  write_words(1, kNWR + 1, words(100, 1));
  ASSERT_EQ(fs.IERR, 0);
  ASSERT_EQ(MRC(1), kNWR + 100);
  feldok::FLSH02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const std::vector<std::int32_t> u = units_of("F21.JXD");
  ASSERT_GE(u.size(), static_cast<std::size_t>(2 * (kNWR + 100)));
  EXPECT_EQ(u[7], kNWR + 100);
  EXPECT_EQ(u[8], 0);
  EXPECT_EQ(u[2 * kNWR], 7919);  // low unit of the first data word
  EXPECT_NE(fs.IA.word(19), 19);  // the buffers stay in the file's chain
}

// Opened READ, the file is byte-identical after FLSH02 whatever its written length says; opened OLD the
// same call writes the length.
TEST_F(FLSH02Test, LeavesAFileOpenedForReadingAsItIs) {
  ASSERT_EQ(open(1, "F21.JXD", "NEW"), "EMPTY");
  write_words(1, kNWR + 1, words(100, 1));
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const std::string before = testsupport::read_file("F21.JXD");

  open(1, "F21.JXD", "READ");
  ASSERT_EQ(fs.IERR, 0);
  ASSERT_LT(KMAX(1), 0);
  EXPECT_EQ(read_words(1, kNWR + 1, 3), words(3, 1));
  word(1, feldok::packet::kWrittenLength) = kNWR + 50;
  feldok::FLSH02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(testsupport::read_file("F21.JXD"), before);
  feldok::MACL02(fs, 1);

  open(1, "F21.JXD", "OLD");
  ASSERT_GT(KMAX(1), 0);
  word(1, feldok::packet::kWrittenLength) = kNWR + 50;
  feldok::FLSH02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(units_of("F21.JXD")[7], kNWR + 50);
}

}  // namespace
