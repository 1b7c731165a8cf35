// The library's start and end with allocation accounts: the accounts and control information of the
// start, the "ALLOCATE" packet of files opened with a unit, the accounts written back at close and flush
// and found again by a later run, and the large fill that borrows the work area.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"

namespace {

using testsupport::packet_name_units;
using testsupport::StartArgs;
using Units = std::vector<std::int32_t>;

constexpr std::int64_t kAccounts = 10;  // the account array
// Words of an account.
constexpr std::int64_t kStatus = 1, kISAV = 2, kIPSL1 = 3, kIPSL2 = 4, kIPL1 = 5, kIPL2 = 6, kIPLU = 7, kIPRFI = 8;
constexpr std::int64_t kMaxLength = 137438952960;  // of the start's scratch files and of named files

Units low_high(std::int64_t v) {
  return {static_cast<std::int32_t>(v & 0xFFFFFFFF), static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32)};
}
// The units of a packet: its name, then its data units (the first one its count).
Units packet(const std::string& name, const Units& data) {
  Units u = packet_name_units(name);
  u.insert(u.end(), data.begin(), data.end());
  return u;
}
Units cat(std::initializer_list<Units> parts) {
  Units u;
  for (const Units& p : parts) u.insert(u.end(), p.begin(), p.end());
  return u;
}
// The data of an "ALLOCATE" packet: the count 21 and the ten account words, two units each.
Units allocate_data(const std::array<std::int64_t, 10>& a) {
  Units u{21};
  for (const std::int64_t w : a) {
    const Units lh = low_high(w);
    u.insert(u.end(), lh.begin(), lh.end());
  }
  return u;
}
const Units kIend{5, 0, 0, 0, 0};

