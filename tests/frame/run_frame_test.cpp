// Process road, start-up and wind-up, message-log and input-file openers, program end and exit status.
// Whole roads run in a forked child in its own directory, so that exit statuses, the message log and
// standard error are those of a real process.
#include "frame/run_frame.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "platform/output_guard.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

void ident_terlan(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
                  std::span<char> notes, std::span<char> release) {
  platform::assign_text(name, "TERLAN");
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

// An application body of the analysis program's shape: identity, start-up, then `inside`, then wind-up.
frame::BodyRoutine app_body(std::function<void(frame::FrameContext&)> inside = {}) {
  return [inside](frame::FrameContext& fc) {
    frame::VERSTR id;
    frame::fill_identity(ident_terlan, id);
    const platform::FixedText<5> banner;
    std::int32_t run_flag = frame::kLogicalFalse;
    frame::PRGINI(fc, id.name, id.title, id.version, id.update, id.notes, id.release, banner, run_flag);
    if (run_flag != frame::kLogicalTrue) frame::PGEXIT(fc, 77);
    if (inside) inside(fc);
    frame::PRGEND(fc, id.name);
  };
}

struct ChildResult {
  int status = -1;
  std::string err;
};

struct RoadOptions {
  bool previous_instance = false;
  std::string tmpdir;  // TMPDIR of the child when not empty
  int repeat = 1;      // roads run one after the other in the child (the first non-zero status ends them)
  const platform::SystemInfo* sys = nullptr;  // the system the road runs on, the real one when null
  // Run in the child before it enters the directory; when it answers false the child ends with
  // kNotPrepared and runs no road.
  std::function<bool(const std::string& dir)> prepare = nullptr;
  uid_t user = 0;  // the child runs as this user when not 0 (root alone can)
  int mask = -1;   // the child's file mode mask when not -1
};
constexpr int kNotPrepared = 94;

// A road running in a child process whose working directory is `dir`; standard input is /dev/null,
// standard output and standard error go to files outside `dir`. The child has a generous alarm, so a road
// that waits forever fails the test instead of hanging the suite.
class Road {
 public:
  Road(const std::string& dir, const std::vector<std::string>& args, frame::BodyRoutine body,
       const RoadOptions& options = {}) {
    const std::string err_path = io_.file("stderr");
    const std::string out_path = io_.file("stdout");
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ != 0) return;
    alarm(120);
    if (options.prepare && !options.prepare(dir)) _exit(kNotPrepared);
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(91);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (options.user != 0 && !testsupport::become_user(options.user)) _exit(kNotPrepared);
    if (options.mask >= 0) ::umask(static_cast<mode_t>(options.mask));
    if (!options.tmpdir.empty()) setenv("TMPDIR", options.tmpdir.c_str(), 1);
    std::vector<std::string> words = {"TERLAN"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int rc = 92;
    try {
      for (int k = 0; k < options.repeat; ++k) {
        rc = options.sys != nullptr
                 ? frame::run_program(static_cast<int>(words.size()), argv.data(), "TERLAN", ident_terlan, body,
                                      *options.sys)
                 : frame::run_program(static_cast<int>(words.size()), argv.data(), "TERLAN", ident_terlan, body,
                                      options.previous_instance);
        if (rc != 0) break;
      }
    } catch (...) {
      rc = 93;
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;
  ~Road() {
    if (pid_ > 0) wait();
  }
  ChildResult wait() {
    ChildResult r;
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.err = testsupport::read_file(io_.file("stderr"));
    return r;
  }

 private:
  testsupport::TempDir io_;
  pid_t pid_ = -1;
};

ChildResult run_road(const std::string& dir, const std::vector<std::string>& args, frame::BodyRoutine body,
                     const RoadOptions& options = {}) {
  return Road(dir, args, std::move(body), options).wait();
}

bool contains_line(const std::vector<std::string>& lines, std::string_view part) {
  for (const auto& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

// ---- command text -----------------------------------------------------------------------------------
struct CommandCase {
  std::vector<std::string> words;
  std::string want;
};
class BuildCommandTextTest : public testing::TestWithParam<CommandCase> {};
TEST_P(BuildCommandTextTest, EachWordAfterOneBlankValuesQuoted) {
  EXPECT_EQ(frame::build_command_text("TERLAN", GetParam().words), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(
    Words, BuildCommandTextTest,
    testing::Values(CommandCase{{}, "/NOHEADER /NAME=TERLAN"},
                    CommandCase{{"/RUN-MODE=BATCH"}, "/NOHEADER /NAME=TERLAN /RUN-MODE=BATCH"},
                    CommandCase{{"/NAME=a b"}, "/NOHEADER /NAME=TERLAN /NAME=\"a b\""},
                    CommandCase{{"input.dat"}, "/NOHEADER /NAME=TERLAN input.dat"},
                    CommandCase{{"/ARGFILE=run/args.txt"}, "/NOHEADER /NAME=TERLAN /ARGFILE=\"run/args.txt\""},
                    CommandCase{{"/TITLE=say \"hi\""}, "/NOHEADER /NAME=TERLAN /TITLE='say \"hi\"'"},
                    CommandCase{{"-L", "/NOHEADER"}, "/NOHEADER /NAME=TERLAN -L /NOHEADER"},
                    CommandCase{{"/STRUCTURE-TYPE=", "run/input.dat"},
                                "/NOHEADER /NAME=TERLAN /STRUCTURE-TYPE=\"\" run/input.dat"},
                    CommandCase{{"/TITLE=it's \"x\"", "input.dat"}, "/NOHEADER /NAME=TERLAN input.dat"}));

// ---- whole roads ------------------------------------------------------------------------------------
TEST(RunProgram, EmptyDirectoryRunWritesBannerAndExitsZero) {
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(r.status, 0) << r.err;
  const auto log = testsupport::read_lines(dir.file("TERLAN.MLG"));
  EXPECT_TRUE(contains_line(log, "Structure/Pile/Soil Interaction Analysis"));
  EXPECT_TRUE(contains_line(log, "Program id   : V6.4-04"));
  EXPECT_TRUE(contains_line(log, "Release date : 27-APR-2011"));
  EXPECT_FALSE(testsupport::file_exists(dir.file("TERLAN.MLG.bak")));
}

TEST(RunProgram, SecondRunKeepsFirstLogAsBackup) {
  testsupport::TempDir dir;
  ASSERT_EQ(run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) {
                       fc.io.write(6, "(A)", "FIRST RUN");
                     })).status,
            0);
  const std::string first = testsupport::read_file(dir.file("TERLAN.MLG"));
  ASSERT_NE(first.find("FIRST RUN"), std::string::npos);
  ASSERT_EQ(run_road(dir.path(), {}, app_body()).status, 0);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG.bak")), first);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")).find("FIRST RUN"), std::string::npos);
}

TEST(RunProgram, RegistersIdentityAndBodyAndHandsCommandToShell) {
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {"/RUN-MODE=BATCH"}, [](frame::FrameContext& fc) {
    platform::FixedText<10> name;
    frame::GETVRS(fc, "VERSION_0", "P", name.span());
    // The identification routine is filed first, as "VERSION_0", then the body as "AppMain" with match
    // flag 1, so that it is found whatever the letter case.
    const auto& e = fc.functable.entries;
    const bool registered = name == "TERLAN" && e.size() == 2 && e[0].name == "VERSION_0" &&
                            std::holds_alternative<frame::IdentRoutine>(e[0].routine) && e[1].name == "AppMain" &&
                            e[1].match_flag == 1 &&
                            std::holds_alternative<frame::BodyRoutine>(frame::LookupFunc(fc, "APPMAIN"));
    const bool command = fc.run.command_text == "/NOHEADER /NAME=TERLAN /RUN-MODE=BATCH";
    frame::set_run_outcome(fc, (registered ? 0 : 10) + (command ? 0 : 20) +
                                   (frame::BATMOD(fc) == frame::kLogicalTrue ? 0 : 40));
  });
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(RunProgram, PreviousInstanceEndsAtOnceWithOne) {
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body(), {.previous_instance = true, .tmpdir = {}, .repeat = 1});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RunProgram, ErrorExitOfMainRoutineEndsWithOne) {
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) {
                                   fc.io.write(6, "(A)", " ERROR EXIT FROM TEST");
                                   frame::set_run_outcome(fc, 1);
                                 }));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains_line(testsupport::read_lines(dir.file("TERLAN.MLG")), " ERROR EXIT FROM TEST"));
}

