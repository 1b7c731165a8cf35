#include "feldok/files/allocation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;
using testsupport::StartArgs;

constexpr std::int64_t kAccounts = 10;  // the account array
// Words of an account.
constexpr std::int64_t kStatus = 1, kISAV = 2, kIPSL1 = 3, kIPSL2 = 4, kIPL1 = 5, kIPL2 = 6, kIPLU = 7, kIPRFI = 8;

bool contains(const Lines& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}
std::size_t count_of(const Lines& lines, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The toolkit's start with its two MD-files and the accounts opened on them.
class AccountFixture : public testsupport::StartFixture {
 protected:
  void SetUp() override {
    StartFixture::SetUp();
    start(start_args());
  }
  virtual StartArgs start_args() { return toolkit_start(); }

  void start(StartArgs a) {
    args_ = std::move(a);
    open00(args_);
    ASSERT_EQ(fs.IERR, 0);
    std::vector<std::int64_t> lmax;
    for (std::int64_t k = 1; k <= fs.NMDF; ++k) lmax.push_back(fs.start.LMAX(k));
    ALOP03(fs, fs.NWR, args_.MMDFU, lmax);
    ASSERT_EQ(fs.IERR, 0);
    S = feldok::NWSI02(fs, 1);
    ASSERT_GT(S, 0);
    mark_ = lines().size();
  }

  // The lines printed since the start.
  Lines printed() {
    Lines all = lines();
    return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
  }

  std::int64_t word(std::int64_t w) { return feldok::ICDR00(fs, kAccounts, w); }
  std::int64_t acc(std::int64_t k, std::int64_t r) { return word(10 * k + r); }
  void set(std::int64_t w, std::int64_t v) {
    std::int64_t ip = w;
    const std::array<std::int64_t, 1> a{v};
    feldok::NCDW01(fs, kAccounts, ip, 1, a);
  }
  void set_acc(std::int64_t k, std::int64_t r, std::int64_t v) { set(10 * k + r, v); }
  std::pair<std::int64_t, std::int64_t> slot(std::int64_t k = 1) { return {acc(k, kIPSL1), acc(k, kIPSL2)}; }

  // The non-empty entries of file k's free-area list, in list order.
  std::vector<std::pair<std::int64_t, std::int64_t>> free_list(std::int64_t k = 1) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (std::int64_t b = acc(k, kIPRFI), steps = 0; b > 0 && steps < 100; b = word(b), ++steps) {
      const std::int64_t n = word(b + 1);
      for (std::int64_t i = 1; i <= n; ++i)
        if (word(b + 2 * i) > 0) out.emplace_back(word(b + 2 * i), word(b + 2 * i + 1));
    }
    return out;
  }

  // n areas of one sector each on file 1, in order.
  std::vector<std::int64_t> areas(int n) {
    std::vector<std::int64_t> p;
    for (int i = 0; i < n; ++i) {
      std::int64_t f = 1;
      p.push_back(feldok::IAMI03(fs, f, S));
    }
    return p;
  }

  std::int64_t S = 0;  // words per sector of the toolkit's files
  StartArgs args_;

 private:
  std::size_t mark_ = 0;
};

// The toolkit's start with files of 512-word sectors and two words per value (block size 1024, precision
// code 2), so that the rounding to sectors and the pointer conversions show.
class SectorAccounts : public AccountFixture {
 protected:
  StartArgs start_args() override {
    fs.NIPRL = 2;
    StartArgs a = toolkit_start();
    a.MNWS = {1024, 1024};
    return a;
  }
};

// ---- the account array after the start ----

