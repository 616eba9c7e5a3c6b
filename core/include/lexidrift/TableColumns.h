#pragma once

// The batch command's table, one line per text: --summary's and --measures' columns, each a name
// and a number as printed, written as tab-separated lines (TsvOutput.h) or as JSON Lines
// (JsonLinesOutput.h).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/TextSummary.h"

namespace lexidrift {

/// How the table is written (--format).
enum class TableFormat { Tsv, JsonLines };

/// The names --format takes, by TableFormat.
inline constexpr std::array<std::string_view, 2> kTableFormatNames = {"tsv", "jsonl"};
static_assert(kTableFormatNames.size() == static_cast<std::size_t>(TableFormat::JsonLines) + 1,
              "every TableFormat needs its name in kTableFormatNames");

/// A column after the path: its name and its number as printed, nothing where it is NA.
struct Column {
  std::string_view name;
  std::optional<std::string> number;
};

/// --summary's columns: words, trials, MATTR (type sum over tokens) and the moving hapax ratio
/// (hapax sum over tokens), ten decimals, or NA with no trial.
std::vector<Column> SummaryColumns(const TextSummary& summary);

/// --measures' columns: tokens, types, then each selected measure in its standard order, in the
/// shortest form that reads back as the same double, NA where it is undefined.
/// The log-based measures' names end in "_log10" or "_log2" when `base` is not e.
std::vector<Column> MeasuresColumns(const TextMeasures& measures,
                                    const MeasureSelection& selection = MeasureSelection::Default(),
                                    LogBase base = LogBase::E);

/// A measure's column name: its name, with "_log10" or "_log2" after a log-based one's when
/// `base` is not e.
std::string_view MeasureColumnName(const MeasureRow& row, LogBase base);

}  // namespace lexidrift
