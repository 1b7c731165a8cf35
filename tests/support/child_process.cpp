/*
 * Both runners fork, run the body in the child and reap it before returning. One reports through
 * the exit status, which keeps only eight bits; the other sends the full 32-bit value through a
 * pipe. The user switch alters the calling process itself, permanently.
 */
#include "tests/support/child_process.hpp"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int child_status(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    // Stays 99 when the body throws.
    int rc = 99;
    try {
      rc = body();
    } catch (...) {
    }
    ::_exit(rc);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  // A child ended by SIGALRM (14) gives 142.
  return WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : -1;
}

std::int32_t in_bounded_child(const std::function<std::int32_t()>& body) {
  int out[2];
  if (::pipe(out) != 0) return kChildDied;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::alarm(60);
    if (!kSanitizerShadow) {
      const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::int32_t status = kChildDied;
    try {
      status = body();
    } catch (...) {
    }
    [[maybe_unused]] const ssize_t w = ::write(out[1], &status, sizeof status);
    ::_exit(0);
  }
  ::close(out[1]);
  std::int32_t status = kChildDied;
  // The parent's write end must be closed by now, or a child that died without writing would leave
  // this read waiting forever.
  if (::read(out[0], &status, sizeof status) != static_cast<ssize_t>(sizeof status)) status = kChildDied;
  ::close(out[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return status;
}

bool become_user(uid_t uid) {
  const auto gid = static_cast<gid_t>(uid);
  // The uid goes last: once root is given up, the groups can no longer be changed.
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

}  // namespace testsupport
