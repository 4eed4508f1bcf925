#pragma once
// The spread of a set of figures (ratios of pairs, times): the extremes and
// the quartiles, so a result is read as a range and never as one lucky number.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Spread {
  double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
  std::size_t count = 0;
};

inline double Quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, sorted.size() - 1);
  return sorted[low] + (sorted[high] - sorted[low]) * (at - static_cast<double>(low));
}

inline Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.count = values.size();
  spread.min = values.front();
  spread.q1 = Quantile(values, 0.25);
  spread.median = Quantile(values, 0.5);
  spread.q3 = Quantile(values, 0.75);
  spread.max = values.back();
  return spread;
}

// "1.213 (quartiles 1.190-1.240, range 1.150-1.300, 15 pairs)"
inline std::string Describe(const Spread& s, const char* what = "pairs") {
  char line[160];
  std::snprintf(line, sizeof line, "%.3f (quartiles %.3f-%.3f, range %.3f-%.3f, %zu %s)", s.median, s.q1, s.q3, s.min,
                s.max, s.count, what);
  return line;
}

}  // namespace bench