TEST_F(AccountFixture, ALOP03LaysOutTheAccountArray) {
  EXPECT_EQ(word(1), 1024);
  EXPECT_EQ(word(2), 1021);
  for (std::int64_t w = 3; w <= 9; ++w) EXPECT_EQ(word(w), 0) << w;
  EXPECT_EQ(word(10), 31);
  const std::vector<std::int64_t> first{1, 0, 0, 0, 1025, 137438952961, 1025, 1022, 0, 0};
  const std::vector<std::int64_t> second{1, 0, 0, 0, 1025, 137438952961, 1025, 2043, 0, 0};
  for (std::int64_t r = 1; r <= 10; ++r) {
    EXPECT_EQ(acc(1, r), first[static_cast<std::size_t>(r - 1)]) << r;
    EXPECT_EQ(acc(2, r), second[static_cast<std::size_t>(r - 1)]) << r;
  }
  for (std::int64_t j = 1; j <= 50; ++j) EXPECT_EQ(word(31 + j - 1), j == 10 ? 3064 : 1) << j;
  for (std::int64_t w = 1022; w < 3064; w += 97) EXPECT_EQ(word(w), 0) << w;
}

TEST_F(AccountFixture, ALOP03PrintsItsLinesAndRefusesWithoutArrayTen) {
  const Lines l = lines();
  EXPECT_TRUE(contains(l, "     ALLOCATION ACCOUNT OPENED FOR  50 CD-ARRAYS"));
  EXPECT_TRUE(contains(l, "     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    1"));
  EXPECT_TRUE(contains(l, "     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    2"));
  fs.NCDA = 9;
  std::vector<std::int64_t> lmax{1, 1};
  feldok::ALOP03(fs, fs.NWR, args_.MMDFU, lmax);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_TRUE(contains(printed(), " *** ERROR RETURN FROM ALOP03 ***"));
}

// ---- allocation and release, the edge cases ----

TEST_F(SectorAccounts, OddUnitPointerAndWholeSectorRelease) {
  std::int64_t f = 1;
  const std::int64_t ip = feldok::IAMS03(fs, f, 1);
  EXPECT_EQ(ip, (1025 - 1) * 2 + 1);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(acc(1, kIPL1), 1025 + S);  // one unit takes a whole sector
  feldok::REMS03(fs, 1, ip, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(acc(1, kIPL1), 1025);
  EXPECT_TRUE(free_list().empty());
}

TEST_F(SectorAccounts, ValuePointersCountInThePrecision) {
  std::int64_t f = 1;
  const std::int64_t R = feldok::MDPR02(fs, 1);
  const std::int64_t ip = feldok::IAMD03(fs, f, 1);
  EXPECT_EQ(ip, (1025 - 1) / R + 1);
  feldok::REMD03(fs, 1, ip, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(acc(1, kIPL1), 1025);
}

TEST_F(SectorAccounts, ExactFitSlotTakesTheHighestListAreaAsNewSlot) {
  const auto p = areas(4);
  feldok::REMI03(fs, 1, p[0], S);  // the slot
  feldok::REMI03(fs, 1, p[2], S);  // the new slot; p[0] goes to the list
  EXPECT_EQ(slot(), std::make_pair(p[2], p[3]));
  EXPECT_EQ(free_list(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{p[0], p[1]}}));
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, S), p[2]);
  EXPECT_EQ(slot(), std::make_pair(p[0], p[1]));
  EXPECT_TRUE(free_list().empty());
  EXPECT_EQ(feldok::IAMI03(fs, f, S), p[0]);
  EXPECT_EQ(slot(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(SectorAccounts, ReleaseBetweenTwoFreeAreasMergesAllThree) {
  const auto p = areas(6);
  feldok::REMI03(fs, 1, p[4], S);  // slot
  feldok::REMI03(fs, 1, p[0], S);  // list
  feldok::REMI03(fs, 1, p[2], S);  // list
  ASSERT_EQ(free_list().size(), 2u);
  feldok::REMI03(fs, 1, p[1], S);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_list(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{p[0], p[3]}}));
  EXPECT_EQ(slot(), std::make_pair(p[4], p[5]));
  // The merged area serves a request of three sectors.
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 3 * S), p[0]);
}

