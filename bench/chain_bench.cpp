// Chain benchmark: the three programs one after another on a case at the system's limits
// (bench/limit_inputs.hpp: 100 soil layers and 50 curve diameters in BURMET.INP, 100 piles of 100 elements
// each loaded at its head in WODRIX.INP with one load vector, and TERLAN.INP with pile-soil-pile
// interaction and that load vector in three increments), in a fresh directory per repetition.
//
// Per program and repetition it reports the wall time (steady clock from before the fork to the exit of
// the child), the user and system time and the peak resident memory of the child process (ru_maxrss of
// wait4), then the median per program over the repetitions, with the machine, the compiler and the build
// type. A child's peak counts from its fork, so it cannot be below the driver's own resident memory at
// that moment, which is printed beside it.
//
// Every run is checked: exit status 0 and the normal exit as the last line of the message log; for the
// analysis also the convergence line of every increment. A failed run ends the benchmark with its details
// and keeps its directory.
//
// Usage: chain_bench [--burmet PATH] [--wodrix PATH] [--terlan PATH] [--repetitions N] [--dir DIR] [--keep]
// The paths default to the build tree's programs; DIR (default $TMPDIR, else /tmp) gets the work
// directory, removed at the end unless --keep is given. The analysis' interaction file MINDL.11 of this
// case takes about 240 MB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/child_run.hpp"
#include "bench/limit_inputs.hpp"

#ifndef CHAIN_BENCH_BUILD_TYPE
#define CHAIN_BENCH_BUILD_TYPE "unknown"
#endif
#ifndef CHAIN_BENCH_COMPILER
#define CHAIN_BENCH_COMPILER "unknown"
#endif

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string burmet = CHAIN_BENCH_BURMET;
  std::string wodrix = CHAIN_BENCH_WODRIX;
  std::string terlan = CHAIN_BENCH_TERLAN;
  int repetitions = 1;
  std::string dir;
  bool keep = false;
};

[[noreturn]] void usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s [--burmet PATH] [--wodrix PATH] [--terlan PATH] [--repetitions N] [--dir DIR] [--keep]\n",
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
    else if (a == "--terlan") o.terlan = value();
    else if (a == "--dir") o.dir = value();
    else if (a == "--keep") o.keep = true;
    else if (a == "--repetitions") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || n < 1 || n > 100) usage(argv[0]);
      o.repetitions = static_cast<int>(n);
    } else {
      usage(argv[0]);
    }
  }
  return o;
}

using bench::last_line;
using bench::read_text;
using Outcome = bench::ChildRun;

// Runs `exe /RUN-MODE=BATCH` in `dir`, standard input from /dev/null, standard output and error into `log`.
Outcome run_child(const std::string& exe, const std::string& dir, const std::string& log) {
  return bench::run_child({exe, "/RUN-MODE=BATCH"}, dir, log);
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

[[noreturn]] void fail(const std::string& what, const std::string& log, const std::string& dir) {
  std::fprintf(stderr, "chain_bench: %s; no figures are reported\n", what.c_str());
  const std::string out = read_text(log);
  if (!out.empty()) std::fprintf(stderr, "--- standard output and error of the run:\n%s\n", out.c_str());
  std::fprintf(stderr, "--- the run's directory is kept: %s\n", dir.c_str());
  std::exit(1);
}

long self_rss_kib() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The first line of /proc/cpuinfo that starts with `key`, after its colon.
std::string cpuinfo(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
  }
  return "unknown";
}

void print_machine() {
  utsname u{};
  ::uname(&u);
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  std::printf("machine: %s %s %s, %s, %ld logical CPUs, %.1f GiB memory\n", u.sysname, u.release, u.machine,
              cpuinfo("model name").c_str(), cpus,
              static_cast<double>(pages) * static_cast<double>(page) / (1024.0 * 1024.0 * 1024.0));
  std::printf("compiler: %s; build type: %s\n", CHAIN_BENCH_COMPILER, CHAIN_BENCH_BUILD_TYPE);
}

