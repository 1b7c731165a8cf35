// Handle-based files of the direct-access layer: open by path, positioned reads and writes of bytes,
// flush to disk (a file, and a directory so that the names made in it last), close, existence and
// permission tests, remove, rename and a second name for a file (link), each reporting the system's error
// number.
// A handle is the system's file descriptor. Each call is one system call (a read or write may move fewer
// bytes than asked, or be interrupted: the caller loops); nothing is cached here.
// Opening modes:
// - Create: a new file, refused (EEXIST) when the name exists, so an existing file is never truncated;
// - Existing: an existing file, read and write;   OpenOrCreate: opened if present, else created;
// - ReadOnly: an existing file, read only;
// - Scratch: created exclusively with mode 0600 (a name that is taken is passed over for the name with a
//   suffix), never through a link, and unlinked as soon as it is open, so that no end of the run, not even
//   a kill, leaves it behind.
// Files other than scratch files are created 0666 before the process's mask.
// State: the open handles (a CioFiles closes what is still open when it goes) and the failure injection.
// Failure injection (tests), for the operations that CioOp names (open, read, write, commit, close, rename,
// link, sync_directory, same_permissions, lock; test, file_size, identity, read_link and remove take none): fail_after(op, n, err)
// makes the n-th following operation of that kind (counting from 1) fail as if the system call had set
// errno to err (EINTR included); nothing is moved or changed. LockOpen is the first read-write open of the
// lock file inside lock alone: failed with EACCES or EROFS, lock goes on to its read-only open as it does
// when the system refuses the read-write one. For sync_directory err stands for the error
// of the directory's flush and is judged as the system's would be: EINVAL (a file system that keeps no
// directory to flush) passes, any other is a failure. short_after(op, n) makes the n-th following
// read or write move only half the bytes asked (at least one). signal_after(op, n, sig) sends the process
// signal sig just before the n-th following operation of that kind is made (a kill at that point when sig
// is SIGKILL; a held-back signal lets the operation go on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CioMode { Create, Existing, OpenOrCreate, Scratch, ReadOnly };
enum class CioOp { Open, Read, Write, Commit, Close, Rename, Link, SyncDirectory, SamePermissions, Lock, LockOpen };
enum class CioAccess { Exists, Writable };

// What tells one file from another and from a later state of itself: its device and inode, its length and
// its modification time to the nanosecond.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Why a lock file could not be had: the system's error number (EWOULDBLOCK: another process holds the
// lock), and, where what stands under the lock file's name is the reason, what it is, said for a user:
// "a symbolic link", "a socket", "not a regular file" (a FIFO, a device, a directory), or, for a lock file
// there that this user may not open, its owner (the user name, else "uid" and the number) and its mode
// bits in octal ("may not be opened: owner alice, mode 600"). `standing` is empty where the system's reason
// is the one to give (no such directory, a directory that takes no new file, an I/O error).
struct LockRefusal {
  int err = 0;
  std::string standing;
};

// The system's open (path, flags, mode), or a stand-in for tests that fails as the system does (errno).
using LockOpenCall = std::function<int(const char* path, int flags, unsigned mode)>;

// The one open of a lock file, for every lock the programs take: an exclusive advisory lock (flock) on
// the file at `path`, taken at once or not at all. The handle that holds it (the caller closes it), or -1
// with `refusal` set. A missing lock file is created exclusively and given mode 0644 on its own handle,
// whatever the process's mask, so that every user who may use the directory can open it (it holds
// nothing); it is left in place. One that stands there is opened for reading and writing, never through a
// link; one that may only be read (EACCES, EROFS) is opened read-only and locks as well, and when it
// cannot be had that way either the reason is the read-write open's. No open waits, and what stands under
// the name as no regular file is refused (EINVAL where it could be opened): a FIFO there neither keeps the
// run waiting nor serves as a lock. `open_call` stands in for the system's open when given.
int take_lock_file(const std::string& path, const LockOpenCall& open_call, LockRefusal& refusal);

class CioFiles {
 public:
  CioFiles() = default;
  ~CioFiles();  // closes every handle still open
  CioFiles(const CioFiles&) = delete;
  CioFiles& operator=(const CioFiles&) = delete;

  // The handle (>= 0), or -1 with err set. size_bytes: the file's length at opening.
  int open(std::string_view path, CioMode mode, std::int64_t& size_bytes, int& err);
  // One positioned transfer: the bytes moved (0 at end of file for a read), or -1 with err set.
  std::int64_t read(int handle, std::span<std::byte> data, std::int64_t offset, int& err);
  std::int64_t write(int handle, std::span<const std::byte> data, std::int64_t offset, int& err);
  // 0, or -1 with err set.
  int commit(int handle, int& err);
  int close(int handle, int& err);
  // Whether the path exists / may be written: 1 yes, 0 no (err says why), -1 cannot be told (err).
  int test(std::string_view path, CioAccess access, int& err) const;
  // The length in bytes of the regular file at path: 0 with `bytes` set, or -1 with err set (not there,
  // not a regular file: EISDIR/EINVAL).
  int file_size(std::string_view path, std::int64_t& bytes, int& err) const;
  // 0, or -1 with err set.
  int remove(std::string_view path, int& err);
  int rename(std::string_view from, std::string_view to, int& err);
  // A second name `to` for the file at `from` (never through a symbolic link; `to` must not exist).
  int link(std::string_view from, std::string_view to, int& err);
  // The names of directory `dir` reach the disk (renames and links made in it last through a crash).
  // 0 also where the file system keeps no directory to flush (EINVAL); any other error is -1 with err.
  int sync_directory(std::string_view dir, int& err);
  // The file of handle `to` takes the permission bits of the file of handle `from`: 0, or -1 with err set.
  int same_permissions(int from, int to, int& err);
  // The identity of what stands under `path` itself (a symbolic link is not followed): 0, or -1 with err.
  int identity(std::string_view path, FileIdentity& id, int& err) const;
  // What the symbolic link at `path` holds: 0 with `target` set, or -1 with err set (EINVAL: no link).
  int read_link(std::string_view path, std::string& target, int& err) const;
  // The lock of take_lock_file on the lock file at `path`: the handle that holds it (close gives it up; so
  // does the end of the process), or -1 with `refusal` set. The planted LockOpen failure stands for the
  // system's refusal of the read-write open.
  int lock(std::string_view path, LockRefusal& refusal);

  std::size_t open_count() const { return open_.size(); }

  // Tests.
  void fail_after(CioOp op, int n, int err);
  void short_after(CioOp op, int n);
  void signal_after(CioOp op, int n, int sig);
  void clear_failures();
  // The name suffixes the next scratch opens try after the plain name, in order (random ones follow).
  void plant_scratch_suffixes(std::vector<std::string> suffixes) { scratch_suffixes_ = std::move(suffixes); }

 private:
  struct Injected {
    int countdown = 0;
    int err = 0;  // 0: a short transfer
  };
  std::map<CioOp, Injected> failures_;
  std::map<CioOp, Injected> shorts_;
  std::map<CioOp, Injected> signals_;  // err: the signal
  std::set<int> open_;
  std::vector<std::string> scratch_suffixes_;
  bool take(std::map<CioOp, Injected>& table, CioOp op, int& err);
  // Every operation first: the planted signal of its kind, then its planted failure.
  bool planted_failure(CioOp op, int& err);
  int open_scratch(const std::string& path, int& err);
};

}  // namespace platform
