// The analysis' later use of a results file, in fresh libraries one after another, as the toolkit drives
// them: the toolkit's start, the start's first MD-file closed and "M21.JXD" opened on its unit with an
// account; records placed through the account (a 600 x 600 matrix and 6 x 6 blocks of double precision,
// single-precision values and packed texts, a directory of pointer words) and a pointer table in a
// CD-array; then the file reopened "OLD" (everything back bit for bit, the stored account in force, new
// records beyond the old ones) and "READ" (everything reads, no allocation, the file left byte for byte).
// A failing final close must not cost any record that an earlier run stored.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/system_start.hpp"
#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"
#include "tests/feldok/files/start_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr std::int64_t kN = 600;       // the matrix order
constexpr std::int64_t kBlocks = 40;   // 6 x 6 blocks
constexpr std::int64_t kSingles = 1001;  // an odd count: the last word is half used
constexpr std::int64_t kPointerArray = 12;
constexpr std::int64_t kAccountArray = 10;
constexpr std::int32_t kPrintUnit = 27;
const std::vector<std::string> kTexts{"PILE GROUP 1", "LOAD CASE  17 - STORM FROM NORTH-WEST", "X",
                                      std::string(80, 'Z')};

// Account words of MD-file 1 in CD-array 10.
namespace acct {
constexpr std::int64_t kStatus = 11, kIsav = 12, kSlot1 = 13, kSlot2 = 14, kEnd = 15, kLimit = 16, kLowest = 17;
}

// What the first run stored, with the places the account gave for it.
struct Stored {
  std::int64_t dir = 0;     // word pointer of the directory (pointer words)
  std::int64_t matrix = 0;  // value pointer of the matrix (column-major)
  std::vector<std::int64_t> blocks;      // value pointers of the 6 x 6 blocks (0: released)
  std::int64_t singles = 0;              // unit pointer of the single-precision values
  std::vector<std::int64_t> texts;       // unit pointers of the packed texts
  std::vector<std::int64_t> directory;   // the pointer words as written
  std::array<std::int64_t, 7> account{};  // words 11..17 of CD-array 10 before the final close
};

std::int64_t matrix_word(std::int64_t i, std::int64_t j) {
  // Hilbert entries, with the awkward doubles on a few places: both zeros, a NaN with payload, the
  // smallest subnormal, infinity.
  if (i == j && i % 97 == 0) {
    constexpr std::array<double, 5> odd{-0.0, 0.0, std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::infinity(), 0.0};
    if (i == 97 * 4) return static_cast<std::int64_t>(0x7FF4000000ABCDEFULL);  // a signalling NaN
    return std::bit_cast<std::int64_t>(odd[static_cast<std::size_t>(i / 97 % 5)]);
  }
  return std::bit_cast<std::int64_t>(1.0 / static_cast<double>(i + j - 1));
}
std::vector<std::int64_t> block_words(std::int64_t b) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(1000 + b));
  std::vector<std::int64_t> w(36);
  for (auto& x : w) x = static_cast<std::int64_t>(rng());
  return w;
}
std::vector<std::int32_t> single_units() {
  std::vector<std::int32_t> u(static_cast<std::size_t>(kSingles));
  for (std::size_t k = 0; k < u.size(); ++k) u[k] = std::bit_cast<std::int32_t>(0.1f * static_cast<float>(k) - 3.0f);
  u[1] = std::bit_cast<std::int32_t>(-0.0f);
  u[2] = std::bit_cast<std::int32_t>(std::numeric_limits<float>::denorm_min());
  u[3] = static_cast<std::int32_t>(0x7FA00001u);  // a NaN with payload
  return u;
}
std::vector<std::int32_t> packed(const std::string& text) {
  std::vector<char> t(text.begin(), text.end());
  std::vector<std::int32_t> u(22);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(t, nchar, u, nword, 1);
  u.resize(static_cast<std::size_t>(nword));
  return u;
}

// One run of the library: its own contexts, its print unit on "<name>.LIS", scratch files in TMPDIR.
struct LibraryRun {
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> lib = std::make_unique<feldok::FileSystemContext>(*fc);
  feldok::FileSystemContext& fs = *lib;

  LibraryRun(const platform::SystemInfo* sys, const std::string& name) {
    fc->sys = sys;
    platform::OpenRequest request;
    request.path = name + ".LIS";
    request.status = "NEW";
    EXPECT_EQ(fc->io.open(kPrintUnit, request), 0);
    fs.IW = kPrintUnit;
  }