// A directory under the log's name is left as it stands, and the open of the log says so first.
constexpr const char* kLogRefused = "TERLAN cannot make the new file TERLAN.MLG: it is a directory, left as it stands\n";

class OPNMLGFailureTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir.file("TERLAN.MLG"));
    testsupport::write_file(dir.file("TERLAN.MLG/keep"), "log dir\n");
    fs::create_directory(dir.file("TERLAN.MLG.bak"));
    testsupport::write_file(dir.file("TERLAN.MLG.bak/keep"), "bak dir\n");
  }
  void expect_unchanged() {
    EXPECT_TRUE(fs::is_directory(dir.file("TERLAN.MLG")));
    EXPECT_TRUE(fs::is_directory(dir.file("TERLAN.MLG.bak")));
    EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG/keep")), "log dir\n");
    EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG.bak/keep")), "bak dir\n");
  }
  testsupport::TempDir dir;
};

TEST_F(OPNMLGFailureTest, BothBoxesThenExitOne) {
  const ChildResult r = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(kLogRefused) + "Error: Error opening TERLAN.MLG\nError:    601:FILE ALREADY EXISTS\n");
  expect_unchanged();
}

TEST_F(OPNMLGFailureTest, BatchRunModeShowsOnlyFirstBox) {
  const ChildResult r = run_road(dir.path(), {"/RUN-MODE=BATCH"}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(kLogRefused) + "Error: Error opening TERLAN.MLG\n");
  expect_unchanged();
}