TEST_F(SectorAccounts, ReleaseAdjacentToTheSlotGrowsIt) {
  const auto p = areas(4);
  feldok::REMI03(fs, 1, p[1], S);  // slot [p1, p2)
  feldok::REMI03(fs, 1, p[2], S);  // from the slot's end up
  EXPECT_EQ(slot(), std::make_pair(p[1], p[3]));
  feldok::REMI03(fs, 1, p[0], S);  // touching it from below
  EXPECT_EQ(slot(), std::make_pair(p[0], p[3]));
  feldok::REMI03(fs, 1, p[3], S);  // the last area: slot and area go back to the end
  EXPECT_EQ(acc(1, kIPL1), p[0]);
  EXPECT_EQ(slot(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(SectorAccounts, ReleaseAtTheEndLowersTheEndPointer) {
  const auto p = areas(2);
  feldok::REMI03(fs, 1, p[1], S);
  EXPECT_EQ(acc(1, kIPL1), p[1]);
  EXPECT_EQ(slot(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
}

TEST_F(SectorAccounts, DoubleReleaseWarnsAndTheNextCallClearsIt) {
  const auto p = areas(3);
  struct Row {
    std::int64_t at;
  };
  for (const Row row : {Row{p[0]}, Row{p[2]}}) {
    feldok::REMI03(fs, 1, row.at, S);
    EXPECT_EQ(fs.IERR, 0);
    feldok::REMI03(fs, 1, row.at, S);
    EXPECT_EQ(fs.IERR, 1) << row.at;
  }
  const Lines l = printed();
  EXPECT_EQ(count_of(l, " *** WARNING FROM REMI03 ***"), 2u);
  EXPECT_EQ(count_of(l, "     Attempt to release area that was not allocated."), 2u);
  std::int64_t f = 1;
  EXPECT_GT(feldok::IAMI03(fs, f, S), 0);
  EXPECT_EQ(fs.IERR, 0);
  // A release into the list twice, and one beyond the end.
  feldok::REMI03(fs, 1, p[1], S);
  feldok::REMI03(fs, 1, p[1], S);
  EXPECT_EQ(fs.IERR, 1);
  feldok::REMI03(fs, 1, 1025 + 100 * S, S);
  EXPECT_EQ(fs.IERR, 1);
}

TEST_F(SectorAccounts, EightyPerCentSpillsToTheNextFileOfTheSameKind) {
  const std::int64_t limit = 1025 + 1000 * S;
  set_acc(1, kIPL2, limit);
  set_acc(2, kIPL2, limit);
  std::int64_t f = -1;
  // 80 per cent of the limit: (limit / 10) * 8.
  const std::int64_t eighty = limit / 10 * 8;
  const std::int64_t fit = (eighty - 1025) / S;
  ASSERT_GT(fit, 0);
  EXPECT_EQ(feldok::IAMI03(fs, f, fit * S), 1025);
  EXPECT_EQ(f, 1);
  f = -1;
  EXPECT_EQ(feldok::IAMI03(fs, f, S), 1025);
  EXPECT_EQ(f, 2);  // the file that served
  EXPECT_EQ(fs.IERR, 0);
  f = -1;
  EXPECT_EQ(feldok::IAMI03(fs, f, fit * S - S), 1025 + S);
  EXPECT_EQ(f, 2);
  // Both beyond 80 per cent: the first file is served up to its full limit with +3, warned once.
  f = -1;
  EXPECT_EQ(feldok::IAMI03(fs, f, S), 1025 + fit * S);
  EXPECT_EQ(f, 1);
  EXPECT_EQ(fs.IERR, 3);
  f = -1;
  EXPECT_GT(feldok::IAMI03(fs, f, S), 0);
  EXPECT_EQ(fs.IERR, 3);
  const Lines l = printed();
  EXPECT_EQ(count_of(l, "   * WARNING from IAMI03 * "), 1u);
  EXPECT_TRUE(contains(l, "     Remaining space in MD-file   -1 is small."));
  // A positive file number stops at the full limit with -3.
  fs.IERR = 0;
  f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 1000 * S), 0);
  EXPECT_EQ(fs.IERR, -3);
}

TEST_F(SectorAccounts, ProtectedFileGivesMinus319WithoutAccountPrint) {
  set_acc(1, kStatus, 3);
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMD03(fs, f, 10), 0);
  EXPECT_EQ(fs.IERR, -319);
  const Lines l = printed();
  EXPECT_EQ(count_of(l, " *** ERROR RETURN FROM IAMD03 ***"), 1u);
  EXPECT_EQ(count_of(l, "     File is protected against writing. IFILE=    1"), 2u);
  EXPECT_FALSE(contains(l, "ERROR FLAG ="));
  EXPECT_FALSE(contains(l, "Dump of allocation account"));
}

TEST_F(SectorAccounts, SmallLimitGivesMinus3WithItsExplanation) {
  set_acc(1, kIPL2, 1025 + S);
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 2 * S), 0);
  EXPECT_EQ(fs.IERR, -3);
  const Lines l = printed();
  const std::string limit = std::to_string(1025 + S);
  const std::vector<std::string> want{
      " *** ERROR RETURN FROM IAMI03 ***",
      "     ERROR FLAG = -3  IFILE=    1  NW=" + std::string(8 - std::to_string(2 * S).size(), ' ') +
          std::to_string(2 * S),
      "     Allocation not possible or space not available in file    1",
      " *** Error in GVR file area allocation.",
      "     Previous allocation plus the present request will exceed",
      "     allocation limit" + std::string(20 - limit.size(), ' ') + limit + " corresponding to         0GB file size.",
      "     Largest integer pointer is 9223372036854775807 on the current processor.",
      "     Dump of allocation account of file    1 is attempted",
      " Dump of allocation account of file  1",
      "     Main parameters: ISAV=     0 IPSL1=              0 IPSL2=              0",
  };
  for (const auto& w : want) EXPECT_TRUE(contains(l, w)) << w;
  EXPECT_EQ(count_of(l, "     Allocation not possible or space not available in file    1"), 2u);
  // The GB figure of the largest limit, and silence with a negative print switch.
  fs.IERR = 0;
  set_acc(1, kIPL2, 137438952961);
  set_acc(1, kIPL1, 137438952961);
  f = 1;
  EXPECT_EQ(feldok::IAMS03(fs, f, 2), 0);
  EXPECT_TRUE(contains(printed(), " corresponding to      1024GByte file size."));
  EXPECT_TRUE(contains(printed(), "     Largest integer pointer is 9223372036854775807 on the current version."));
  fs.IERR = 0;
  fs.IPSWAL = -1;
  const std::size_t before = printed().size();
  EXPECT_EQ(feldok::IAMS03(fs, f, 2), 0);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(printed().size(), before);
}

