// Benchmark of the analysis' iterations: a generated model at the limits, 100 piles of 100 elements, each
// pile its own support (100 block rows of interface equations, 600 unknowns), no interaction, soil curves
// that yield so that every increment takes several iterations, no result prints (IPRT2 = IPRT3 = 0).
//
// The analysis runs in-process in a fresh directory as the main routine runs it (run control up to the
// pile records, then the load-vector driver), with the four steps of every iteration timed through the
// driver's IterationSteps: first pass over the piles (springs and head stiffness), the interface
// equations (SOLVE1), the second pass (pile solutions and convergence test), and the increment end
// (ENDINC) once per increment. Reported: the median time per iteration and per phase, and ENDINC per
// increment.
//
// The floor, measured in the same run on the same pile data storage files: one read and one write of every
// pile record per pass (SPEED_DA from NFOLD to NFNEW, then rewinds and the swap, as a pass does; timed
// before the first load vector and twice more at every increment end, before ENDINC, so that its samples
// lie among the iterations; the median of them all), two passes per iteration, plus the (6 NSUPRT)^3 / 6
// multiply-adds of a Cholesky factorisation of the interface equations at the rate of a single-threaded
// dgemm of order 600 through the matrix module (MULT10). The ratio median iteration time / floor is
// printed with machine, compiler and build type.
//
// The BLAS runs on one thread: without OPENBLAS_NUM_THREADS (or OMP_NUM_THREADS) set, the program sets
// both to 1 and starts itself again, since the library reads them when it is loaded.
//
// Usage: increment_bench [--repetitions N] [--dir DIR] [--keep]
//   N: repetitions of each floor measurement (default 7); DIR (default $TMPDIR, else /tmp) gets the work
//   directory, removed at the end unless --keep is given.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/analysis_bench.hpp"
#include "feldok/files/matrix_routines.hpp"
#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

#ifndef INCREMENT_BENCH_BUILD_TYPE
#define INCREMENT_BENCH_BUILD_TYPE "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using analysisbench::Clock;
using analysisbench::kElements;
using analysisbench::kPiles;
using analysisbench::median;
using analysisbench::seconds_since;

struct Options {
  int repetitions = 7;
  std::string dir;
  bool keep = false;
};

[[noreturn]] void usage(const char* argv0) {
  std::fprintf(stderr, "usage: %s [--repetitions N] [--dir DIR] [--keep]\n", argv0);
  std::exit(2);
}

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
    } else if (a == "--repetitions" && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n < 1 || n > 1000) usage(argv[0]);
      o.repetitions = n;
    } else {
      usage(argv[0]);
    }
  }
  return o;
}

// ---- the timed steps ------------------------------------------------------------------------------------

// The four steps timed; at each increment end, before ENDINC, `floor_passes` record passes of the floor
// are timed as well, so that the floor samples lie among the iterations they are compared with (the
// records only change files, as in any pass).
class TimedSteps : public analysisbench::PhaseTimedSteps {
 public:
  std::vector<double> end, floor_pass;
  int floor_passes = 2;
  bool failed = false;

  void end_increment(terlan::TerlanContext& ctx) override;
};

// ---- the floor ------------------------------------------------------------------------------------------

// One pass over the pile records as the driver makes it: rewinds, every record read from NFOLD and written
// to NFNEW, rewinds, swap. False on a failed transfer.
bool record_pass(terlan::TerlanContext& ctx, terlan::PILREC& rec) {
  terlan::RUNCOM& rc = ctx.rc();
  std::int32_t status = 0;
  terlan::REWIND_DA(ctx, rc.NFOLD, status);
  terlan::REWIND_DA(ctx, rc.NFNEW, status);
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) == 0) continue;
    terlan::SPEED_DA(ctx, 2, rc.NFOLD, terlan::kNUMI, terlan::kNUMR, rec.ints(), rec.reals(), status);
    if (status != 0) return false;
    terlan::SPEED_DA(ctx, 1, rc.NFNEW, terlan::kNUMI, terlan::kNUMR, rec.ints(), rec.reals(), status);
    if (status != 0) return false;
  }
  terlan::REWIND_DA(ctx, rc.NFOLD, status);
  terlan::REWIND_DA(ctx, rc.NFNEW, status);
  std::swap(rc.NFOLD, rc.NFNEW);
  return true;
}

void TimedSteps::end_increment(terlan::TerlanContext& ctx) {
  iterations_per_increment.push_back(ctx.rc().IT);
  auto rec = std::make_unique<terlan::PILREC>();
  for (int k = 0; k < floor_passes; ++k) {
    const auto t0 = Clock::now();
    if (!record_pass(ctx, *rec)) failed = true;
    floor_pass.push_back(seconds_since(t0));
  }
  const auto t0 = Clock::now();
  terlan::IterationSteps::end_increment(ctx);
  end.push_back(seconds_since(t0));
}

