// Data files a run is writing, and what a failed or killed run leaves of them.
#include "platform/output_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct GuardTable {
  char paths[kMaxGuardedFiles][kMaxGuardedPath] = {};
  std::atomic<std::size_t> count{0};
  // Work files: an entry counts while its flag is set (the path is written whole before the flag).
  char work[kMaxWorkFiles][kMaxGuardedPath] = {};
  std::atomic<bool> work_set[kMaxWorkFiles] = {};
  std::atomic<int> log_fd{-1};
  char program[32] = {};
  // The note after the line: it counts while its length is not 0 (the text is written whole before it).
  char note[kMaxKillNote + 1] = {};
  std::atomic<std::size_t> note_length{0};
  std::atomic<bool> note_to_standard_error{false};
};

// The one process-wide table (see the header for why it is not in a run context).
GuardTable g_guard;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void empty_all() {
  const std::size_t n = g_guard.count.load();
  for (std::size_t i = 0; i < n; ++i) {
    const int fd = ::open(g_guard.paths[i], O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
}

void remove_work_files() {
  for (std::size_t i = 0; i < kMaxWorkFiles; ++i)
    if (g_guard.work_set[i].load()) ::unlink(g_guard.work[i]);
}

// The path made absolute against the working directory; empty when it does not fit the table.
std::string absolute_path(std::string_view path) {
  std::string absolute;
  if (!path.empty() && path.front() == '/') {
    absolute = std::string(path);
  } else {
    char cwd[kMaxGuardedPath];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    absolute = std::string(cwd) + "/" + std::string(path);
  }
  if (absolute.size() >= kMaxGuardedPath) return {};
  return absolute;
}

// Decimal digits of a small positive number into buf; returns the length. Async-signal-safe.
std::size_t put_number(char* buf, int value) {
  char digits[12];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < sizeof digits);
  for (std::size_t i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
  return n;
}

void append(char* line, std::size_t& len, std::size_t cap, const char* text) {
  for (; *text != '\0' && len < cap; ++text) line[len++] = *text;
}

extern "C" void on_kill_signal(int sig) {
  const int fd = g_guard.log_fd.load();
  const std::size_t note = g_guard.note_length.load();
  if (fd >= 0) {
    char line[96];
    std::size_t len = 0;
    append(line, len, sizeof line, " **** ");
    append(line, len, sizeof line, g_guard.program);
    append(line, len, sizeof line, " : RUN ENDED BY SIGNAL ");
    if (len + 13 < sizeof line) len += put_number(line + len, sig);
    line[len++] = '\n';
    // The record layer writes the log at its own positions and never moves the descriptor's offset, so
    // the line is put at the end of the file explicitly (a pipe or terminal takes it as it comes).
    [[maybe_unused]] const off_t end = ::lseek(fd, 0, SEEK_END);
    [[maybe_unused]] const ssize_t w = ::write(fd, line, len);
    if (note > 0) {
      [[maybe_unused]] const ssize_t n = ::write(fd, g_guard.note, note);
    }
  }
  if (note > 0 && g_guard.note_to_standard_error.load() && fd != STDERR_FILENO) {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, g_guard.note, note);
  }
  empty_all();
  remove_work_files();
  ::_exit(128 + sig);
}

}  // namespace

bool guard_output_file(std::string_view path) {
  const std::string absolute = absolute_path(path);
  if (absolute.empty()) return false;
  const std::size_t n = g_guard.count.load();
  for (std::size_t i = 0; i < n; ++i) {
    if (absolute == g_guard.paths[i]) return true;
  }
  if (n >= kMaxGuardedFiles) return false;
  std::memcpy(g_guard.paths[n], absolute.c_str(), absolute.size() + 1);
  g_guard.count.store(n + 1);
  return true;
}

void empty_guarded_files() { empty_all(); }

void release_guarded_files() {
  g_guard.count.store(0);
  for (auto& set : g_guard.work_set) set.store(false);
  g_guard.note_length.store(0);
}

bool remove_work_file_on_kill(std::string_view path) {
  const std::string absolute = absolute_path(path);
  if (absolute.empty()) return false;
  for (std::size_t i = 0; i < kMaxWorkFiles; ++i)
    if (g_guard.work_set[i].load() && absolute == g_guard.work[i]) return true;
  for (std::size_t i = 0; i < kMaxWorkFiles; ++i) {
    if (g_guard.work_set[i].load()) continue;
    std::memcpy(g_guard.work[i], absolute.c_str(), absolute.size() + 1);
    g_guard.work_set[i].store(true);
    return true;
  }
  return false;
}

void drop_work_file(std::string_view path) {
  const std::string absolute = absolute_path(path);
  for (std::size_t i = 0; i < kMaxWorkFiles; ++i)
    if (g_guard.work_set[i].load() && absolute == g_guard.work[i]) g_guard.work_set[i].store(false);
}

std::size_t work_file_count() {
  std::size_t n = 0;
  for (const auto& set : g_guard.work_set) n += set.load() ? 1 : 0;
  return n;
}

std::size_t guarded_file_count() { return g_guard.count.load(); }

void set_kill_log(int fd, std::string_view program) {
  const std::size_t n = program.size() < sizeof g_guard.program - 1 ? program.size() : sizeof g_guard.program - 1;
  // The name is written while no log is set, so the handler never reads it half-written.
  g_guard.log_fd.store(-1);
  std::memcpy(g_guard.program, program.data(), n);
  g_guard.program[n] = '\0';
  g_guard.log_fd.store(fd);
}

void forget_kill_log(int fd) {
  int expected = fd;
  if (fd >= 0) g_guard.log_fd.compare_exchange_strong(expected, -1);
}

int kill_log() { return g_guard.log_fd.load(); }

void set_kill_note(std::string_view line, bool also_standard_error) {
  g_guard.note_length.store(0);
  g_guard.note_to_standard_error.store(also_standard_error);
  if (line.empty()) return;
  const std::size_t n = std::min(line.size(), kMaxKillNote);
  std::memcpy(g_guard.note, line.data(), n);
  g_guard.note[n] = '\n';
  g_guard.note_length.store(n + 1);
}

std::string_view kill_note() {
  const std::size_t n = g_guard.note_length.load();
  return n == 0 ? std::string_view() : std::string_view(g_guard.note, n - 1);
}

void install_kill_handlers() {
  struct sigaction action {};
  action.sa_handler = on_kill_signal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = 0;
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
  // A write beyond the file-size limit must fail as a full disk does (the run reports it and ends through
  // its error exit, leaving its data files empty) instead of killing the process with half-written files.
  ::signal(SIGXFSZ, SIG_IGN);
}

KillSignalsHeld::KillSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGHUP);
  held_ = ::pthread_sigmask(SIG_BLOCK, &held, &before_) == 0;
}

KillSignalsHeld::~KillSignalsHeld() {
  if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace platform