struct ArgumentCase {
  const char* what;
  std::int64_t ifile, nw;
};
class AllocationArguments : public SectorAccounts, public testing::WithParamInterface<ArgumentCase> {};
TEST_P(AllocationArguments, RefusedWithMinus2AndNoAccountPrint) {
  std::int64_t f = GetParam().ifile;
  EXPECT_EQ(feldok::IAMI03(fs, f, GetParam().nw), 0);
  EXPECT_EQ(fs.IERR, -2);
  EXPECT_FALSE(contains(printed(), "Dump of allocation account"));
  fs.IERR = 0;
  EXPECT_EQ(acc(1, kIPL1), 1025);
}
INSTANTIATE_TEST_SUITE_P(Rows, AllocationArguments,
                         testing::Values(ArgumentCase{"file 0", 0, 1}, ArgumentCase{"beyond NMDF", 3, 1},
                                         ArgumentCase{"NW 0", 1, 0}, ArgumentCase{"NW negative", 1, -5}));

TEST_F(SectorAccounts, ReleaseArgumentsAndFilesWithoutAccount) {
  const auto p = areas(2);
  feldok::REMI03(fs, 1, p[0] + 1, S);  // not on a sector start
  EXPECT_EQ(fs.IERR, -2);
  EXPECT_TRUE(contains(printed(), "     DUMP OF ALLOCATION ACCOUNT OF FILE    1 IS ATTEMPTED"));
  EXPECT_TRUE(contains(printed(), "     Main parameters:"));  // printed with IERR 0
  fs.IERR = 0;
  set_acc(2, kStatus, 0);
  feldok::REMI03(fs, 2, 1025, S);  // silent
  EXPECT_EQ(fs.IERR, 0);
  feldok::REMD03(fs, 2, 1025, 1);
  EXPECT_EQ(fs.IERR, 2);
  EXPECT_TRUE(contains(printed(), "     Attempt to release area on file without allocation."));
  EXPECT_TRUE(contains(printed(), "     STATUS FLAG =  0 IFILE=    2"));
  // A file without account has no space: -3.
  std::int64_t f = 2;
  EXPECT_EQ(feldok::IAMI03(fs, f, 1), 0);
  EXPECT_EQ(fs.IERR, -3);
}

