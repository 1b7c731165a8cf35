// Application body of the generators: identity, start-up, main routine, wind-up, and the exit status of
// a main routine's error exit. Each run is a forked child in its own directory.
#include "gencommon/genapp.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Each test hands run_generator a main routine, which a child process runs through
// frame::run_program and GENAPP inside the test's directory. The parent gets back only an exit
// status, so everything else is judged from BURMET.MLG, read once the child has ended; the test's
// TempDir must therefore outlive the run. The identity filled in here goes to both run_program and
// GENAPP, and the first test looks for its title, version and release date in that log.
void ident_burmet(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
                  std::span<char> notes, std::span<char> release) {
  platform::assign_text(name, "BURMET");
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

int run_generator(const std::string& dir, gencommon::MainRoutine main_routine) {
  testsupport::TempDir io;
  const std::string err_path = io.file("stderr");
  // Text still buffered at the fork would be copied into the child and written a second time by
  // its flush.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Statuses 90 and 91 differ from the 0 and 1 the tests expect, so a failed set-up cannot pass
    // for a program result.
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(91);
    dup2(in, 0);
    dup2(err, 1);
    dup2(err, 2);
    char name[] = "BURMET";
    char* argv[] = {name, nullptr};
    const int rc = frame::run_program(1, argv, "BURMET", ident_burmet, [main_routine](frame::FrameContext& fc) {
      gencommon::GENAPP(fc, ident_burmet, main_routine);
    });
    // _exit skips stdio flushing and destructors, so buffers are emptied by hand, while the copied
    // TempDir objects are left to the parent.
    std::fflush(nullptr);
    _exit(rc);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

std::size_t find_line(const std::vector<std::string>& lines, std::string_view part) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(part) != std::string::npos) return i;
  }
  // Not found gives lines.size(), so EXPECT_LT(index, log.size()) means present, and a missing
  // version line also fails version < main.
  return lines.size();
}

TEST(GENAPP, MainRoutineRunsBetweenStartUpAndWindUp) {
  testsupport::TempDir dir;
  const int status = run_generator(dir.path(), [](frame::FrameContext& fc) {
    std::int32_t in = 0, out = 0;
    frame::UNITNO(fc, 2, in, out);
    platform::FixedText<20> name;
    frame::PRGNAM(fc, "GET", name.span());
    fc.io.write(out, "(2A)", " MAIN ROUTINE OF ", name.trimmed());
  });
  EXPECT_EQ(status, 0);
  const auto log = testsupport::read_lines(dir.file("BURMET.MLG"));
  const std::size_t title = find_line(log, "Structure/Pile/Soil Interaction Analysis");
  const std::size_t version = find_line(log, "Program id   : V6.4-04");
  const std::size_t main = find_line(log, " MAIN ROUTINE OF BURMET");
  EXPECT_LT(title, log.size());
  EXPECT_LT(version, main);
  EXPECT_LT(find_line(log, "Release date : 27-APR-2011"), main);
  EXPECT_LT(main, log.size());
}

TEST(GENAPP, ErrorExitOfMainRoutineGivesExitStatusOne) {
  testsupport::TempDir dir;
  const int status = run_generator(dir.path(), [](frame::FrameContext& fc) {
    fc.io.write(6, "(A)", " ERROR EXIT FROM BURMET");
    frame::set_run_outcome(fc, 1);
  });
  EXPECT_EQ(status, 1);
  const auto log = testsupport::read_lines(dir.file("BURMET.MLG"));
  EXPECT_LT(find_line(log, " ERROR EXIT FROM BURMET"), log.size());
}

TEST(GENAPP, EmptyMainRoutineEndsWithZero) {
  testsupport::TempDir dir;
  EXPECT_EQ(run_generator(dir.path(), [](frame::FrameContext&) {}), 0);
  EXPECT_TRUE(testsupport::file_exists(dir.file("BURMET.MLG")));
}

}  // namespace
