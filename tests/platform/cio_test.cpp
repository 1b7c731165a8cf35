#include "platform/cio.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using platform::CioAccess;
using platform::CioFiles;
using platform::CioMode;
using platform::CioOp;

std::span<const std::byte> bytes_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

int entries(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class CioFilesTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  CioFiles cio;
  std::string path(const char* name) const { return dir.file(name); }
};

struct OpenCase {
  CioMode mode;
  bool exists;
  int want_err;  // 0: opens
};

class CioFilesOpen : public CioFilesTest, public testing::WithParamInterface<OpenCase> {};

// An opening never truncates: a new file is refused over an existing one, and every mode finds the old
// bytes where they were.
TEST_P(CioFilesOpen, OpensByModeAndKeepsExistingBytes) {
  const OpenCase c = GetParam();
  if (c.exists) testsupport::write_file(path("f"), "12345678abcdefgh");
  std::int64_t size = -1;
  int err = -1;
  const int h = cio.open(path("f"), c.mode, size, err);
  EXPECT_EQ(err, c.want_err);
  if (c.want_err != 0) {
    EXPECT_EQ(h, -1);
    EXPECT_EQ(cio.open_count(), 0u);
  } else {
    ASSERT_GE(h, 0);
    EXPECT_EQ(size, c.exists ? 16 : 0);
    EXPECT_EQ(cio.close(h, err), 0);
  }
  if (c.exists) {
    EXPECT_EQ(testsupport::read_file(path("f")), "12345678abcdefgh");
  }
  EXPECT_EQ(testsupport::file_exists(path("f")), c.exists || (c.want_err == 0 && c.mode != CioMode::Scratch));
}

INSTANTIATE_TEST_SUITE_P(Modes, CioFilesOpen,
                         testing::Values(OpenCase{CioMode::Create, false, 0}, OpenCase{CioMode::Create, true, EEXIST},
                                         OpenCase{CioMode::Existing, true, 0},
                                         OpenCase{CioMode::Existing, false, ENOENT},
                                         OpenCase{CioMode::OpenOrCreate, false, 0},
                                         OpenCase{CioMode::OpenOrCreate, true, 0},
                                         OpenCase{CioMode::ReadOnly, true, 0},
                                         OpenCase{CioMode::ReadOnly, false, ENOENT},
                                         OpenCase{CioMode::Scratch, false, 0}));

TEST_F(CioFilesTest, ReadOnlyHandleRefusesWrites) {
  testsupport::write_file(path("f"), "12345678");
  std::int64_t size = 0;
  int err = 0;
  const int h = cio.open(path("f"), CioMode::ReadOnly, size, err);
  ASSERT_GE(h, 0);
  EXPECT_EQ(cio.write(h, bytes_of("xxxxxxxx"), 0, err), -1);
  EXPECT_EQ(err, EBADF);
  cio.close(h, err);
  EXPECT_EQ(testsupport::read_file(path("f")), "12345678");
}

// A scratch file has no name from the moment it is open: nothing is left in the directory, whether the
// plain name was free or taken (by a file or a planted link, which is never followed).
TEST_F(CioFilesTest, ScratchFileLeavesNothingBehind) {
  testsupport::write_file(path("taken"), "keep");
  std::filesystem::create_symlink(path("victim"), path("linked"));
  cio.plant_scratch_suffixes({"one"});
  std::int64_t size = 0;
  int err = 0;
  const int a = cio.open(path("free"), CioMode::Scratch, size, err);
  const int b = cio.open(path("taken"), CioMode::Scratch, size, err);
  const int c = cio.open(path("linked"), CioMode::Scratch, size, err);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(cio.write(b, bytes_of("scratch!"), 0, err), 8);
  std::vector<std::byte> back(8);
  EXPECT_EQ(cio.read(b, back, 0, err), 8);
  EXPECT_EQ(entries(dir.path()), 2);  // "taken" and the link, nothing else
  EXPECT_FALSE(testsupport::file_exists(path("victim")));
  EXPECT_EQ(testsupport::read_file(path("taken")), "keep");
  EXPECT_FALSE(testsupport::file_exists(path("taken.one")));
  for (int h : {a, b, c}) EXPECT_EQ(cio.close(h, err), 0);
  EXPECT_EQ(cio.open_count(), 0u);
  EXPECT_EQ(entries(dir.path()), 2);
}