// A sector size of 0 (a file that is not open) or a precision code of 0 would divide by zero: allocation
// and release refuse them with -2, and REMD03 keeps its warning for a file that is not open.
TEST_F(SectorAccounts, SectorSizeOrPrecisionCodeZeroIsRefused) {
  const std::int64_t INDT = feldok::kPacketWords * (1 - 1) + 1;
  std::int64_t& code = feldok::packet_word(fs, INDT, feldok::packet::kFileCode);
  const std::int64_t saved = code;
  code = code / 1000 * 1000;  // precision code 0
  for (int variant = 0; variant < 3; ++variant) {
    std::int64_t f = 1;
    const std::int64_t ip = variant == 0 ? feldok::IAMS03(fs, f, 1) : variant == 1 ? feldok::IAMD03(fs, f, 1)
                                                                                   : feldok::IAMI03(fs, f, 1);
    EXPECT_EQ(ip, 0) << variant;
    EXPECT_EQ(fs.IERR, -2) << variant;
    fs.IERR = 0;
  }
  feldok::REMD03(fs, 1, 1025, 1);
  EXPECT_EQ(fs.IERR, -2);
  fs.IERR = 0;
  code = saved;
  // A packet that is reserved, not open.
  std::int64_t& kmax = feldok::packet_word(fs, INDT, feldok::packet::kMaxLength);
  const std::int64_t saved_kmax = kmax;
  kmax = 0;
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 1), 0);
  EXPECT_EQ(fs.IERR, -2);
  fs.IERR = 0;
  feldok::REMI03(fs, 1, 1025, 1);
  EXPECT_EQ(fs.IERR, -2);
  fs.IERR = 0;
  feldok::REMD03(fs, 1, 1025, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_TRUE(contains(printed(), "     Attempt to release area on file that was not open."));
  kmax = saved_kmax;
  EXPECT_EQ(acc(1, kIPL1), 1025);
}

// ---- CD-array space ----

