#include "lexidrift/TableColumns.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lexidrift {

namespace {

std::optional<std::string> Ratio(std::uint64_t sum, std::uint64_t tokenTotal) {
  if (tokenTotal == 0) return std::nullopt;
  // std::to_chars rather than printf, whose rounding of decimals is the C library's: the same
  // digits on every platform (and the same as glibc's printf gives).
  char text[48];
  const double ratio = static_cast<double>(sum) / static_cast<double>(tokenTotal);
  return std::string(
      text, std::to_chars(text, text + sizeof text, ratio, std::chars_format::fixed, 10).ptr);
}

std::optional<std::string> Shortest(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, *value).ptr);
}

}  // namespace

std::vector<Column> SummaryColumns(const TextSummary& summary) {
  return {{"words", std::to_string(summary.words)},
          {"trials", std::to_string(summary.trials)},
          {"mattr", Ratio(summary.typeSum, summary.tokenTotal)},
          {"hapax_ratio", Ratio(summary.hapaxSum, summary.tokenTotal)}};
}

std::vector<Column> MeasuresColumns(const TextMeasures& measures,
                                    const MeasureSelection& selection) {
  std::vector<Column> columns;
  columns.reserve(2 + kMeasures.size());
  columns.push_back({"tokens", std::to_string(measures.tokens)});
  columns.push_back({"types", std::to_string(measures.types)});
  for (const MeasureRow& row : kMeasures) {
    if (selection.Has(row.measure)) columns.push_back({row.name, Shortest(measures[row.measure])});
  }
  return columns;
}

}  // namespace lexidrift
