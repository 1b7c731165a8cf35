// The three programs when memory runs short, and every run ending under an address-space limit.
// - In-process: each program's whole road runs in a child process of this test program, whose operator
//   new fails at a chosen allocation (only that one, or that one and every one after it). Whatever the
//   allocation, the run must end by itself, never by an abort: when the program's own catch took it, with
//   its out-of-memory line and its error exit, the data files it was writing left empty and the user's
//   matrix interface file kept as it was read.
// - Whole programs under `ulimit -v` (RLIMIT_AS), as batch clusters set per job: the jacket example (the
//   superstructure route, whose products once waited for ever on a BLAS work buffer the limit refused),
//   ending with its result or its out-of-memory error exit within a time limit.
//   Address-space limits do not work under the sanitizers (their shadow memory needs the whole address
//   space): there these tests are skipped.
// The operator new of this program is replaced here; the counts live in this test program only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "burmet/control.hpp"
#include "feldok/files/matrix_routines.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "gencommon/genapp.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"
#include "wodrix/run_control.hpp"

namespace {

using testsupport::kSanitizerShadow;

// The allocations counted since the child armed the count, and the one that fails (0: none).
std::int64_t g_allocations = 0;
std::int64_t g_fail_at = 0;
bool g_fail_after = false;  // every allocation after the failing one fails as well

void* counted_allocation(std::size_t size) {
  ++g_allocations;
  if (g_fail_at > 0 && (g_allocations == g_fail_at || (g_fail_after && g_allocations > g_fail_at))) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = counted_allocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted_allocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kSourceDir = testsupport::source_dir();

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string example_file(std::string_view example, std::string_view name) {
  return kSourceDir + "/examples/" + std::string(example) + "/" + std::string(name);
}

// ---- the programs' roads in a child process ---------------------------------------------------------------

int terlan_road() {
  feldok::use_one_blas_thread();
  std::string name = "TERLAN";
  char* argv[] = {name.data(), nullptr};
  return frame::run_program(1, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
}

int burmet_road() {
  std::string name = "BURMET";
  char* argv[] = {name.data(), nullptr};
  return frame::run_program(1, argv, "BURMET", burmet::PROGID, [](frame::FrameContext& fc) {
    gencommon::GENAPP(fc, burmet::PROGID, [](frame::FrameContext& f) { burmet::CONTRL(f); });
  });
}

int wodrix_road() {
  std::string name = "WODRIX";
  char* argv[] = {name.data(), nullptr};
  return frame::run_program(1, argv, "WODRIX", wodrix::PROGID, [](frame::FrameContext& fc) {
    gencommon::GENAPP(fc, wodrix::PROGID, [](frame::FrameContext& f) { wodrix::CONTRL_WDRX(f); });
  });
}

struct ChildEnd {
  int status = -1;  // the exit status, -1 when a signal ended the child
  int signal = 0;
  std::int64_t allocations = -1;  // counted up to the road's end (-1 when the child did not get there)
  std::string err;
};

// Runs `road` in a child in `dir` (standard input /dev/null, output and error to files beside it), its
// allocation `fail_at` failing (0: none). The child has an alarm: a road that never ends fails the test.
ChildEnd in_child(const std::string& dir, const std::function<int()>& road, std::int64_t fail_at, bool fail_after) {
  const testsupport::TempDir io;
  const std::string err_path = io.file("stderr");
  int count[2];
  if (::pipe(count) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(count[0]);
    ::alarm(60);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(io.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    g_allocations = 0;
    g_fail_after = fail_after;
    g_fail_at = fail_at;
    const int rc = road();
    g_fail_at = 0;
    const std::int64_t n = g_allocations;
    [[maybe_unused]] const ssize_t w = ::write(count[1], &n, sizeof n);
    ::_exit(rc);
  }
  ::close(count[1]);
  ChildEnd end;
  if (::read(count[0], &end.allocations, sizeof end.allocations) != static_cast<ssize_t>(sizeof end.allocations)) {
    end.allocations = -1;
  }
  ::close(count[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  end.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  end.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  end.err = testsupport::read_file(err_path);
  return end;
}

// ---- a program's inputs -------------------------------------------------------------------------------

struct Inputs {
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
  void write(const testsupport::TempDir& dir) const {
    for (const auto& [name, text] : files) testsupport::write_file(dir.file(name), text);
  }
  const std::string& text(std::string_view name) const {
    for (const auto& f : files) {
      if (f.first == name) return f.second;
    }
    static const std::string none;
    return none;
  }
};

// The jacket example as the analysis reads it: its inputs, and SOIL.10 and PILE.07 from the generators.
Inputs jacket_inputs() {
  testsupport::TempDir dir;
  Inputs in;
  for (const char* name : {"BURMET.INP", "WODRIX.INP", "TERLAN.INP", "M21.JXT"}) {
    in.files.emplace_back(name, testsupport::read_file(example_file("jacket", name)));
  }
  in.write(dir);
  EXPECT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, dir.path()).exit_status, 0);
  EXPECT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, dir.path()).exit_status, 0);
  for (const char* name : {"SOIL.10", "PILE.07"}) in.files.emplace_back(name, testsupport::read_file(dir.file(name)));
  return in;
}

const Inputs& jacket() {
  static const Inputs in = jacket_inputs();
  return in;
}

Inputs example_input(const char* name) {
  return Inputs{{{name, testsupport::read_file(example_file("case", name))}}};
}

// ---- a failing allocation anywhere in a run -------------------------------------------------------------

struct Program {
  const char* name;
  int (*road)();
  std::function<Inputs()> inputs;
  const char* data_file;  // the file the program writes, guarded: empty after an error exit
  int error_status;       // the status of the program's out-of-memory error exit
  const char* log_line;   // its out-of-memory line in the message log
};

const Program kTerlan{"TERLAN", terlan_road, [] { return jacket(); }, nullptr, 41,
                      "\n **** SR/TERLA1 : OUT OF MEMORY  IERR=   41\n"};
const Program kBurmet{"BURMET", burmet_road, [] { return example_input("BURMET.INP"); }, "SOIL.10", 1,
                      "\n **** SR/CONTRL  OUT OF MEMORY  IERR=   41\n"};
const Program kWodrix{"WODRIX", wodrix_road, [] { return example_input("WODRIX.INP"); }, "PILE.07", 1,
                      "\n **** SR/CONTRL  OUT OF MEMORY  IERR=   41\n"};

struct SweepCase {
  const char* label;
  const Program* program;
  bool fail_after;
};

class FailingAllocation : public testing::TestWithParam<SweepCase> {};

// The allocations that fail: the first ones (the start-up), then spread over the whole run.
std::vector<std::int64_t> failing_allocations(std::int64_t total) {
  std::vector<std::int64_t> at;
  for (std::int64_t n = 1; n < total; n = n * 3 + 1) at.push_back(n);
  constexpr int kSpread = 16;
  for (int k = 1; k < kSpread; ++k) at.push_back(total * k / kSpread);
  at.push_back(total);
  return at;
}

// Wherever the allocation fails, the run ends with an exit of its own, never by a signal, in one of these
// ways:
// - the program's own out-of-memory end: its line in the log before its error exit, the program's status
//   and the line on standard error;
// - the road's end, where no program caught it (the start-up, or a program's error exit that itself found
//   no memory): status 1, the line on standard error, and the kill line's form last in the log when the
//   log is open (unless that line found no memory either);
// - a normal end, only when the allocation was one the run could do without (the standard streams
//   connected again at its very end), with nothing on standard error.
// A failed run never shows the normal exit text, leaves the generator's data file empty and the matrix
// interface file as it was read (under its name or as its backup). When only that allocation fails, some
// runs end through the program's own end.
TEST_P(FailingAllocation, EveryRunEndsAsAFailedRun) {
  const SweepCase& c = GetParam();
  const Program& p = *c.program;
  const Inputs inputs = p.inputs();
  testsupport::TempDir clean;
  inputs.write(clean);
  const ChildEnd whole = in_child(clean.path(), p.road, 0, false);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.allocations, 100);
  const std::string told = std::string(p.name) + ": out of memory";
  const std::string told_in_full = told + ": 41:INSUFFICIENT VIRTUAL MEMORY\n";
  const std::string exit_text = std::string("\n ERROR EXIT FROM ") + p.name;
  const std::string road_line = std::string(" **** ") + p.name + " : OUT OF MEMORY\n";
  int own_end = 0;
  for (const std::int64_t n : failing_allocations(whole.allocations)) {
    testsupport::TempDir dir;
    inputs.write(dir);
    const ChildEnd end = in_child(dir.path(), p.road, n, c.fail_after);
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(whole.allocations));
    ASSERT_EQ(end.signal, 0) << end.err;
    ASSERT_GE(end.status, 0) << end.err;
    const std::string log_path = dir.file(std::string(p.name) + ".MLG");
    const std::string log = testsupport::file_exists(log_path) ? testsupport::read_file(log_path) : "";
    if (p.data_file == nullptr) {
      const std::string& mfile = inputs.text("M21.JXT");
      EXPECT_TRUE(testsupport::read_file(dir.file("M21.JXT")) == mfile ||
                  testsupport::read_file(dir.file("M21.JXT.bak")) == mfile);
    }
    if (end.status == 0) {
      EXPECT_TRUE(contains(log, "\n NORMAL EXIT FROM ")) << log;
      EXPECT_EQ(end.err, "");
      continue;
    }
    EXPECT_FALSE(contains(log, "NORMAL EXIT")) << log;
    if (p.data_file != nullptr && testsupport::file_exists(dir.file(p.data_file))) {
      EXPECT_EQ(testsupport::read_file(dir.file(p.data_file)), "") << p.data_file;
    }
    const bool own = end.status == p.error_status && contains(log, p.log_line) &&
                     log.find(p.log_line) < log.find(exit_text) && end.err == told_in_full;
    const bool road = end.status == 1 && end.err.rfind(told, 0) == 0 &&
                      (log.empty() || log.ends_with(road_line) || c.fail_after);
    EXPECT_TRUE(own || road) << "status " << end.status << ", standard error: " << end.err << "log:\n" << log;
    if (own) ++own_end;
  }
  if (!c.fail_after) {
    EXPECT_GT(own_end, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FailingAllocation,
                         testing::Values(SweepCase{"TerlanOnce", &kTerlan, false},
                                         SweepCase{"TerlanFromThenOn", &kTerlan, true},
                                         SweepCase{"BurmetOnce", &kBurmet, false},
                                         SweepCase{"BurmetFromThenOn", &kBurmet, true},
                                         SweepCase{"WodrixOnce", &kWodrix, false},
                                         SweepCase{"WodrixFromThenOn", &kWodrix, true}),
                         [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.label); });

// ---- whole programs under an address-space limit ----------------------------------------------------------

// Runs `exe` in `dir` under an address-space limit of `megabytes` (ulimit -v), for at most `seconds`.
testsupport::RunResult run_limited(const std::string& exe, const std::string& dir, int megabytes, int seconds) {
  return testsupport::run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\"", exe},
                                  dir, {}, seconds);
}