// Multiply-adds per second of one single-threaded dgemm of order n through MULT10, the median of
// `repetitions` products after one unmeasured one.
double dgemm_rate(feldok::FileSystemContext& fsx, std::int32_t n, int repetitions) {
  const auto size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::vector<double> A(size), B(size), C(size);
  for (std::size_t i = 0; i < size; ++i) {
    A[i] = 1.0 + static_cast<double>(i % 17) * 0.01;
    B[i] = 1.0 - static_cast<double>(i % 13) * 0.01;
  }
  std::vector<double> t;
  for (int r = 0; r <= repetitions; ++r) {
    std::int64_t ierr = 0;
    const auto t0 = Clock::now();
    feldok::MULT10(fsx, A, B, C, n, n, n, 1, ierr);
    const double dt = seconds_since(t0);
    if (ierr != 0) {
      std::fprintf(stderr, "increment_bench: MULT10 refused the product (IERR %lld)\n", static_cast<long long>(ierr));
      std::exit(1);
    }
    if (r > 0) t.push_back(dt);
  }
  const double madds = static_cast<double>(n) * n * n;
  return madds / median(t);
}

}  // namespace

int main(int argc, char** argv) {
  analysisbench::single_threaded_blas(argv, "increment_bench");
  const Options opt = parse_options(argc, argv);

  const fs::path work = fs::path(opt.dir) / ("increment_bench." + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path old = fs::current_path();
  solvetest::write_linear_model(work.string(),
                                analysisbench::limit_model("INCREMENT BENCHMARK: 100 PILES OF 100 ELEMENTS"));
  fs::current_path(work);

  frame::FrameContext fc;
  auto ctx = std::make_unique<terlan::TerlanContext>(fc);
  terlan::set_run_constants(*ctx);
  if (!analysisbench::open_message_log(fc)) {
    std::fprintf(stderr, "increment_bench: cannot open the message log in %s\n", work.c_str());
    return 1;
  }

  TimedSteps steps;
  double rate = 0.0;
  std::int32_t code = -9999;
  std::int32_t nsuprt = 0;
  try {
    terlan::run_to_pile_records(*ctx);
    terlan::RUNCOM& rc = ctx->rc();
    if (rc.INTER != 0 || rc.IFRC != 0 || rc.IPRT1 != 0) {
      std::fprintf(stderr, "increment_bench: the model asks for interaction values or summaries\n");
      return 1;
    }
    // The floor first, on the pile records as the run control left them: a pass leaves them as it found
    // them, on the other file, as the driver's passes do.
    {
      auto rec = std::make_unique<terlan::PILREC>();
      for (int r = 0; r <= opt.repetitions; ++r) {
        const auto t0 = Clock::now();
        if (!record_pass(*ctx, *rec)) {
          std::fprintf(stderr, "increment_bench: a pile record transfer failed in the floor pass\n");
          return 1;
        }
        if (r > 0) steps.floor_pass.push_back(seconds_since(t0));
      }
    }
    rate = dgemm_rate(ctx->fs, 600, opt.repetitions);
    terlan::INCDRV(*ctx, steps);
  } catch (const platform::ProgramEnd& e) {
    code = e.code();
  }
  nsuprt = ctx->rc().NSUPRT;
  const std::string mlg = analysisbench::message_log(fc);
  fs::current_path(old);
  if (!analysisbench::normal_exit(code, mlg)) {
    std::fprintf(stderr, "increment_bench: the analysis ended with code %d; message log in %s:\n%s\n", code,
                 work.c_str(), mlg.c_str());
    return 1;
  }
  if (steps.failed) {
    std::fprintf(stderr, "increment_bench: a pile record transfer failed in a floor pass\n");
    return 1;
  }
  if (!opt.keep) fs::remove_all(work);
  const double pass_floor = median(steps.floor_pass);

  const std::vector<double> iteration = steps.iterations();
  const std::size_t n = iteration.size();
  const double madds = std::pow(6.0 * nsuprt, 3) / 6.0;
  const double floor = 2.0 * pass_floor + madds / rate;
  const double it = median(iteration);

  std::printf("increment_bench: %d piles of %d elements, %d supports, no interaction\n", kPiles, kElements, nsuprt);
  std::printf("machine:    %s\n", analysisbench::machine().c_str());
  std::printf("compiler:   %s\n", analysisbench::compiler().c_str());
  std::printf("build type: %s\n", INCREMENT_BENCH_BUILD_TYPE);
  std::printf("iterations per increment:");
  for (const std::int32_t k : steps.iterations_per_increment) std::printf(" %d", k);
  std::printf("  (%zu iterations)\n", n);
  std::printf("median per iteration: %10.3f ms  (first pass %.3f, SOLVE1 %.3f, second pass %.3f ms)\n", it * 1e3,
              median(steps.first) * 1e3, median(steps.solve_times) * 1e3, median(steps.second) * 1e3);
  std::printf("median ENDINC per increment: %.3f ms\n", median(steps.end) * 1e3);
  std::printf("floor per iteration:  %10.3f ms  (2 record passes of %.3f ms, median of %zu; %.3g multiply-adds at "
              "%.3g/s, single-threaded dgemm of order 600)\n",
              floor * 1e3, pass_floor * 1e3, steps.floor_pass.size(), madds, rate);
  std::printf("ratio iteration/floor: %.2f (target at most 3)\n", it / floor);
  for (const std::int32_t k : steps.iterations_per_increment) {
    if (k < 5 || k > 8) std::printf("note: an increment took %d iterations, outside 5-8\n", k);
  }
  return 0;
}
