// Whole-program benchmark: BURMET and WODRIX at their input limits (bench/limit_inputs.hpp) against a floor
// measured in the same run.
//
// The floor is whole_program_floor, a process that writes as many bytes as the program's run left in its
// directory (the sum of the sizes of every file it wrote: listing, message log and data files) in 64 KiB
// blocks to one file, and exits: the floor holds process start-up, file creation and the data, and
// nothing else. Per repetition the floor and the program each run once as a child process (fork/exec,
// wall time by the steady clock from before the fork to the end of the wait), each in a fresh empty
// directory beside the other, the two taking turns to go first; the program's input is written into its
// directory before its clock starts.
// The ratio of a repetition is program time / floor time; the program prints the median, minimum and
// maximum over the repetitions, the absolute times and the byte count.
//
// Before the repetitions the program runs once unmeasured: it warms the page cache and the binaries and
// gives the byte count for the floor. Every run is checked: exit status 0, the last line of the message
// log the normal exit, the program's files present and non-empty, the same byte count as the first run;
// a failed run ends the benchmark with its details and no ratio. The number of write system calls of
// a run (write, pwrite, writev, ... as the kernel counts them for the process, /proc/PID/io "syscw") is
// printed when the kernel shows it.
//
// Usage: whole_program_bench [--burmet PATH] [--wodrix PATH] [--floor PATH] [--repetitions N]
//                            [--program BURMET|WODRIX] [--dir DIR] [--keep]
// The paths default to the build tree's programs; DIR (default $TMPDIR, else /tmp) gets a fresh work
// directory, removed at the end unless --keep is given.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/limit_inputs.hpp"

namespace {

namespace fs = std::filesystem;

struct ProgramCase {
  std::string name;                 // BURMET or WODRIX
  std::string exe;                  // path of the binary
  std::string input_name;           // BURMET.INP
  std::string input;                // its text
  std::vector<std::string> outputs;  // files a normal run leaves, each non-empty
};

struct RunOutcome {
  double seconds = 0.0;
  double user_seconds = 0.0;
  double system_seconds = 0.0;
  int wait_status = 0;
  std::optional<std::int64_t> write_calls;
};

struct Options {
  std::string burmet = WHOLE_PROGRAM_BURMET;
  std::string wodrix = WHOLE_PROGRAM_WODRIX;
  std::string floor = WHOLE_PROGRAM_FLOOR;
  int repetitions = 7;
  std::string only;
  std::string dir;
  bool keep = false;
};

[[noreturn]] void usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s [--burmet PATH] [--wodrix PATH] [--floor PATH] [--repetitions N] "
               "[--program BURMET|WODRIX] [--dir DIR] [--keep]\n",
               argv0);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  const char* tmp = std::getenv("TMPDIR");
  o.dir = tmp && *tmp ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(argv[0]);
      return argv[++i];
    };
    if (a == "--burmet") o.burmet = value();
    else if (a == "--wodrix") o.wodrix = value();
    else if (a == "--floor") o.floor = value();
    else if (a == "--dir") o.dir = value();
    else if (a == "--keep") o.keep = true;
    else if (a == "--program") o.only = value();
    else if (a == "--repetitions") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || n < 1 || n > 1000) usage(argv[0]);
      o.repetitions = static_cast<int>(n);
    } else {
      usage(argv[0]);
    }
  }
  if (!o.only.empty() && o.only != "BURMET" && o.only != "WODRIX") usage(argv[0]);
  return o;
}

// The write system calls of a process that has ended but is not yet reaped, or nothing.
std::optional<std::int64_t> write_calls_of(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return std::nullopt;
}

// Runs `argv` in `dir` with standard input from /dev/null and standard output and error into `log`.
RunOutcome run_child(const std::vector<std::string>& args, const std::string& dir, const std::string& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  RunOutcome r;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) {
      std::perror("waitid");
      std::exit(1);
    }
  }
  const auto end = std::chrono::steady_clock::now();
  r.seconds = std::chrono::duration<double>(end - start).count();
  r.write_calls = write_calls_of(pid);
  rusage ru{};
  while (::wait4(pid, &r.wait_status, 0, &ru) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  r.user_seconds = static_cast<double>(ru.ru_utime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_utime.tv_usec);
  r.system_seconds = static_cast<double>(ru.ru_stime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_stime.tv_usec);
  return r;
}

