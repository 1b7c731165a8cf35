#include "platform/scratch_view.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

using platform::FileView;
using platform::ScratchRecords;

std::size_t page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// Bytes whose every one tells its place (none of them zero), so that a byte out of place shows.
std::vector<std::byte> numbered(std::size_t n, unsigned salt = 0) {
  std::vector<std::byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::byte>((i * 131 + i / 251 + salt) % 255 + 1);
  return v;
}

// ---- the search for the last byte that is not zero ---------------------------------------------------------

// The search goes by pieces of 4 KiB from the end, then by lines of 64 bytes, then byte by byte: the last
// byte that is not zero is found wherever it lies against those steps, and, as a plain search from the end
// finds it, when it is the only one or when every byte before it is not zero either.
struct LastNonzeroCase {
  std::size_t bytes;
  std::size_t last;  // the index of the last byte that is not zero; `bytes` for none
};

class UpToLastNonzero : public testing::TestWithParam<LastNonzeroCase> {};

TEST_P(UpToLastNonzero, FindsTheLastByteThatIsNotZero) {
  const LastNonzeroCase& c = GetParam();
  const std::size_t want = c.last < c.bytes ? c.last + 1 : 0;
  // The bytes start a few bytes after a line, as the data of a record does.
  std::vector<std::byte> area(c.bytes + 67, std::byte{0});
  std::byte* const p = area.data() + 3;
  if (c.last < c.bytes) p[c.last] = std::byte{0x01};
  EXPECT_EQ(platform::up_to_last_nonzero(p, c.bytes), want) << "alone";
  std::fill(p, p + want, std::byte{0x80});
  EXPECT_EQ(platform::up_to_last_nonzero(p, c.bytes), want) << "behind values";
}

INSTANTIATE_TEST_SUITE_P(
    Places, UpToLastNonzero,
    testing::Values(LastNonzeroCase{0, 0}, LastNonzeroCase{1, 1}, LastNonzeroCase{1, 0}, LastNonzeroCase{63, 62},
                    LastNonzeroCase{64, 0}, LastNonzeroCase{64, 63}, LastNonzeroCase{65, 64},
                    LastNonzeroCase{130, 63}, LastNonzeroCase{130, 64}, LastNonzeroCase{4096, 4096},
                    LastNonzeroCase{4096, 4095}, LastNonzeroCase{4097, 0}, LastNonzeroCase{4097, 4096},
                    LastNonzeroCase{10000, 5903}, LastNonzeroCase{10000, 5904}, LastNonzeroCase{10000, 5905},
                    LastNonzeroCase{10000, 9999}, LastNonzeroCase{10000, 10000}, LastNonzeroCase{12288, 8191},
                    LastNonzeroCase{12288, 8192}));

// ---- the file system ------------------------------------------------------------------------------------

// Memory files are tmpfs, which writes a page over in place; a pipe and the process file system are not
// file systems known to do so.
TEST(OverwritesInPlace, OnlyForFileSystemsKnownToWriteInPlace) {
  const int mem = ::memfd_create("scratch-view-test", MFD_CLOEXEC);
  ASSERT_GE(mem, 0);
  EXPECT_TRUE(platform::overwrites_in_place(mem));
  ::close(mem);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(platform::overwrites_in_place(ends[0]));
  ::close(ends[0]);
  ::close(ends[1]);
  // qemu-user gives the process file's texts from memory files of its own.
  if (testsupport::emulator().empty()) {
    const int proc = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(proc, 0);
    EXPECT_FALSE(platform::overwrites_in_place(proc));
    ::close(proc);
  }
  EXPECT_FALSE(platform::overwrites_in_place(-1));
}

// ---- the view -------------------------------------------------------------------------------------------

class FileViewTest : public testing::Test {
 protected:
  void SetUp() override {
    fd = ::open(dir.file("V.DAT").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override { ::close(fd); }
  void put(std::int64_t at, const std::vector<std::byte>& bytes) {
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  }
  std::size_t size() const { return static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)); }
  static bool zeros(const std::byte* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::byte b) { return b == std::byte{0}; });
  }
  testsupport::TempDir dir;
  int fd = -1;
};

// The file's bytes where it reaches, zeros behind it as far as asked; a view asked for no further than
// what is mapped is there without a new mapping, one that reaches further is not.
TEST_F(FileViewTest, GivesTheFilesBytesAndZerosBehindThem) {
  const std::vector<std::byte> data = numbered(3 * page() + 100);
  put(0, data);
  FileView view;
  EXPECT_EQ(view.covering(1), nullptr);
  const std::byte* base = view.cover(fd, data.size() + 5000, size());
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), base));
  EXPECT_TRUE(zeros(base + data.size(), 5000));
  EXPECT_EQ(view.covering(4 * page()), base);
  EXPECT_EQ(view.covering(4 * page() + 1), nullptr);
  EXPECT_EQ(view.writable_covering(1), nullptr);  // read-only
}

// The pages stay where they are, with what they showed, while the file grows between views: in place
// after the others, and beyond the first reservation of address space in a larger one, the first staying
// readable until the view is dropped.
TEST_F(FileViewTest, StaysInPlaceWhileTheFileGrows) {
  const std::vector<std::byte> data = numbered(40 * 256);
  put(0, std::vector<std::byte>(data.begin(), data.begin() + 3 * 256));
  FileView view;
  const std::byte* const first = view.cover(fd, 3 * 256, size());
  ASSERT_NE(first, nullptr);
  put(3 * 256, std::vector<std::byte>(data.begin() + 3 * 256, data.end()));
  EXPECT_EQ(view.cover(fd, data.size(), size()), first);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), first));
  // A sparse file far beyond the first reservation.
  const std::int64_t far = std::int64_t{200} << 20;
  put(far, std::vector<std::byte>(data.begin(), data.begin() + 256));
  const std::byte* const later = view.cover(fd, static_cast<std::size_t>(far) + 256, size());
  ASSERT_NE(later, nullptr);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 256, later + far));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), later));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), first));
}

