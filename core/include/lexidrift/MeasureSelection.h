#pragma once

// A choice among the measures: the batch command's --measures=NAMES, and any caller of the
// engine. The measures left out are neither computed nor printed.

#include <bitset>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/MeasureList.h"

namespace lexidrift {

class MeasureSelection {
 public:
  /// Every measure.
  static MeasureSelection All();
  /// The measures --measures gives without names (MeasureRow::inDefault).
  static MeasureSelection Default();
  /// The measures a comma-separated list of column names names ("MATTR,MTLD,HDD"), compared
  /// without regard to ASCII case ("all" names every measure); the names of none go to `unknown` as
  /// given. Spaces around a name are ignored; an empty name is unknown.
  static MeasureSelection FromNames(std::string_view list, std::vector<std::string>& unknown);

  bool Has(Measure measure) const { return chosen_[static_cast<std::size_t>(measure)]; }
  bool HasAny(std::initializer_list<Measure> measures) const;
  void Add(Measure measure) { chosen_.set(static_cast<std::size_t>(measure)); }
  void Add(const MeasureSelection& other) { chosen_ |= other.chosen_; }
  void Remove(Measure measure) { chosen_.reset(static_cast<std::size_t>(measure)); }
  bool Empty() const { return chosen_.none(); }
  /// True if every measure of `other` is chosen here too.
  bool Includes(const MeasureSelection& other) const {
    return (chosen_ & other.chosen_) == other.chosen_;
  }
  bool operator==(const MeasureSelection&) const = default;

 private:
  std::bitset<kMeasureCount> chosen_;
};

}  // namespace lexidrift