class AccountFiles : public testsupport::StartFixture {
 protected:
  bool printed_line(std::string_view text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::int64_t word(std::int64_t ifile, std::int64_t r) { return feldok::packet_word(fs, 19 * (ifile - 1) + 1, r); }
  void write_words(std::int64_t ifile, std::int64_t ipt, const std::vector<std::int64_t>& a) {
    std::int64_t p = ipt;
    feldok::MAWT02(fs, ifile, p, static_cast<std::int64_t>(a.size()), a);
  }
  // The file's 4-byte units, from unit 1, in the machine's order as the library writes them.
  static Units units_of(const std::string& name) { return testsupport::md_file_units(name); }

  void toolkit(feldok::FileSystemContext& f) {
    StartArgs a = toolkit_start();
    feldok::OPEN00(f, a.NCDA, a.NMDF, a.NSF, a.NWR, a.MNWSR, a.MNWS, a.MCDFU, a.MMDFU, a.MSFU);
    ASSERT_EQ(f.IERR, 0);
  }
  // MAOP02 of file `ifile` on unit `unit` in library f; the status word as it returns.
  static std::string open_in(feldok::FileSystemContext& f, std::int64_t ifile, std::int64_t unit,
                             const std::string& name, const std::string& status) {
    std::vector<char> n(260, ' ');
    std::copy(name.begin(), name.end(), n.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t nws = 1;
    feldok::MAOP02(f, ifile, nws, unit, n, st);
    std::string s(st.begin(), st.end());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  static std::int64_t acc(feldok::FileSystemContext& f, std::int64_t k, std::int64_t r) {
    return feldok::ICDR00(f, kAccounts, 10 * k + r);
  }
  static Units units(feldok::FileSystemContext& f, std::int64_t ifile, std::int64_t ip, std::size_t n) {
    Units u(n, -77);
    feldok::MARS02(f, ifile, ip, static_cast<std::int64_t>(n), u);
    return u;
  }
  // A library of its own, as a later run has it: quiet, its scratch files in the test's directory.
  std::unique_ptr<feldok::FileSystemContext> later_run() {
    auto frame = std::make_unique<frame::FrameContext>();
    frame->sys = fc.sys;
    frames_.push_back(std::move(frame));
    auto f = std::make_unique<feldok::FileSystemContext>(*frames_.back());
    f->IPSWAL = f->IPSWMD = f->IPSWCD = -1;
    return f;
  }

 private:
  std::vector<std::unique_ptr<frame::FrameContext>> frames_;
};

// The toolkit's start opens the accounts, prints their lines and gives both MD-files "SCRATCH",
// "ALLOCATE" with the account as it stands and "IEND" from unit 1.
TEST_F(AccountFiles, ToolkitStartOpensTheAccountsAndWritesTheControlInformation) {
  toolkit(fs);
  EXPECT_TRUE(printed_line("     ALLOCATION ACCOUNT OPENED FOR  50 CD-ARRAYS"));
  EXPECT_TRUE(printed_line("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    1"));
  EXPECT_TRUE(printed_line("     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    2"));
  EXPECT_EQ(feldok::ICDR00(fs, kAccounts, 1), 1024);
  EXPECT_EQ(feldok::ICDR00(fs, kAccounts, 2), 1021);
  EXPECT_EQ(feldok::ICDR00(fs, kAccounts, 10), 31);
  EXPECT_EQ(feldok::ICDR00(fs, kAccounts, 31 + 9), 3064);
  for (std::int64_t k : {1, 2}) {
    const std::int64_t block = k == 1 ? 1022 : 2043;
    const std::array<std::int64_t, 10> want{1, 0, 0, 0, 1025, kMaxLength + 1, 1025, block, 0, 0};
    for (std::int64_t r = 1; r <= 10; ++r) EXPECT_EQ(acc(fs, k, r), want[static_cast<std::size_t>(r - 1)]) << k << r;
    const Units expected = cat({packet("SCRATCH", {6, 0, 2001, 2, 0, 0}), packet("ALLOCATE", allocate_data(want)),
                                packet("IEND", kIend)});
    EXPECT_EQ(units(fs, k, 1, expected.size()), expected) << k;
  }
  EXPECT_EQ(fs.IERR, 0);
}

// Without the two CD files there are no accounts: the start's files get "SCRATCH" and "IEND" only and no
// account line is printed.
TEST_F(AccountFiles, WithoutCdFilesTheStartWritesNoAccount) {
  StartArgs a = toolkit_start();
  a.MCDFU = {0, 0};
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_FALSE(printed_line("ALLOCATION ACCOUNT"));
  const Units expected = cat({packet("SCRATCH", {6, 0, 2001, 2, 0, 0}), packet("IEND", kIend)});
  EXPECT_EQ(units(fs, 1, 1, expected.size()), expected);
  // A file opened NEW with a unit then has no "ALLOCATE" packet either.
  feldok::MACL02(fs, 1);
  EXPECT_EQ(open_in(fs, 1, 22, "NOACC.JXD", "NEW"), "EMPTY");
  ASSERT_EQ(fs.IERR, 0);
  const Units head = units(fs, 1, 19, 3);  // after "FELDOK" (10 units) and "FILENAME" (8)
  EXPECT_EQ(head, packet_name_units("IEND"));
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, 0);
}

// A restart start re-opens the accounts of its CD files. Those are scratch files like every start's, so
// nothing of an earlier run is there: the account array it takes over is empty.
TEST_F(AccountFiles, RestartStartFindsNoEarlierStorage) {
  StartArgs a = toolkit_start();
  a.NSF = -1;
  a.MNWSR = {100};
  a.MSFU = {0};
  open00(a);
  EXPECT_EQ(a.NSF, 1);
  EXPECT_EQ(a.NCDA, 50);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_TRUE(printed_line("     ALLOCATION ACCOUNT MODIFIED FOR MD-FILE NO.   1"));
  EXPECT_FALSE(printed_line("ALLOCATION ACCOUNT OPENED"));
  EXPECT_EQ(feldok::ICDR00(fs, kAccounts, 2), 1021);
  EXPECT_EQ(acc(fs, 1, kStatus), 0);
  EXPECT_EQ(acc(fs, 1, kIPL2), kMaxLength + 1);
  // No control information is written: the files hold no data.
  EXPECT_EQ(word(1, feldok::packet::kWrittenLength), 0);
  std::int64_t f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 10), 0);
  EXPECT_EQ(fs.IERR, -3);
}

