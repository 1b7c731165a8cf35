/*
 * Checks the process-wide system-information object against what the operating system itself
 * reports, or against plausible ranges where no exact value can be known in advance.
 */
#include "platform/sysinfo.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/scoped_env.hpp"

namespace {

const platform::SystemInfo& sys() { return platform::real_system(); }

TEST(SystemInfo, UserIsTheEffectiveUsersLoginNameNotTheEnvironment) {
  // USER holds a wrong name here, so a lookup that trusted the environment would fail the
  // comparison with the password entry of the effective user id.
  const testsupport::ScopedEnv user("USER", "somebody-else");
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(sys().user_name(), pw->pw_name);
}

TEST(SystemInfo, ProcessHostAndEnvironment) {
  EXPECT_EQ(sys().process_id(), static_cast<std::int32_t>(::getpid()));
  ::setenv("PILEWORK_SYSINFO_TEST", "value 1", 1);
  EXPECT_EQ(sys().env("PILEWORK_SYSINFO_TEST"), "value 1");
  ::unsetenv("PILEWORK_SYSINFO_TEST");
  EXPECT_EQ(sys().env("PILEWORK_SYSINFO_TEST"), std::nullopt);
  EXPECT_EQ(sys().env(""), std::nullopt);
  EXPECT_FALSE(sys().host_name().empty());
  EXPECT_FALSE(sys().machine().empty());
  EXPECT_FALSE(sys().kernel_release().empty());
  // Both calls must yield the same object, not equal copies.
  EXPECT_EQ(&platform::real_system(), &platform::real_system());
}

TEST(SystemInfo, AdaptersLeaveOutZeroAddresses) {
  // A machine that reports no adapters passes, as the loop body then never runs.
  for (const auto& mac : sys().adapter_addresses())
    EXPECT_TRUE(std::any_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST(SystemInfo, ClocksAreSane) {
  const platform::LocalTime t = sys().local_time();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  // Second 60 is allowed for a leap second.
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
  const double a = sys().monotonic_seconds();
  const double b = sys().monotonic_seconds();
  // Equal readings pass, since two calls may fall within one clock tick.
  EXPECT_LE(a, b);
}

}  // namespace
