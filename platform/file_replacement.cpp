#include "platform/file_replacement.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/iostat.hpp"

namespace platform {

namespace {

// A second name is not to be had on this file system (or not for this file): the backup is copied.
bool no_second_name(int err) {
  return err == EPERM || err == EXDEV || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// The failed operation's name, its status from the system error.
struct Failure {
  std::int32_t& status;
  int err = 0;
  std::string_view operator()(std::string_view routine, std::int32_t fallback) {
    status = iostat::from_errno(err, fallback);
    return routine;
  }
};

// The new file at `work` takes the permission bits of the regular file under `path` (when one stands
// there) and reaches the disk with them: the data of a file written through another connection (a record
// unit, the data-handling library) are flushed through a connection of our own. The bits are given before
// the new file takes the name, so that a private file never becomes readable by others, nor a shared one
// private, whatever the process's mask made the new file with.
std::string_view make_durable(CioFiles& cio, const std::string& work, const std::string& path, Failure& failed) {
  std::int64_t size = 0;
  int ignored = 0;
  const int h = cio.open(work, CioMode::ReadOnly, size, failed.err);
  if (h < 0) return failed("CioOpen", iostat::kOpenFailure);
  // Only a regular file gives its bits: the open of a FIFO would wait for a writer.
  const bool regular = cio.file_size(path, size, ignored) == 0;
  const int source = regular ? cio.open(path, CioMode::ReadOnly, size, failed.err) : -1;
  // The source is only read from: its close cannot lose anything.
  const auto drop = [&](std::string_view routine, std::int32_t fallback) {
    if (source >= 0) cio.close(source, ignored);
    cio.close(h, ignored);
    return failed(routine, fallback);
  };
  if (regular && source < 0) return drop("CioOpen", iostat::kOpenFailure);
  if (source >= 0 && cio.same_permissions(source, h, failed.err) != 0) return drop("CioOpen", iostat::kOpenFailure);
  if (cio.commit(h, failed.err) != 0) return drop("CioCommit", iostat::kWriteError);
  const int closed = cio.close(h, failed.err);
  if (source >= 0) cio.close(source, ignored);
  if (closed != 0) return failed("CioClose", iostat::kCloseError);
  return {};
}

// Whether the file under `path` is the file as read, in the state it was read.
bool still_as_read(const CioFiles& cio, const std::string& path, const FileIdentity* as_read) {
  if (as_read == nullptr) return true;
  FileIdentity now;
  int err = 0;
  return cio.identity(path, now, err) == 0 && now == *as_read;
}

// The file now at `path` becomes `path`.bak in one rename, from a second name of it (or a copy that has
// reached the disk) made under `path`.bak.tmp; the directory is flushed after it. A second name that turns
// out to name another file than the one read (one moved over it since the caller looked) goes again, and
// so does a copy when the file under the name is no longer the one read once the copy is made: the copy
// may then hold the other file.
std::string_view keep_backup(CioFiles& cio, const std::string& path, const FileIdentity* as_read, Failure& failed) {
  std::int64_t size = 0;
  int err = 0;
  int ignored = 0;
  // A missing or empty file never replaces a backup. What stands under the name as no regular file (a
  // symbolic link) keeps the backup name itself, as a rename would give it.
  const bool regular = cio.file_size(path, size, err) == 0;
  if (regular ? size == 0 : err != EINVAL) return {};
  const std::string backup = path + ".bak";
  const std::string work = backup + ".tmp";
  cio.remove(work, ignored);  // a work file a killed run left
  if (cio.link(path, work, failed.err) != 0) {
    if (!no_second_name(failed.err)) return failed("CioLink", iostat::kWriteError);
    const std::string_view copy = copy_file(cio, path, work, true, failed.status);
    if (!copy.empty()) return copy;
    if (!still_as_read(cio, path, as_read)) {
      cio.remove(work, ignored);
      failed.status = 1;
      return kNotAsRead;
    }
  } else if (!still_as_read(cio, work, as_read)) {
    cio.remove(work, ignored);
    failed.status = 1;
    return kNotAsRead;
  }
  const int renamed = cio.rename(work, backup, failed.err);
  // A rename between two names of one file (a backup that already is the file: a run killed before the
  // new file took the name) leaves both names: the work name goes either way.
  cio.remove(work, ignored);
  if (renamed != 0) return failed("CioRename", iostat::kWriteError);
  if (cio.sync_directory(directory_of(path), failed.err) != 0) return failed("CioCommit", iostat::kWriteError);
  return {};
}

}  // namespace

std::string work_name(std::string_view path) { return std::string(path) + ".new"; }

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string linked_file(const CioFiles& cio, const std::string& path) {
  constexpr int kMostLinks = 40;
  std::string file = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::string target;
    int err = 0;
    if (cio.read_link(file, target, err) != 0 || target.empty()) break;
    if (target.front() == '/' || file.find('/') == std::string::npos) {
      file = target;
    } else {
      file = directory_of(file) + "/" + target;
    }
  }
  return file;
}

std::string name_of_another_user(const std::string& path) {
  struct stat dir {};
  if (::stat(directory_of(path).c_str(), &dir) != 0 || (dir.st_mode & S_ISVTX) == 0) return {};
  const uid_t me = ::geteuid();
  if (me == 0 || dir.st_uid == me) return {};
  for (const std::string& name : {path, path + ".bak", path + ".bak.tmp"}) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && st.st_uid != me) return name;
  }
  return {};
}

