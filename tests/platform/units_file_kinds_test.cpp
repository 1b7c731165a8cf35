// The kinds of file a unit is opened on, and the system's reason of a failed open.
// A FIFO, a socket or a block device named as a file is refused with 51, whatever the status word and
// access, without waiting for a writer (each such open runs in a child with an alarm, so that a wait fails
// the test instead of holding the suite); the character devices the programs read (/dev/zero, /dev/null)
// are opened, for reads that block as on any file. open_errno keeps the system's reason of the last failed open, also for a scratch file in a TMPDIR
// that is missing, no directory or too long, and a later open that succeeds clears it; a refusal with 51
// leaves it 0, whichever system call found the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace ios = platform::iostat;
using platform::Access;
using platform::Form;
using platform::IoContext;
using platform::OpenRequest;

using testsupport::in_bounded_child;
using testsupport::kChildDied;

// The first block device under /dev, if there is one.
std::optional<std::string> block_device() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) return e.path().string();
  }
  return std::nullopt;
}

enum class Kind { Fifo, Socket, Block };
struct KindCase {
  const char* label;
  Kind kind;
  const char* status;
  Access access;
};
class NotAFileTest : public testing::TestWithParam<KindCase> {};

// Refused with 51, the unit left unopened, and no reason of the system's (a socket's open fails with
// ENXIO, a FIFO's and a block device's succeed: the refusal tells the same for each).
TEST_P(NotAFileTest, IsRefusedWith51AtOnce) {
  const KindCase& c = GetParam();
  testsupport::TempDir dir;
  std::string path = dir.file("INPUT");
  switch (c.kind) {
    case Kind::Fifo: ASSERT_TRUE(testsupport::make_fifo(path)); break;
    case Kind::Socket: ASSERT_TRUE(testsupport::make_socket(path)); break;
    case Kind::Block: {
      const auto device = block_device();
      if (!device) GTEST_SKIP() << "no block device under /dev";
      path = *device;
      break;
    }
  }
  const std::int32_t got = in_bounded_child([&] {
    IoContext io;
    OpenRequest r;
    r.path = path;
    r.status = c.status;
    r.form = Form::Unformatted;
    r.access = c.access;
    r.record_length = c.access == Access::Direct ? 256 : 0;
    const std::int32_t st = io.open(10, r);
    if (st == 0 || io.is_open(10)) return -st - 1000;
    return io.open_errno() == 0 ? st : -2000 - io.open_errno();
  });
  EXPECT_EQ(got, ios::kInconsistentFileOrganization);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileTest,
    testing::Values(KindCase{"FifoOld", Kind::Fifo, "OLD", Access::Sequential},
                    KindCase{"FifoRead", Kind::Fifo, "READ", Access::Sequential},
                    KindCase{"FifoAppend", Kind::Fifo, "APPEND", Access::Sequential},
                    KindCase{"FifoUnknown", Kind::Fifo, "UNKNOWN", Access::Sequential},
                    KindCase{"FifoDirectOld", Kind::Fifo, "OLD", Access::Direct},
                    KindCase{"SocketOld", Kind::Socket, "OLD", Access::Sequential},
                    KindCase{"SocketRead", Kind::Socket, "READ", Access::Sequential},
                    KindCase{"BlockDeviceRead", Kind::Block, "READ", Access::Sequential}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// The character devices the programs read are opened, and their descriptor blocks again after the open
// (the open itself does not wait): the status flags hold no O_NONBLOCK, so that no read of them returns
// early with nothing.
TEST(CharacterDevice, IsOpenedForReadsThatBlock) {
  for (const char* path : {"/dev/zero", "/dev/null"}) {
    IoContext io;
    OpenRequest r;
    r.path = path;
    r.status = "OLD";
    ASSERT_EQ(io.open(10, r), 0) << path;
    const int flags = ::fcntl(io.descriptor(10), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << path;
  }
}

// The scratch directory: TMPDIR as the scratch open finds it, the open's status and the system's reason.
struct ScratchCase {
  const char* label;
  std::string tmpdir;  // relative to a fresh directory; "<long>" for one too long for a path
  std::int32_t status;
  int reason;
};
class ScratchDirectoryTest : public testing::TestWithParam<ScratchCase> {};

TEST_P(ScratchDirectoryTest, OpenGivesStatusAndReason) {
  const ScratchCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("FILE"), "x");
  const std::string tmpdir = c.tmpdir == "<long>" ? dir.path() + "/" + std::string(300, 'T') : dir.file(c.tmpdir);
  const testsupport::ScopedEnv env("TMPDIR", tmpdir);
  IoContext io;
  OpenRequest r;
  r.status = "SCRATCH";
  EXPECT_EQ(io.open(26, r), c.status);
  EXPECT_EQ(io.open_errno(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(Directories, ScratchDirectoryTest,
                         testing::Values(ScratchCase{"Usable", ".", 0, 0},
                                         ScratchCase{"Missing", "MISSING", ios::kFileNotFound, ENOENT},
                                         ScratchCase{"NotADirectory", "FILE", ios::kOpenFailure, ENOTDIR},
                                         ScratchCase{"TooLong", "<long>", ios::kFileNameError, ENAMETOOLONG}),
                         [](const testing::TestParamInfo<ScratchCase>& info) { return std::string(info.param.label); });

// The reason goes with the last open: a later open that succeeds clears it.
TEST(OpenErrno, FollowsTheLastOpen) {
  testsupport::TempDir dir;
  IoContext io;
  OpenRequest missing;
  missing.path = dir.file("MISSING");
  missing.status = "OLD";
  EXPECT_EQ(io.open(10, missing), ios::kFileNotFound);
  EXPECT_EQ(io.open_errno(), ENOENT);
  OpenRequest made;
  made.path = dir.file("MADE");
  made.status = "NEW";
  EXPECT_EQ(io.open(10, made), 0);
  EXPECT_EQ(io.open_errno(), 0);
}

}  // namespace