TEST_F(AccountFixture, CdArraySpaceFromTheFront) {
  EXPECT_EQ(feldok::IACD03(fs, 5, 0), 1);  // NW 0: the first free element, unchanged
  EXPECT_EQ(word(31 + 4), 1);
  EXPECT_EQ(feldok::IACD03(fs, 5, 10), 1);
  EXPECT_EQ(feldok::IACD03(fs, 5, 10), 11);
  EXPECT_EQ(word(31 + 4), 21);
  feldok::RECD03(fs, 5, 1, 10);  // not at the top: unchanged
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(word(31 + 4), 21);
  feldok::RECD03(fs, 5, 11, 10);
  EXPECT_EQ(word(31 + 4), 11);
  feldok::RECD03(fs, 5, 5, 10);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_TRUE(contains(printed(), "     FIRST FREE ELEMENT IN CD-ARRAY:    11"));
  fs.IERR = 0;
  EXPECT_EQ(word(31 + 4), 11);
  EXPECT_EQ(feldok::IACD03(fs, 51, 1), 0);
  EXPECT_EQ(fs.IERR, -2);
  // With IERR negative IACD03 returns its previous result.
  EXPECT_EQ(feldok::IACD03(fs, 5, 1), 0);
  fs.IERR = 0;
  EXPECT_EQ(feldok::IACD03(fs, 5, 1), 11);
  fs.IERR = -7;
  EXPECT_EQ(feldok::IACD03(fs, 5, 1), 11);
  fs.IERR = 0;
  // A non-positive first free element is replaced by 1 with a warning.
  set(31 + 6, -4);
  EXPECT_EQ(feldok::IACD03(fs, 7, 3), 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_TRUE(contains(printed(), " *** WARNING FROM IACD03 *** FLAG =  2 ALLOCATION POINTER IS NEGATIVE. IP=    -4"));
  EXPECT_EQ(word(31 + 6), 4);
  // More than the CD-file can still take.
  EXPECT_EQ(feldok::IACD03(fs, 8, feldok::IRCD03(fs, 8, 1) + 1), 0);
  EXPECT_EQ(fs.IERR, -3);
}

// IRCD03 counts the array's written words from IP on and the data words of the CD-file blocks not yet
// used: with room for three more blocks, ((3 x 1024 - 1) div 1024) x 1021 = 2042 words and the written rest.
TEST_F(AccountFixture, CdArrayRoomFollowsTheCdFileLimit) {
  const feldok::CdStorage& cd = fs.start.cd;
  feldok::packet_word(fs, cd.cd_packet, feldok::packet::kMaxLength) = (cd.cd_blocks + 3) * 1024;
  EXPECT_EQ(feldok::IRCD03(fs, 8, 1), 2042);
  std::int64_t ip = 1;
  const std::vector<std::int64_t> five{1, 2, 3, 4, 5};
  feldok::NCDW01(fs, 8, ip, 5, five);
  ASSERT_EQ(fs.IERR, 0);
  // One block taken: two left, counted ((2 x 1024 - 1) div 1024) x 1021, and the written words 1 .. 5.
  EXPECT_EQ(feldok::IRCD03(fs, 8, 1), 1021 + 5);
  EXPECT_EQ(feldok::IRCD03(fs, 8, 4), 1021 + 2);
  EXPECT_EQ(feldok::IACD03(fs, 8, 1026), 1);
  EXPECT_EQ(feldok::IACD03(fs, 8, 1), 0);
  EXPECT_EQ(fs.IERR, -3);
}

TEST_F(SectorAccounts, AccountPrintListsSlotAndFreeAreas) {
  const auto p = areas(6);
  feldok::REMI03(fs, 1, p[4], S);
  feldok::REMI03(fs, 1, p[0], S);
  feldok::REMI03(fs, 1, p[2], S);
  feldok::ALDU03(fs, 1);
  const Lines l = printed();
  auto row = [](std::vector<std::int64_t> v) {
    std::string s(21, ' ');
    for (auto x : v) {
      const std::string d = std::to_string(x);
      s += std::string(12 - d.size(), ' ') + d;
    }
    return s;
  };
  EXPECT_TRUE(contains(l, "     Internal free areas:   START      LENGTH    DISTANCE"));
  EXPECT_TRUE(contains(l, row({p[4], S})));
  EXPECT_TRUE(contains(l, row({p[0], S, p[0]})));
  EXPECT_TRUE(contains(l, row({p[2], S, p[2] - p[1]})));
  const std::string total = std::to_string(3 * S);
  EXPECT_TRUE(contains(l, "     Internal free areas total length:" + std::string(10 - total.size(), ' ') + total +
                              "   Number of empty entries     0"));
  set_acc(2, kStatus, 0);
  feldok::ALDU03(fs, 2);
  EXPECT_TRUE(contains(printed(), "     This is a Non-Allocation file"));
}

// ---- the account of one MD-file: ALMD03 ----

class ALMD03Test : public AccountFixture {
 protected:
  // Writes a new stored account into file 1 at unit 1 through ALMD03 "NEW"; its data unit pointer.
  std::int64_t store_new(std::int64_t maxlen) {
    std::int64_t ipu = 1, m = maxlen;
    std::array<char, 3> st{'N', 'E', 'W'};
    feldok::ALMD03(fs, 1, fs.NWR, 1, m, st, ipu);
    EXPECT_EQ(fs.IERR, 0);
    return acc(1, kISAV);
  }
  // Opens file 1's account "OLD" from unit 1.
  void open_old(std::int64_t maxlen, const char* keyword = "OLD") {
    std::int64_t ipu = 1, m = maxlen;
    std::string k = keyword;
    feldok::ALMD03(fs, 1, fs.NWR, 1, m, k, ipu);
  }
  // Overwrites stored account word r (two units, low first).
  void damage(std::int64_t isav, std::int64_t r, std::int64_t v) {
    std::int64_t ip = isav + 2 * (r - 1);
    const std::array<std::int32_t, 2> u{static_cast<std::int32_t>(v & 0xFFFFFFFF),
                                        static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32)};
    feldok::MAWS02(fs, 1, ip, 2, u);
    ASSERT_EQ(fs.IERR, 0);
  }
};

