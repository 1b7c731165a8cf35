// Benchmark of the coupling through a superstructure: the 100 piles of 100 elements of the increment
// benchmark (yielding soil curves, several iterations per increment, no interaction, no result prints),
// once with every pile its own support and once coupled through a dense superelement of 100 nodes on a
// direct-access ("FELDOK") matrix interface file, one support per pile head, measured in the same run.
//
// Each analysis runs in-process in a fresh directory of its own, through the run control's road up to the
// pile records, then the load-vector driver, with the steps of every iteration timed through
// IterationSteps. The coupled run's input has JACK 1 and names the M-file "M21.JXD" of the FELDOK form,
// written before the run by the tests' M-file writer: one node on every pile head, the dense symmetric K
// of 600 unknowns whose off-diagonal blocks are not symmetric (5050 AMDSTIFF blocks), one load case of
// zero support loads. So the run opens the file, matches the supports, reads the blocks at its first
// iteration, turns them into the analysis axes (and holds them for the later ones) and writes the
// displacements back. The fixed loads come from LOAD.09 in both runs.
//
// Each run is measured against the floor of its work, measured in the same run without any of the
// program's own code (bench/analysis_bench.hpp, bench/work_floor.hpp): the bytes of its files (the coupled
// run's M-file read at its first iteration besides the pile records) at the rate of large pwrite and pread
// calls on the same directory (memcpy where faster for what is read back from the page cache), and a
// Cholesky solve of order 600 through the BLAS. Reported per run: the whole run and the median iteration
// with their floors, each phase against its own (SOLVE1 against the Cholesky solve and the M-file), the
// bytes and rates; then the ratios of each case and the ratio coupled / uncoupled per iteration, SOLVE1
// alone and the whole driver (target per iteration: at most 1.5), each as median, minimum and maximum
// over the repetitions.
//
// The BLAS runs on one thread: without OPENBLAS_NUM_THREADS (or OMP_NUM_THREADS) set, the program sets
// both to 1 and starts itself again, since the library reads them when it is loaded.
//
// Usage: jacket_bench [--benchmark_repetitions=N] [--repetitions M] [--dir DIR] [--keep]
//   N: runs of each case (default 1); M: samples of each floor measurement before the driver (default 7);
//   DIR (default $TMPDIR, else /tmp) gets the work directories, removed at the end unless --keep is given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/analysis_bench.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/mfile_builder.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

#ifndef JACKET_BENCH_BUILD_TYPE
#define JACKET_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "jacket_bench: %s\n", what.c_str());
  std::exit(1);
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

using Options = analysisbench::RunOptions;

[[noreturn]] void usage(const char* argv0) {
  std::fprintf(stderr, "usage: %s [--benchmark_repetitions=N] [--repetitions M] [--dir DIR] [--keep]\n", argv0);
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (analysisbench::run_option(argc, argv, i, o) <= 0) usage(argv[0]);
  }
  return o;
}

// ---- the superstructure ---------------------------------------------------------------------------------

// A dense symmetric positive definite K of 6N unknowns, of the order of the piles' head stiffness:
// scale (Gt G / (6N) + I) for a random G, so that no block is symmetric off the diagonal. K(r, c) at
// (r - 1) 6N + (c - 1), as the M-file writer takes it.
std::vector<double> superstructure(std::int32_t nodes, double scale) {
  const std::int32_t n = 6 * nodes;
  const auto N = static_cast<std::size_t>(n);
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> G(N * N), K(N * N);
  for (double& x : G) x = u(rng);
  for (std::size_t j = 0; j < N; ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      double s = 0.0;
      for (std::size_t k = 0; k < N; ++k) s += G[i * N + k] * G[j * N + k];
      K[j * N + i] = K[i * N + j] = scale * (s / n + (i == j ? 1.0 : 0.0));
    }
  }
  return K;
}

