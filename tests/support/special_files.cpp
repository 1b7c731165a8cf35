/*
 * Makes special files by direct system calls; the caller learns of a failure from the result
 * alone: false, a fallback path or an empty string.
 */
#include "tests/support/special_files.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace testsupport {

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool make_socket(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // Strictly shorter, because the zeroed array must keep a terminating null after the copied path.
  if (path.size() >= sizeof a.sun_path) return false;
  std::copy(path.begin(), path.end(), a.sun_path);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  // bind creates the file, which stays after the descriptor is closed.
  const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return bound;
}

std::string null_device(const std::string& path) {
  struct stat null {};
  if (::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
      ::mknod(path.c_str(), S_IFCHR | 0666, null.st_rdev) == 0)
    return path;
  return ::geteuid() == 0 ? std::string() : std::string("/dev/null");
}

}  // namespace testsupport