TEST(RunProgram, MessagePutBeforeMessagStopsAfterBanner) {
  testsupport::TempDir dir;
  const ChildResult r =
      run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) { frame::MSGPUT(fc, "TOO EARLY"); }));
  EXPECT_EQ(r.status, 1);
  const auto log = testsupport::read_lines(dir.file("TERLAN.MLG"));
  std::size_t banner = log.size();
  std::size_t report = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].find("Release date : 27-APR-2011") != std::string::npos) banner = i;
    if (log[i] == "***** ILLEGAL USE OF \"MESSAG\" MODULE *****") report = i;
  }
  ASSERT_LT(banner, report);
  ASSERT_GE(log.size(), report + 12);
  EXPECT_EQ(log[report + 1], "      SUBROUTINE: MSGICK");
  EXPECT_NE(log[report + 2].find("MESSAG HAS NOT BEEN INITIALISED"), std::string::npos);
  EXPECT_EQ(log[report + 3], "      MESSAGE BUFFER IS EMPTY.");
  EXPECT_EQ(log[report + 5], " ***** WINDUP DUMMY ROUTINE CALLED");
  EXPECT_EQ(log[report + 8], " %PROGRAM WALKBACK BY AUXLIB:WALK:");
  EXPECT_EQ(log[report + 11], " %NOT IMPLEMENTED");
}

// ---- data files of a failed or killed run ----------------------------------------------------------------

// The user's last good data file, and what a run does to it: opened "NEW" over it, guarded, written.
class DataFileRoad : public testing::Test {
 protected:
  void SetUp() override { testsupport::write_file(dir.file("PILE.07"), kGood); }
  // Opens PILE.07 "NEW" (keeping the good file as PILE.07.bak), guards it and writes two records.
  static void write_data_file(frame::FrameContext& fc) {
    std::int32_t st = 0;
    frame::OPNSEQ(fc, 12, " ", "PILE", ".07", "NEW", "UNFORMATTED", st);
    if (st != 0 || !platform::guard_output_file("PILE.07")) frame::PGEXIT(fc, 60);
    for (std::int32_t k = 1; k <= 2; ++k) {
      if (fc.io.write_record(12, platform::RecordWriter().i32(k).f64(0.25 * k).bytes()) != 0) frame::PGEXIT(fc, 61);
    }
  }
  void expect_good_backup_and_empty_file() {
    EXPECT_EQ(testsupport::read_file(dir.file("PILE.07.bak")), kGood);
    EXPECT_TRUE(testsupport::file_exists(dir.file("PILE.07")));
    EXPECT_EQ(testsupport::read_file(dir.file("PILE.07")), "");
  }
  static inline const std::string kGood{"\x0c\0\0\0good pile\0\xff\x7f\x0c\0\0\0", 20};
  testsupport::TempDir dir;
  testsupport::TempDir tmp;  // TMPDIR of the run: where its scratch files are made
};

// SIGTERM in the middle of a run: status 143, the good file still in the ".bak", the data file empty, no
// scratch file left, and the message log closed by the one kill line.
TEST_F(DataFileRoad, SigtermMidRunKeepsBackupAndLeavesNoScratchFile) {
  const ChildResult r = run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) {
                                   write_data_file(fc);
                                   std::int32_t st = 0;
                                   frame::OPNSEQ(fc, 13, " ", "TERLAN", ".TMP", "SCRATCH", "FORMATTED", st);
                                   if (st != 0 || fc.io.write_line(13, "SCRATCH COPY") != 0) frame::PGEXIT(fc, 62);
                                   fc.io.write(6, "(A)", " BEFORE THE KILL");
                                   ::raise(SIGTERM);
                                   frame::set_run_outcome(fc, 63);
                                 }),
                                 {.previous_instance = false, .tmpdir = tmp.path(), .repeat = 1});
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  expect_good_backup_and_empty_file();
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  const auto log = testsupport::read_lines(dir.file("TERLAN.MLG"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(contains_line(log, "Release date : 27-APR-2011"));
  EXPECT_EQ(log[log.size() - 2], " BEFORE THE KILL");
  EXPECT_EQ(log.back(), " **** TERLAN : RUN ENDED BY SIGNAL 15");
  int kill_lines = 0;
  for (const auto& l : log) kill_lines += l.find("RUN ENDED BY SIGNAL") != std::string::npos ? 1 : 0;
  EXPECT_EQ(kill_lines, 1);
}

// The empty file a failed run leaves is removed by the next "NEW" open instead of being moved over the
// ".bak": after any number of failed runs the ".bak" is still the last good file.
TEST_F(DataFileRoad, ThreeFailedRunsKeepTheGoodFileAsBackup) {
  for (int run = 1; run <= 3; ++run) {
    const ChildResult r = run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) {
                                     write_data_file(fc);
                                     frame::set_run_outcome(fc, 1);
                                   }),
                                   {.previous_instance = false, .tmpdir = tmp.path(), .repeat = 1});
    EXPECT_EQ(r.status, 1) << "run " << run << ": " << r.err;
    expect_good_backup_and_empty_file();
  }
}

// ---- memory that runs out -------------------------------------------------------------------------------