std::string describe_status(int ws) {
  if (WIFEXITED(ws)) return "exit status " + std::to_string(WEXITSTATUS(ws));
  if (WIFSIGNALED(ws)) return "killed by signal " + std::to_string(WTERMSIG(ws));
  return "wait status " + std::to_string(ws);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string last_line(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
  const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Sizes of the regular files in `dir`, by name, leaving out `except`.
std::map<std::string, std::uintmax_t> file_sizes(const std::string& dir, const std::string& except) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    if (name != except) sizes[name] = e.file_size();
  }
  return sizes;
}

std::uintmax_t total_of(const std::map<std::string, std::uintmax_t>& sizes) {
  std::uintmax_t n = 0;
  for (const auto& [name, size] : sizes) n += size;
  return n;
}

[[noreturn]] void fail(const std::string& what, const std::string& log, const std::string& dir) {
  std::fprintf(stderr, "whole_program_bench: %s; no ratio is reported\n", what.c_str());
  const std::string out = read_text(log);
  if (!out.empty()) std::fprintf(stderr, "--- standard output and error of the run:\n%s\n", out.c_str());
  std::fprintf(stderr, "--- the run's directory is kept: %s\n", dir.c_str());
  std::exit(1);
}

class WorkArea {
 public:
  WorkArea(const std::string& parent, bool keep) : keep_(keep) {
    std::string templ = parent + "/whole-program-bench.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      std::fprintf(stderr, "whole_program_bench: cannot make a directory in %s: %s\n", parent.c_str(),
                   std::strerror(errno));
      std::exit(1);
    }
    path_ = buf.data();
  }
  ~WorkArea() {
    if (keep_) {
      std::printf("work directory kept: %s\n", path_.c_str());
      return;
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A fresh empty directory for one run.
  std::string fresh(const std::string& name) {
    const std::string d = path_ + "/" + name;
    std::error_code ec;
    fs::remove_all(d, ec);
    fs::create_directory(d);
    return d;
  }
  void discard(const std::string& d) {
    if (keep_) return;
    std::error_code ec;
    fs::remove_all(d, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool keep_;
};

struct Summary {
  double median = 0.0, min = 0.0, max = 0.0;
};

Summary summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]), v.front(), v.back()};
}

std::string calls_text(const std::optional<std::int64_t>& n) {
  return n ? std::to_string(*n) : std::string("not shown by the kernel");
}

// One program run in a fresh directory, checked; returns its outcome and the byte count it left.
std::pair<RunOutcome, std::uintmax_t> run_program(WorkArea& work, const ProgramCase& pc, const std::string& tag,
                                                  std::map<std::string, std::uintmax_t>* sizes_out) {
  const std::string dir = work.fresh(pc.name + "-" + tag);
  const std::string log = work.path() + "/" + pc.name + "-" + tag + ".out";
  {
    std::ofstream in(dir + "/" + pc.input_name, std::ios::binary);
    in << pc.input;
    in.close();
    if (!in) fail("cannot write " + dir + "/" + pc.input_name, log, dir);
  }
  const RunOutcome r = run_child({pc.exe, "/RUN-MODE=BATCH"}, dir, log);
  if (!WIFEXITED(r.wait_status) || WEXITSTATUS(r.wait_status) != 0) {
    fail(pc.name + " run " + tag + " ended with " + describe_status(r.wait_status), log, dir);
  }
  for (const auto& f : pc.outputs) {
    std::error_code ec;
    const auto size = fs::file_size(dir + "/" + f, ec);
    if (ec || size == 0) fail(pc.name + " run " + tag + " left no " + f + " or an empty one", log, dir);
  }
  const std::string want = "NORMAL EXIT FROM " + pc.name;
  const std::string last = last_line(read_text(dir + "/" + pc.name + ".MLG"));
  if (last.find(want) == std::string::npos) {
    fail(pc.name + " run " + tag + " did not end normally: the message log ends with \"" + last + "\"", log, dir);
  }
  const auto sizes = file_sizes(dir, pc.input_name);
  if (sizes_out != nullptr) *sizes_out = sizes;
  work.discard(dir);
  return {r, total_of(sizes)};
}

RunOutcome run_floor(WorkArea& work, const std::string& floor_exe, std::uintmax_t bytes, const std::string& tag) {
  const std::string dir = work.fresh("floor-" + tag);
  const std::string log = work.path() + "/floor-" + tag + ".out";
  const RunOutcome r = run_child({floor_exe, std::to_string(bytes)}, dir, log);
  if (!WIFEXITED(r.wait_status) || WEXITSTATUS(r.wait_status) != 0) {
    fail("floor run " + tag + " ended with " + describe_status(r.wait_status), log, dir);
  }
  std::error_code ec;
  if (fs::file_size(dir + "/FLOOR.DAT", ec) != bytes || ec) fail("floor run " + tag + " wrote the wrong size", log, dir);
  work.discard(dir);
  return r;
}