std::string_view copy_file(CioFiles& cio, const std::string& from, const std::string& to, bool durable,
                           std::int32_t& status) {
  Failure failed{status};
  std::int64_t size = 0;
  int ignored = 0;
  // Only the bytes of a regular file, as long as it is now: a device or a pipe under the name would never
  // end.
  if (cio.file_size(from, size, failed.err) != 0) return failed("CioOpen", iostat::kOpenFailure);
  const int source = cio.open(from, CioMode::ReadOnly, size, failed.err);
  if (source < 0) return failed("CioOpen", iostat::kOpenFailure);
  cio.remove(to, ignored);  // a file a killed run left
  std::int64_t made = 0;
  const int target = cio.open(to, CioMode::Create, made, failed.err);
  if (target < 0) {
    cio.close(source, ignored);
    return failed("CioOpen", iostat::kOpenFailure);
  }
  // Everything after the target's open drops it again on a failure.
  const auto drop = [&](std::string_view routine, std::int32_t fallback) {
    const std::string_view r = failed(routine, fallback);
    cio.close(source, ignored);
    cio.close(target, ignored);
    cio.remove(to, ignored);
    return r;
  };
  if (cio.same_permissions(source, target, failed.err) != 0) return drop("CioOpen", iostat::kOpenFailure);
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::byte> chunk(static_cast<std::size_t>(std::min<std::int64_t>(kChunk, std::max<std::int64_t>(size, 1))));
  std::int64_t offset = 0;
  while (offset < size) {
    const std::span<std::byte> room(chunk.data(),
                                    static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), size - offset)));
    const std::int64_t got = cio.read(source, room, offset, failed.err);
    if (got < 0 && failed.err == EINTR) continue;
    if (got < 0) return drop("CioTransfer", iostat::kReadError);
    if (got == 0) break;
    std::int64_t done = 0;
    while (done < got) {
      const std::span<const std::byte> rest(chunk.data() + done, static_cast<std::size_t>(got - done));
      const std::int64_t put = cio.write(target, rest, offset + done, failed.err);
      if (put < 0 && failed.err == EINTR) continue;
      if (put <= 0) {
        if (put == 0) failed.err = ENOSPC;  // a write that moves nothing and names no error: a full device
        return drop("CioTransfer", iostat::kWriteError);
      }
      done += put;
    }
    offset += got;
  }
  if (durable && cio.commit(target, failed.err) != 0) return drop("CioCommit", iostat::kWriteError);
  cio.close(source, ignored);
  if (cio.close(target, failed.err) != 0) {
    cio.remove(to, ignored);
    return failed("CioClose", iostat::kCloseError);
  }
  status = iostat::kOk;
  return {};
}

std::string_view replace_file(CioFiles& cio, const std::string& work, const std::string& path,
                              std::int32_t& status, const FileIdentity* as_read) {
  Failure failed{status};
  if (const std::string_view r = make_durable(cio, work, path, failed); !r.empty()) return r;
  // The file under the name is looked at last before anything there changes: a file another program put
  // there during the run, or changed in place, would otherwise become the backup, and the file as read be
  // in neither name.
  if (!still_as_read(cio, path, as_read)) {
    status = 1;
    return kNotAsRead;
  }
  if (const std::string_view r = keep_backup(cio, path, as_read, failed); !r.empty()) return r;
  if (cio.rename(work, path, failed.err) != 0) return failed("CioRename", iostat::kWriteError);
  if (cio.sync_directory(directory_of(path), failed.err) != 0) return failed("CioCommit", iostat::kWriteError);
  status = iostat::kOk;
  return {};
}

}  // namespace platform
