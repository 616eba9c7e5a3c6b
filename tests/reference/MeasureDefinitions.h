#pragma once

// The slow way to the measures: each recomputed from the token list by its definition, for the
// tests to hold the fast walks and closed forms to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lexidrift/MeasureList.h"

namespace lexidrift {

/// Each measure's value by Measure, nothing where it is NA.
using MeasureValues = std::array<std::optional<double>, kMeasureCount>;

/// The measures of one text of `tokens` (any ids; equal ids are equal words), by definition.
struct MeasureDefinitions {
  std::vector<int> tokens;
  std::int32_t lag;     // L: the windows of MATTR and MHR, the segments of MSTTR
  double threshold;     // of MTLD and MTLD-MA
  std::uint32_t draws;  // of HD-D

  long double N() const;

  std::map<int, long double> Frequencies() const;

  static std::size_t Types(const std::vector<int>& tokens, std::size_t from, std::size_t to);

  // McCarthy and Jarvis's MTLD in one direction: tokens over factors.
  std::optional<double> MtldOneWay(const std::vector<int>& t) const;

  // The lengths of the moving-average factors that complete, from starts 0 .. starts - 1.
  std::vector<std::size_t> Factors(const std::vector<int>& t, std::size_t starts) const;

  static std::optional<double> Mean(const std::vector<std::size_t>& lengths);

  /// Every measure of the text.
  MeasureValues Compute() const;
};

}  // namespace lexidrift