struct Program {
  std::string name, exe;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  const std::vector<Program> programs = {{"BURMET", o.burmet}, {"WODRIX", o.wodrix}, {"TERLAN", o.terlan}};
  for (const Program& p : programs) {
    if (::access(p.exe.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "chain_bench: %s is not an executable program\n", p.exe.c_str());
      return 1;
    }
  }
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"BURMET.INP", benchinput::burmet_limit_input()},
      {"WODRIX.INP", benchinput::wodrix_limit_input(1)},
      {"TERLAN.INP", benchinput::terlan_limit_input()}};

  std::string templ = o.dir + "/chain-bench.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) {
    std::fprintf(stderr, "chain_bench: cannot make a directory in %s: %s\n", o.dir.c_str(), std::strerror(errno));
    return 1;
  }
  const std::string work = buf.data();

  std::printf("chain benchmark: %d soil layers, %d curve diameters; %d piles of %d elements, all loaded at their "
              "heads; interaction on; one load vector in %d increments\n",
              benchinput::kBurmetLayers, benchinput::kBurmetDiameters, benchinput::kWodrixPiles,
              2 * benchinput::kWodrixSegmentsPerPile, benchinput::kTerlanIncrements);
  print_machine();
  std::printf("work directory: %s, %d repetition%s\n", work.c_str(), o.repetitions, o.repetitions == 1 ? "" : "s");
  std::fflush(stdout);

  std::vector<std::vector<Outcome>> all(programs.size());
  for (int rep = 1; rep <= o.repetitions; ++rep) {
    const std::string dir = work + "/run-" + std::to_string(rep);
    fs::create_directory(dir);
    for (const auto& [name, text] : inputs) {
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out << text;
      out.close();
      if (!out) fail("cannot write " + dir + "/" + name, "", dir);
    }
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const Program& p = programs[k];
      const std::string log = dir + "/" + p.name + ".out";
      const long driver_kib = self_rss_kib();
      const Outcome r = run_child(p.exe, dir, log);
      if (!WIFEXITED(r.wait_status) || WEXITSTATUS(r.wait_status) != 0) {
        fail(p.name + " ended with wait status " + std::to_string(r.wait_status), log, dir);
      }
      const std::string last = last_line(read_text(dir + "/" + p.name + ".MLG"));
      if (last != " NORMAL EXIT FROM " + p.name) {
        fail(p.name + " did not end normally: its message log ends with \"" + last + "\"", log, dir);
      }
      std::printf("  repetition %d: %s wall %.3f s (user %.3f s, system %.3f s), peak resident %.1f MiB "
                  "(driver %.1f MiB)\n",
                  rep, p.name.c_str(), r.wall, r.user, r.system, static_cast<double>(r.max_rss_kib) / 1024.0,
                  static_cast<double>(driver_kib) / 1024.0);
      std::fflush(stdout);
      all[k].push_back(r);
    }
    const std::string lis = read_text(dir + "/TERLAN.LIS");
    const std::size_t converged = count_of(lis, " CONV CRIT SATISFIED AFTER");
    if (converged != static_cast<std::size_t>(benchinput::kTerlanIncrements)) {
      fail("TERLAN converged in " + std::to_string(converged) + " of " +
               std::to_string(benchinput::kTerlanIncrements) + " increments",
           dir + "/TERLAN.out", dir);
    }
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file()) bytes += e.file_size();
    }
    std::printf("  repetition %d: every increment converged; the run left %.1f MiB of files\n", rep,
                static_cast<double>(bytes) / (1024.0 * 1024.0));
    if (!o.keep) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  }

  for (std::size_t k = 0; k < programs.size(); ++k) {
    std::vector<double> wall, rss;
    for (const Outcome& r : all[k]) {
      wall.push_back(r.wall);
      rss.push_back(static_cast<double>(r.max_rss_kib) / 1024.0);
    }
    std::printf("%s: wall time median %.3f s (min %.3f, max %.3f), peak resident memory median %.1f MiB "
                "(max %.1f) over %d repetition%s\n",
                programs[k].name.c_str(), median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), median(rss), *std::max_element(rss.begin(), rss.end()),
                o.repetitions, o.repetitions == 1 ? "" : "s");
  }
  if (o.keep) {
    std::printf("work directory kept: %s\n", work.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(work, ec);
  }
  return 0;
}
