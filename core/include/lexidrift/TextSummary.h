#pragma once

#include <cstdint>
#include <optional>

#include "lexidrift/MeasureList.h"

namespace lexidrift {

/// What one text gave, read just before its reports reset the counters.
struct TextSummary {
  std::uint64_t words = 0;               // words the input mode passed on
  std::uint64_t trials = 0;              // full windows
  std::uint64_t tokenTotal = 0;          // L x trials
  std::uint64_t typeSum = 0;             // sum of the types of all trials
  std::uint64_t hapaxSum = 0;            // sum of the hapaxes of all trials
  std::optional<TextMeasures> measures;  // when the run computes them (RunSettings::measures)
  __extension__ unsigned __int128 typeSquareSum = 0;  // the sum of the squares of the trials' types

  /// Types over tokens of all trials (MATTR), and the same for hapaxes; nothing without a trial.
  std::optional<double> Mattr() const { return Ratio(typeSum); }
  std::optional<double> HapaxRatio() const { return Ratio(hapaxSum); }

 private:
  std::optional<double> Ratio(std::uint64_t sum) const {
    if (tokenTotal == 0) return std::nullopt;
    return static_cast<double>(sum) / static_cast<double>(tokenTotal);
  }
};

}  // namespace lexidrift