// Memory that runs out where no program caught it ends the road as a failed run, not by an abort: status
// 1, the line on standard error, the kill line's form in the message log when it is open, every unit
// closed and every data file left empty as after any failed run.
struct OutOfMemoryCase {
  const char* label;
  bool after_start;  // the log is open and a data file is being written when memory runs out
};
class OutOfMemoryRoad : public DataFileRoad, public testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemoryRoad, EndsWithOneAndSaysSo) {
  const bool after_start = GetParam().after_start;
  frame::BodyRoutine body;
  if (after_start) {
    body = app_body([](frame::FrameContext& fc) {
      write_data_file(fc);
      fc.io.write(6, "(A)", " BEFORE");
      throw std::bad_alloc();
    });
  } else {
    body = [](frame::FrameContext&) { throw std::bad_alloc(); };
  }
  const ChildResult r = run_road(dir.path(), {}, body, {.previous_instance = false, .tmpdir = tmp.path(), .repeat = 1});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TERLAN: out of memory: 41:INSUFFICIENT VIRTUAL MEMORY\n");
  if (after_start) {
    expect_good_backup_and_empty_file();
    const auto log = testsupport::read_lines(dir.file("TERLAN.MLG"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], " BEFORE");
    EXPECT_EQ(log.back(), " **** TERLAN : OUT OF MEMORY");
  } else {
    EXPECT_FALSE(testsupport::file_exists(dir.file("TERLAN.MLG")));
    EXPECT_EQ(testsupport::read_file(dir.file("PILE.07")), kGood);
  }
}

INSTANTIATE_TEST_SUITE_P(Where, OutOfMemoryRoad,
                         testing::Values(OutOfMemoryCase{"BeforeTheStartUp", false},
                                         OutOfMemoryCase{"InTheBody", true}),
                         [](const testing::TestParamInfo<OutOfMemoryCase>& info) { return std::string(info.param.label); });

