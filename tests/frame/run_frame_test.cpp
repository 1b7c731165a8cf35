// Process road, start-up and wind-up, message-log and input-file openers, program end and exit status.
// Whole roads run in a forked child in its own directory, so that exit statuses, the message log and
// standard error are those of a real process.
#include "frame/run_frame.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"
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

// Runs the road in a child process whose working directory is `dir`; standard input is /dev/null,
// standard output and standard error go to files outside `dir`.
ChildResult run_road(const std::string& dir, const std::vector<std::string>& args, frame::BodyRoutine body,
                     bool previous_instance = false) {
  testsupport::TempDir io;
  const std::string err_path = io.file("stderr");
  const std::string out_path = io.file("stdout");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(91);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<std::string> words = {"TERLAN"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int rc = 92;
    try {
      rc = frame::run_program(static_cast<int>(words.size()), argv.data(), "TERLAN", ident_terlan, body,
                              previous_instance);
    } catch (...) {
      rc = 93;
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  ChildResult r;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.err = testsupport::read_file(err_path);
  return r;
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
                    CommandCase{{"-L", "/NOHEADER"}, "/NOHEADER /NAME=TERLAN -L /NOHEADER"}));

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
  const ChildResult r = run_road(dir.path(), {}, app_body(), true);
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
  EXPECT_EQ(r.err, "Error: Error opening TERLAN.MLG\nError:    601:FILE ALREADY EXISTS\n");
  expect_unchanged();
}

TEST_F(OPNMLGFailureTest, BatchRunModeShowsOnlyFirstBox) {
  const ChildResult r = run_road(dir.path(), {"/RUN-MODE=BATCH"}, app_body());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Error opening TERLAN.MLG\n");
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
TEST(PGEXIT, FlushesUnitsAndRemovesScratchFiles) {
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
  ASSERT_TRUE(testsupport::file_exists(info.path));
  try {
    frame::PGEXIT(fc, 4);
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code(), 4);
  }
  EXPECT_EQ(testsupport::read_file(dir.file("list.LIS")), "LAST LINE\n");
  EXPECT_FALSE(testsupport::file_exists(info.path));
  EXPECT_FALSE(fc.io.is_open(20));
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
