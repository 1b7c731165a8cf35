// Compiled into every test program of a cross build whose tests run under qemu-user (see tests/CMakeLists.txt).
// Under Debian 12's qemu-user 7.2 on a recent kernel the child of the C library's fork runs no further than
// the library's own work after the fork (it spins there), while the bare system call gives a working child.
// The test programs are single-threaded where they fork and register no fork handlers, so that the child
// needs none of that work: fork is the bare system call here. Not in a native build.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" pid_t fork() noexcept {
#ifdef SYS_fork
  return static_cast<pid_t>(::syscall(SYS_fork));
#else
  return static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
#endif
}
