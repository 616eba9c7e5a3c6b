/*
 * Groups texts by an optional key and condenses lists of numbers into a mean with standard
 * deviation or into box plot figures. TextGroups stores positions, not values, so the vector given
 * to ValuesOf must follow the order of the keys it was built from. Summarize and Box drop NaN and
 * infinities first, so their counts cover finite values alone.
 */
#include "lexidrift/TextGroups.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace lexidrift {

namespace {

// A sum with the low-order bits its additions lose carried along (Neumaier's compensation), so
// that the mean of thousands of values is as close as a double can be.
class CompensatedSum {
 public:
  void Add(double value) {
    const double next = sum_ + value;
    // Subtracting from the larger operand recovers what the smaller one lost: for 1e16 + 1, sum_
    // stays 1e16 and lost_ gains 1.
    lost_ += std::abs(sum_) >= std::abs(value) ? (sum_ - next) + value : (value - next) + sum_;
    sum_ = next;
  }
  double Value() const { return sum_ + lost_; }

 private:
  double sum_ = 0;
  double lost_ = 0;
};

std::vector<double> Finite(const std::vector<double>& values) {
  std::vector<double> finite;
  finite.reserve(values.size());
  for (const double value : values) {
    if (std::isfinite(value)) finite.push_back(value);
  }
  return finite;
}

}  // namespace

GroupSummary Summarize(const std::vector<double>& values) {
  const std::vector<double> finite = Finite(values);
  GroupSummary summary;
  summary.count = finite.size();
  if (finite.empty()) return summary;
  const auto n = static_cast<double>(finite.size());
  CompensatedSum sum;
  for (const double value : finite) sum.Add(value);
  const double mean = sum.Value() / n;
  summary.mean = mean;
  // One value has a mean but no spread: n - 1 would be 0 below.
  if (finite.size() < 2) return summary;
  // Two passes: the squares of the deviations from the mean, less what the mean's own rounding
  // leaves in their sum.
  CompensatedSum squares;
  CompensatedSum deviations;
  for (const double value : finite) {
    const double deviation = value - mean;
    squares.Add(deviation * deviation);
    deviations.Add(deviation);
  }
  const double rest = deviations.Value();
  // Rounding could push the difference just below zero, and the root would then be NaN. For 1, 2,
  // 3, 4 the squares sum to 5, giving a variance of 5 / 3.
  const double variance = std::max(0.0, (squares.Value() - rest * rest / n) / (n - 1));
  summary.sd = std::sqrt(variance);
  return summary;
}

// Interpolates linearly between neighbours. `sorted` must be ascending and not empty, as size() -
// 1 would wrap, and p lie in 0 to 1. For 1, 2, 3, 4 and p = 0.25, h is 0.75 and the result 1.75.
double Quantile(const std::vector<double>& sorted, double p) {
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto below = static_cast<std::size_t>(std::floor(h));
  if (below + 1 >= sorted.size()) return sorted.back();
  const double fraction = h - static_cast<double>(below);
  return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

std::optional<BoxSummary> Box(std::vector<double> values) {
  values = Finite(values);
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  BoxSummary box;
  box.count = values.size();
  box.min = values.front();
  box.max = values.back();
  box.q1 = Quantile(values, 0.25);
  box.median = Quantile(values, 0.5);
  box.q3 = Quantile(values, 0.75);
  const double reach = 1.5 * (box.q3 - box.q1);
  const double low = box.q1 - reach;
  const double high = box.q3 + reach;
  // Starting at the quartiles keeps the whiskers from ending inside the box: for 1, 1, 1, 100, q3
  // is 25.75 and 100 an outlier, so highWhisker stays 25.75 though the largest value kept is 1.
  box.lowWhisker = box.q1;
  box.highWhisker = box.q3;
  for (const double value : values) {
    if (value < low || value > high) {
      box.outliers.push_back(value);
    } else {
      box.lowWhisker = std::min(box.lowWhisker, value);
      box.highWhisker = std::max(box.highWhisker, value);
    }
  }
  return box;
}

TextGroups::TextGroups(const std::vector<std::optional<std::string>>& keys) {
  // The map puts the groups in key order, and the ascending loop does so for each group's members.
  std::map<std::string, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i]) {
      byKey[*keys[i]].push_back(i);
    } else {
      ++ungrouped_;
    }
  }
  groups_.reserve(byKey.size());
  for (auto& [key, members] : byKey) groups_.push_back({key, std::move(members)});
}

std::vector<double> TextGroups::ValuesOf(std::size_t group,
                                         const std::vector<std::optional<double>>& values) const {
  std::vector<double> found;
  for (const std::size_t member : groups_[group].members) {
    // A position past the end of `values` counts as a missing value.
    if (member < values.size() && values[member] && std::isfinite(*values[member])) {
      found.push_back(*values[member]);
    }
  }
  return found;
}

}  // namespace lexidrift
