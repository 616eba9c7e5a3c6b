#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lexidrift {

/// The mean and spread of a group's values of one measure. The standard deviation is the
/// sample's (divided by n - 1): none for fewer than two values.
struct GroupSummary {
  std::size_t count = 0;  // the values summed up (texts with the value known and not NA)
  std::optional<double> mean;
  std::optional<double> sd;
};

/// What a box plot draws of a group's values. The quartiles interpolate linearly between the
/// sorted values (Hyndman and Fan's definition 7, the default of R's quantile() and of
/// spreadsheets' QUARTILE.INC): the p-quantile of x(1) <= ... <= x(n) lies at position
/// h = (n - 1)p + 1, x(floor h) + (h - floor h)(x(floor h + 1) - x(floor h)). The whiskers reach
/// the most extreme values within 1.5 interquartile ranges of the box; the values beyond are
/// outliers.
struct BoxSummary {
  std::size_t count = 0;
  double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
  double lowWhisker = 0, highWhisker = 0;
  std::vector<double> outliers;  // ascending
};

/// The mean and sample standard deviation of `values`; NaN and infinite values are left out.
GroupSummary Summarize(const std::vector<double>& values);

/// The p-quantile (0 <= p <= 1) of `sorted` (ascending, not empty) by definition 7.
double Quantile(const std::vector<double>& sorted, double p);

/// The box of `values` (NaN and infinite values left out); none when no value is left.
std::optional<BoxSummary> Box(std::vector<double> values);

/// Texts put into groups by a key each: the groups in ascending order of their keys (compared
/// byte by byte, so UTF-8 keys go in code-point order), each with its texts in their order.
/// A text without a key is in no group.
class TextGroups {
 public:
  explicit TextGroups(const std::vector<std::optional<std::string>>& keys);

  std::size_t Count() const { return groups_.size(); }
  const std::string& Key(std::size_t group) const { return groups_[group].key; }
  /// The indexes (into the keys given) of the group's texts, ascending.
  const std::vector<std::size_t>& Members(std::size_t group) const {
    return groups_[group].members;
  }
  /// The texts without a key.
  std::size_t Ungrouped() const { return ungrouped_; }

  /// The group's values among `values` (one a text, as the keys were given; none where unknown
  /// or NA), in the order of its texts.
  std::vector<double> ValuesOf(std::size_t group,
                               const std::vector<std::optional<double>>& values) const;

 private:
  struct Group {
    std::string key;
    std::vector<std::size_t> members;
  };
  std::vector<Group> groups_;
  std::size_t ungrouped_ = 0;
};

}  // namespace lexidrift
