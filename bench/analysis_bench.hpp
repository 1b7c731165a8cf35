// What the benchmarks of the analysis' iterations share: the model at the limits (100 piles of 100
// elements, every pile its own support, no interaction, soil curves that yield so that every increment
// takes several iterations, no result prints), the steps of every iteration timed through the driver's
// IterationSteps, the message log of the in-process run, the BLAS held to one thread, and the lines that
// name the machine and the compiler in a report.
#pragma once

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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace analysisbench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- the model ------------------------------------------------------------------------------------------

inline constexpr std::int32_t kPiles = 100;
inline constexpr std::int32_t kElements = 100;
inline constexpr double kPileLength = 50.0;
inline constexpr double kSpacing = 6.0;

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

// The piles on a 10 x 10 grid of spacing kSpacing, one load vector of a lateral and vertical load on
// every pile head in three increments (load factors 0.6, 0.8, 1.0), under the title `title`.
inline solvetest::LinearModel limit_model(const std::string& title) {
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
    const double x = kSpacing * (i % 10), y = kSpacing * (i / 10);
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

// ---- the timed steps ------------------------------------------------------------------------------------

// The first pass, SOLVE1 and the second pass of every iteration timed, and the iterations of every
// increment counted at its end.
class PhaseTimedSteps : public terlan::IterationSteps {
 public:
  std::vector<double> first, solve_times, second;
  std::vector<std::int32_t> iterations_per_increment;

  void first_pass(terlan::TerlanContext& ctx) override {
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

}  // namespace analysisbench
