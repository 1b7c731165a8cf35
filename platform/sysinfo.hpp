// System information and clocks, behind one replaceable interface.
// The frame asks the run's SystemInfo for the user, process, environment, machine and time; tests hand in
// a subclass with fixed answers (a fixed clock, injected network adapters, a chosen environment).
// Failure: queries that the system cannot answer give empty texts / zeros; nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1-12
  int hour = 0, minute = 0, second = 0;
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // The effective user's login name (getpwuid(geteuid())), not $USER; empty when unknown.
  virtual std::string user_name() const;
  virtual std::int32_t process_id() const;
  virtual std::optional<std::string> env(std::string_view name) const;  // nullopt when not set
  virtual std::string host_name() const;                                // gethostname
  virtual std::string machine() const;                                  // uname machine, "x86_64"
  virtual std::string kernel_release() const;                           // uname release, "6.1.0-18-amd64"
  // Six-byte addresses of the network adapters (not loopback, not all-zero), by interface index.
  virtual std::vector<std::array<std::uint8_t, 6>> adapter_addresses() const;
  virtual LocalTime local_time() const;  // localtime_r of now
  virtual double monotonic_seconds() const;  // steady clock, for elapsed times
};

// The real system, for programs; one immutable object.
const SystemInfo& real_system();

}  // namespace platform
