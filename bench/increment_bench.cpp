// Benchmark of the analysis' iterations against the floor of their work: a generated model at the
// limits, 100 piles of 100 elements, each pile its own support (100 block rows of interface equations, 600
// unknowns), soil curves that yield so that every increment takes several iterations, no result prints
// (IPRT2 = IPRT3 = 0); two cases:
// - "plain": no interaction;
// - "interaction": the piles 60 apart with interaction between different piles within 80, so that each
//   sees the whole length of its four nearest neighbours (about 3.6 million entries on MINDL.11). The run
//   reads MINDL.11 at every iteration that sums the interaction values; the floor charges that read at the
//   rate of the pread calls.
//
// Each run is made in-process in a fresh directory as the main routine makes it (run control up to the
// pile records, then the load-vector driver), with the three steps of every iteration timed through the
// driver's IterationSteps, and measured against the floor of its work, measured in the same run without
// any of the program's own code (bench/analysis_bench.hpp, bench/work_floor.hpp): the bytes of its files at
// the rate of large pwrite and pread calls on the same directory (memcpy where faster for what is read
// back from the page cache), and a Cholesky solve of order 600 through the BLAS. Reported per run: the
// whole run and the median iteration with their floors, each phase against its own (SOLVE1 against the
// Cholesky solve), and the bytes and rates; then per case the ratios' median, minimum and maximum over
// the repetitions.
//
// The BLAS runs on one thread: without OPENBLAS_NUM_THREADS (or OMP_NUM_THREADS) set, the program sets
// both to 1 and starts itself again, since the library reads them when it is loaded.
//
// Usage: increment_bench [--benchmark_repetitions=N] [--repetitions M] [--case plain|interaction|all]
//                        [--dir DIR] [--keep]
//   N: runs of each case (default 1); M: samples of each floor measurement before the driver (default 7);
//   DIR (default $TMPDIR, else /tmp) gets the work directories, removed at the end unless --keep is given.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/analysis_bench.hpp"

#ifndef INCREMENT_BENCH_BUILD_TYPE
#define INCREMENT_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

struct Options : analysisbench::RunOptions {
  bool plain = true, interaction = true;
};

[[noreturn]] void usage(const char* argv0) {
  std::fprintf(stderr,
               "usage: %s [--benchmark_repetitions=N] [--repetitions M] [--case plain|interaction|all] [--dir DIR] "
               "[--keep]\n",
               argv0);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const int taken = analysisbench::run_option(argc, argv, i, o);
    if (taken > 0) continue;
    const std::string a = argv[i];
    if (taken == 0 && a == "--case" && i + 1 < argc) {
      const std::string c = argv[++i];
      if (c != "plain" && c != "interaction" && c != "all") usage(argv[0]);
      o.plain = c != "interaction";
      o.interaction = c != "plain";
    } else {
      usage(argv[0]);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  analysisbench::single_threaded_blas(argv, "increment_bench");
  const Options opt = parse_options(argc, argv);
  const std::string base = opt.dir + "/increment_bench." + std::to_string(getpid());

  struct Case {
    const char* name;
    analysisbench::RunSpec spec;
    const char* target;
    std::vector<analysisbench::RunFigures> runs;
  };
  std::vector<Case> cases;
  if (opt.plain) {
    cases.push_back({"plain",
                     {analysisbench::limit_model("INCREMENT BENCHMARK: 100 PILES OF 100 ELEMENTS"), nullptr, {}},
                     " (target at most 2)",
                     {}});
  }
  if (opt.interaction) {
    cases.push_back(
        {"interaction",
         {analysisbench::interaction_model("INCREMENT BENCHMARK: 100 PILES OF 100 ELEMENTS WITH INTERACTION"),
          nullptr,
          {}},
         " (target at most 2)",
         {}});
  }

  std::printf("increment_bench: %d piles of %d elements, each its own support\n", analysisbench::kPiles,
              analysisbench::kElements);
  std::printf("machine:    %s\n", analysisbench::machine().c_str());
  std::printf("compiler:   %s\n", analysisbench::compiler().c_str());
  std::printf("build type: %s\n", INCREMENT_BENCH_BUILD_TYPE);
  for (int rep = 1; rep <= opt.runs; ++rep) {
    for (Case& c : cases) {
      const std::string work = base + "/" + c.name + "." + std::to_string(rep);
      c.runs.push_back(analysisbench::measure_run(work, c.spec, opt.samples, opt.keep, "increment_bench"));
      analysisbench::print_run(c.name, rep, c.runs.back());
      for (const std::int32_t k : c.runs.back().iterations_per_increment) {
        if (k < 5 || k > 8) std::printf("note: an increment took %d iterations, outside 5-8\n", k);
      }
      std::fflush(stdout);
    }
  }
  if (!opt.keep) {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  for (const Case& c : cases) analysisbench::print_ratios(c.name, c.runs, c.target, " (target at most 3)");
  return 0;
}
