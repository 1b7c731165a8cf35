// What the benchmarks of the analysis' iterations share: the model at the limits (100 piles of 100
// elements, every pile its own support, soil curves that yield so that every increment takes several
// iterations, no result prints; without interaction, or with the interaction of the four nearest piles),
// the steps of every iteration timed through the driver's IterationSteps, the floor of the run's work
// measured beside it (bench/work_floor.hpp), the message log of the in-process run, the BLAS held to one
// thread, and the lines that name the machine and the compiler in a report.
//
// A measured run (measure_run): the model's files written into a fresh directory, then in it the run
// control's road up to the pile records (the start-up, with MINDL1 when there is interaction) and the
// load-vector driver, in-process, with the steps of every iteration timed. Its floor, from the bytes on
// the run's files and the rates measured in the same run (samples before the first load vector and one at
// every increment end, before ENDINC; their time is left out of the run's):
// - start-up: the input files read, the pile records and MINDL.11 written once;
// - per pass over the piles: the pile records read and written once; the first pass of an iteration that
//   takes the interaction sums reads MINDL.11 besides, at the rate of the pread calls (the run reads the
//   file through the system at every such iteration);
// - SOLVE1: a Cholesky solve of order 6 NSUPRT; when the run has a superstructure, the first iteration's
//   also the matrix interface file read once (the first build forms the blocks and holds them);
// - per increment end: one pass over the pile records;
// - at the end: the listing, the message log and the interface output file written once.
// Ratios: the whole run (start-up and driver) against the whole floor; per iteration the median of the
// iterations' time over their own floors, and so for each phase, SOLVE1 against the Cholesky solve.
#pragma once

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_summary.hpp"
#include "bench/work_floor.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/mindlin.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace analysisbench {

using workfloor::Clock;
using workfloor::seconds_since;
inline double median(std::vector<double> v) { return workfloor::median_of(std::move(v)); }

// ---- the model ------------------------------------------------------------------------------------------

inline constexpr std::int32_t kPiles = 100;
inline constexpr std::int32_t kElements = 100;
inline constexpr double kPileLength = 50.0;
inline constexpr double kSpacing = 6.0;
// With interaction: piles 60 apart, each seeing the whole length of its nearest neighbours (at most
// sqrt(60^2 + 50^2) = 78.1 away) within 80, and none of the piles on the diagonals (84.9 away): four
// neighbours for a pile inside the grid, about 3.6 million interaction entries in all.
inline constexpr double kInteractionSpacing = 60.0;
inline constexpr const char* kInteractionDistance = "80.0";

// A curve that starts with slope k and bends over to the ultimate stress pu: pu tanh(k d / pu), at
// displacements from 1e-4 to 2 units either side of the origin (and flat far out), 23 slots.
inline void yielding_curve(testsupport::SoilCurve& c, std::array<double, 3>& top, std::array<double, 3>& slope,
                           std::array<double, 3>& low, std::size_t column, double k, double pu) {
  static constexpr std::array<double, 11> d = {1e-4, 3e-4, 1e-3, 2e-3, 4e-3, 8e-3, 0.016, 0.032, 0.1, 0.5, 100.0};
  c.count = testsupport::kSoilSlots;
  c.origin = 12;
  for (std::size_t j = 1; j <= 11; ++j) {
    const double s = pu * std::tanh(k * d[j - 1] / pu);
    c.disp[11 + j] = d[j - 1];
    c.stress[11 + j] = s;
    c.disp[11 - j] = -d[j - 1];
    c.stress[11 - j] = -s;
  }
  top[column] = pu;
  slope[column] = k;
  low[column] = -pu;
}