class JacketUnderLimit : public testing::TestWithParam<int> {};

// At each limit the analysis of the jacket ends within the time limit, with its result (status 0, the
// normal exit, the support displacements written back) or with the out-of-memory end (status 41, its
// line in the log and on standard error, the M-file as it was read). The first limit leaves too little
// for the run's tables.
TEST_P(JacketUnderLimit, EndsWithItsResultOrTheOutOfMemoryEnd) {
  if (kSanitizerShadow) {
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  }
  if (!testsupport::emulator().empty()) {
    GTEST_SKIP() << "the limit would bound the emulator, which needs more address space than the program";
  }
  const int megabytes = GetParam();
  testsupport::TempDir dir;
  jacket().write(dir);
  const auto r = run_limited(testsupport::terlan_exe(), dir.path(), megabytes, 60);
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  ASSERT_GE(r.exit_status, 0) << "killed or ended by a signal at " << megabytes << " MB\n" << r.err;
  const std::string mfile = testsupport::read_file(dir.file("M21.JXT"));
  if (r.exit_status == 0) {
    EXPECT_TRUE(contains(log, "\n NORMAL EXIT FROM TERLAN\n")) << log;
    EXPECT_TRUE(contains(mfile, "AMDDISP")) << "no displacements written back";
  } else {
    EXPECT_EQ(r.exit_status, 41) << r.err << log;
    EXPECT_TRUE(contains(log, "\n **** SR/TERLA1 : OUT OF MEMORY  IERR=   41\n")) << log;
    EXPECT_TRUE(contains(log, "\n ERROR EXIT FROM TERLAN\n")) << log;
    EXPECT_EQ(r.err, "TERLAN: out of memory: 41:INSUFFICIENT VIRTUAL MEMORY\n");
    EXPECT_EQ(mfile, jacket().text("M21.JXT"));
  }
  if (megabytes == 60) {
    EXPECT_EQ(r.exit_status, 41) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Megabytes, JacketUnderLimit, testing::Values(60, 90, 120, 150, 200, 400),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "MB"; });

}  // namespace