  // The toolkit's start (50, 2, 0, 0, (1, 1), (20, 21), (22, 23)), then "M21.JXD" in place of the start's
  // first MD-file; the status word MAOP02 gives back.
  std::string start_and_open(const std::string& status) {
    std::int64_t ncda = 50, nmdf = 2, nsf = 0, nwr = 0;
    std::vector<std::int64_t> mnwsr, mnws{1, 1}, mcdfu{20, 21}, mmdfu{22, 23}, msfu;
    feldok::OPEN00(fs, ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
    EXPECT_EQ(fs.IERR, 0) << "OPEN00";
    feldok::MACL02(fs, 1);
    EXPECT_EQ(fs.IERR, 0) << "MACL02(1)";
    std::vector<char> n(260, ' ');
    const std::string file = "M21.JXD";
    std::copy(file.begin(), file.end(), n.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t nws = 1;
    feldok::MAOP02(fs, 1, nws, 22, n, st);
    EXPECT_EQ(fs.IERR, 0) << "MAOP02 " << status;
    std::string s(st.begin(), st.end());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  std::array<std::int64_t, 7> account() {
    std::array<std::int64_t, 7> a{};
    for (std::int64_t k = 0; k < 7; ++k) a[static_cast<std::size_t>(k)] = feldok::ICDR00(fs, kAccountArray, acct::kStatus + k);
    EXPECT_EQ(fs.IERR, 0) << "ICDR00";
    return a;
  }

  std::int64_t iamd(std::int64_t nw) {
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMD03(fs, f, nw);
    EXPECT_EQ(fs.IERR, 0) << "IAMD03 " << nw;
    EXPECT_EQ(f, 1);
    return p;
  }
  std::int64_t iams(std::int64_t nw) {
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMS03(fs, f, nw);
    EXPECT_EQ(fs.IERR, 0) << "IAMS03 " << nw;
    return p;
  }
  std::int64_t iami(std::int64_t nw) {
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMI03(fs, f, nw);
    EXPECT_EQ(fs.IERR, 0) << "IAMI03 " << nw;
    return p;
  }
  void write_words(std::int64_t p, const std::vector<std::int64_t>& w) {
    std::int64_t ipt = p;
    feldok::MAWT02(fs, 1, ipt, static_cast<std::int64_t>(w.size()), w);
    EXPECT_EQ(fs.IERR, 0) << "MAWT02 at " << p;
  }
  std::vector<std::int64_t> read_words(std::int64_t p, std::int64_t n) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    std::int64_t ipt = p;
    feldok::MARD02(fs, 1, ipt, n, w);
    EXPECT_EQ(fs.IERR, 0) << "MARD02 at " << p;
    return w;
  }
  void write_units(std::int64_t p, const std::vector<std::int32_t>& u) {
    std::int64_t ip = p;
    feldok::MAWS02(fs, 1, ip, static_cast<std::int64_t>(u.size()), u);
    EXPECT_EQ(fs.IERR, 0) << "MAWS02 at " << p;
  }
  std::vector<std::int32_t> read_units(std::int64_t p, std::int64_t n) {
    std::vector<std::int32_t> u(static_cast<std::size_t>(n));
    std::int64_t ip = p;
    feldok::MARS02(fs, 1, ip, n, u);
    EXPECT_EQ(fs.IERR, 0) << "MARS02 at " << p;
    return u;
  }

  // Every record the first run stored, bit for bit, found through the directory of pointer words.
  void check_stored(const Stored& s) {
    std::vector<std::int64_t> dir(s.directory.size());
    std::int64_t ipt = s.dir;
    feldok::MARI02(fs, 1, ipt, static_cast<std::int64_t>(dir.size()), dir);
    ASSERT_EQ(fs.IERR, 0);
    ASSERT_EQ(dir, s.directory);
    for (std::int64_t j = 1; j <= kN; ++j) {
      const auto col = read_words(dir[0] + (j - 1) * kN, kN);
      for (std::int64_t i = 1; i <= kN; ++i)
        ASSERT_EQ(col[static_cast<std::size_t>(i - 1)], matrix_word(i, j)) << "A(" << i << "," << j << ")";
    }
    for (std::int64_t b = 0; b < kBlocks; ++b) {
      const std::int64_t p = dir[static_cast<std::size_t>(1 + b)];
      if (p == 0) continue;
      ASSERT_EQ(read_words(p, 36), block_words(b)) << "block " << b;
    }
    ASSERT_EQ(read_units(dir[static_cast<std::size_t>(1 + kBlocks)], kSingles), single_units());
    for (std::size_t t = 0; t < kTexts.size(); ++t) {
      const auto want = packed(kTexts[t]);
      auto got = read_units(dir[static_cast<std::size_t>(2 + kBlocks) + t], static_cast<std::int64_t>(want.size()));
      ASSERT_EQ(got, want) << kTexts[t];
      std::vector<char> text(132, '?');
      std::int64_t nchar = 0, nword = 0;
      feldok::TXPK02(text, nchar, got, nword, 2);
      EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nchar)), kTexts[t]);
    }
  }
};