// A file opened NEW with a unit: its "ALLOCATE" packet after "FELDOK" and "FILENAME", the account kept
// there (status 2) and written back by FLSH02 and MACL02; a later run finds slot, end and limit again, and
// a run that opens it READ leaves it byte-identical.
TEST_F(AccountFiles, AccountOfANamedFileIsKeptAcrossRuns) {
  toolkit(fs);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(open_in(fs, 1, 22, "M21.JXD", "NEW"), "EMPTY");
  ASSERT_EQ(fs.IERR, 0);
  // "FELDOK" (10 units), "FILENAME" (7 units), then "ALLOCATE" at unit 18: the account's data from 22.
  EXPECT_EQ(units(fs, 1, 18, 3), packet_name_units("ALLOCATE"));
  EXPECT_EQ(acc(fs, 1, kStatus), 2);
  EXPECT_EQ(acc(fs, 1, kISAV), 22);
  EXPECT_EQ(acc(fs, 1, kIPRFI), 3064);
  EXPECT_EQ(units(fs, 1, 21, 21), allocate_data({2, 22, 0, 0, 1025, kMaxLength + 1, 1025, 0, 0, 0}));
  EXPECT_EQ(units(fs, 1, 42, 3), packet_name_units("IEND"));

  // Two records; the first is given back and becomes the slot.
  std::int64_t f = 1;
  const std::int64_t p1 = feldok::IAMD03(fs, f, 600);
  const std::int64_t p2 = feldok::IAMD03(fs, f, 100);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(p1, 1025);
  EXPECT_EQ(p2, 1625);
  std::vector<std::int64_t> record(100);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::int64_t>(i * i) - 4000;
  write_words(1, p2, record);
  feldok::REMD03(fs, 1, p1, 600);
  ASSERT_EQ(fs.IERR, 0);
  const std::array<std::int64_t, 10> expected{2, 22, 1025, 1625, 1725, kMaxLength + 1, 1025, 3064, 0, 0};

  // FLSH02 puts the account on the disk.
  feldok::FLSH02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  Units on_disk = units_of("M21.JXD");
  ASSERT_GE(on_disk.size(), 41u);
  EXPECT_EQ(Units(on_disk.begin() + 20, on_disk.begin() + 41), allocate_data(expected));
  feldok::MACL02(fs, 0);
  ASSERT_EQ(fs.IERR, 0);

  // A later run opens it OLD: the account as stored, a new free-list block, the record readable, and a
  // new record from the slot.
  auto run2 = later_run();
  toolkit(*run2);
  feldok::MACL02(*run2, 1);
  EXPECT_EQ(open_in(*run2, 1, 22, "M21.JXD", "OLD"), "OLD");
  ASSERT_EQ(run2->IERR, 0);
  for (std::int64_t r = 1; r <= 7; ++r) EXPECT_EQ(acc(*run2, 1, r), expected[static_cast<std::size_t>(r - 1)]) << r;
  EXPECT_EQ(acc(*run2, 1, kIPRFI), 3064);
  std::vector<std::int64_t> back(100);
  std::int64_t ip = p2;
  feldok::MARD02(*run2, 1, ip, 100, back);
  EXPECT_EQ(back, record);
  f = 1;
  EXPECT_EQ(feldok::IAMD03(*run2, f, 25), 1025);
  // MACL02(0) writes the changed slot back through the walk of the packets.
  feldok::MACL02(*run2, 0);
  ASSERT_EQ(run2->IERR, 0);
  on_disk = units_of("M21.JXD");
  EXPECT_EQ(Units(on_disk.begin() + 20, on_disk.begin() + 41),
            allocate_data({2, 22, 1050, 1625, 1725, kMaxLength + 1, 1025, 3064, 0, 0}));

  // A run that opens it READ: a protected account, no allocation, and not a byte changed by MACL02(0).
  const std::string before = testsupport::read_file("M21.JXD");
  auto run3 = later_run();
  toolkit(*run3);
  feldok::MACL02(*run3, 1);
  EXPECT_EQ(open_in(*run3, 1, 22, "M21.JXD", "READ"), "READ");
  ASSERT_EQ(run3->IERR, 0);
  EXPECT_EQ(acc(*run3, 1, kStatus), 3);
  EXPECT_EQ(acc(*run3, 1, kIPSL1), 1050);
  f = 1;
  EXPECT_EQ(feldok::IAMD03(*run3, f, 5), 0);
  EXPECT_EQ(run3->IERR, -319);
  run3->IERR = 0;
  ip = p2;
  feldok::MARD02(*run3, 1, ip, 100, back);
  EXPECT_EQ(back, record);
  feldok::MACL02(*run3, 0);
  EXPECT_EQ(run3->IERR, 0);
  EXPECT_EQ(testsupport::read_file("M21.JXD"), before);
}

