// The replacement of a file by its new version and the copy under it: the new file takes the name only
// when it and the backup of the old one are on the disk, a failure at any step leaves the file under its
// name as it was (or, after the rename, the new one) and the ".bak" as it was or the file replaced; the
// copy keeps the source's permission bits and leaves nothing under its target name when it fails.
#include "platform/file_replacement.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/cio.hpp"
#include "platform/iostat.hpp"
#include "tests/support/test_support.hpp"

namespace {

using platform::CioOp;

constexpr const char* kOld = "the file as it was read\n";
constexpr const char* kNew = "the complete new file, longer than the old one\n";
constexpr const char* kOlderBackup = "an older backup\n";

class Replacement : public testing::Test {
 protected:
  testsupport::TempDir dir;
  platform::CioFiles cio;
  std::string path = dir.file("M21.JXT");
  std::string work = platform::work_name(path);
  std::int32_t status = -99;

  // Each file anew (never written through a name that may be a second name of another).
  void SetUp() override {
    for (const std::string& f : {path, path + ".bak", path + ".bak.tmp", work}) std::filesystem::remove(f);
    testsupport::write_file(path, kOld);
    testsupport::write_file(path + ".bak", kOlderBackup);
    testsupport::write_file(work, kNew);
  }
  bool holds(const std::string& file, const std::string& text) const {
    return testsupport::file_exists(file) && testsupport::read_file(file) == text;
  }
};

TEST_F(Replacement, NewFileTakesTheNameTheOldOneItsBackup) {
  EXPECT_EQ(work, path + ".new");
  EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(holds(path, kNew));
  EXPECT_TRUE(holds(path + ".bak", kOld));
  EXPECT_FALSE(testsupport::file_exists(work));
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  EXPECT_EQ(cio.open_count(), 0u);
}

// A file system without second names: the backup is a copy that reaches the disk before its rename.
TEST_F(Replacement, BackupCopiedWhereNoSecondNameCanBeMade) {
  cio.fail_after(CioOp::Link, 1, EPERM);
  EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
  EXPECT_TRUE(holds(path, kNew));
  EXPECT_TRUE(holds(path + ".bak", kOld));
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
}

// No file, or an empty one (which no run accepts), under the name: the older backup stays.
TEST_F(Replacement, MissingOrEmptyFileNeverReplacesTheBackup) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    if (empty) {
      testsupport::write_file(path, "");
    } else {
      std::filesystem::remove(path);
    }
    testsupport::write_file(work, kNew);
    EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
    EXPECT_TRUE(holds(path, kNew));
    EXPECT_TRUE(holds(path + ".bak", kOlderBackup));
    std::filesystem::remove(path);
  }
}

// A symbolic link under the name keeps the backup name itself; the file it names is never written.
TEST_F(Replacement, LinkUnderTheNameBecomesTheBackup) {
  const std::string target = dir.file("ELSEWHERE.JXT");
  std::filesystem::rename(path, target);
  std::filesystem::create_symlink(target, path);
  EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
  EXPECT_TRUE(holds(path, kNew));
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_TRUE(std::filesystem::is_symlink(path + ".bak"));
  EXPECT_TRUE(holds(target, kOld));
}

// The new file takes the permission bits of the file it replaces, whatever the mask it was made under and
// whether the backup is a second name or a copy: a private file stays private, a shared one shared.
TEST_F(Replacement, NewFileTakesThePermissionBitsOfTheOldOne) {
  for (const bool copied_backup : {false, true}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
      SCOPED_TRACE(testing::Message() << std::oct << mode << (copied_backup ? " copied backup" : ""));
      SetUp();
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      ASSERT_EQ(::chmod(work.c_str(), mode == 0666 ? 0600 : 0644), 0);  // as a mask of 077 or 022 makes it
      if (copied_backup) cio.fail_after(CioOp::Link, 1, EPERM);
      EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
      cio.clear_failures();
      for (const std::string& f : {path, path + ".bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << f;
      }
      EXPECT_TRUE(holds(path, kNew));
    }
  }
}

// Work files a killed run left (a half-made backup, a half-made copy) are no obstacle, nor is a backup that
// is already a second name of the file (a run killed between the backup and the rename).
TEST_F(Replacement, LeftoversOfAKilledRunArePassedOver) {
  testsupport::write_file(path + ".bak.tmp", "half a backup");
  EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
  EXPECT_TRUE(holds(path + ".bak", kOld));
  std::filesystem::remove(path + ".bak");
  std::filesystem::create_hard_link(path, path + ".bak");
  testsupport::write_file(work, "a second new file\n");
  EXPECT_EQ(platform::replace_file(cio, work, path, status), "");
  EXPECT_TRUE(holds(path + ".bak", kNew));
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  testsupport::write_file(dir.file("COPY"), "half a copy");
  EXPECT_EQ(platform::copy_file(cio, path, dir.file("COPY"), false, status), "");
  EXPECT_TRUE(holds(dir.file("COPY"), "a second new file\n"));
}