TEST_F(ALMD03Test, NewAccountIsStoredAndFoundAgain) {
  const std::int64_t X = word(40);
  const std::int64_t isav = store_new(5000);
  EXPECT_EQ(isav, 1 + 3 + 1);
  EXPECT_EQ(acc(1, kStatus), 2);
  EXPECT_EQ(acc(1, kIPL1), 1025);
  EXPECT_EQ(acc(1, kIPL2), 5001);
  EXPECT_EQ(acc(1, kIPRFI), X);
  EXPECT_EQ(word(40), X + 1021);
  EXPECT_TRUE(contains(printed(), "     MD-FILE    1 ALLOCATION ACCOUNT OPENED"));
  // The account as it stands is found again by "OLD", with a new block and the limit from MAXLEN.
  set_acc(1, kIPL1, 3000);
  damage(isav, kIPL1, 3000);
  damage(isav, kIPSL1, 2000);
  damage(isav, kIPSL2, 2500);
  open_old(7000);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(slot(), std::make_pair(std::int64_t{2000}, std::int64_t{2500}));
  EXPECT_EQ(acc(1, kIPL1), 3000);
  EXPECT_EQ(acc(1, kIPL2), 7001);
  EXPECT_EQ(acc(1, kIPRFI), X + 1021);
  EXPECT_EQ(word(40), X + 2042);
}

TEST_F(ALMD03Test, UnknownKeywordAndMissingPacket) {
  std::int64_t ipu = 1, m = 10;
  std::string k = "SOMETHING";
  feldok::ALMD03(fs, 1, fs.NWR, 1, m, k, ipu);
  EXPECT_EQ(fs.IERR, -2);
  EXPECT_TRUE(contains(printed(), "     UNKNOWN FILE STATUS KEYWORD:SOMETHING"));
  fs.IERR = 0;
  open_old(10);  // no "ALLOCATE" packet at unit 1
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(acc(1, kStatus), 0);
}

TEST_F(ALMD03Test, ReadGivesAProtectedAccountWithoutBlock) {
  const std::int64_t isav = store_new(5000);
  (void)isav;
  const std::int64_t X = word(40);
  open_old(5000, "READ");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(acc(1, kStatus), 3);
  EXPECT_EQ(acc(1, kIPRFI), 0);
  EXPECT_EQ(word(40), X);
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMS03(fs, f, 1), 0);
  EXPECT_EQ(fs.IERR, -319);
}