// A file cut short under the view: its pages from where it now ends are made zeros at the next view (no
// byte beyond the file's end is ever read through the mapping, which would end the test by SIGBUS), and
// the pages of the file grown again are its own.
TEST_F(FileViewTest, AFileCutShortReadsZerosFromWhereItNowEnds) {
  const std::vector<std::byte> data = numbered(100 * 256);
  put(0, data);
  FileView view;
  ASSERT_NE(view.cover(fd, data.size(), size()), nullptr);
  ASSERT_EQ(::ftruncate(fd, 20 * 256 + 10), 0);
  const std::byte* base = view.cover(fd, data.size(), size());
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 20 * 256 + 10, base));
  EXPECT_TRUE(zeros(base + 20 * 256 + 10, data.size() - (20 * 256 + 10)));
  put(0, data);
  base = view.cover(fd, data.size(), size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), base));
}

// A view asked for writable before it is made takes bytes into the file's own pages: the file holds them
// as a write would have given them; asked for too late, the view stays read-only.
TEST_F(FileViewTest, AWritableViewWritesTheFilesOwnPages) {
  const std::vector<std::byte> data = numbered(2 * page() + 300);
  put(0, data);
  FileView view;
  view.make_writable();
  ASSERT_NE(view.cover(fd, data.size(), size()), nullptr);
  std::byte* const to = view.writable_covering(data.size());
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(view.writable_covering(3 * page() + 1), nullptr);
  const std::vector<std::byte> again = numbered(500, 7);
  std::copy(again.begin(), again.end(), to + page() - 100);
  std::vector<std::byte> back(data.size());
  ASSERT_EQ(::pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
  EXPECT_TRUE(std::equal(again.begin(), again.end(), back.begin() + static_cast<std::ptrdiff_t>(page() - 100)));
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(page() - 100), back.begin()));
  FileView late;
  ASSERT_NE(late.cover(fd, data.size(), size()), nullptr);
  late.make_writable();
  EXPECT_EQ(late.writable_covering(1), nullptr);
}

// ---- what the unit knows the file holds -------------------------------------------------------------------

// Records of 100 bytes. The extent grows only with runs from the file's start without a gap; the zeros
// at the end of each run are known for the records it wrote, values over them make them unknown.
TEST(ScratchRecords, KnowsTheZerosAtTheEndOfRunsFromTheStartWithoutAGap) {
  ScratchRecords r;
  r.written(0, 10, 4, 100, true);  // records 0-3 values, 4-9 zeros
  EXPECT_EQ(r.written_to(), 1000);
  EXPECT_EQ(r.before_known_zeros(0, 10), 4);
  EXPECT_EQ(r.before_known_zeros(0, 10, 6), 6);  // never below what the caller keeps
  EXPECT_EQ(r.before_known_zeros(2, 3), 2);
  EXPECT_EQ(r.before_known_zeros(5, 7), 7);  // records 10 and 11 are not known
  EXPECT_EQ(r.before_known_zeros(5, 5), 0);
  r.written(7, 1, 1, 100, true);  // values over record 7
  EXPECT_EQ(r.before_known_zeros(0, 10), 8);
  EXPECT_EQ(r.before_known_zeros(0, 7), 4);
  r.written(10, 5, 0, 100, true);  // zeros right after the end
  EXPECT_EQ(r.written_to(), 1500);
  EXPECT_EQ(r.before_known_zeros(0, 15), 8);
  r.written(20, 5, 0, 100, true);  // beyond a gap: nothing is known of it
  EXPECT_EQ(r.written_to(), 1500);
  EXPECT_EQ(r.before_known_zeros(20, 5), 5);
  // Without the table only the extent is kept.
  ScratchRecords named;
  named.written(0, 10, 0, 100, false);
  EXPECT_EQ(named.written_to(), 1000);
  EXPECT_EQ(named.before_known_zeros(0, 10), 10);
}

// A write refused part-way from a record on: neither the zeros nor the extent are known from there on
// (the records that reached the file hold values now), while those before it stay known.
TEST(ScratchRecords, ARefusedWriteForgetsWhatTheFileHoldsFromItsFirstRecord) {
  ScratchRecords r;
  r.written(0, 10, 2, 100, true);  // records 2-9 zeros
  r.refused(5, 100);
  EXPECT_EQ(r.written_to(), 500);
  EXPECT_EQ(r.before_known_zeros(5, 5), 5);
  EXPECT_EQ(r.before_known_zeros(9, 1), 1);
  EXPECT_EQ(r.before_known_zeros(0, 5), 2);
  // Written again from the start, the table grows from there as before.
  r.written(0, 10, 3, 100, true);
  EXPECT_EQ(r.written_to(), 1000);
  EXPECT_EQ(r.before_known_zeros(0, 10), 3);
  r.refused(0, 100);
  EXPECT_EQ(r.written_to(), 0);
  EXPECT_EQ(r.before_known_zeros(0, 10), 10);
}

}  // namespace