struct StepCase {
  const char* name;
  CioOp op;
  int err;
  bool copied_backup;  // the system makes no second names, so that the backup is copied
  std::string routine;
  std::int32_t status;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
class ReplacementStep : public Replacement, public testing::WithParamInterface<StepCase> {};

// The n-th operation of the kind fails, for each n the replacement reaches: the failed operation is named
// with the status of its error, the file under its name is the old one or (after the rename) the new one,
// the backup the older one or the old file, and no work file but the new file's own is left; the new file
// is still there, for the caller to remove, unless it has taken the name.
TEST_P(ReplacementStep, FailureLeavesTheOldOrTheNewFile) {
  const StepCase& c = GetParam();
  int met = 0;
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    SetUp();
    if (c.copied_backup) cio.fail_after(CioOp::Link, 1, EPERM);
    cio.fail_after(c.op, n, c.err);
    const std::string_view failed = platform::replace_file(cio, work, path, status);
    cio.clear_failures();
    EXPECT_EQ(cio.open_count(), 0u);
    EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
    if (failed.empty()) {
      EXPECT_TRUE(holds(path, kNew));
      EXPECT_TRUE(holds(path + ".bak", kOld));
      break;
    }
    ++met;
    EXPECT_EQ(failed, c.routine);
    EXPECT_EQ(status, c.status);
    const bool renamed = holds(path, kNew);
    EXPECT_TRUE(renamed || holds(path, kOld));
    EXPECT_TRUE(holds(path + ".bak", renamed ? kOld : kOlderBackup) || holds(path + ".bak", kOld));
    EXPECT_EQ(testsupport::file_exists(work), !renamed);
  }
  EXPECT_GT(met, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReplacementStep,
    testing::Values(StepCase{"NewFileNotOpened", CioOp::Open, EMFILE, false, "CioOpen", 603},
                    StepCase{"NewFileNotFlushed", CioOp::Commit, EIO, false, "CioCommit", 38},
                    StepCase{"NewFileNotClosed", CioOp::Close, EIO, false, "CioClose", 28},
                    StepCase{"NoSecondName", CioOp::Link, EIO, false, "CioLink", 38},
                    StepCase{"NoRename", CioOp::Rename, EIO, false, "CioRename", 38},
                    StepCase{"DirectoryNotFlushed", CioOp::SyncDirectory, EIO, false, "CioCommit", 38},
                    StepCase{"BackupCopyOnAFullDisk", CioOp::Write, ENOSPC, true, "CioTransfer", 608},
                    StepCase{"BackupCopyNotFlushed", CioOp::Commit, EIO, true, "CioCommit", 38},
                    StepCase{"BackupCopyNotOpened", CioOp::Open, EMFILE, true, "CioOpen", 603},
                    StepCase{"BackupCopyWithoutPermissions", CioOp::SamePermissions, EPERM, true, "CioOpen", 600}),
    [](const testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// The n-th operation of a kind fails, and what it leaves is exactly what that step may leave: each step that
// changes a name reaches the disk before the next one is made. The directory is flushed after the backup's
// rename (a failure there leaves the file as read under its name and as its ".bak") and again after the new
// file's rename; where the system makes no second names, the backup copy is flushed before it takes the
// backup name (a failure there leaves the older backup).
struct ExactStepCase {
  const char* name;
  CioOp op;
  int n;
  bool copied_backup;
  std::string routine;
  const char* under_name;
  const char* backup;
  bool work_left;
};
void PrintTo(const ExactStepCase& c, std::ostream* os) { *os << c.name; }
class ReplacementExactStep : public Replacement, public testing::WithParamInterface<ExactStepCase> {};

TEST_P(ReplacementExactStep, LeavesWhatItsStepLeaves) {
  const ExactStepCase& c = GetParam();
  if (c.copied_backup) cio.fail_after(CioOp::Link, 1, EPERM);
  cio.fail_after(c.op, c.n, EIO);
  EXPECT_EQ(platform::replace_file(cio, work, path, status), c.routine);
  EXPECT_EQ(status, platform::iostat::kWriteError);
  EXPECT_TRUE(holds(path, c.under_name));
  EXPECT_TRUE(holds(path + ".bak", c.backup));
  EXPECT_EQ(testsupport::file_exists(work), c.work_left);
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  EXPECT_EQ(cio.open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReplacementExactStep,
    testing::Values(ExactStepCase{"NewFileFlush", CioOp::Commit, 1, false, "CioCommit", kOld, kOlderBackup, true},
                    ExactStepCase{"BackupRename", CioOp::Rename, 1, false, "CioRename", kOld, kOlderBackup, true},
                    ExactStepCase{"FlushAfterTheBackup", CioOp::SyncDirectory, 1, false, "CioCommit", kOld, kOld, true},
                    ExactStepCase{"NewFileRename", CioOp::Rename, 2, false, "CioRename", kOld, kOld, true},
                    ExactStepCase{"FlushAfterTheNewName", CioOp::SyncDirectory, 2, false, "CioCommit", kNew, kOld,
                                  false},
                    ExactStepCase{"BackupCopyFlush", CioOp::Commit, 2, true, "CioCommit", kOld, kOlderBackup, true},
                    ExactStepCase{"FlushAfterTheCopiedBackup", CioOp::SyncDirectory, 1, true, "CioCommit", kOld, kOld,
                                  true}),
    [](const testing::TestParamInfo<ExactStepCase>& i) { return std::string(i.param.name); });

// The file under the name as read, and what another program may do to it before the new file takes the
// name: move another file over it, change it in place (its length kept, only its time moved on by a
// nanosecond), remove it. Each leaves the name and the backup as they are, the new file under its work
// name, and is named as its own step with status 1; the file untouched is replaced as usual.
enum class Meddling { None, MovedOver, ChangedInPlace, Removed };
class ReplacementAsRead : public Replacement, public testing::WithParamInterface<Meddling> {};

TEST_P(ReplacementAsRead, FileNoLongerAsReadIsLeftAlone) {
  platform::FileIdentity as_read;
  int err = 0;
  ASSERT_EQ(cio.identity(path, as_read, err), 0);
  const std::string other = "another program's file\n";
  switch (GetParam()) {
    case Meddling::None: break;
    case Meddling::MovedOver:
      testsupport::write_file(dir.file("OTHER"), other);
      std::filesystem::rename(dir.file("OTHER"), path);
      break;
    case Meddling::ChangedInPlace: {
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      break;
    }
    case Meddling::Removed: std::filesystem::remove(path); break;
  }
  const std::string_view failed = platform::replace_file(cio, work, path, status, &as_read);
  EXPECT_EQ(cio.open_count(), 0u);
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  if (GetParam() == Meddling::None) {
    EXPECT_EQ(failed, "");
    EXPECT_TRUE(holds(path, kNew));
    EXPECT_TRUE(holds(path + ".bak", kOld));
    return;
  }
  EXPECT_EQ(failed, platform::kNotAsRead);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(holds(work, kNew));
  EXPECT_TRUE(holds(path + ".bak", kOlderBackup));
  if (GetParam() == Meddling::MovedOver) {
    EXPECT_TRUE(holds(path, other));
  } else if (GetParam() == Meddling::ChangedInPlace) {
    EXPECT_TRUE(holds(path, kOld));
  } else {
    EXPECT_FALSE(testsupport::file_exists(path));
  }
}

std::string meddling_name(const testing::TestParamInfo<Meddling>& i) {
  constexpr std::array<const char*, 4> kNames{"None", "MovedOver", "ChangedInPlace", "Removed"};
  return kNames.at(static_cast<std::size_t>(i.param));
}
INSTANTIATE_TEST_SUITE_P(Meddlings, ReplacementAsRead,
                         testing::Values(Meddling::None, Meddling::MovedOver, Meddling::ChangedInPlace, Meddling::Removed),
                         meddling_name);

// Another program moves its file over the name while the backup is made, after the replacement's first
// look at the name: just before the second name is made, or, where the system makes none, just before the
// copy opens the name. The second name or the copy would hold the other file; either is found out and goes
// again, so that the other file never becomes the backup: the name keeps it, the backup is the older one,
// the new file stays under its work name, and the step is the changed file's with status 1.
struct MovedOverCase {
  const char* name;
  bool copied_backup;
  CioOp op;  // the operation just before which the other file is moved over the name
  int n;
};
void PrintTo(const MovedOverCase& c, std::ostream* os) { *os << c.name; }
class ReplacementMovedOver : public Replacement, public testing::WithParamInterface<MovedOverCase> {};

// The signal handler's move: the other file's path and the name, set before the signal is planted.
std::array<char, 512> moved_from{};
std::array<char, 512> moved_to{};
extern "C" void move_other_file_over(int) { ::rename(moved_from.data(), moved_to.data()); }

TEST_P(ReplacementMovedOver, OtherFileNeverBecomesTheBackup) {
  const MovedOverCase& c = GetParam();
  platform::FileIdentity as_read;
  int err = 0;
  ASSERT_EQ(cio.identity(path, as_read, err), 0);
  const std::string other = "another program's file\n";
  testsupport::write_file(dir.file("OTHER"), other);
  ASSERT_LT(dir.file("OTHER").size(), moved_from.size());
  ASSERT_LT(path.size(), moved_to.size());
  std::snprintf(moved_from.data(), moved_from.size(), "%s", dir.file("OTHER").c_str());
  std::snprintf(moved_to.data(), moved_to.size(), "%s", path.c_str());
  struct sigaction move {}, before {};
  move.sa_handler = move_other_file_over;
  ASSERT_EQ(::sigaction(SIGUSR1, &move, &before), 0);
  if (c.copied_backup) cio.fail_after(CioOp::Link, 1, EPERM);
  cio.signal_after(c.op, c.n, SIGUSR1);
  const std::string_view failed = platform::replace_file(cio, work, path, status, &as_read);
  ::sigaction(SIGUSR1, &before, nullptr);
  EXPECT_FALSE(testsupport::file_exists(dir.file("OTHER"))) << "the other file was never moved";
  EXPECT_EQ(failed, platform::kNotAsRead);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(holds(path, other));
  EXPECT_TRUE(holds(path + ".bak", kOlderBackup));
  EXPECT_TRUE(holds(work, kNew));
  EXPECT_FALSE(testsupport::file_exists(path + ".bak.tmp"));
  EXPECT_EQ(cio.open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ReplacementMovedOver,
    // The copy's open of the name is the replacement's second open (the first flushes the new file).
    testing::Values(MovedOverCase{"BeforeTheSecondName", false, CioOp::Link, 1},
                    MovedOverCase{"BeforeTheCopy", true, CioOp::Open, 2}),
    [](const testing::TestParamInfo<MovedOverCase>& i) { return std::string(i.param.name); });

// A name stands for the file its symbolic links lead to: a relative link read from its own directory, an
// absolute one as it stands, a chain of them; a link that leads nowhere stands for where it leads, and a
// name without a link for itself.
TEST_F(Replacement, LinkedFileFollowsEveryLinkInARow) {
  std::filesystem::create_directories(dir.file("store/deep"));
  testsupport::write_file(dir.file("store/deep/M21.JXT"), kOld);
  std::filesystem::create_symlink("deep/M21.JXT", dir.file("store/LINK2"));
  std::filesystem::create_symlink("store/LINK2", dir.file("LINK1"));
  std::filesystem::create_symlink(dir.file("store/deep/M21.JXT"), dir.file("ABSOLUTE"));
  std::filesystem::create_symlink("nowhere/M21.JXT", dir.file("DANGLING"));
  EXPECT_EQ(platform::linked_file(cio, dir.file("LINK1")), dir.file("store/deep/M21.JXT"));
  EXPECT_EQ(platform::linked_file(cio, dir.file("ABSOLUTE")), dir.file("store/deep/M21.JXT"));
  EXPECT_EQ(platform::linked_file(cio, dir.file("DANGLING")), dir.file("nowhere/M21.JXT"));
  EXPECT_EQ(platform::linked_file(cio, path), path);
  testsupport::ChangeDir cd(dir.path());
  EXPECT_EQ(platform::linked_file(cio, "LINK1"), "store/deep/M21.JXT");
}

// The copy has the source's bytes and permission bits; one that fails part way (a full disk at its second
// transfer of a file longer than one) leaves nothing under the target name.
TEST_F(Replacement, CopyKeepsBytesAndPermissionsOrLeavesNothing) {
  const std::string big(3 << 20, 'x');
  testsupport::write_file(path, big);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string copy = dir.file("COPY");
  EXPECT_EQ(platform::copy_file(cio, path, copy, true, status), "");
  EXPECT_TRUE(holds(copy, big));
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::filesystem::remove(copy);
  cio.fail_after(CioOp::Write, 2, ENOSPC);
  EXPECT_EQ(platform::copy_file(cio, path, copy, true, status), "CioTransfer");
  EXPECT_EQ(status, platform::iostat::kNoSpace);
  EXPECT_FALSE(testsupport::file_exists(copy));
  EXPECT_EQ(cio.open_count(), 0u);
  // A source that is no regular file is not copied.
  EXPECT_EQ(platform::copy_file(cio, dir.path(), copy, false, status), "CioOpen");
  EXPECT_FALSE(testsupport::file_exists(copy));
}

}  // namespace