struct InjectCase {
  CioOp op;
  int err;  // 0: a short transfer
};

class CioFilesInject : public CioFilesTest, public testing::WithParamInterface<InjectCase> {};

// The n-th operation of the kind fails (or comes back short) and the ones before it do not.
TEST_P(CioFilesInject, NthOperationFails) {
  const InjectCase c = GetParam();
  std::int64_t size = 0;
  int err = 0;
  if (c.err == 0) {
    cio.short_after(c.op, 2);
  } else {
    cio.fail_after(c.op, 2, c.err);
  }
  std::vector<std::byte> data(16, std::byte{0x5a});
  std::vector<std::int64_t> results;
  std::vector<int> errs;
  auto record = [&](std::int64_t r) {
    results.push_back(r);
    errs.push_back(err);
  };
  const int h = cio.open(path("f"), CioMode::Create, size, err);
  record(h >= 0 ? 0 : -1);
  if (c.op == CioOp::Open) {
    const int h2 = cio.open(path("g"), CioMode::Create, size, err);
    record(h2 >= 0 ? 0 : -1);
  }
  ASSERT_GE(h, 0);
  for (int i = 0; i < 2; ++i) {
    switch (c.op) {
      case CioOp::Write: record(cio.write(h, data, 16 * i, err)); break;
      case CioOp::Read: record(cio.write(h, data, 16 * i, err) == 16 ? cio.read(h, data, 16 * i, err) : -2); break;
      case CioOp::Commit: record(cio.commit(h, err)); break;
      case CioOp::Rename: record(cio.rename(path("f"), path(i == 0 ? "f2" : "f3"), err)); break;
      case CioOp::Link: record(cio.link(path("f"), path(i == 0 ? "l1" : "l2"), err)); break;
      case CioOp::SyncDirectory: record(cio.sync_directory(dir.path(), err)); break;
      case CioOp::SamePermissions: record(cio.same_permissions(h, h, err)); break;
      default: break;
    }
  }
  if (c.op == CioOp::Close) {
    const int h2 = cio.open(path("g"), CioMode::Create, size, err);
    record(cio.close(h, err));
    record(cio.close(h2, err));
  }
  const std::int64_t ok = (c.op == CioOp::Write || c.op == CioOp::Read) ? 16 : 0;
  ASSERT_GE(results.size(), c.op == CioOp::Open ? 2u : 3u);
  EXPECT_EQ(results[1], c.op == CioOp::Open ? -1 : ok);
  if (c.op != CioOp::Open) {
    EXPECT_EQ(results[2], c.err == 0 ? 8 : -1);
  }
  const int last_err = errs[c.op == CioOp::Open ? 1 : 2];
  EXPECT_EQ(last_err, c.err);
  // A failed close still gives the handle back.
  if (c.op == CioOp::Close) {
    EXPECT_EQ(cio.open_count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, CioFilesInject,
                         testing::Values(InjectCase{CioOp::Open, EMFILE}, InjectCase{CioOp::Write, ENOSPC},
                                         InjectCase{CioOp::Write, EINTR}, InjectCase{CioOp::Write, 0},
                                         InjectCase{CioOp::Read, EIO}, InjectCase{CioOp::Read, 0},
                                         InjectCase{CioOp::Commit, EIO}, InjectCase{CioOp::Close, EIO},
                                         InjectCase{CioOp::Rename, EXDEV}, InjectCase{CioOp::Link, EPERM},
                                         InjectCase{CioOp::SyncDirectory, EIO},
                                         InjectCase{CioOp::SamePermissions, EPERM}));

TEST_F(CioFilesTest, TestsSizesRemovesAndRenames) {
  int err = 0;
  std::int64_t bytes = -1;
  EXPECT_EQ(cio.test(path("f"), CioAccess::Exists, err), 0);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(cio.file_size(path("f"), bytes, err), -1);
  testsupport::write_file(path("f"), "abc");
  EXPECT_EQ(cio.test(path("f"), CioAccess::Exists, err), 1);
  EXPECT_EQ(cio.test(path("f"), CioAccess::Writable, err), 1);
  EXPECT_EQ(cio.file_size(path("f"), bytes, err), 0);
  EXPECT_EQ(bytes, 3);
  EXPECT_EQ(cio.file_size(dir.path(), bytes, err), -1);
  EXPECT_EQ(err, EISDIR);
  // A symbolic link is no regular file, whatever it leads to: the callers that replace or back up a file
  // follow a link themselves, and never take one for the file it names.
  std::filesystem::create_symlink("f", path("link"));
  EXPECT_EQ(cio.file_size(path("link"), bytes, err), -1);
  EXPECT_EQ(err, EINVAL);
  EXPECT_EQ(cio.remove(path("link"), err), 0);
  testsupport::write_file(path("g"), "old");
  EXPECT_EQ(cio.rename(path("f"), path("g"), err), 0);  // replaces g in one step
  EXPECT_EQ(testsupport::read_file(path("g")), "abc");
  EXPECT_EQ(cio.remove(path("g"), err), 0);
  EXPECT_EQ(cio.remove(path("g"), err), -1);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(entries(dir.path()), 0);
}

// A second name shares the file's bytes, is refused over an existing name and names a symbolic link
// itself, not what it points at; a directory is flushed (a missing one is an error); permission bits go
// from one file to another.
TEST_F(CioFilesTest, LinksFlushesDirectoriesAndCopiesPermissions) {
  int err = 0;
  testsupport::write_file(path("f"), "abc");
  EXPECT_EQ(cio.link(path("f"), path("g"), err), 0);
  EXPECT_EQ(testsupport::read_file(path("g")), "abc");
  struct stat a {}, b {};
  ASSERT_EQ(::stat(path("f").c_str(), &a), 0);
  ASSERT_EQ(::stat(path("g").c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
  EXPECT_EQ(cio.link(path("f"), path("g"), err), -1);
  EXPECT_EQ(err, EEXIST);
  std::filesystem::create_symlink(path("f"), path("s"));
  EXPECT_EQ(cio.link(path("s"), path("t"), err), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(path("t")));
  EXPECT_EQ(cio.sync_directory(dir.path(), err), 0);
  EXPECT_EQ(cio.sync_directory(path("missing"), err), -1);
  EXPECT_EQ(err, ENOENT);
  ASSERT_EQ(::chmod(path("f").c_str(), 0640), 0);
  std::int64_t size = 0;
  const int from = cio.open(path("f"), CioMode::ReadOnly, size, err);
  const int to = cio.open(path("n"), CioMode::Create, size, err);
  ASSERT_GE(from, 0);
  ASSERT_GE(to, 0);
  EXPECT_EQ(cio.same_permissions(from, to, err), 0);
  struct stat n {};
  ASSERT_EQ(::stat(path("n").c_str(), &n), 0);
  EXPECT_EQ(n.st_mode & 07777, 0640u);
  cio.close(from, err);
  cio.close(to, err);
}

// A directory's flush that the system refuses: only EINVAL, a file system that keeps no directory to flush,
// has nothing to lose; every other error may have lost the names made in the directory and fails the flush
// with the system's error number. The planted error stands for the flush's own, so that the rule is the
// one the system's errors meet.
struct DirectoryFlushCase {
  int refused;
  int want;      // the flush's result
  int want_err;  // err after it
};
class CioDirectoryFlush : public CioFilesTest, public testing::WithParamInterface<DirectoryFlushCase> {};

TEST_P(CioDirectoryFlush, OnlyADirectoryWithoutFlushPasses) {
  const DirectoryFlushCase c = GetParam();
  int err = -1;
  cio.fail_after(CioOp::SyncDirectory, 1, c.refused);
  EXPECT_EQ(cio.sync_directory(dir.path(), err), c.want);
  EXPECT_EQ(err, c.want_err);
  EXPECT_EQ(cio.sync_directory(dir.path(), err), 0);  // the next flush is the system's own
  EXPECT_EQ(err, 0);
}

INSTANTIATE_TEST_SUITE_P(Errors, CioDirectoryFlush,
                         testing::Values(DirectoryFlushCase{EINVAL, 0, 0}, DirectoryFlushCase{EIO, -1, EIO},
                                         DirectoryFlushCase{ENOSPC, -1, ENOSPC}, DirectoryFlushCase{EDQUOT, -1, EDQUOT},
                                         DirectoryFlushCase{EROFS, -1, EROFS}, DirectoryFlushCase{EBADF, -1, EBADF},
                                         DirectoryFlushCase{EINTR, -1, EINTR}),
                         [](const testing::TestParamInfo<DirectoryFlushCase>& i) {
                           return std::string(strerrorname_np(i.param.refused));
                         });

// The lock of a lock file is exclusive and taken at once or not at all: a second holder (here another open
// of the same file, which flock treats as another process does) is refused with EWOULDBLOCK until the first
// handle goes; the lock file stays. A lock file that may only be read locks as well; none is made through
// a link, nor in a directory that is not there.
TEST_F(CioFilesTest, LockIsExclusiveAndLeavesItsFile) {
  platform::LockRefusal refusal;
  const int first = cio.lock(path(".M21.JXT.lock"), refusal);
  ASSERT_GE(first, 0) << refusal.err;
  EXPECT_EQ(cio.lock(path(".M21.JXT.lock"), refusal), -1);
  EXPECT_EQ(refusal.err, EWOULDBLOCK);
  EXPECT_EQ(refusal.standing, "");
  int err = 0;
  EXPECT_EQ(cio.close(first, err), 0);
  EXPECT_TRUE(testsupport::file_exists(path(".M21.JXT.lock")));
  const int again = cio.lock(path(".M21.JXT.lock"), refusal);
  EXPECT_GE(again, 0);
  cio.close(again, err);
  ASSERT_EQ(::chmod(path(".M21.JXT.lock").c_str(), 0444), 0);
  const int read_only = cio.lock(path(".M21.JXT.lock"), refusal);
  EXPECT_GE(read_only, 0) << refusal.err;
  cio.close(read_only, err);
  std::filesystem::create_symlink(path("elsewhere"), path(".LINKED.lock"));
  EXPECT_EQ(cio.lock(path(".LINKED.lock"), refusal), -1);
  EXPECT_EQ(refusal.err, ELOOP);
  EXPECT_FALSE(testsupport::file_exists(path("elsewhere")));
  EXPECT_EQ(cio.lock(path("missing/.M21.JXT.lock"), refusal), -1);
  EXPECT_EQ(refusal.err, ENOENT);
  EXPECT_EQ(refusal.standing, "");
  cio.fail_after(CioOp::Lock, 1, EACCES);
  EXPECT_EQ(cio.lock(path(".M21.JXT.lock"), refusal), -1);
  EXPECT_EQ(refusal.err, EACCES);
  EXPECT_EQ(cio.open_count(), 0u);
}

// The mode of the lock file's own bits, its file type left out.
mode_t mode_bits(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A lock file holds nothing: the one a lock makes is readable by every user whatever the process's mask,
// so that another user's run may open it and take the lock. A lock file that was there keeps its mode.
TEST_F(CioFilesTest, LockFileMadeUnderAnyMaskIsReadableByAll) {
  testsupport::write_file(path(".OLD.lock"), "");
  ASSERT_EQ(::chmod(path(".OLD.lock").c_str(), 0600), 0);
  for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(path(".M21.JXT.lock"));
    const mode_t before = ::umask(mask);
    platform::LockRefusal refusal;
    const int made = cio.lock(path(".M21.JXT.lock"), refusal);
    const int old = cio.lock(path(".OLD.lock"), refusal);
    ::umask(before);
    ASSERT_GE(made, 0) << refusal.err;
    ASSERT_GE(old, 0) << refusal.err;
    EXPECT_EQ(mode_bits(path(".M21.JXT.lock")), 0644u);
    EXPECT_EQ(mode_bits(path(".OLD.lock")), 0600u);
    int err = 0;
    cio.close(made, err);
    cio.close(old, err);
  }
}

struct StandingCase {
  const char* name;
  std::function<bool(const std::string& lock)> make;  // what is put under the lock file's name
  int first_err;                                       // 0, or the read-write open's planted refusal
  const char* standing;
};
void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.name; }
class CioFilesLockName : public CioFilesTest, public testing::WithParamInterface<StandingCase> {};

bool link_to(const std::string& target, const std::string& lock) {
  std::error_code ec;
  std::filesystem::create_symlink(target, lock, ec);
  return !ec;
}

// Whatever stands under the lock file's name but a lock file is refused with what it is, not with the
// system's indirect reason for it (ELOOP for a link, ENXIO or EACCES for a socket, EISDIR for a directory),
// by the read-write open and by the read-only one that follows a refused first open; it is left as it is,
// and nothing is made where a link leads.
TEST_P(CioFilesLockName, IsRefusedWithWhatStandsThere) {
  const StandingCase& c = GetParam();
  const std::string lock = path(".M21.JXT.lock");
  ASSERT_TRUE(c.make(lock));
  struct stat before {};
  ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
  if (c.first_err != 0) cio.fail_after(CioOp::LockOpen, 1, c.first_err);
  platform::LockRefusal refusal;
  EXPECT_EQ(cio.lock(lock, refusal), -1);
  EXPECT_NE(refusal.err, 0);
  EXPECT_EQ(refusal.standing, c.standing);
  EXPECT_EQ(cio.open_count(), 0u);
  struct stat after {};
  ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(testsupport::file_exists(path("nowhere")));
}

const auto kLinkToAFile = [](const std::string& lock) {
  testsupport::write_file(lock + ".target", "");
  return link_to(lock + ".target", lock);
};
const auto kDanglingLink = [](const std::string& lock) {
  return link_to(lock.substr(0, lock.rfind('/')) + "/nowhere", lock);
};
const auto kLinkLoop = [](const std::string& lock) { return link_to(lock, lock); };
const auto kSocket = [](const std::string& lock) { return testsupport::make_socket(lock); };
const auto kDirectory = [](const std::string& lock) { return std::filesystem::create_directory(lock); };

INSTANTIATE_TEST_SUITE_P(
    Things, CioFilesLockName,
    testing::Values(StandingCase{"LinkToAFile", kLinkToAFile, 0, "a symbolic link"},
                    StandingCase{"DanglingLink", kDanglingLink, 0, "a symbolic link"},
                    StandingCase{"LinkLoop", kLinkLoop, 0, "a symbolic link"},
                    StandingCase{"LinkAfterEACCES", kLinkToAFile, EACCES, "a symbolic link"},
                    StandingCase{"Socket", kSocket, 0, "a socket"},
                    StandingCase{"SocketAfterEACCES", kSocket, EACCES, "a socket"},
                    StandingCase{"Directory", kDirectory, 0, "not a regular file"},
                    StandingCase{"DirectoryAfterEACCES", kDirectory, EACCES, "not a regular file"}),
    [](const testing::TestParamInfo<StandingCase>& i) { return std::string(i.param.name); });

// A character device under the lock file's name (root alone can make one) opens, and is refused as no
// regular file, never locked.
TEST_F(CioFilesTest, DeviceUnderTheLockNameIsRefused) {
  const std::string lock = path(".M21.JXT.lock");
  if (::mknod(lock.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no device can be made here";
  platform::LockRefusal refusal;
  EXPECT_EQ(cio.lock(lock, refusal), -1);
  EXPECT_EQ(refusal.err, EINVAL);
  EXPECT_EQ(refusal.standing, "not a regular file");
  EXPECT_EQ(cio.open_count(), 0u);
}

// The name the system gives the owner of a file, as a lock refusal names it.
std::string owner_as_named(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(uid);
}

constexpr std::int32_t kNotOtherUser = 1000;

// Another user's lock file of mode 600 (as runs under the mask 077 left them) cannot be opened by this
// user: the refusal names its owner and its mode, not the directory. The same lock file with the mode a
// lock gives it now is taken (read-only) by the other user. Needs root, to hand the file to one user and to
// run the lock as another.
TEST_F(CioFilesTest, AnotherUsersLockFileIsNamedWithItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a file of one user and a run of another";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string lock = path(".M21.JXT.lock");
  testsupport::write_file(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), testsupport::kFileOwnerUid, testsupport::kFileOwnerUid), 0);
  const auto lock_as_other_user = [&]() {
    return testsupport::in_bounded_child([&]() -> std::int32_t {
      if (!testsupport::become_user(testsupport::kOtherUserUid)) return kNotOtherUser;
      CioFiles other;
      platform::LockRefusal refusal;
      const int held = other.lock(lock, refusal);
      if (held >= 0) return 0;
      // Only a number comes back from the child: the refusal looked for is 1.
      if (refusal.standing == "may not be opened: owner " + owner_as_named(testsupport::kFileOwnerUid) +
                                  ", mode 600") {
        return refusal.err == EACCES ? 1 : 2;
      }
      return 3;
    });
  };
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  EXPECT_EQ(lock_as_other_user(), 1)
      << "0: locked; 2: the owner and mode named with another reason; 3: another refusal";
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  EXPECT_EQ(lock_as_other_user(), 0) << "1: refused as not to be opened";
}

struct LockFallbackCase {
  const char* name;
  int first_err;  // the read-write open's planted failure
  bool lock_file_there;
  int want_err;  // 0: locked read-only
};
void PrintTo(const LockFallbackCase& c, std::ostream* os) { *os << c.name; }
class CioFilesLockFallback : public CioFilesTest, public testing::WithParamInterface<LockFallbackCase> {};

// The read-write open of the lock file refused as the system refuses it where the file may only be read
// (which the mode bits never bring about for root): an existing lock file is opened read-only and holds the
// lock as well, exclusively; where there is none the reason is the first open's and nothing is made. Any
// other refusal of the first open is the answer.
TEST_P(CioFilesLockFallback, ReadOnlyOpenTakesTheLock) {
  const LockFallbackCase& c = GetParam();
  const std::string lock = path(".M21.JXT.lock");
  if (c.lock_file_there) testsupport::write_file(lock, "");
  cio.fail_after(CioOp::LockOpen, 1, c.first_err);
  platform::LockRefusal refusal;
  refusal.err = -1;
  const int held = cio.lock(lock, refusal);
  EXPECT_EQ(refusal.err, c.want_err);
  EXPECT_EQ(refusal.standing, "");
  EXPECT_EQ(testsupport::file_exists(lock), c.lock_file_there);
  if (c.want_err != 0) {
    EXPECT_EQ(held, -1);
    EXPECT_EQ(cio.open_count(), 0u);
    return;
  }
  ASSERT_GE(held, 0);
  EXPECT_EQ(::fcntl(held, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(cio.lock(lock, refusal), -1);
  EXPECT_EQ(refusal.err, EWOULDBLOCK);
  int err = 0;
  EXPECT_EQ(cio.close(held, err), 0);
  const int again = cio.lock(lock, refusal);
  EXPECT_GE(again, 0) << refusal.err;
  EXPECT_EQ(::fcntl(again, F_GETFL) & O_ACCMODE, O_RDWR);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CioFilesLockFallback,
    testing::Values(LockFallbackCase{"NotWritable", EACCES, true, 0},
                    LockFallbackCase{"ReadOnlyFileSystem", EROFS, true, 0},
                    LockFallbackCase{"NotWritableAndNoLockFile", EACCES, false, EACCES},
                    LockFallbackCase{"ReadOnlyFileSystemAndNoLockFile", EROFS, false, EROFS},
                    LockFallbackCase{"OtherRefusal", EIO, true, EIO}),
    [](const testing::TestParamInfo<LockFallbackCase>& i) { return std::string(i.param.name); });

struct FifoLockCase {
  const char* name;
  mode_t mode;
  int first_err;  // 0: the read-write open as the system answers it; else its planted failure
};
void PrintTo(const FifoLockCase& c, std::ostream* os) { *os << c.name; }
class CioFilesFifoLock : public CioFilesTest, public testing::WithParamInterface<FifoLockCase> {};

// A FIFO under the lock file's name is refused at once as no regular file (EINVAL), by either open: the
// read-write one (as root, or with the FIFO writable) and the read-only one that follows a refused first
// open (an unprivileged run and a FIFO it may not write), which would wait for a writer for ever if it
// waited. The lock runs in a child with a short alarm, so that a lock that waits fails the test instead of
// hanging the suite.
TEST_P(CioFilesFifoLock, IsRefusedWithoutWaiting) {
  const FifoLockCase& c = GetParam();
  const std::string lock = path(".M21.JXT.lock");
  ASSERT_TRUE(testsupport::make_fifo(lock));
  ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
  const std::int32_t outcome = testsupport::in_bounded_child([&]() -> std::int32_t {
    ::alarm(10);
    if (c.first_err != 0) cio.fail_after(CioOp::LockOpen, 1, c.first_err);
    platform::LockRefusal refusal;
    const int held = cio.lock(lock, refusal);
    if (held >= 0) return -1;
    if (refusal.standing != "not a regular file") return -3;
    return cio.open_count() == 0 ? refusal.err : -2;
  });
  EXPECT_EQ(outcome, EINVAL) << "-1: the FIFO was taken as a lock; -2: a handle was left open; -3: not named";
  EXPECT_TRUE(std::filesystem::is_fifo(lock));
}

INSTANTIATE_TEST_SUITE_P(Opens, CioFilesFifoLock,
                         testing::Values(FifoLockCase{"Writable", 0644, 0}, FifoLockCase{"ReadOnly", 0444, 0},
                                         FifoLockCase{"ReadOnlyOpenAfterEACCES", 0444, EACCES},
                                         FifoLockCase{"ReadOnlyOpenAfterEROFS", 0644, EROFS}),
                         [](const testing::TestParamInfo<FifoLockCase>& i) { return std::string(i.param.name); });

// A file's identity tells it from another file and from a later state of itself; a link is read, not
// followed.
TEST_F(CioFilesTest, IdentityAndLinks) {
  int err = 0;
  testsupport::write_file(path("f"), "abc");
  platform::FileIdentity a, b;
  ASSERT_EQ(cio.identity(path("f"), a, err), 0);
  EXPECT_EQ(a.size, 3);
  ASSERT_EQ(cio.identity(path("f"), b, err), 0);
  EXPECT_TRUE(a == b);
  testsupport::write_file(path("g"), "abc");
  ASSERT_EQ(cio.identity(path("g"), b, err), 0);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(cio.identity(path("missing"), b, err), -1);
  EXPECT_EQ(err, ENOENT);
  const std::string long_target(300, 'x');
  std::filesystem::create_symlink(long_target, path("s"));
  std::string target;
  ASSERT_EQ(cio.read_link(path("s"), target, err), 0);
  EXPECT_EQ(target, long_target);
  EXPECT_EQ(cio.read_link(path("f"), target, err), -1);
  EXPECT_EQ(err, EINVAL);
}

// A planted signal comes just before the n-th operation of its kind: with SIGKILL the process ends there,
// the operations before it made, that one not.
TEST_F(CioFilesTest, PlantedKillEndsTheProcessBeforeTheNthOperation) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int err = 0;
    testsupport::write_file(path("f"), "abc");
    cio.signal_after(CioOp::Rename, 2, SIGKILL);
    cio.rename(path("f"), path("g"), err);
    cio.rename(path("g"), path("h"), err);
    ::_exit(0);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL);
  EXPECT_TRUE(testsupport::file_exists(path("g")));
  EXPECT_FALSE(testsupport::file_exists(path("h")));
}

}  // namespace