// A damaged stored account is not put to use: the file is opened without allocation (IERR +2), so that no
// area can be handed out over the control information.
struct DamageCase {
  const char* what;
  std::vector<std::pair<std::int64_t, std::int64_t>> words;  // (account word, stored value)
  bool accepted;
};
class StoredAccountCheck : public ALMD03Test, public testing::WithParamInterface<DamageCase> {};
TEST_P(StoredAccountCheck, OnlyASoundAccountIsUsed) {
  const std::int64_t isav = store_new(100000);
  damage(isav, kIPL1, 5000);
  for (const auto& [r, v] : GetParam().words) damage(isav, r, v);
  open_old(100000);
  if (GetParam().accepted) {
    EXPECT_EQ(fs.IERR, 0);
    EXPECT_EQ(acc(1, kStatus), 2);
    EXPECT_EQ(acc(1, kIPRFI), word(40) - 1021);
  } else {
    EXPECT_EQ(fs.IERR, 2);
    EXPECT_EQ(acc(1, kStatus), 0);
    EXPECT_TRUE(contains(printed(), "   * WARNING from ALMD03 *"));
    fs.IERR = 0;
    std::int64_t f = 1;
    EXPECT_EQ(feldok::IAMI03(fs, f, 1), 0);
    EXPECT_EQ(fs.IERR, -3);
  }
}
INSTANTIATE_TEST_SUITE_P(
    Rows, StoredAccountCheck,
    testing::Values(DamageCase{"sound", {}, true},
                    DamageCase{"slot inside", {{kIPSL1, 2000}, {kIPSL2, 3000}}, true},
                    DamageCase{"inverted empty slot", {{kIPSL1, 3001}, {kIPSL2, 3000}}, true},
                    DamageCase{"stored IPRFI replaced", {{kIPRFI, 7}}, true},
                    DamageCase{"IPLU 1", {{kIPLU, 1}}, false},
                    DamageCase{"IPLU above IPL1", {{kIPLU, 6000}}, false},
                    DamageCase{"IPL1 below IPLU", {{kIPL1, 1}}, false},
                    DamageCase{"IPSL1 below IPLU", {{kIPSL1, 5}, {kIPSL2, 3000}}, false},
                    DamageCase{"IPSL2 beyond IPL1", {{kIPSL1, 2000}, {kIPSL2, 6000}}, false},
                    DamageCase{"slot start only", {{kIPSL1, 2000}}, false},
                    DamageCase{"ISAV 0", {{kISAV, 0}}, false},
                    DamageCase{"ISAV beyond the first block", {{kISAV, 2049}}, false}),
    [](const testing::TestParamInfo<DamageCase>& i) {
      std::string n = i.param.what;
      for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// A file of one unit per word: the ten stored 4-byte values are widened and the pointers converted.
TEST_F(ALMD03Test, FourByteAccountIsWidened) {
  const std::int64_t INDT = 1;
  std::int64_t& code = feldok::packet_word(fs, INDT, feldok::packet::kFileCode);
  const std::int64_t saved = code;
  code = 1000 + code % 1000;
  std::array<char, 8> name{'A', 'L', 'L', 'O', 'C', 'A', 'T', 'E'};
  std::array<std::int32_t, 3> head{};
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(name, nchar, head, nword, 1);
  std::vector<std::int32_t> units(head.begin(), head.end());
  units.push_back(11);
  const std::vector<std::int32_t> stored{2, 5, 0, 0, 4001, 20001, 2049, 0, 0, 0};
  units.insert(units.end(), stored.begin(), stored.end());
  std::int64_t ip = 1;
  feldok::MAWS02(fs, 1, ip, static_cast<std::int64_t>(units.size()), units);
  ASSERT_EQ(fs.IERR, 0);
  std::int64_t ipu = 1, maxlen = 0;
  std::string k = "OLD";
  feldok::ALMD03(fs, 1, fs.NWR, 1, maxlen, k, ipu);
  code = saved;
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipu, 1 + 3 + 1 + 10);
  EXPECT_EQ(maxlen, 10000);
  EXPECT_EQ(acc(1, kStatus), 2);
  EXPECT_EQ(acc(1, kIPL1), 2001);
  EXPECT_EQ(acc(1, kIPLU), 1025);
  EXPECT_EQ(acc(1, kIPL2), 10001);
  EXPECT_EQ(slot(), std::make_pair(std::int64_t{1}, std::int64_t{0}));
}

}  // namespace
