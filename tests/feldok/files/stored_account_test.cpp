// A stored allocation account read back from a file's "ALLOCATE" packet, opened OLD and RESTART: an
// account whose lowest word in use lies in the first block (the control information) is not put to use,
// so that no area is ever handed out over the file's packets, and neither is one whose end lies beyond the
// length the file is opened with; a sound account is taken as stored.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"

namespace {

using testsupport::packet_name_units;
using Units = std::vector<std::int32_t>;

constexpr std::int64_t kNWR = 1024;
constexpr std::int64_t kIPL1 = 1500;

Units packet(const std::string& name, const Units& data) {
  Units u = packet_name_units(name);
  u.insert(u.end(), data.begin(), data.end());
  return u;
}

// "FELDOK" (a file of 3000 words, two units a word), then "ALLOCATE" with a stored account whose
// lowest word in use is IPLU and whose end is IPL1, then "IEND".
Units control_information(std::int64_t IPLU, std::int64_t IPL1) {
  Units u = packet("FELDOK", {7, 0, 1, 2, 3000, 0, 0});
  const std::array<std::int64_t, 10> account{2, 0, 0, 0, IPL1, 3001, IPLU, 0, 0, 0};
  Units data{21};
  for (const std::int64_t w : account) {
    data.push_back(static_cast<std::int32_t>(w & 0xFFFFFFFF));
    data.push_back(static_cast<std::int32_t>(static_cast<std::uint64_t>(w) >> 32));
  }
  data[3] = static_cast<std::int32_t>(u.size() + 3 + 1 + 1);  // ISAV: the account's first data unit
  const Units a = packet("ALLOCATE", data);
  u.insert(u.end(), a.begin(), a.end());
  const Units e = packet("IEND", {5, 0, 0, 0, 0});
  u.insert(u.end(), e.begin(), e.end());
  return u;
}

struct AccountCase {
  std::string status;
  std::int64_t IPLU;
  bool usable;
  std::int64_t IPL1 = kIPL1;  // beyond the length the file is opened with, no area may be handed out
};

class StoredAccount : public testsupport::StartFixture, public testing::WithParamInterface<AccountCase> {
 protected:
  void SetUp() override {
    StartFixture::SetUp();
    testsupport::StartArgs a = toolkit_start();
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    feldok::MACL02(fs, 1);
    ASSERT_EQ(fs.IERR, 0);
  }
  bool printed_line(std::string_view text) {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_P(StoredAccount, IsTakenOnlyWhenItKeepsAboveTheFirstBlock) {
  const AccountCase& c = GetParam();
  testsupport::make_md_file("model.jxd", control_information(c.IPLU, c.IPL1), 3000);
  std::vector<char> n(260, ' ');
  const std::string name = "model.jxd";
  std::copy(name.begin(), name.end(), n.begin());
  std::array<char, 8> st{};
  platform::assign_text(st, c.status);
  std::int64_t nws = 1;
  feldok::MAOP02(fs, 1, nws, 22, n, st);
  ASSERT_GE(fs.IERR, 0);
  EXPECT_EQ(printed_line("is not valid."), !c.usable);
  EXPECT_EQ(feldok::ICDR00(fs, 10, 10 + 1), c.usable ? 2 : 0);  // the account's status in memory

  for (std::int64_t k = 0; k < 6; ++k) {
    fs.IERR = 0;
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMI03(fs, f, 1 + 37 * k);
    if (fs.IERR >= 0 && f == 1 && p >= 1) {
      EXPECT_GT(p, kNWR) << "request " << k;
    }
    if (k == 0) {
      // A sound account hands out its end first; without one the file has no allocation.
      EXPECT_EQ(fs.IERR >= 0 && f == 1 ? p : 0, c.usable ? kIPL1 : 0);
    }
  }
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  EXPECT_GE(fs.IERR, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, StoredAccount,
    testing::Values(AccountCase{"OLD", 1, false}, AccountCase{"OLD", 500, false}, AccountCase{"OLD", kNWR, false},
                    AccountCase{"OLD", kNWR + 1, true}, AccountCase{"RESTART", 1, false},
                    AccountCase{"RESTART", 500, false}, AccountCase{"RESTART", kNWR, false},
                    AccountCase{"RESTART", kNWR + 1, true}, AccountCase{"OLD", kNWR + 1, false, std::int64_t{1} << 60},
                    AccountCase{"RESTART", kNWR + 1, false, std::int64_t{1} << 60}));

}  // namespace