void bench_program(WorkArea& work, const ProgramCase& pc, const std::string& floor_exe, int repetitions) {
  std::map<std::string, std::uintmax_t> sizes;
  const auto [first, bytes] = run_program(work, pc, "warm-up", &sizes);
  std::printf("%s at its input limits: %ju bytes in %zu files (", pc.name.c_str(), bytes, sizes.size());
  bool sep = false;
  for (const auto& [name, size] : sizes) {
    std::printf("%s%s %ju", sep ? ", " : "", name.c_str(), size);
    sep = true;
  }
  std::printf(")\n");
  const RunOutcome first_floor = run_floor(work, floor_exe, bytes, "warm-up");
  std::printf("  write calls: %s %s, floor %s\n", pc.name.c_str(), calls_text(first.write_calls).c_str(),
              calls_text(first_floor.write_calls).c_str());
  std::fflush(stdout);

  std::vector<double> ratios, program_times, floor_times;
  for (int rep = 1; rep <= repetitions; ++rep) {
    const std::string tag = std::to_string(rep);
    // The two runs of a pair take turns to go first, so that whatever the first run leaves behind for
    // the second (dirty pages still being written back, a warmer cache) falls on each side alike.
    RunOutcome fl;
    std::pair<RunOutcome, std::uintmax_t> program;
    if (rep % 2 == 1) {
      fl = run_floor(work, floor_exe, bytes, tag);
      program = run_program(work, pc, tag, nullptr);
    } else {
      program = run_program(work, pc, tag, nullptr);
      fl = run_floor(work, floor_exe, bytes, tag);
    }
    const auto& [pr, rep_bytes] = program;
    if (rep_bytes != bytes) {
      std::fprintf(stderr, "whole_program_bench: %s run %d left %ju bytes, the first run %ju; no ratio is reported\n",
                   pc.name.c_str(), rep, rep_bytes, bytes);
      std::exit(1);
    }
    ratios.push_back(pr.seconds / fl.seconds);
    program_times.push_back(pr.seconds);
    floor_times.push_back(fl.seconds);
    std::printf("  repetition %d: %s %.4f s (user %.3f s, system %.3f s), floor %.4f s, ratio %.2f\n", rep,
                pc.name.c_str(), pr.seconds, pr.user_seconds, pr.system_seconds, fl.seconds, ratios.back());
    std::fflush(stdout);
  }
  const Summary p = summarise(program_times), f = summarise(floor_times), r = summarise(ratios);
  std::printf("  %s: median %.4f s (min %.4f, max %.4f); floor: median %.4f s (min %.4f, max %.4f)\n",
              pc.name.c_str(), p.median, p.min, p.max, f.median, f.min, f.max);
  std::printf("ratio %s/floor: median %.2f (min %.2f, max %.2f) over %d repetition%s\n", pc.name.c_str(), r.median,
              r.min, r.max, repetitions, repetitions == 1 ? "" : "s");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  std::vector<ProgramCase> cases;
  if (o.only.empty() || o.only == "BURMET") {
    cases.push_back({"BURMET", o.burmet, "BURMET.INP", benchinput::burmet_limit_input(),
                     {"BURMET.LIS", "BURMET.MLG", "SOIL.10"}});
  }
  if (o.only.empty() || o.only == "WODRIX") {
    cases.push_back({"WODRIX", o.wodrix, "WODRIX.INP", benchinput::wodrix_limit_input(),
                     {"WODRIX.LIS", "WODRIX.MLG", "PILE.07", "LOAD.09"}});
  }
  std::vector<std::string> exes{o.floor};
  for (const ProgramCase& pc : cases) exes.push_back(pc.exe);
  for (const std::string& exe : exes) {
    if (::access(exe.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "whole_program_bench: %s is not an executable program\n", exe.c_str());
      return 1;
    }
  }
  WorkArea work(o.dir, o.keep);
  std::printf("whole-program benchmark in %s, %d repetition%s (after one unmeasured run each)\n",
              work.path().c_str(), o.repetitions, o.repetitions == 1 ? "" : "s");
  for (const ProgramCase& pc : cases) bench_program(work, pc, o.floor, o.repetitions);
  return 0;
}