class LaterUseTest : public testsupport::StartFixture {
 protected:
  void SetUp() override {
    StartFixture::SetUp();
    system_.tmpdir = scratch_dir();
  }

  // The first run: "EMPTY", the records, FLSH02 and the final close.
  Stored first_run() {
    Stored s;
    LibraryRun r(&system_, "RUN1");
    EXPECT_EQ(r.start_and_open("NEW"), "EMPTY");
    const auto opened = r.account();
    EXPECT_EQ(opened[0], 2) << "the account is stored in the file";
    EXPECT_EQ(opened[acct::kLowest - acct::kStatus], 1025);

    const std::int64_t ndir = 2 + kBlocks + static_cast<std::int64_t>(kTexts.size());
    s.dir = r.iami(ndir);
    EXPECT_EQ(s.dir, 1025) << "the first area lies behind the control information";
    s.matrix = r.iamd(kN * kN);
    for (std::int64_t j = 1; j <= kN; ++j) {
      std::vector<std::int64_t> col(static_cast<std::size_t>(kN));
      for (std::int64_t i = 1; i <= kN; ++i) col[static_cast<std::size_t>(i - 1)] = matrix_word(i, j);
      r.write_words(s.matrix + (j - 1) * kN, col);
    }
    for (std::int64_t b = 0; b < kBlocks; ++b) {
      s.blocks.push_back(r.iamd(36));
      r.write_words(s.blocks.back(), block_words(b));
    }
    s.singles = r.iams(kSingles);
    EXPECT_EQ(s.singles % 2, 1) << "a unit pointer to the first unit of a word";
    r.write_units(s.singles, single_units());
    for (const std::string& t : kTexts) {
      const auto u = packed(t);
      s.texts.push_back(r.iams(static_cast<std::int64_t>(u.size())));
      r.write_units(s.texts.back(), u);
    }
    // Two blocks given back, neither at the end: the later one becomes the slot the file keeps.
    const std::int64_t slot_block = s.blocks[20];
    for (const std::int64_t b : {std::int64_t{5}, std::int64_t{20}}) {
      feldok::REMD03(r.fs, 1, s.blocks[static_cast<std::size_t>(b)], 36);
      EXPECT_EQ(r.fs.IERR, 0) << "REMD03 block " << b;
      s.blocks[static_cast<std::size_t>(b)] = 0;
    }
    s.directory = {s.matrix};
    s.directory.insert(s.directory.end(), s.blocks.begin(), s.blocks.end());
    s.directory.push_back(s.singles);
    s.directory.insert(s.directory.end(), s.texts.begin(), s.texts.end());
    std::int64_t ipt = s.dir;
    feldok::MAWI02(r.fs, 1, ipt, ndir, s.directory);
    EXPECT_EQ(r.fs.IERR, 0) << "MAWI02";

    // The pointer table of the run in a CD-array of its own.
    const std::int64_t at = feldok::IACD03(r.fs, kPointerArray, ndir);
    EXPECT_EQ(r.fs.IERR, 0);
    EXPECT_EQ(at, 1);
    std::int64_t ip = at;
    feldok::NCDW01(r.fs, kPointerArray, ip, ndir, s.directory);
    EXPECT_EQ(r.fs.IERR, 0);
    EXPECT_EQ(ip, at + ndir);
    EXPECT_EQ(feldok::IACD03(r.fs, kPointerArray, 0), at + ndir);
    std::vector<std::int64_t> table(static_cast<std::size_t>(ndir));
    ip = at;
    feldok::NCDR01(r.fs, kPointerArray, ip, ndir, table);
    EXPECT_EQ(r.fs.IERR, 0);
    EXPECT_EQ(table, s.directory);

    const auto before_flush = r.account();
    EXPECT_EQ(before_flush[acct::kSlot1 - acct::kStatus], slot_block) << "the later block is the slot";
    EXPECT_EQ(before_flush[acct::kSlot2 - acct::kStatus], slot_block + 36) << "sectors of one word";
    feldok::FLSH02(r.fs, 1);
    EXPECT_EQ(r.fs.IERR, 0) << "FLSH02";
    // The flushed file holds the account at ISAV as it stands now, each word as two units from unit ISAV,
    // the low half first.
    const std::vector<std::int32_t> units = testsupport::md_file_units("M21.JXD");
    const std::int64_t isav = before_flush[acct::kIsav - acct::kStatus];
    for (std::int64_t k = 0; k < 7 && isav > 0; ++k) {
      const auto at = static_cast<std::size_t>(isav - 1 + 2 * k);
      if (at + 2 > units.size()) break;
      const std::uint64_t v = std::uint64_t{static_cast<std::uint32_t>(units[at + 1])} << 32 |
                              static_cast<std::uint32_t>(units[at]);
      EXPECT_EQ(static_cast<std::int64_t>(v), before_flush[static_cast<std::size_t>(k)]) << "account word " << k + 1;
    }
    r.check_stored(s);
    s.account = r.account();
    feldok::MACL02(r.fs, 0);
    EXPECT_EQ(r.fs.IERR, 0) << "MACL02(0)";
    EXPECT_TRUE(scratch_entries().empty());
    return s;
  }

