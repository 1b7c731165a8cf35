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
// zero support loads. So the run opens the file, matches the supports, reads the blocks at every
// iteration, turns them into the analysis axes and writes the displacements back. The fixed loads come
// from LOAD.09 in both runs.
//
// Reported: the median time per iteration (first pass, SOLVE1, second pass) of each run, the ratio coupled
// / uncoupled per iteration and for SOLVE1 alone, the iterations per increment, and the whole driver's
// time of each. Target: a ratio per iteration of at most 1.5.
//
// The BLAS runs on one thread: without OPENBLAS_NUM_THREADS (or OMP_NUM_THREADS) set, the program sets
// both to 1 and starts itself again, since the library reads them when it is loaded.
//
// Usage: jacket_bench [--dir DIR] [--keep]
//   DIR (default $TMPDIR, else /tmp) gets the work directories, removed at the end unless --keep is given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/analysis_bench.hpp"
#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/mfile_builder.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

#ifndef JACKET_BENCH_BUILD_TYPE
#define JACKET_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using analysisbench::Clock;
using analysisbench::median;
using analysisbench::seconds_since;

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

struct Options {
  std::string dir;
  bool keep = false;
};

Options parse_options(int argc, char** argv) {
  Options o;
  const char* tmp = std::getenv("TMPDIR");
  o.dir = tmp && *tmp ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep") {
      o.keep = true;
    } else if (a == "--dir" && i + 1 < argc) {
      o.dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--dir DIR] [--keep]\n", argv[0]);
      std::exit(2);
    }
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

// ---- the timed run --------------------------------------------------------------------------------------

struct RunResult {
  analysisbench::PhaseTimedSteps steps;
  double driver_seconds = 0.0;
  std::int32_t nsuprt = 0;
};

RunResult run_analysis(const fs::path& work, bool coupled) {
  fs::create_directories(work);
  const fs::path old = fs::current_path();
  const solvetest::LinearModel model = analysisbench::limit_model("JACKET BENCHMARK: 100 PILES OF 100 ELEMENTS");
  solvetest::write_linear_model(work.string(), model);
  if (coupled) write_coupled_files(work.string(), model);
  fs::current_path(work);

  RunResult r;
  frame::FrameContext fc;
  auto ctx = std::make_unique<terlan::TerlanContext>(fc);
  terlan::set_run_constants(*ctx);
  if (!analysisbench::open_message_log(fc)) fail("cannot open the message log in " + work.string());
  std::int32_t code = -9999;
  try {
    terlan::run_to_pile_records(*ctx);
    if (ctx->rc().JACK != (coupled ? 1 : 0)) fail("the input's JACK is not that of the run");
    const auto t0 = Clock::now();
    try {
      terlan::INCDRV(*ctx, r.steps);
      r.driver_seconds = seconds_since(t0);
    } catch (const platform::ProgramEnd&) {
      r.driver_seconds = seconds_since(t0);
      throw;
    }
  } catch (const platform::ProgramEnd& e) {
    code = e.code();
  }
  r.nsuprt = ctx->rc().NSUPRT;
  const std::string mlg = analysisbench::message_log(fc);
  fs::current_path(old);
  if (!analysisbench::normal_exit(code, mlg)) {
    fail("the " + std::string(coupled ? "coupled" : "uncoupled") + " analysis ended with code " +
         std::to_string(code) + "; message log in " + work.string() + ":\n" + mlg);
  }
  return r;
}

void print_run(const char* name, const RunResult& r) {
  std::printf("%-10s %3d supports, iterations per increment:", name, r.nsuprt);
  for (const std::int32_t k : r.steps.iterations_per_increment) std::printf(" %d", k);
  std::printf("\n           median per iteration %9.3f ms (first pass %.3f, SOLVE1 %.3f, second pass %.3f ms); "
              "driver %.3f s\n",
              median(r.steps.iterations()) * 1e3, median(r.steps.first) * 1e3, median(r.steps.solve_times) * 1e3,
              median(r.steps.second) * 1e3, r.driver_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  analysisbench::single_threaded_blas(argv, "jacket_bench");
  const Options opt = parse_options(argc, argv);
  const fs::path base = fs::path(opt.dir) / ("jacket_bench." + std::to_string(getpid()));
  const RunResult alone = run_analysis(base / "uncoupled", false);
  const RunResult coupled = run_analysis(base / "coupled", true);
  if (!opt.keep) fs::remove_all(base);

  std::printf("jacket_bench: %d piles of %d elements, dense superelement of %d nodes (5050 AMDSTIFF blocks)\n",
              analysisbench::kPiles, analysisbench::kElements, analysisbench::kPiles);
  std::printf("machine:    %s\n", analysisbench::machine().c_str());
  std::printf("build type: %s\n", JACKET_BENCH_BUILD_TYPE);
  print_run("uncoupled", alone);
  print_run("coupled", coupled);
  const double per_iteration = median(coupled.steps.iterations()) / median(alone.steps.iterations());
  std::printf("ratio coupled/uncoupled per iteration: %.2f (target at most 1.5); SOLVE1 alone %.2f; driver %.2f\n",
              per_iteration, median(coupled.steps.solve_times) / median(alone.steps.solve_times),
              coupled.driver_seconds / alone.driver_seconds);
  return 0;
}
