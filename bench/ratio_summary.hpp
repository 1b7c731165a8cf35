// The summary of a ratio formed once per repetition: its median (the mean of the middle two for an even
// count), minimum and maximum, and the line that prints them, e.g.
//
//   ratio engine/snprintf: median 0.52 (min 0.49, max 0.57) over 5 repetitions
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace benchratio {

struct RatioSummary {
  double median = 0.0;
  double min = 0.0;
  double max = 0.0;
  std::size_t count = 0;
};

// Median (mean of the middle two for an even count), minimum and maximum of a non-empty list.
inline RatioSummary summarise(std::vector<double> v) {
  RatioSummary s;
  s.count = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  s.min = v.front();
  s.max = v.back();
  return s;
}

inline std::string format_ratio_line(std::string_view label, const RatioSummary& s) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "ratio %.*s: median %.2f (min %.2f, max %.2f) over %zu repetition%s",
                static_cast<int>(label.size()), label.data(), s.median, s.min, s.max, s.count,
                s.count == 1 ? "" : "s");
  return buf;
}

}  // namespace benchratio
