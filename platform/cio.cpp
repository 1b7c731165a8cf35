#include "platform/cio.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr int kScratchTries = 100;

std::string random_suffix() {
  std::random_device rd;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
  return buf;
}

// The outcome of a directory's flush that the system refused with `refused`: only a file system that keeps
// no directory to flush (EINVAL) has nothing to lose; any other error (EIO above all) may have lost the
// names made in the directory, and is a failure.
int directory_flush_outcome(int refused, int& err) {
  if (refused == EINVAL) return 0;
  err = refused;
  return -1;
}

// The opens of a lock file, none of which waits (a FIFO under the name would hold a read-only open until a
// writer came) or follows a link.
constexpr int kLockOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
// A lock file holds nothing, so every user may read it, and so open it to take the lock.
constexpr mode_t kLockFileMode = 0644;
// The rounds of create and open while the lock file's name comes and goes under them.
constexpr int kLockRounds = 3;

// The user name of uid, or "uid " and the number when the system knows none.
std::string user_named(uid_t uid) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  int rc;
  while ((rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc == 0 && found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0') return found->pw_name;
  return "uid " + std::to_string(uid);
}

// What stands under a lock file's name, as its status `st` shows it, where that is no file to lock: empty
// for a regular file.
std::string what_stands_there(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return {};
}

// A lock file that stands there and that this user may not open: its owner and its mode bits in octal.
std::string lock_file_not_to_be_opened(const struct stat& st) {
  char mode[16];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
  return "may not be opened: owner " + user_named(st.st_uid) + ", mode " + mode;
}

}  // namespace

CioFiles::~CioFiles() {
  for (int fd : open_) ::close(fd);
}

bool CioFiles::take(std::map<CioOp, Injected>& table, CioOp op, int& err) {
  if (table.empty()) return false;  // the usual case: nothing injected, no look-up
  auto it = table.find(op);
  if (it == table.end()) return false;
  if (--it->second.countdown > 0) return false;
  err = it->second.err;
  table.erase(it);
  return true;
}

bool CioFiles::planted_failure(CioOp op, int& err) {
  int sig = 0;
  if (take(signals_, op, sig)) ::raise(sig);
  return take(failures_, op, err);
}

void CioFiles::fail_after(CioOp op, int n, int err) { failures_[op] = Injected{n, err}; }
void CioFiles::short_after(CioOp op, int n) { shorts_[op] = Injected{n, 0}; }
void CioFiles::signal_after(CioOp op, int n, int sig) { signals_[op] = Injected{n, sig}; }
void CioFiles::clear_failures() {
  failures_.clear();
  shorts_.clear();
  signals_.clear();
}

// The plain name first, then the name with a suffix: a name that is taken (by a file or by a planted
// link) is passed over, never opened.
int CioFiles::open_scratch(const std::string& path, int& err) {
  for (int attempt = 0; attempt < kScratchTries; ++attempt) {
    std::string name = path;
    if (attempt > 0) {
      if (!scratch_suffixes_.empty()) {
        name += "." + scratch_suffixes_.front();
        scratch_suffixes_.erase(scratch_suffixes_.begin());
      } else {
        name += "." + random_suffix();
      }
    }
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // The name goes at once: the descriptor keeps the file while it is open and the system frees it
      // however the process ends.
      ::unlink(name.c_str());
      return fd;
    }
    if (errno != EEXIST) {
      err = errno;
      return -1;
    }
  }
  err = EEXIST;
  return -1;
}

int CioFiles::open(std::string_view path, CioMode mode, std::int64_t& size_bytes, int& err) {
  err = 0;
  size_bytes = 0;
  if (planted_failure(CioOp::Open, err)) return -1;
  const std::string name(path);
  if (name.empty() || name.find('\0') != std::string::npos) {
    err = ENOENT;
    return -1;
  }
  int fd = -1;
  if (mode == CioMode::Scratch) {
    fd = open_scratch(name, err);
  } else {
    int flags = O_CLOEXEC;
    switch (mode) {
      case CioMode::Create: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case CioMode::Existing: flags |= O_RDWR; break;
      case CioMode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
      case CioMode::ReadOnly: flags |= O_RDONLY; break;
      case CioMode::Scratch: break;
    }
    fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0) err = errno;
  }
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return -1;
  }
  size_bytes = static_cast<std::int64_t>(st.st_size);
  open_.insert(fd);
  return fd;
}

