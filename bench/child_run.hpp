// Running a program as a timed child process, for the benchmarks that time whole programs.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// What one run of a child process took.
struct ChildRun {
  double wall = 0.0;    // steady clock from before the fork to the child's exit, seconds
  double user = 0.0;    // user time of the child, seconds
  double system = 0.0;  // system time of the child, seconds
  long max_rss_kib = 0;  // peak resident memory of the child (ru_maxrss), kibibytes
  int wait_status = 0;
  std::optional<std::int64_t> write_calls;  // write system calls, where the kernel shows them
};

inline double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// The write system calls of a process that has ended but is not yet reaped, or nothing.
inline std::optional<std::int64_t> write_calls_of(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return std::nullopt;
}

// Runs `args` in `dir` with standard input from /dev/null and standard output and error into `log`. The
// clock stops when the child has exited, before it is reaped, so that reading its counters is not timed.
inline ChildRun run_child(const std::vector<std::string>& args, const std::string& dir, const std::string& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ChildRun r;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      std::perror("waitid");
      std::exit(1);
    }
  }
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.write_calls = write_calls_of(pid);
  rusage ru{};
  while (::wait4(pid, &r.wait_status, 0, &ru) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  r.user = seconds_of(ru.ru_utime);
  r.system = seconds_of(ru.ru_stime);
  r.max_rss_kib = ru.ru_maxrss;  // kibibytes on Linux
  return r;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The last line of a text that is not blank, without trailing blanks.
inline std::string last_line(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  const std::size_t nl = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
  const std::size_t begin = nl == std::string::npos ? 0 : nl + 1;
  return text.substr(begin, end - begin);
}

}  // namespace bench
