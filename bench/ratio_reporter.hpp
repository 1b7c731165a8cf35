// Ratios of one benchmark's time to another's, measured in the same run, for the Google Benchmark programs
// of bench/.
//
// Each ratio is formed per repetition: repetition i of the measured case divided by repetition i of its
// baseline (time per iteration, wall clock). The line printed after the table gives the median of these
// pairs with their minimum and maximum:
//
//   ratio engine/snprintf: median 0.52 (min 0.49, max 0.57) over 5 repetitions
//
// Without --benchmark_repetitions there is one pair, and min = max = median.
//
// The aggregate-only flags. Google Benchmark hands a reporter only the mean/median/stddev rows when
// --benchmark_report_aggregates_only or --benchmark_display_aggregates_only is set, and those rows cannot
// be paired. So the flags are read here from the command line (and from their environment variables, as
// the library does) and every benchmark is registered with an explicit aggregation mode that lets the
// display reporter see every repetition; this reporter then leaves the repetition rows out of the table
// itself, so the table looks as the flag asks, and the ratio is still formed from the repetitions. The
// file reporter (--benchmark_out) keeps the library's behaviour: aggregates only under
// --benchmark_report_aggregates_only.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/ratio_summary.hpp"

namespace benchratio {

// A flag value as Google Benchmark reads it: no value or anything but 0/f/n/false/no/off means true.
inline bool truthy(std::string_view v) {
  if (v.empty()) return true;
  std::string s(v);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !(s == "0" || s == "f" || s == "n" || s == "false" || s == "no" || s == "off");
}

// The two aggregate-only settings of this command line (the last occurrence of a flag wins; the
// environment variable gives the default).
struct AggregateFlags {
  bool report_only = false;   // --benchmark_report_aggregates_only: table and output file
  bool display_only = false;  // --benchmark_display_aggregates_only: table only

  static AggregateFlags from_args(int argc, char** argv) {
    AggregateFlags f;
    if (const char* e = std::getenv("BENCHMARK_REPORT_AGGREGATES_ONLY")) f.report_only = truthy(e);
    if (const char* e = std::getenv("BENCHMARK_DISPLAY_AGGREGATES_ONLY")) f.display_only = truthy(e);
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      auto match = [&a](std::string_view flag, bool& out) {
        if (a.substr(0, flag.size()) != flag) return;
        const std::string_view rest = a.substr(flag.size());
        if (rest.empty()) out = true;
        else if (rest.front() == '=') out = truthy(rest.substr(1));
      };
      match("--benchmark_report_aggregates_only", f.report_only);
      match("--benchmark_display_aggregates_only", f.display_only);
    }
    return f;
  }
  bool table_aggregates_only() const { return report_only || display_only; }

  // The benchmark's own mode overrides both flags: the table sees every repetition, the output file gets
  // aggregates only when --benchmark_report_aggregates_only asks for it.
  void apply(benchmark::internal::Benchmark* b) const {
    if (report_only) b->ReportAggregatesOnly(true);
    b->DisplayAggregatesOnly(false);
  }
};

struct RatioSpec {
  std::string label;     // printed after "ratio ", e.g. "engine/snprintf (format_output)"
  std::string measured;  // benchmark name of the measured case
  std::string baseline;  // benchmark name of its baseline
};

// Console table as usual (aggregate rows only when a flag asks for them), and the ratio lines after it.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(AggregateFlags flags, std::vector<RatioSpec> ratios)
      : benchmark::ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        flags_(flags),
        ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      const bool repetition = r.run_type == Run::RT_Iteration;
      if (repetition && !r.error_occurred && r.iterations > 0) {
        // Seconds per iteration, whatever the time unit of the benchmark.
        seconds_[r.benchmark_name()][r.repetition_index] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
      }
      // With fewer than two repetitions there are no aggregate rows, and the library shows the run itself.
      if (repetition && flags_.table_aggregates_only() && r.repetitions > 1) continue;
      shown.push_back(r);
    }
    if (!shown.empty()) benchmark::ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    for (const RatioSpec& spec : ratios_) {
      const auto m = seconds_.find(spec.measured);
      const auto b = seconds_.find(spec.baseline);
      std::vector<double> pairs;
      if (m != seconds_.end() && b != seconds_.end()) {
        for (const auto& [rep, t] : m->second) {
          const auto base = b->second.find(rep);
          if (base != b->second.end() && base->second > 0.0) pairs.push_back(t / base->second);
        }
      }
      if (pairs.empty()) {
        out << "ratio " << spec.label << ": not measured (" << spec.measured << " or " << spec.baseline
            << " did not run)\n";
      } else {
        out << format_ratio_line(spec.label, summarise(std::move(pairs))) << "\n";
      }
    }
    out.flush();
  }

 private:
  AggregateFlags flags_;
  std::vector<RatioSpec> ratios_;
  std::map<std::string, std::map<std::int64_t, double>> seconds_;  // name -> repetition -> s/iteration
};

}  // namespace benchratio