// A program's own out-of-memory end tells standard error once, however often it is asked.
TEST(TellOutOfMemory, WritesItsLineOnce) {
  const auto fc = std::make_unique<frame::FrameContext>();
  fc->run.program_name = "WODRIX";
  testing::internal::CaptureStderr();
  frame::tell_out_of_memory(*fc);
  frame::tell_out_of_memory(*fc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WODRIX: out of memory: 41:INSUFFICIENT VIRTUAL MEMORY\n");
}

// ---- one run per directory --------------------------------------------------------------------------------

// A pipe the parent writes to once; the child's end of the road waits on it.
class Gate {
 public:
  Gate() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Gate() {
    for (const int fd : fds_)
      if (fd >= 0) close(fd);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // In the child: give up the writing end, then wait for the byte (or for the parent to be gone).
  void wait_in_child() {
    close(fds_[1]);
    char c = 0;
    while (read(fds_[0], &c, 1) < 0 && errno == EINTR) {
    }
  }
  // In the child: tell the parent.
  void signal_from_child() {
    const char c = 'x';
    [[maybe_unused]] const ssize_t w = write(fds_[1], &c, 1);
  }
  // In the parent: wait for the child's byte (0 when the child ended without one).
  bool wait_in_parent() {
    close(fds_[1]);
    fds_[1] = -1;
    char c = 0;
    ssize_t n;
    while ((n = read(fds_[0], &c, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
  }
  void open_in_parent() {
    const char c = 'x';
    [[maybe_unused]] const ssize_t w = write(fds_[1], &c, 1);
  }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RunProgram, SecondRunInTheDirectoryEndsAtOnceTouchingNothing) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("TERLAN.MLG"), "log of an earlier run\n");
  // The gates go before the first road's end is awaited, so a failed check lets the first road end.
  std::optional<Road> first;
  Gate holding;
  Gate release;
  first.emplace(dir.path(), std::vector<std::string>{}, app_body([&](frame::FrameContext& fc) {
                  fc.io.write(6, "(A)", " FIRST RUN HOLDS THE DIRECTORY");
                  holding.signal_from_child();
                  release.wait_in_child();
                }));
  ASSERT_TRUE(holding.wait_in_parent());
  const std::vector<std::string> names = listing(dir.path());
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  ASSERT_EQ(testsupport::read_file(dir.file("TERLAN.MLG.bak")), "log of an earlier run\n");

  const ChildResult second = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "another TERLAN run is using this directory\n");
  EXPECT_EQ(listing(dir.path()), names);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), log);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG.bak")), "log of an earlier run\n");

  release.open_in_parent();
  EXPECT_EQ(first->wait().status, 0);
  // The lock ended with the first run: the next one proceeds, and the lock file stays in place.
  const ChildResult third = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_NE(testsupport::read_file(dir.file("TERLAN.MLG.bak")).find(" FIRST RUN HOLDS THE DIRECTORY"),
            std::string::npos);
  struct stat st {};
  ASSERT_EQ(lstat(dir.file(".TERLAN.lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A road run on a given system takes its clock, user and process from it everywhere: the banner of the
// log and what the body sees.
TEST(RunProgram, GivenSystemAnswersForTheWholeRoad) {
  class StoppedClock : public platform::SystemInfo {
   public:
    std::string user_name() const override { return "tester"; }
    std::int32_t process_id() const override { return 4242; }
    platform::LocalTime local_time() const override { return {2011, 4, 7, 9, 5, 3}; }
  };
  static const StoppedClock sys;
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body([](frame::FrameContext& fc) {
                                   frame::set_run_outcome(fc, fc.sys == &sys && frame::PROCID(fc) == 4242 ? 0 : 7);
                                 }),
                                 {.previous_instance = false, .tmpdir = {}, .repeat = 1, .sys = &sys});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto log = testsupport::read_lines(dir.file("TERLAN.MLG"));
  EXPECT_TRUE(contains_line(log, "Access time  : 07-APR-2011 09:05:03"));
  EXPECT_TRUE(contains_line(log, "User id      : tester"));
}

// The road gives the lock up when it returns: one process may run it many times in one directory.
TEST(RunProgram, RoadRunsAgainInTheSameProcess) {
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body(), {.previous_instance = false, .tmpdir = {}, .repeat = 3});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A lock file that cannot be opened (here a directory in its place) ends the run at once with one line
// that names it and what stands there, status 1, nothing else touched.
TEST(RunProgram, LockFileThatCannotBeOpenedEndsTheRun) {
  testsupport::TempDir dir;
  fs::create_directory(dir.file(".TERLAN.lock"));
  testsupport::write_file(dir.file("TERLAN.MLG"), "keep\n");
  const ChildResult r = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TERLAN cannot lock this directory: .TERLAN.lock: not a regular file\n");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".TERLAN.lock", "TERLAN.MLG"}));
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), "keep\n");
}

// The lock file's open as the system answers it in a directory that cannot be written: the first open
// (read and write, creating) fails with the case's reason, the read-only retry is the system's own. The
// reason given is the first open's, also when the retry fails for a reason of its own (no lock file there);
// a lock file that is there locks read-only.
struct LockRefusalCase {
  const char* name;
  int first_err;
  bool lock_file_there;
  std::string refusal;  // empty: the lock is held
};
void PrintTo(const LockRefusalCase& c, std::ostream* os) { *os << c.name; }
class DirectoryLockTest : public testing::TestWithParam<LockRefusalCase> {};

TEST_P(DirectoryLockTest, FirstOpenGivesTheReason) {
  const LockRefusalCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::ChangeDir cd(dir.path());
  if (c.lock_file_there) testsupport::write_file(dir.file(".TERLAN.lock"), "");
  std::vector<int> flags_seen;
  const frame::DirectoryLock lock("TERLAN", [&](const char* path, int flags, unsigned mode) {
    flags_seen.push_back(flags);
    if (flags_seen.size() == 1) {
      errno = c.first_err;
      return -1;
    }
    return ::open(path, flags, mode);
  });
  EXPECT_EQ(lock.held(), c.refusal.empty());
  EXPECT_EQ(lock.refusal(), c.refusal);
  ASSERT_EQ(flags_seen.size(), 2u);
  EXPECT_EQ(flags_seen[0] & O_ACCMODE, O_RDWR);
  EXPECT_EQ(flags_seen[0] & (O_CREAT | O_EXCL), O_CREAT | O_EXCL);
  EXPECT_EQ(flags_seen[1] & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(flags_seen[1] & O_CREAT, 0);
  EXPECT_EQ(testsupport::file_exists(dir.file(".TERLAN.lock")), c.lock_file_there);
}
INSTANTIATE_TEST_SUITE_P(
    Reasons, DirectoryLockTest,
    testing::Values(
        LockRefusalCase{"ReadOnlyFileSystem", EROFS, false,
                        "TERLAN cannot lock this directory: .TERLAN.lock: Read-only file system"},
        LockRefusalCase{"DirectoryNotWritable", EACCES, false,
                        "TERLAN cannot lock this directory: .TERLAN.lock: Permission denied"},
        LockRefusalCase{"ReadOnlyFileSystemWithLockFile", EROFS, true, ""},
        LockRefusalCase{"LockFileNotWritable", EACCES, true, ""}),
    [](const testing::TestParamInfo<LockRefusalCase>& i) { return std::string(i.param.name); });

// A FIFO under the lock file's name (made by another user, or by anyone as root) is refused at once with
// the line naming it, by either open of the lock file: the read-write one, and the read-only one that
// follows where the first is refused (the FIFO may not be written), which would wait for a writer for ever
// if it waited. Each lock is taken in a child with a short alarm, so that a lock that waits fails the test
// instead of hanging the suite.
struct FifoLockCase {
  const char* name;
  mode_t mode;
  int first_err;  // 0: the first open as the system answers it; else the system's refusal of it
};
void PrintTo(const FifoLockCase& c, std::ostream* os) { *os << c.name; }
class DirectoryLockFifo : public testing::TestWithParam<FifoLockCase> {};

TEST_P(DirectoryLockFifo, IsRefusedWithoutWaiting) {
  const FifoLockCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::ChangeDir cd(dir.path());
  ASSERT_TRUE(testsupport::make_fifo(dir.file(".TERLAN.lock")));
  ASSERT_EQ(::chmod(dir.file(".TERLAN.lock").c_str(), c.mode), 0);
  const std::int32_t outcome = testsupport::in_bounded_child([&]() -> std::int32_t {
    ::alarm(10);
    int opens = 0;
    int last_flags = -1;
    const frame::DirectoryLock lock("TERLAN", [&](const char* path, int flags, unsigned mode) {
      last_flags = flags;
      if (++opens == 1 && c.first_err != 0) {
        errno = c.first_err;
        return -1;
      }
      return ::open(path, flags, mode);
    });
    if (lock.held()) return -1;
    if (lock.refusal() != "TERLAN cannot lock this directory: .TERLAN.lock: not a regular file") return -2;
    return last_flags & (O_ACCMODE | O_CREAT);
  });
  // The read-write open meets the FIFO after the exclusive create found the name taken; the read-only one
  // after a refused first open.
  EXPECT_EQ(outcome, c.first_err != 0 ? O_RDONLY : O_RDWR) << "-1: the FIFO was taken as a lock; -2: another refusal";
  EXPECT_TRUE(fs::is_fifo(dir.file(".TERLAN.lock")));
}
INSTANTIATE_TEST_SUITE_P(Opens, DirectoryLockFifo,
                         testing::Values(FifoLockCase{"Writable", 0644, 0}, FifoLockCase{"ReadOnly", 0444, 0},
                                         FifoLockCase{"ReadOnlyOpenAfterEACCES", 0444, EACCES},
                                         FifoLockCase{"ReadOnlyOpenAfterEROFS", 0644, EROFS}),
                         [](const testing::TestParamInfo<FifoLockCase>& i) { return std::string(i.param.name); });

// The whole road with a FIFO under the lock file's name ends at once with 1 and the line, having touched
// nothing.
TEST(RunProgram, FifoUnderTheLockNameEndsTheRunAtOnce) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::make_fifo(dir.file(".TERLAN.lock")));
  testsupport::write_file(dir.file("TERLAN.MLG"), "keep\n");
  const ChildResult r = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TERLAN cannot lock this directory: .TERLAN.lock: not a regular file\n");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{".TERLAN.lock", "TERLAN.MLG"}));
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), "keep\n");
}

