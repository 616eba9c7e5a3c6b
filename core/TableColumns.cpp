/*
 * Builds the named columns of a text's summary and of its measures, with each number already
 * printed as text. An undefined number is left empty, so that whoever writes the table chooses how
 * to show it. Column names are views, not copies, and so must point at storage that outlives the
 * columns.
 */
#include "lexidrift/TableColumns.h"

#include <array>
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

std::string_view MeasureColumnName(const MeasureRow& row, LogBase base) {
  // Measures that use no logarithm keep their plain name in every base.
  if (!row.logBased || base == LogBase::E) return row.name;
  // The names in the other bases, made once.
  static const std::array<std::array<std::string, kMeasureCount>, 2> kNames = [] {
    // Index 0 holds the base 10 names and index 1 the base 2 names, each addressed by the
    // measure's enum value and not by its position in kMeasures. Being static, the strings stay
    // valid for the views returned, and the language makes their first construction safe across
    // threads.
    std::array<std::array<std::string, kMeasureCount>, 2> names;
    for (const MeasureRow& r : kMeasures) {
      const auto m = static_cast<std::size_t>(r.measure);
      names[0][m] = std::string(r.name) + "_log10";
      names[1][m] = std::string(r.name) + "_log2";
    }
    return names;
  }();
  return kNames[base == LogBase::Ten ? 0 : 1][static_cast<std::size_t>(row.measure)];
}

std::vector<Column> MeasuresColumns(const TextMeasures& measures, const MeasureSelection& selection,
                                    LogBase base) {
  std::vector<Column> columns;
  // Room for the two counts and every measure, the most a selection can ask for.
  columns.reserve(2 + kMeasures.size());
  columns.push_back({"tokens", std::to_string(measures.tokens)});
  columns.push_back({"types", std::to_string(measures.types)});
  for (const MeasureRow& row : kMeasures) {
    if (selection.Has(row.measure)) {
      columns.push_back({MeasureColumnName(row, base), Shortest(measures[row.measure])});
    }
  }
  return columns;
}

}  // namespace lexidrift