// The piles on a 10 x 10 grid of spacing `spacing`, one load vector of a lateral and vertical load on
// every pile head in three increments (load factors 0.6, 0.8, 1.0), under the title `title`.
inline solvetest::LinearModel limit_model(const std::string& title, double spacing = kSpacing) {
  solvetest::LinearModel m;
  m.title = title;
  const double D = m.section.D;
  const double A = solvetest::kModelPi / 4.0 * D * D;
  testsupport::SoilCurveSet c;
  auto& s = c.summary;
  yielding_curve(c.py, s[0], s[1], s[2], 0, m.springs.k_lat / D, 35.0);
  yielding_curve(c.tz, s[0], s[1], s[2], 1, m.springs.k_ax / (solvetest::kModelPi * D), 1.0e4);
  yielding_curve(c.qz, s[0], s[1], s[2], 2, m.springs.k_tip / A, 1.0e5);
  s[2][0] = 0.0;
  m.curves = c;
  for (std::int32_t i = 0; i < kPiles; ++i) {
    const double x = spacing * (i % 10), y = spacing * (i / 10);
    m.piles.push_back(solvetest::vertical_pile(x, y, 0.0, kPileLength, kElements));
  }
  solvetest::ModelLoadVector v;
  v.label = "LATERAL AND VERTICAL LOAD ON EVERY PILE";
  for (std::int32_t i = 1; i <= kPiles; ++i) v.loads.push_back({i, {250.0, 100.0, 1500.0, 0.0, 0.0, 0.0}});
  v.increments.resize(3);
  for (std::size_t k = 0; k < 3; ++k) {
    v.increments[k].qtot = 0.6 + 0.2 * static_cast<double>(k);
    v.increments[k].conv = 1e-4;
  }
  m.vectors = {v};
  return m;
}

// The same piles kInteractionSpacing apart with interaction between different piles (INTER 1) within
// kInteractionDistance.
inline solvetest::LinearModel interaction_model(const std::string& title) {
  solvetest::LinearModel m = limit_model(title, kInteractionSpacing);
  m.inter = 1;
  m.distin = kInteractionDistance;
  return m;
}

// ---- the timed steps ------------------------------------------------------------------------------------

// The first pass, SOLVE1 and the second pass of every iteration timed, whether the first pass takes the
// interaction sums (reading MINDL.11), and the iterations of every increment counted at its end.
class PhaseTimedSteps : public terlan::IterationSteps {
 public:
  std::vector<double> first, solve_times, second;
  std::vector<bool> interaction_sums;
  std::vector<std::int32_t> iterations_per_increment;

  void first_pass(terlan::TerlanContext& ctx) override {
    interaction_sums.push_back(ctx.rc().SUBMODE == 2);
    const auto t0 = Clock::now();
    terlan::IterationSteps::first_pass(ctx);
    first.push_back(seconds_since(t0));
  }
  void solve(terlan::TerlanContext& ctx) override {
    const auto t0 = Clock::now();
    terlan::IterationSteps::solve(ctx);
    solve_times.push_back(seconds_since(t0));
  }
  void second_pass(terlan::TerlanContext& ctx) override {
    const auto t0 = Clock::now();
    terlan::IterationSteps::second_pass(ctx);
    second.push_back(seconds_since(t0));
  }
  void end_increment(terlan::TerlanContext& ctx) override {
    iterations_per_increment.push_back(ctx.rc().IT);
    terlan::IterationSteps::end_increment(ctx);
  }

  // The time of each whole iteration: its three steps.
  std::vector<double> iterations() const {
    const std::size_t n = std::min({first.size(), solve_times.size(), second.size()});
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = first[i] + solve_times[i] + second[i];
    return t;
  }
};

// ---- the run --------------------------------------------------------------------------------------------

inline constexpr std::int32_t kLogUnit = 6;

// The message log "TERLAN.MLG" opened new on unit 6 in the working directory, the messages on it as the
// run sets them up; false when it cannot be opened.
inline bool open_message_log(frame::FrameContext& fc) {
  platform::OpenRequest log;
  log.path = "TERLAN.MLG";
  log.status = "NEW";
  if (fc.io.open(kLogUnit, log) != 0) return false;
  frame::MESSAG(fc, kLogUnit, 5, 2);
  return true;
}