// Whatever stands under the lock file's name but a lock file ends the road at once with 1 and the line
// saying what it is, not the system's reason for it (ELOOP, ENXIO), having touched nothing; a link is
// never followed, and nothing is made where it leads.
struct LockNameCase {
  const char* name;
  std::function<bool(const testsupport::TempDir& dir)> make;
  const char* what;
};
void PrintTo(const LockNameCase& c, std::ostream* os) { *os << c.name; }
class LockNameRefused : public testing::TestWithParam<LockNameCase> {};

TEST_P(LockNameRefused, SaysWhatStandsThere) {
  const LockNameCase& c = GetParam();
  testsupport::TempDir dir;
  ASSERT_TRUE(c.make(dir));
  testsupport::write_file(dir.file("TERLAN.MLG"), "keep\n");
  const std::vector<std::string> names = listing(dir.path());
  const ChildResult r = run_road(dir.path(), {}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TERLAN cannot lock this directory: .TERLAN.lock: " + std::string(c.what) + "\n");
  EXPECT_EQ(listing(dir.path()), names);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), "keep\n");
}
INSTANTIATE_TEST_SUITE_P(
    Things, LockNameRefused,
    testing::Values(LockNameCase{"LinkToAFile",
                                 [](const testsupport::TempDir& dir) {
                                   testsupport::write_file(dir.file("elsewhere"), "");
                                   fs::create_symlink("elsewhere", dir.file(".TERLAN.lock"));
                                   return true;
                                 },
                                 "a symbolic link"},
                    LockNameCase{"DanglingLink",
                                 [](const testsupport::TempDir& dir) {
                                   fs::create_symlink("nowhere", dir.file(".TERLAN.lock"));
                                   return true;
                                 },
                                 "a symbolic link"},
                    LockNameCase{"Socket",
                                 [](const testsupport::TempDir& dir) {
                                   return testsupport::make_socket(dir.file(".TERLAN.lock"));
                                 },
                                 "a socket"}),
    [](const testing::TestParamInfo<LockNameCase>& i) { return std::string(i.param.name); });

// The name the system gives the owner of a file, as a lock refusal names it.
std::string owner_as_named(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(uid);
}

std::uint32_t mode_bits(const std::string& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Runs of two users in a directory both may write (needs root, to run the roads as two unprivileged
// users). The lock file one user's run makes under the mask 077 is readable by all, and the other user's
// run takes the lock on it. A lock file of mode 600, as such runs made it before, ends the other user's run
// at once with 1 and the line naming the lock file, its owner and its mode, not the directory.
TEST(RunProgram, LockFileOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: roads of two other users";
  testsupport::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  RoadOptions owner;
  owner.user = testsupport::kFileOwnerUid;
  owner.mask = 077;
  const ChildResult first = run_road(dir.path(), {}, app_body(), owner);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(mode_bits(dir.file(".TERLAN.lock")), 0644u);
  RoadOptions other;
  other.user = testsupport::kOtherUserUid;
  const ChildResult second = run_road(dir.path(), {}, app_body(), other);
  EXPECT_EQ(second.status, 0) << second.err;

  ASSERT_EQ(::chmod(dir.file(".TERLAN.lock").c_str(), 0600), 0);
  const std::vector<std::string> names = listing(dir.path());
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  const ChildResult refused = run_road(dir.path(), {}, app_body(), other);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "TERLAN cannot lock this directory: .TERLAN.lock: may not be opened: owner " +
                             owner_as_named(testsupport::kFileOwnerUid) + ", mode 600\n");
  EXPECT_EQ(listing(dir.path()), names);
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), log);
}