// The coupled run's files: TERLAN.INP with JACK 1 (the loads still from LOAD.09, LOAPIL 1) and the M-file
// "M21.JXD" in the FELDOK form: one node on every pile head, in the superstructure's axes (the input's
// direction cosines diag(1, -1, -1) turn (x, -y, z) onto the head at (x, y, z)), the dense K, no load
// case of zero support loads.
void write_coupled_files(const std::string& dir, const solvetest::LinearModel& m) {
  std::vector<std::string> lines = split_lines(read_whole(dir + "/TERLAN.INP"));
  for (std::size_t i = 0; i + 6 < lines.size(); ++i) {
    if (lines[i] == " CONTROL SECTION") {
      lines[i + 5] = "1";
      lines[i + 6] = "1";
    }
    if (lines[i] == " MATRIX INTERFACE FILE") {
      lines[i + 2] = "M21";
      lines[i + 3] = "FELDOK";
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  testsupport::write_file(dir + "/TERLAN.INP", text);

  testsupport::MFileModel mf;
  for (const solvetest::ModelPile& p : m.piles) mf.nodes.push_back({p.head[0], -p.head[1], -p.head[2]});
  mf.K = superstructure(mf.N(), 1.0e5);
  mf.loads = {std::vector<double>(static_cast<std::size_t>(6 * mf.N()), 0.0)};
  mf.double_precision = true;
  const std::string error = testsupport::write_mfile(mf, dir + "/M21.JXD", testsupport::MFileForm::Feldok);
  if (!error.empty()) fail("the M-file could not be written: " + error);
}

}  // namespace

int main(int argc, char** argv) {
  analysisbench::single_threaded_blas(argv, "jacket_bench");
  const Options opt = parse_options(argc, argv);
  const std::string base = opt.dir + "/jacket_bench." + std::to_string(getpid());
  const solvetest::LinearModel model = analysisbench::limit_model("JACKET BENCHMARK: 100 PILES OF 100 ELEMENTS");
  const analysisbench::RunSpec uncoupled{model, nullptr, {}};
  const analysisbench::RunSpec coupled{model, write_coupled_files, {}, {"M21.JXD"}};

  std::printf("jacket_bench: %d piles of %d elements, dense superelement of %d nodes (5050 AMDSTIFF blocks)\n",
              analysisbench::kPiles, analysisbench::kElements, analysisbench::kPiles);
  std::printf("machine:    %s\n", analysisbench::machine().c_str());
  std::printf("build type: %s\n", JACKET_BENCH_BUILD_TYPE);
  std::vector<analysisbench::RunFigures> alone, joined;
  std::vector<double> per_iteration, solve, driver;
  for (int rep = 1; rep <= opt.runs; ++rep) {
    const std::string at = base + "/" + std::to_string(rep);
    alone.push_back(analysisbench::measure_run(at + "/uncoupled", uncoupled, opt.samples, opt.keep, "jacket_bench"));
    analysisbench::print_run("uncoupled", rep, alone.back());
    joined.push_back(analysisbench::measure_run(at + "/coupled", coupled, opt.samples, opt.keep, "jacket_bench"));
    analysisbench::print_run("coupled", rep, joined.back());
    std::fflush(stdout);
    if (joined.back().nsuprt != analysisbench::kPiles) fail("the coupled run does not have a support on every pile");
    per_iteration.push_back(joined.back().iteration / alone.back().iteration);
    solve.push_back(joined.back().solve / alone.back().solve);
    driver.push_back(joined.back().driver / alone.back().driver);
  }
  if (!opt.keep) {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  analysisbench::print_ratios("uncoupled", alone, nullptr, nullptr);
  analysisbench::print_ratios("coupled", joined, nullptr, nullptr);
  std::printf("%s (target at most 1.5)\n",
              benchratio::format_ratio_line("coupled/uncoupled per iteration", benchratio::summarise(per_iteration))
                  .c_str());
  std::printf("%s\n", benchratio::format_ratio_line("coupled/uncoupled SOLVE1", benchratio::summarise(solve)).c_str());
  std::printf("%s\n", benchratio::format_ratio_line("coupled/uncoupled driver", benchratio::summarise(driver)).c_str());
  return 0;
}