  // The second run: "OLD", everything back, the account as stored, two new records beyond the old ones;
  // the final close fails with `fail` when it is given.
  void second_run(const Stored& s, platform::CioOp op = platform::CioOp::Open, int fail_at = 0) {
    LibraryRun r(&system_, "RUN2");
    EXPECT_EQ(r.start_and_open("OLD"), "OLD");
    const auto a = r.account();
    EXPECT_EQ(a[0], 2);
    for (const std::int64_t w : {acct::kSlot1, acct::kSlot2, acct::kEnd, acct::kLimit, acct::kLowest})
      EXPECT_EQ(a[static_cast<std::size_t>(w - acct::kStatus)], s.account[static_cast<std::size_t>(w - acct::kStatus)])
          << "account word " << w - 10;
    r.check_stored(s);
    // A block fits the slot (the block given back last); a large record goes to the old end.
    const std::int64_t small = r.iamd(36);
    EXPECT_EQ(small, s.account[acct::kSlot1 - acct::kStatus]);
    const std::int64_t large = r.iamd(5000);
    EXPECT_EQ(large, s.account[acct::kEnd - acct::kStatus]);
    r.write_words(small, block_words(100));
    std::vector<std::int64_t> big(5000);
    for (std::size_t k = 0; k < big.size(); ++k) big[k] = -static_cast<std::int64_t>(k);
    r.write_words(large, big);
    EXPECT_EQ(r.account()[acct::kEnd - acct::kStatus], large + 5000);
    r.check_stored(s);
    if (fail_at > 0) r.fs.cio.fail_after(op, fail_at, ENOSPC);
    feldok::MACL02(r.fs, 0);
    if (fail_at > 0) {
      EXPECT_LT(r.fs.IERR, 0) << "a failed final close is an error";
    } else {
      EXPECT_EQ(r.fs.IERR, 0);
    }
    r.fs.cio.clear_failures();
    new_small = small;
    new_large = large;
  }

  testsupport::ScratchSystem system_;
  std::int64_t new_small = 0, new_large = 0;
};

TEST_F(LaterUseTest, ThreeRunsInARow) {
  const Stored s = first_run();
  ASSERT_FALSE(HasFailure());
  second_run(s);
  ASSERT_FALSE(HasFailure());

  // The third run reads only: every record, both runs' new ones included; no allocation; not a byte changed.
  const std::string before = testsupport::read_file("M21.JXD");
  {
    LibraryRun r(&system_, "RUN3");
    r.start_and_open("READ");
    EXPECT_EQ(r.account()[0], 3);
    r.check_stored(s);
    EXPECT_EQ(r.read_words(new_small, 36), block_words(100));
    const auto big = r.read_words(new_large, 5000);
    EXPECT_EQ(big[4999], -4999);
    std::int64_t f = 1;
    EXPECT_EQ(feldok::IAMD03(r.fs, f, 10), 0);
    EXPECT_EQ(r.fs.IERR, -319);
    r.fs.IERR = 0;
    feldok::MACL02(r.fs, 0);
    EXPECT_EQ(r.fs.IERR, 0);
  }
  EXPECT_TRUE(testsupport::read_file("M21.JXD") == before) << "the file read changed";
  EXPECT_TRUE(scratch_entries().empty());
}

struct CloseFailure {
  const char* name;
  platform::CioOp op;
  int n;
};
class LaterUseCloseTest : public LaterUseTest, public testing::WithParamInterface<CloseFailure> {};

// The disk fills during the second run's final close: an error, and a later run reads all that the first
// run stored.
TEST_P(LaterUseCloseTest, FullDiskAtCloseLosesNoEarlierRecord) {
  const Stored s = first_run();
  ASSERT_FALSE(HasFailure());
  second_run(s, GetParam().op, GetParam().n);
  LibraryRun r(&system_, "RUN4");
  r.start_and_open("READ");
  r.check_stored(s);
  feldok::MACL02(r.fs, 0);
  EXPECT_EQ(r.fs.IERR, 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, LaterUseCloseTest,
                         testing::Values(CloseFailure{"FirstWrite", platform::CioOp::Write, 1},
                                         CloseFailure{"SecondWrite", platform::CioOp::Write, 2},
                                         CloseFailure{"Commit", platform::CioOp::Commit, 1}),
                         [](const testing::TestParamInfo<CloseFailure>& i) { return std::string(i.param.name); });

}  // namespace
