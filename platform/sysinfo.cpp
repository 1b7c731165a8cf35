// System information of the real system (see sysinfo.hpp). Each query asks the system afresh; nothing is
// kept between calls.
#include "platform/sysinfo.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace platform {

namespace {

// The first line of a small system file (without its line end); empty when it cannot be read.
std::string read_first_line(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string s(256, '\0');
  ssize_t n;
  // A read interrupted by a signal before any byte arrived is tried again; any other error leaves
  // n negative and gives the empty text below.
  do {
    n = ::read(fd, s.data(), s.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  s.resize(static_cast<std::size_t>(n));
  // One read of at most 256 bytes is all that is looked at, so a longer first line comes back cut
  // to 256 bytes.
  const auto nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

// The value 0 to 15 of a hexadecimal digit of either case, -1 for any other character, which
// parse_mac takes as a refusal.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "aa:bb:cc:dd:ee:ff" into six bytes; false for anything else.
bool parse_mac(std::string_view text, std::array<std::uint8_t, 6>& mac) {
  // Six pairs of digits and five colons make 17 characters; the check also keeps every index below
  // inside the text.
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    // Pair i starts at 3 * i: for i = 2 the digits are at 6 and 7 and the colon at 8. A refusal
    // part-way leaves the earlier bytes of mac already written.
    const int hi = hex_digit(text[3 * i]);
    const int lo = hex_digit(text[3 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    if (i < 5 && text[3 * i + 2] != ':') return false;
    mac[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

const SystemInfo real_system_info{};

}  // namespace

std::string SystemInfo::user_name() const {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::string buf(static_cast<std::size_t>(size), '\0');
  struct passwd pw {};
  struct passwd* found = nullptr;
  // ERANGE means the entry does not fit: the buffer doubles until it holds 1 MiB or more, from
  // 16384 after six doublings. The strings of pw lie in buf, so the name is copied out on return.
  while (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (found == nullptr || found->pw_name == nullptr) return {};
  return found->pw_name;
}

std::int32_t SystemInfo::process_id() const { return static_cast<std::int32_t>(::getpid()); }

std::optional<std::string> SystemInfo::env(std::string_view name) const {
  const std::string n(name);
  if (n.empty() || n.find('=') != std::string::npos) return std::nullopt;
  const char* v = std::getenv(n.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string SystemInfo::host_name() const {
  // The last byte is never handed to gethostname and stays zero, so even a cut name is terminated.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string SystemInfo::machine() const {
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  return u.machine;
}

std::string SystemInfo::kernel_release() const {
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  return u.release;
}

std::vector<std::array<std::uint8_t, 6>> SystemInfo::adapter_addresses() const {
  std::vector<std::pair<long, std::array<std::uint8_t, 6>>> found;
  std::error_code ec;
  // With ec given, a directory that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
    const std::string dir = entry.path().string();
    if (entry.path().filename() == "lo") continue;
    if (read_first_line(dir + "/type") == "772") continue;  // loopback
    std::array<std::uint8_t, 6> mac{};
    // An address that is unreadable or not six bytes long leaves its adapter out.
    if (!parse_mac(read_first_line(dir + "/address"), mac)) continue;
    if (std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; })) continue;
    const std::string index = read_first_line(dir + "/ifindex");
    char* end = nullptr;
    const long ifindex = std::strtol(index.c_str(), &end, 10);
    // An adapter without a readable index sorts last; the stable sort keeps equal indexes in
    // directory order.
    found.emplace_back(index.empty() ? LONG_MAX : ifindex, mac);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::array<std::uint8_t, 6>> out;
  out.reserve(found.size());
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

LocalTime SystemInfo::local_time() const {
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  LocalTime t;
  if (::localtime_r(&now, &tm) == nullptr) return t;
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

double SystemInfo::monotonic_seconds() const {
  // The clock's starting point is arbitrary, so only differences between two calls mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const SystemInfo& real_system() { return real_system_info; }

}  // namespace platform
