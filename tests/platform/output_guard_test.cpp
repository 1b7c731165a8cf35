// Guarded data files and the kill line. Whatever touches the process-wide table or the signal handlers runs
// in a forked child, so the test process keeps its own.
#include "platform/output_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/units.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::child_status;

using platform::IoContext;
using platform::OpenRequest;

OpenRequest new_file(const std::string& path, platform::Form form = platform::Form::Formatted) {
  OpenRequest r;
  r.path = path;
  r.status = "NEW";
  r.form = form;
  return r;
}

// The handler takes its descriptor from the record layer only while the unit is open: closing the unit, or
// all units, clears it first, so a line can never go to a closed or reused descriptor.
TEST(ForgetKillLog, ClosingTheLogUnitClearsTheKillLog) {
  testsupport::TempDir dir;
  EXPECT_EQ(child_status([&] {
              IoContext io;
              if (io.open(12, new_file(dir.file("A.MLG"))) != 0 || io.open(13, new_file(dir.file("B.LIS"))) != 0)
                return 1;
              const int log = io.descriptor(12);
              platform::set_kill_log(log, "TEST");
              io.close(13);
              if (platform::kill_log() != log) return 2;  // another unit leaves it
              io.close(12);
              if (platform::kill_log() != -1) return 3;
              if (io.open(12, new_file(dir.file("C.MLG"))) != 0) return 4;
              platform::set_kill_log(io.descriptor(12), "TEST");
              io.close_all();
              if (platform::kill_log() != -1) return 5;
              return 0;
            }),
            0);
}

// Each of the three signals: the one line at the end of the log (after every line the record layer wrote
// at its own positions), every guarded file empty, the exit status 128 + the signal.
class KillHandlerTest : public testing::TestWithParam<int> {};
TEST_P(KillHandlerTest, LineAtTheEndOfTheLogGuardedFilesEmptied) {
  const int sig = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("OTHER.DAT"), "not guarded\n");
  const int status = child_status([&] {
    IoContext io;
    if (io.open(6, new_file(dir.file("RUN.MLG"))) != 0 || io.set_message_log(6) != 0) return 1;
    if (io.open(12, new_file(dir.file("SOIL.10"), platform::Form::Unformatted)) != 0) return 2;
    if (!platform::guard_output_file(dir.file("SOIL.10"))) return 3;
    io.write_line(6, " FIRST LINE");
    io.write_line(6, " SECOND LINE");
    io.write_record(12, platform::RecordWriter().i32(1).f64(2.5).bytes());
    platform::set_kill_log(io.descriptor(6), "BURMET");
    platform::install_kill_handlers();
    ::raise(sig);
    return 4;
  });
  EXPECT_EQ(status, 128 + sig);
  EXPECT_EQ(testsupport::read_file(dir.file("RUN.MLG")),
            " FIRST LINE\n SECOND LINE\n **** BURMET : RUN ENDED BY SIGNAL " + std::to_string(sig) + "\n");
  EXPECT_TRUE(testsupport::file_exists(dir.file("SOIL.10")));
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("OTHER.DAT")), "not guarded\n");
}
INSTANTIATE_TEST_SUITE_P(Signals, KillHandlerTest, testing::Values(SIGTERM, SIGINT, SIGHUP));

// A work file the signal is to remove is gone after it, one dropped from the list again stays, and a full
// list takes no more; the normal end forgets them all.
TEST_P(KillHandlerTest, WorkFilesRemoved) {
  const int sig = GetParam();
  testsupport::TempDir dir;
  const int status = child_status([&] {
    testsupport::write_file(dir.file("M21.JXD.new"), "copy");
    testsupport::write_file(dir.file("KEPT.new"), "kept");
    if (!platform::remove_work_file_on_kill(dir.file("M21.JXD.new"))) return 1;
    if (!platform::remove_work_file_on_kill(dir.file("M21.JXD.new"))) return 2;  // one entry
    if (!platform::remove_work_file_on_kill(dir.file("KEPT.new"))) return 3;
    platform::drop_work_file(dir.file("KEPT.new"));
    if (platform::work_file_count() != 1) return 4;
    for (std::size_t i = 1; i < platform::kMaxWorkFiles; ++i)
      if (!platform::remove_work_file_on_kill(dir.file("W" + std::to_string(i)))) return 5;
    if (platform::remove_work_file_on_kill(dir.file("ONE.TOO.MANY"))) return 6;
    platform::release_guarded_files();
    if (platform::work_file_count() != 0) return 7;
    if (!platform::remove_work_file_on_kill(dir.file("M21.JXD.new"))) return 8;
    platform::install_kill_handlers();
    ::raise(sig);
    return 9;
  });
  EXPECT_EQ(status, 128 + sig);
  EXPECT_FALSE(testsupport::file_exists(dir.file("M21.JXD.new")));
  EXPECT_TRUE(testsupport::file_exists(dir.file("KEPT.new")));
}

// While the signals are held, one that arrives waits: the step goes on to its end, and the signal ends the
// process (through the handler) only when they are let go; a signal held and let go while none came does
// nothing.
TEST_P(KillHandlerTest, HeldSignalActsWhenLetGo) {
  const int sig = GetParam();
  testsupport::TempDir dir;
  const int status = child_status([&] {
    platform::install_kill_handlers();
    { const platform::KillSignalsHeld quiet; }
    {
      const platform::KillSignalsHeld held;
      ::raise(sig);
      testsupport::write_file(dir.file("DONE"), "the step went on");
    }
    testsupport::write_file(dir.file("AFTER"), "never reached");
    return 0;
  });
  EXPECT_EQ(status, 128 + sig);
  EXPECT_TRUE(testsupport::file_exists(dir.file("DONE")));
  EXPECT_FALSE(testsupport::file_exists(dir.file("AFTER")));
}

}  // namespace

namespace {

// Under a file-size limit a write past it fails with a status, as on a full disk, instead of the signal
// ending the process with its files half-written.
TEST(InstallKillHandlers, WriteBeyondTheFileSizeLimitFailsWithAStatus) {
  testsupport::TempDir dir;
  EXPECT_EQ(child_status([&] {
              platform::install_kill_handlers();
              const struct rlimit limit{4096, 4096};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
              IoContext io;
              if (io.open(12, new_file(dir.file("BIG.LIS"))) != 0) return 2;
              const std::string line(100, 'x');
              for (int i = 0; i < 100; ++i) {
                // Each line is written out at once, so the limit is met at the line that crosses it.
                if (io.write_line(12, line) != 0 || io.flush(12) != 0) return i >= 30 ? 0 : 3;  // 40 lines fit
              }
              return 4;  // the limit was never met
            }),
            0);
}

}  // namespace