// The whole road in a directory on a read-only mount (a bind mount of its own in a mount namespace of the
// child, where the system lets the test make one): the run ends at once with 1 and the line naming the
// read-only file system, having touched nothing.
TEST(RunProgram, ReadOnlyDirectoryIsRefusedForTheReadOnlyFileSystem) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("TERLAN.MLG"), "keep\n");
  RoadOptions options;
  options.prepare = [](const std::string& path) {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  };
  const ChildResult r = run_road(dir.path(), {}, app_body(), options);
  if (r.status == kNotPrepared) GTEST_SKIP() << "no read-only bind mount can be made here";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "TERLAN cannot lock this directory: .TERLAN.lock: Read-only file system\n");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"TERLAN.MLG"}));
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG")), "keep\n");
}

// A line that the message log loses (the system refuses it: a full disk) is told on standard error, once,
// whatever code the run ends with: the lost line may be the very reason of a failed run. A run that would
// have ended with 0 ends with 1. The log keeps the lines before and after the lost one.
struct LostLogLineCase {
  const char* name;
  std::int32_t outcome;  // the body's outcome, or its program end's code when ended by PGEXIT
  bool program_end;      // the body ends the run itself (PGEXIT), so that the units are closed twice
  int status;
};
void PrintTo(const LostLogLineCase& c, std::ostream* os) { *os << c.name; }
class LostLogLineTest : public testing::TestWithParam<LostLogLineCase> {};

TEST_P(LostLogLineTest, ToldOnStandardErrorWhateverTheCode) {
  const LostLogLineCase& c = GetParam();
  testsupport::TempDir dir;
  const ChildResult r = run_road(dir.path(), {}, app_body([&c](frame::FrameContext& fc) {
                                   fc.io.write(6, "(A)", " BEFORE");
                                   fc.io.fail_after(platform::IoOp::LineWrite, 1, ENOSPC);
                                   if (fc.io.write(6, "(A)", " THE REASON") != 608) _exit(96);
                                   fc.io.write(6, "(A)", " AFTER");
                                   if (c.program_end) frame::PGEXIT(fc, c.outcome);
                                   frame::set_run_outcome(fc, c.outcome);
                                 }));
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, "TERLAN: write error on unit 6 (TERLAN.MLG): 608:NO SPACE LEFT ON DEVICE\n");
  const std::vector<std::string> log = testsupport::read_lines(dir.file("TERLAN.MLG"));
  EXPECT_TRUE(contains_line(log, " BEFORE"));
  EXPECT_FALSE(contains_line(log, " THE REASON"));
  EXPECT_TRUE(contains_line(log, " AFTER"));
}
INSTANTIATE_TEST_SUITE_P(Codes, LostLogLineTest,
                         testing::Values(LostLogLineCase{"NormalRunEndsWithOne", 0, false, 1},
                                         LostLogLineCase{"FailedRunKeepsItsCode", 7, false, 7},
                                         LostLogLineCase{"ProgramEndKeepsItsCode", 5, true, 5}),
                         [](const testing::TestParamInfo<LostLogLineCase>& i) { return std::string(i.param.name); });

// The process exit status keeps the code's low 8 bits, and a non-zero code whose low 8 bits are 0 shows
// as 1, so that no failure reaches the shell as success.
struct ExitCase {
  std::int32_t code;
  int status;
};
class PGEXITStatusTest : public testing::TestWithParam<ExitCase> {};
TEST_P(PGEXITStatusTest, ChildExitStatus) {
  testsupport::TempDir dir;
  const std::int32_t code = GetParam().code;
  const ChildResult r = run_road(dir.path(), {}, [code](frame::FrameContext& fc) { frame::PGEXIT(fc, code); });
  EXPECT_EQ(r.status, GetParam().status);
}
INSTANTIATE_TEST_SUITE_P(Codes, PGEXITStatusTest,
                         testing::Values(ExitCase{0, 0}, ExitCase{3, 3}, ExitCase{256, 1}, ExitCase{-1, 255},
                                         ExitCase{-256, 1}));