std::int64_t CioFiles::read(int handle, std::span<std::byte> data, std::int64_t offset, int& err) {
  err = 0;
  if (planted_failure(CioOp::Read, err)) return -1;
  if (data.size() > 1 && take(shorts_, CioOp::Read, err)) data = data.first(data.size() / 2);
  const ssize_t n = ::pread(handle, data.data(), data.size(), static_cast<off_t>(offset));
  if (n < 0) err = errno;
  return n;
}

std::int64_t CioFiles::write(int handle, std::span<const std::byte> data, std::int64_t offset, int& err) {
  err = 0;
  if (planted_failure(CioOp::Write, err)) return -1;
  if (data.size() > 1 && take(shorts_, CioOp::Write, err)) data = data.first(data.size() / 2);
  const ssize_t n = ::pwrite(handle, data.data(), data.size(), static_cast<off_t>(offset));
  if (n < 0) err = errno;
  return n;
}

int CioFiles::commit(int handle, int& err) {
  err = 0;
  if (planted_failure(CioOp::Commit, err)) return -1;
  if (::fsync(handle) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::close(int handle, int& err) {
  err = 0;
  if (open_.erase(handle) == 0) {
    err = EBADF;
    return -1;
  }
  int injected = 0;
  const bool fail = planted_failure(CioOp::Close, injected);
  // The descriptor goes whatever the outcome, so that a failed close leaves no handle behind.
  const int rc = ::close(handle);
  if (fail) {
    err = injected;
    return -1;
  }
  if (rc != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::test(std::string_view path, CioAccess access, int& err) const {
  err = 0;
  const std::string name(path);
  if (::access(name.c_str(), access == CioAccess::Exists ? F_OK : W_OK) == 0) return 1;
  err = errno;
  if (access == CioAccess::Exists && err != ENOENT && err != ENOTDIR) return -1;
  return 0;
}

int CioFiles::file_size(std::string_view path, std::int64_t& bytes, int& err) const {
  err = 0;
  bytes = 0;
  const std::string name(path);
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    err = errno;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  bytes = static_cast<std::int64_t>(st.st_size);
  return 0;
}

int CioFiles::remove(std::string_view path, int& err) {
  err = 0;
  const std::string name(path);
  if (::unlink(name.c_str()) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::rename(std::string_view from, std::string_view to, int& err) {
  err = 0;
  if (planted_failure(CioOp::Rename, err)) return -1;
  const std::string a(from), b(to);
  if (::rename(a.c_str(), b.c_str()) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::link(std::string_view from, std::string_view to, int& err) {
  err = 0;
  if (planted_failure(CioOp::Link, err)) return -1;
  const std::string a(from), b(to);
  // linkat without AT_SYMLINK_FOLLOW names the link itself, never the file a planted link points at.
  if (::linkat(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 0) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::sync_directory(std::string_view dir, int& err) {
  err = 0;
  // A planted failure stands for the flush's own error, judged as the system's would be.
  int planted = 0;
  if (planted_failure(CioOp::SyncDirectory, planted)) return directory_flush_outcome(planted, err);
  const std::string name(dir.empty() ? std::string_view(".") : dir);
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  const int rc = ::fsync(fd) == 0 ? 0 : directory_flush_outcome(errno, err);
  ::close(fd);
  return rc;
}

int CioFiles::same_permissions(int from, int to, int& err) {
  err = 0;
  if (planted_failure(CioOp::SamePermissions, err)) return -1;
  struct stat st {};
  if (::fstat(from, &st) != 0 || ::fchmod(to, st.st_mode & 07777) != 0) {
    err = errno;
    return -1;
  }
  return 0;
}

int CioFiles::identity(std::string_view path, FileIdentity& id, int& err) const {
  err = 0;
  const std::string name(path);
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    err = errno;
    return -1;
  }
  id = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                    static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  return 0;
}

int CioFiles::read_link(std::string_view path, std::string& target, int& err) const {
  err = 0;
  const std::string name(path);
  std::string held(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(name.c_str(), held.data(), held.size());
    if (n < 0) {
      err = errno;
      return -1;
    }
    // A target that fills the buffer may have been cut: read it again into a larger one.
    if (static_cast<std::size_t>(n) < held.size()) {
      held.resize(static_cast<std::size_t>(n));
      target = held;
      return 0;
    }
    held.resize(held.size() * 2);
  }
}

int CioFiles::lock(std::string_view path, LockRefusal& refusal) {
  refusal = {};
  if (planted_failure(CioOp::Lock, refusal.err)) return -1;
  bool first = true;
  const auto open_call = [&](const char* name, int flags, unsigned mode) {
    int planted = 0;
    if (std::exchange(first, false) && planted_failure(CioOp::LockOpen, planted)) {
      errno = planted;
      return -1;
    }
    return ::open(name, flags, mode);
  };
  const int fd = take_lock_file(std::string(path), open_call, refusal);
  if (fd >= 0) open_.insert(fd);
  return fd;
}

int take_lock_file(const std::string& path, const LockOpenCall& open_call, LockRefusal& refusal) {
  refusal = {};
  const auto open_file = [&](int flags) {
    return open_call ? open_call(path.c_str(), flags, kLockFileMode) : ::open(path.c_str(), flags, kLockFileMode);
  };
  // Made here, or else opened as it stands. Only the exclusive create tells that the file is this run's
  // own, so that its mode may be set; a name removed between the two opens is made again.
  int fd = -1;
  bool made = false;
  int read_write_err = 0;
  for (int round = 0; round < kLockRounds; ++round) {
    fd = open_file(O_RDWR | O_CREAT | O_EXCL | kLockOpenFlags);
    if (fd >= 0) {
      made = true;
      break;
    }
    read_write_err = errno;
    if (read_write_err != EEXIST) break;
    fd = open_file(O_RDWR | kLockOpenFlags);
    if (fd >= 0) break;
    read_write_err = errno;
    if (read_write_err != ENOENT) break;
  }
  bool denied = read_write_err == EACCES || read_write_err == EPERM;
  if (fd < 0 && (read_write_err == EACCES || read_write_err == EROFS)) {
    // A lock file that may only be read locks as well. When it cannot be had that way either, the reason
    // given is the read-write open's: in a read-only directory without a lock file the retry can only find
    // no file, while the system's answer to the first open names the read-only file system.
    fd = open_file(O_RDONLY | kLockOpenFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) denied = true;
  }
  if (fd < 0) {
    refusal.err = read_write_err;
    // What stands under the name says more than the system's reason for it (a link gives ELOOP, a socket
    // ENXIO or EACCES, another user's lock file EACCES, which reads as if the directory were at fault).
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      refusal.standing = what_stands_there(st);
      if (refusal.standing.empty() && denied) refusal.standing = lock_file_not_to_be_opened(st);
    }
    return -1;
  }
  const auto refuse = [&](int err, std::string standing) {
    refusal.err = err;
    refusal.standing = std::move(standing);
    ::close(fd);
    return -1;
  };
  // The mode is set on the handle of the file just made, never by its name, which another process could
  // meanwhile have put something else under.
  if (made && ::fchmod(fd, kLockFileMode) != 0) return refuse(errno, {});
  // The lock file is the programs' own and nothing else makes it: whatever else stands under its name (a
  // FIFO, a device, a directory opened read-only) is refused, never used as a lock.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(errno, {});
  if (!S_ISREG(st.st_mode)) return refuse(EINVAL, what_stands_there(st));
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return refuse(errno, {});
  return fd;
}

}  // namespace platform
