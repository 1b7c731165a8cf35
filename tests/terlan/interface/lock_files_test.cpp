// The lock files of examples/jacket's analysis as users of a shared directory meet them, TERLAN run as a
// user runs it: a run under the mask 077 leaves lock files that every user may read; another user's lock
// file of mode 600, as such runs left them before, ends the run at once with the line naming the lock
// file, its owner and its mode; whatever else stands under a lock file's name is named for what it is.
// The runs of other users need root (setpriv hands the run to them); those tests skip elsewhere.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/special_files.hpp"
#include "tests/terlan/interface/example_runs.hpp"

namespace {

using exampletest::contains;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

using exampletest::jacket_analysis_files;

// A directory that every user may write, holding the analysis' files of the jacket.
struct SharedJacket {
  testsupport::TempDir dir;
  SharedJacket() {
    for (const auto& [name, text] : jacket_analysis_files()) {
      testsupport::write_file(dir.file(name), text);
      ::chmod(dir.file(name).c_str(), 0644);
    }
    ::chmod(dir.path().c_str(), 0777);
  }
  // TERLAN in the directory as user `uid` (0: this process's user) under the file mode mask `mask`.
  testsupport::RunResult terlan(uid_t uid, const char* mask = "022") const {
    std::vector<std::string> args;
    std::string exe = "/bin/sh";
    if (uid != 0) {
      exe = kSetpriv;
      args = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid), "--clear-groups", "/bin/sh"};
    }
    args.insert(args.end(), {"-c", std::string("umask ") + mask + " && exec \"$0\"", testsupport::terlan_exe()});
    return testsupport::run_program(exe, args, dir.path());
  }
  std::string read(const char* name) const { return testsupport::read_file(dir.file(name)); }
};

bool runs_as_other_users() { return ::geteuid() == 0 && ::access(kSetpriv, X_OK) == 0; }

std::string owner_as_named(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(uid);
}

// The lock files a run under the mask 077 makes, the directory's and the M-file's, are readable by every
// user, so that any user who may use the directory can take the locks after it.
TEST(LockFiles, RunUnderMask077LeavesThemReadableByAll) {
  if (!runs_as_other_users()) GTEST_SKIP() << "needs root and setpriv: a run of another user";
  const SharedJacket jacket;
  const testsupport::RunResult r = jacket.terlan(testsupport::kFileOwnerUid, "077");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const char* lock : {".TERLAN.lock", ".M21.JXT.lock"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(jacket.dir.file(lock).c_str(), &st), 0) << lock;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << lock;
    EXPECT_EQ(st.st_uid, testsupport::kFileOwnerUid) << lock;
  }
}

// Another user's lock file of mode 600 beside the M-file ends the run at once with status 1 and the line
// naming it, its owner and its mode; the M-file is left as it was, with no ".bak" made.
TEST(LockFiles, AnotherUsersLockFileIsNamedWithItsOwnerAndMode) {
  if (!runs_as_other_users()) GTEST_SKIP() << "needs root and setpriv: a lock file of one user, a run of another";
  const SharedJacket jacket;
  const std::string lock = jacket.dir.file(".M21.JXT.lock");
  testsupport::write_file(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), testsupport::kFileOwnerUid, testsupport::kFileOwnerUid), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
  const testsupport::RunResult r = jacket.terlan(testsupport::kOtherUserUid);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(contains(r.err, "TERLAN cannot lock the matrix interface file ./M21.JXT: ./.M21.JXT.lock: may not be "
                              "opened: owner " +
                                  owner_as_named(testsupport::kFileOwnerUid) + ", mode 600\n"))
      << r.err;
  EXPECT_TRUE(jacket.read("M21.JXT") == jacket_analysis_files().at("M21.JXT"));
  EXPECT_FALSE(testsupport::file_exists(jacket.dir.file("M21.JXT.bak")));
}

// A symbolic link under the M-file's lock file's name, and a socket under the directory's, end the run
// with status 1 and the line saying what stands there; neither is followed or touched, nor the M-file.
TEST(LockFiles, WhatStandsUnderALockNameIsNamed) {
  const SharedJacket linked;
  std::filesystem::create_symlink("M21.JXT", linked.dir.file(".M21.JXT.lock"));
  const testsupport::RunResult at_the_mfile = linked.terlan(0);
  EXPECT_EQ(at_the_mfile.exit_status, 1);
  EXPECT_TRUE(contains(at_the_mfile.err,
                       "TERLAN cannot lock the matrix interface file ./M21.JXT: ./.M21.JXT.lock: a symbolic link\n"))
      << at_the_mfile.err;
  EXPECT_TRUE(std::filesystem::is_symlink(linked.dir.file(".M21.JXT.lock")));
  EXPECT_TRUE(linked.read("M21.JXT") == jacket_analysis_files().at("M21.JXT"));

  const SharedJacket socket;
  ASSERT_TRUE(testsupport::make_socket(socket.dir.file(".TERLAN.lock")));
  const testsupport::RunResult at_the_start = socket.terlan(0);
  EXPECT_EQ(at_the_start.exit_status, 1);
  EXPECT_EQ(at_the_start.err, "TERLAN cannot lock this directory: .TERLAN.lock: a socket\n");
  EXPECT_FALSE(testsupport::file_exists(socket.dir.file("TERLAN.MLG")));
}

}  // namespace