// ---- program end in the process ---------------------------------------------------------------------
TEST(PGEXIT, FlushesAndClosesEveryUnit) {
  testsupport::TempDir dir;
  frame::FrameContext fc;
  platform::OpenRequest req;
  req.path = dir.file("list.LIS");
  req.status = "NEW";
  ASSERT_EQ(fc.io.open(20, req), 0);
  ASSERT_EQ(fc.io.write_line(20, "LAST LINE"), 0);
  platform::OpenRequest scratch;
  scratch.status = "SCRATCH";
  ASSERT_EQ(fc.io.open(21, scratch), 0);
  platform::UnitInfo info;
  fc.io.inquire_unit(21, info);
  EXPECT_FALSE(testsupport::file_exists(info.path));  // a scratch file has no name once it is open
  try {
    frame::PGEXIT(fc, 4);
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code(), 4);
  }
  EXPECT_EQ(testsupport::read_file(dir.file("list.LIS")), "LAST LINE\n");
  EXPECT_FALSE(fc.io.is_open(20));
  EXPECT_FALSE(fc.io.is_open(21));
}

TEST(DOEXIT, EndsWithoutClosingUnits) {
  testsupport::TempDir dir;
  frame::FrameContext fc;
  platform::OpenRequest req;
  req.path = dir.file("list.LIS");
  req.status = "NEW";
  ASSERT_EQ(fc.io.open(20, req), 0);
  try {
    frame::DOEXIT(-3);
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code(), -3);
  }
  EXPECT_TRUE(fc.io.is_open(20));
}

// ---- openers and wind-up ----------------------------------------------------------------------------
class Openers : public testing::Test {
 protected:
  void put(std::string_view name, std::string value) { frame::NAMVAL(*fc, "PUT", name, value); }
  testsupport::TempDir dir;
  testsupport::ChangeDir cd{dir.path()};
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
};

using OPNMLGTest = Openers;
TEST_F(OPNMLGTest, DefaultNameIsProgramWithExtension) {
  frame::OPNMLG(*fc, "BURMET    ", 6);
  platform::UnitInfo info;
  fc->io.inquire_unit(6, info);
  EXPECT_TRUE(testsupport::file_exists(dir.file("BURMET.MLG")));
  EXPECT_EQ(fs::path(info.path).filename(), "BURMET.MLG");
}

TEST_F(OPNMLGTest, NoOpenOpensNothing) {
  put("OUTNAME", "NOOPEN");
  frame::OPNMLG(*fc, "BURMET", 6);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(OPNMLGTest, OutnameOpensThatFileUnlessAlreadyOpen) {
  put("OUTNAME", "other.log");
  frame::OPNMLG(*fc, "BURMET", 6);
  EXPECT_TRUE(testsupport::file_exists(dir.file("other.log")));
  EXPECT_FALSE(testsupport::file_exists(dir.file("BURMET.MLG")));

  auto second = std::make_unique<frame::FrameContext>();
  platform::OpenRequest req;
  req.path = "taken.log";
  req.status = "NEW";
  ASSERT_EQ(second->io.open(30, req), 0);
  std::string v = "taken.log";
  frame::NAMVAL(*second, "PUT", "OUTNAME", v);
  frame::OPNMLG(*second, "BURMET", 6);
  platform::UnitInfo info;
  second->io.inquire_unit(6, info);
  EXPECT_NE(fs::path(info.path).filename(), "taken.log");
  EXPECT_FALSE(testsupport::file_exists(dir.file("taken.log.bak")));
}

using OPNINPTest = Openers;
TEST_F(OPNINPTest, NamedInputOpensReadOnlyAndMissingFileEndsRun) {
  frame::OPNINP(*fc, "TERLAN", 5);  // nothing named: nothing opened
  testsupport::write_file(dir.file("case.inp"), "TITLE\n");
  put("INPNAME", "case.inp");
  frame::OPNINP(*fc, "TERLAN", 5);
  std::string line;
  EXPECT_EQ(fc->io.read_line(5, line), 0);
  EXPECT_EQ(line, "TITLE");

  auto missing = std::make_unique<frame::FrameContext>();
  std::string v = "nothere.inp";
  frame::NAMVAL(*missing, "PUT", "INPNAME", v);
  testing::internal::CaptureStderr();
  try {
    frame::OPNINP(*missing, "TERLAN", 5);
    ADD_FAILURE() << "run did not end";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code(), 1);
  }
  // The open-failure sequence names the input file, then gives the status text (not in batch run mode).
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: Error opening nothere.inp\nError:     29:FILE NOT FOUND\n");
}

using PRGENDTest = Openers;
TEST_F(PRGENDTest, ClosesLogAndNamedInput) {
  frame::OPNMLG(*fc, "TERLAN", 6);
  testsupport::write_file(dir.file("case.inp"), "TITLE\n");
  put("INPNAME", "case.inp");
  frame::OPNINP(*fc, "TERLAN", 5);
  platform::UnitInfo info;
  frame::PRGEND(*fc, "TERLAN");
  fc->io.inquire_unit(5, info);
  EXPECT_EQ(fs::path(info.path).filename(), "case.inp");  // INPFILE not set: the input stays open
  put("INPFILE", "case.inp");
  frame::PRGEND(*fc, "TERLAN");
  info = {};
  fc->io.inquire_unit(5, info);
  EXPECT_NE(fs::path(info.path).filename(), "case.inp");
  fc->io.inquire_unit(6, info);
  EXPECT_NE(fs::path(info.path).filename(), "TERLAN.MLG");
}

}  // namespace