// MACL02 of one file writes a status-2 account back; an account in memory only (status 1, a scratch
// file) is never written, so its packet keeps the words of the start.
TEST_F(AccountFiles, CloseOfOneFileWritesOnlyAStoredAccount) {
  toolkit(fs);
  feldok::MACL02(fs, 2);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(open_in(fs, 2, 23, "ONE.JXD", "NEW"), "EMPTY");
  std::int64_t f = 2;
  EXPECT_EQ(feldok::IAMI03(fs, f, 300), 1025);
  f = 1;
  EXPECT_EQ(feldok::IAMI03(fs, f, 300), 1025);
  feldok::MACL02(fs, 2);
  ASSERT_EQ(fs.IERR, 0);
  const Units on_disk = units_of("ONE.JXD");
  EXPECT_EQ(Units(on_disk.begin() + 20, on_disk.begin() + 41),
            allocate_data({2, 22, 0, 0, 1325, kMaxLength + 1, 1025, acc(fs, 2, kIPRFI), 0, 0}));
  // File 1 (a scratch file with an account in memory) keeps the account words of the start.
  EXPECT_EQ(units(fs, 1, 13, 21), allocate_data({1, 0, 0, 0, 1025, kMaxLength + 1, 1025, 1022, 0, 0}));
  EXPECT_EQ(acc(fs, 1, kIPL1), 1325);
}

// A fill of more than ten work areas borrows the work area through an allocation with the file number
// negated. With file 1 beyond 80 per cent of its limit the area comes from file 2: it is saved there,
// restored from there and released there, and file 1's account is left alone.
TEST_F(AccountFiles, LargeFillSavesTheWorkAreaOnTheFileThatServed) {
  toolkit(fs);
  fs.NWORK = 64;
  std::int64_t ip = 10 * 1 + kIPL2;
  const std::array<std::int64_t, 1> limit{3025};
  feldok::NCDW01(fs, kAccounts, ip, 1, limit);  // IPL2 of file 1: 80 per cent is word 2416
  std::int64_t f = 1;
  ASSERT_EQ(feldok::IAMI03(fs, f, 1500), 1025);  // IPL1 2525
  ASSERT_EQ(fs.IERR, 0);
  std::vector<std::int64_t> pattern(700);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = 1000 + static_cast<std::int64_t>(i);
  ip = 1025;
  feldok::MAWI02(fs, 1, ip, 700, pattern);
  // The work area as an earlier user left it.
  std::vector<std::int64_t> work(64);
  for (std::size_t i = 0; i < work.size(); ++i) work[i] = -5000 - static_cast<std::int64_t>(i);
  fs.work_area = work;
  const std::int64_t file2_end = acc(fs, 2, kIPL1);

  ip = 1025;
  feldok::MDCI02(fs, 1, ip, 10 * 64 + 1, -7);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ip, 1025 + 641);
  std::vector<std::int64_t> got(700);
  ip = 1025;
  feldok::MARI02(fs, 1, ip, 700, got);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i < 641 ? -7 : pattern[i]) << i;
  EXPECT_EQ(fs.work_area, work);
  // File 2 gave its area back; file 1 got no slot over its data and its end is where it was.
  EXPECT_EQ(acc(fs, 2, kIPL1), file2_end);
  EXPECT_EQ(acc(fs, 1, kIPSL1), 0);
  EXPECT_EQ(acc(fs, 1, kIPSL2), 0);
  EXPECT_EQ(acc(fs, 1, kIPL1), 2525);
  EXPECT_FALSE(printed_line("not allocated"));
  EXPECT_EQ(fs.IPSWAL, 0);
}

// Ten work areas or fewer are filled in blocks without touching the work area or any account; a file
// whose account cannot serve the work area is filled the same way.
TEST_F(AccountFiles, SmallFillAndFillWithoutRoomLeaveTheAccountsAlone) {
  toolkit(fs);
  fs.NWORK = 64;
  std::int64_t ip = 1025;
  feldok::MDCI02(fs, 1, ip, 640, 3);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_TRUE(fs.work_area.empty());
  EXPECT_EQ(acc(fs, 1, kIPL1), 1025);
  EXPECT_EQ(acc(fs, 2, kIPL1), 1025);
  // Both files full to their limits: the allocation fails with -3, which gives the block method.
  for (std::int64_t k : {1, 2}) {
    std::int64_t w = 10 * k + kIPL2;
    const std::array<std::int64_t, 1> v{1030};
    feldok::NCDW01(fs, kAccounts, w, 1, v);
  }
  ip = 1025;
  feldok::MDCI02(fs, 1, ip, 641, 9);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ip, 1025 + 641);
  std::vector<std::int64_t> got(641);
  ip = 1025;
  feldok::MARI02(fs, 1, ip, 641, got);
  EXPECT_EQ(got, std::vector<std::int64_t>(641, 9));
  EXPECT_EQ(acc(fs, 1, kIPL1), 1025);
  EXPECT_EQ(acc(fs, 2, kIPL1), 1025);
}

}  // namespace