// The message log as the run left it (flushed first).
inline std::string message_log(frame::FrameContext& fc) {
  fc.io.flush(kLogUnit);
  std::ifstream in("TERLAN.MLG");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the run ended as a normal run does: program end code 0 and the normal exit in its log.
inline bool normal_exit(std::int32_t code, const std::string& mlg) {
  return code == 0 && mlg.find(" NORMAL EXIT FROM TERLAN") != std::string::npos;
}

// ---- the report -----------------------------------------------------------------------------------------

inline std::string machine() {
  std::string cpu;
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) cpu = line.substr(colon + 2);
      break;
    }
  }
  utsname u{};
  std::string system = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release + " " + u.machine : "unknown";
  return (cpu.empty() ? std::string("unknown processor") : cpu) + ", " + system;
}

inline std::string compiler() {
#if defined(__clang__)
  return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("g++ ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

// The process once more with the BLAS held to one thread, when nothing says how many it may use (the
// library reads the setting when it is loaded). `program` names the benchmark in the line of a failure.
inline void single_threaded_blas(char** argv, const char* program) {
  if (std::getenv("OPENBLAS_NUM_THREADS") || std::getenv("OMP_NUM_THREADS")) return;
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  setenv("OMP_NUM_THREADS", "1", 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "%s: cannot start again with one BLAS thread: %s\n", program, std::strerror(errno));
  std::exit(1);
}

// ---- a measured run ---------------------------------------------------------------------------------------

// The phases timed at every iteration, with a floor sample and the time of ENDINC at every increment end.
class MeasuredSteps : public PhaseTimedSteps {
 public:
  MeasuredSteps(workfloor::ByteProbe& bytes, workfloor::CholeskySolve& cholesky, workfloor::FloorSamples& samples)
      : bytes_(bytes), cholesky_(cholesky), samples_(samples) {}

  std::vector<double> end;
  double floor_seconds = 0.0;  // spent on the floor's samples inside the driver

  void end_increment(terlan::TerlanContext& ctx) override {
    const auto f0 = Clock::now();
    samples_.measure(bytes_, cholesky_, 1, false);
    floor_seconds += seconds_since(f0);
    const auto t0 = Clock::now();
    PhaseTimedSteps::end_increment(ctx);
    end.push_back(seconds_since(t0));
  }

 private:
  workfloor::ByteProbe& bytes_;
  workfloor::CholeskySolve& cholesky_;
  workfloor::FloorSamples& samples_;
};

// One run to measure: the model, the files the run needs besides the model's four (written into the
// directory after them), the files it reads at every iteration besides the pile records and MINDL.11, and
// those it reads once more at its first iteration (the matrix interface file, whose blocks the first
// build of the interface equations forms and holds for the run).
struct RunSpec {
  solvetest::LinearModel model;
  void (*more_files)(const std::string& dir, const solvetest::LinearModel& model) = nullptr;
  std::vector<std::string> read_every_iteration;
  std::vector<std::string> read_at_first_iteration = {};
};

// Times and floors of one run (seconds, bytes, bytes per second).
struct RunFigures {
  std::vector<std::int32_t> iterations_per_increment;
  std::int32_t nsuprt = 0;
  double startup = 0.0, driver = 0.0, whole = 0.0;
  double first = 0.0, solve = 0.0, second = 0.0, iteration = 0.0, end = 0.0;  // medians
  std::uintmax_t record_bytes = 0, mindlin_bytes = 0, input_bytes = 0, output_bytes = 0, solve_bytes = 0;
  std::uintmax_t first_solve_bytes = 0;  // read by the first iteration's SOLVE1 besides
  double new_file_rate = 0.0, rewrite_rate = 0.0, read_rate = 0.0, cholesky = 0.0;
  double mindlin_rate = 0.0;  // the rate MINDL.11 is charged at in each iteration that sums it
  double pass_floor = 0.0, solve_floor = 0.0, startup_floor = 0.0, iteration_floor = 0.0, whole_floor = 0.0;
  double whole_ratio = 0.0, iteration_ratio = 0.0, first_ratio = 0.0, solve_ratio = 0.0, second_ratio = 0.0;
};

[[noreturn]] inline void run_failed(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

// The bytes on an open unit of the run (its buffer written out first).
inline std::uintmax_t unit_bytes(frame::FrameContext& fc, std::int32_t unit) {
  if (!fc.io.is_open(unit)) return 0;
  fc.io.flush(unit);
  struct stat st {};
  if (fstat(fc.io.descriptor(unit), &st) != 0) return 0;
  return static_cast<std::uintmax_t>(st.st_size);
}

inline std::uintmax_t files_bytes(const std::vector<std::string>& paths) {
  std::uintmax_t n = 0;
  for (const std::string& p : paths) n += workfloor::file_bytes(p);
  return n;
}

// The order of the interface equations: the supports of the superstructure, else every pile with IFIX 0
// or its own number.
inline std::int32_t support_count(const terlan::RUNCOM& rc) {
  if (rc.JACK != 0) return rc.NSUPRT;
  std::int32_t n = 0;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.IFIX(i) == 0 || rc.IFIX(i) == i) ++n;
  }
  return n;
}

// The run of `spec` in the fresh directory `work` (removed afterwards unless `keep`), with
// `floor_samples` samples of each floor measurement before the driver. A run that does not end normally
// ends the benchmark, naming `program`.
inline RunFigures measure_run(const std::string& work, const RunSpec& spec, int floor_samples, bool keep,
                              const char* program) {
  namespace fs = std::filesystem;
  fs::create_directories(work);
  const fs::path old = fs::current_path();
  solvetest::write_linear_model(work, spec.model);
  if (spec.more_files) spec.more_files(work, spec.model);
  fs::current_path(work);
  const std::vector<std::string> inputs = [&] {
    std::vector<std::string> v = {"TERLAN.INP", "PILE.07", "SOIL.10", "LOAD.09"};
    v.insert(v.end(), spec.read_every_iteration.begin(), spec.read_every_iteration.end());
    v.insert(v.end(), spec.read_at_first_iteration.begin(), spec.read_at_first_iteration.end());
    return v;
  }();

  RunFigures r;
  frame::FrameContext fc;
  auto ctx = std::make_unique<terlan::TerlanContext>(fc);
  terlan::set_run_constants(*ctx);
  if (!open_message_log(fc)) run_failed(program, "cannot open the message log in " + work);
  workfloor::ByteProbe bytes(work);
  workfloor::FloorSamples samples;
  std::unique_ptr<workfloor::CholeskySolve> cholesky;
  std::unique_ptr<MeasuredSteps> steps;
  std::int32_t code = -9999;
  try {
    // TERLA1's road up to the driver: the run control, then the interaction values.
    const auto t0 = Clock::now();
    terlan::run_to_pile_records(*ctx);
    terlan::RUNCOM& rc = ctx->rc();
    if (rc.INTER > 0) {
      terlan::MINDL1(*ctx);
      terlan::RUNTRC(*ctx, 4, rc.KZERO, rc.KZERO);
    }
    r.startup = seconds_since(t0);
    if (rc.INTER < 0 || rc.IFRC != 0 || rc.IPRT1 != 0) {
      run_failed(program, "the model asks for kept interaction values, point forces or summaries");
    }
    r.record_bytes = unit_bytes(fc, rc.NFOLD);
    r.mindlin_bytes = rc.INTER != 0 ? unit_bytes(fc, rc.nftab.NF11) : 0;
    cholesky = std::make_unique<workfloor::CholeskySolve>(6 * support_count(rc));
    samples.measure(bytes, *cholesky, floor_samples, true);
    steps = std::make_unique<MeasuredSteps>(bytes, *cholesky, samples);
    const auto t1 = Clock::now();
    try {
      terlan::INCDRV(*ctx, *steps);
    } catch (const platform::ProgramEnd&) {
      r.driver = seconds_since(t1) - steps->floor_seconds;
      throw;
    }
  } catch (const platform::ProgramEnd& e) {
    code = e.code();
  }
  r.nsuprt = ctx->rc().NSUPRT;
  const std::string mlg = message_log(fc);
  r.input_bytes = files_bytes(inputs);
  r.solve_bytes = files_bytes(spec.read_every_iteration);
  r.first_solve_bytes = files_bytes(spec.read_at_first_iteration);
  r.output_bytes = files_bytes({"TERLAN.LIS", "TERLAN.MLG", "INTERF.15"});
  fs::current_path(old);
  if (!normal_exit(code, mlg) || !steps) {
    run_failed(program, "the analysis ended with code " + std::to_string(code) + "; message log in " + work + ":\n" +
                            mlg);
  }
  if (!keep) fs::remove_all(work);

  const MeasuredSteps& s = *steps;
  r.iterations_per_increment = s.iterations_per_increment;
  r.new_file_rate = samples.new_file_rate();
  r.rewrite_rate = samples.rewrite_rate();
  r.read_rate = samples.read_rate();
  r.cholesky = samples.cholesky_seconds();
  const auto rec = static_cast<double>(r.record_bytes);
  r.pass_floor = rec / r.read_rate + rec / r.rewrite_rate;
  r.solve_floor = r.cholesky + static_cast<double>(r.solve_bytes) / r.read_rate;
  r.mindlin_rate = samples.pread_rate();
  const double mindlin_read = static_cast<double>(r.mindlin_bytes) / r.mindlin_rate;
  r.startup_floor = static_cast<double>(r.input_bytes) / r.read_rate +
                    (rec + static_cast<double>(r.mindlin_bytes)) / r.new_file_rate;

  const std::vector<double> it = s.iterations();
  std::vector<double> floors(it.size()), per_iteration(it.size()), per_first(it.size());
  double iterations_floor = 0.0;
  for (std::size_t i = 0; i < it.size(); ++i) {
    const double first_floor = r.pass_floor + (s.interaction_sums[i] ? mindlin_read : 0.0);
    floors[i] = first_floor + r.solve_floor + r.pass_floor +
                (i == 0 ? static_cast<double>(r.first_solve_bytes) / r.read_rate : 0.0);
    iterations_floor += floors[i];
    per_iteration[i] = it[i] / floors[i];
    per_first[i] = s.first[i] / first_floor;
  }
  r.driver = r.driver > 0.0 ? r.driver : 0.0;
  r.whole = r.startup + r.driver;
  r.whole_floor = r.startup_floor + iterations_floor +
                  static_cast<double>(s.end.size()) * r.pass_floor +
                  static_cast<double>(r.output_bytes) / r.new_file_rate;
  r.first = median(s.first);
  r.solve = median(s.solve_times);
  r.second = median(s.second);
  r.iteration = median(it);
  r.end = median(s.end);
  r.iteration_floor = median(floors);
  r.whole_ratio = r.whole / r.whole_floor;
  r.iteration_ratio = median(per_iteration);
  r.first_ratio = median(per_first);
  r.solve_ratio = r.solve / r.solve_floor;
  r.second_ratio = r.second / r.pass_floor;
  return r;
}

// The lines of one measured run.
inline void print_run(const char* name, int repetition, const RunFigures& r) {
  std::printf("%s, repetition %d: %d supports, iterations per increment:", name, repetition, r.nsuprt);
  for (const std::int32_t k : r.iterations_per_increment) std::printf(" %d", k);
  std::printf("\n  whole run %8.3f s (start-up %.3f, driver %.3f), floor %.3f s: %.2f\n", r.whole, r.startup, r.driver,
              r.whole_floor, r.whole_ratio);
  std::printf("  per iteration %9.3f ms (first pass %.3f, SOLVE1 %.3f, second pass %.3f ms), floor %.3f ms: %.2f\n",
              r.iteration * 1e3, r.first * 1e3, r.solve * 1e3, r.second * 1e3, r.iteration_floor * 1e3,
              r.iteration_ratio);
  std::printf("  first pass %.2f, SOLVE1 %.2f, second pass %.2f of their floors; ENDINC %.3f ms per increment\n",
              r.first_ratio, r.solve_ratio, r.second_ratio, r.end * 1e3);
  std::printf("  floor: pile records %.1f MB per pass, MINDL.11 %.1f MB, read at every iteration %.1f MB, at the "
              "first %.1f MB, inputs %.1f MB, outputs %.1f MB; new file %.2f GB/s, rewrite %.2f GB/s, read %.2f GB/s; "
              "Cholesky solve of order %d %.3f ms\n",
              static_cast<double>(r.record_bytes) * 1e-6, static_cast<double>(r.mindlin_bytes) * 1e-6,
              static_cast<double>(r.solve_bytes) * 1e-6, static_cast<double>(r.first_solve_bytes) * 1e-6,
              static_cast<double>(r.input_bytes) * 1e-6,
              static_cast<double>(r.output_bytes) * 1e-6, r.new_file_rate * 1e-9, r.rewrite_rate * 1e-9,
              r.read_rate * 1e-9, 6 * r.nsuprt, r.cholesky * 1e3);
  if (r.mindlin_bytes > 0) {
    std::printf("  MINDL.11 read at every iteration that sums it, charged at %.2f GB/s (pread)\n",
                r.mindlin_rate * 1e-9);
  }
}

// The ratio lines of the runs of one case over the repetitions.
inline void print_ratios(const char* name, const std::vector<RunFigures>& runs, const char* whole_target,
                         const char* solve_target) {
  const auto line = [&](const std::string& label, double RunFigures::*field, const char* target) {
    std::vector<double> v;
    for (const RunFigures& r : runs) v.push_back(r.*field);
    std::printf("%s%s\n", benchratio::format_ratio_line(label + " (" + name + ")", benchratio::summarise(v)).c_str(),
                target ? target : "");
  };
  line("whole run/floor", &RunFigures::whole_ratio, whole_target);
  line("iteration/floor", &RunFigures::iteration_ratio, whole_target);
  line("first pass/floor", &RunFigures::first_ratio, nullptr);
  line("SOLVE1/Cholesky", &RunFigures::solve_ratio, solve_target);
  line("second pass/floor", &RunFigures::second_ratio, nullptr);
}

// The number N of --benchmark_repetitions=N (or --benchmark_repetitions N) at argv[i], advancing i past
// it; 0 when argv[i] is another option, -1 when the number is missing or not 1 to 1000.
inline int repetitions_option(int argc, char** argv, int& i) {
  const std::string a = argv[i];
  const std::string flag = "--benchmark_repetitions";
  std::string value;
  if (a == flag) {
    if (i + 1 >= argc) return -1;
    value = argv[++i];
  } else if (a.rfind(flag + "=", 0) == 0) {
    value = a.substr(flag.size() + 1);
  } else {
    return 0;
  }
  const int n = std::atoi(value.c_str());
  return n >= 1 && n <= 1000 ? n : -1;
}

// The options of both analysis benchmarks: N runs of each case, M samples of each floor measurement before
// the driver, the folder of the work directories (default $TMPDIR, else /tmp) and whether they are kept.
struct RunOptions {
  int runs = 1;
  int samples = 7;
  std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
  }();
  bool keep = false;
};

// Takes the option at argv[i] (--benchmark_repetitions, --repetitions, --dir, --keep) into `o`, advancing
// i past its value: 1 when it was one of them, 0 when argv[i] is another option, -1 when its value is
// missing or out of range.
inline int run_option(int argc, char** argv, int& i, RunOptions& o) {
  const std::string a = argv[i];
  const int runs = repetitions_option(argc, argv, i);
  if (runs != 0) {
    if (runs > 0) o.runs = runs;
    return runs > 0 ? 1 : -1;
  }
  if (a == "--keep") {
    o.keep = true;
  } else if (a == "--dir" && i + 1 < argc) {
    o.dir = argv[++i];
  } else if (a == "--repetitions" && i + 1 < argc) {
    const int n = std::atoi(argv[++i]);
    if (n < 1 || n > 1000) return -1;
    o.samples = n;
  } else {
    return 0;
  }
  return 1;
}

}  // namespace analysisbench
