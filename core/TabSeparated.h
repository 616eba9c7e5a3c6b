#pragma once

// The batch command's table, one line per text: --summary's and --measures' columns, as
// tab-separated lines under a header line or as JSON Lines (one object per text, the header's
// names as its keys). Every line writes its path and its numbers the same way.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MeasureList.h"
#include "core/MeasureSelection.h"
#include "core/MeasureSettings.h"
#include "core/RunMessages.h"

namespace lexidrift {

/// How the table is written (--format).
enum class TableFormat { Tsv, JsonLines };

/// A column after the path: its name and its number as printed, nothing where it is NA.
struct Column {
  std::string_view name;
  std::optional<std::string> number;
};

/// A path as a column: its tab, carriage return, line feed and backslash written as \t, \r, \n
/// and \\.
std::string TsvField(std::string_view path);

/// Bytes as a JSON string, quotes included. Well-formed UTF-8 is kept as it is (quote, backslash
/// and control characters escaped); every other byte is written as \udcXX, XX its value, which
/// Python reads back with the "surrogateescape" error handler: nothing is lost.
std::string JsonString(std::string_view bytes);

/// The header of --summary's lines.
inline constexpr std::string_view kSummaryHeader = "path\twords\ttrials\tmattr\thapax_ratio";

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

/// The tab-separated header of `columns`: "path", then their names.
std::string TsvHeader(const std::vector<Column>& columns);

/// One tab-separated line, without its line break; NA where a column has no number.
std::string TsvLine(std::string_view path, const std::vector<Column>& columns);

/// One JSON object, without its line break: "path", then each column's name with its number, or
/// null.
std::string JsonLine(std::string_view path, const std::vector<Column>& columns);

/// One --summary line (TSV), without its line break.
std::string SummaryLine(std::string_view path, const TextSummary& summary);

/// The header of --measures' lines: path, tokens, types, then the names of the measures
/// selected, in their standard order.
std::string MeasuresHeader(const MeasureSelection& selection = MeasureSelection::Default(),
                           LogBase base = LogBase::E);

/// One --measures line (TSV) of the selected measures, without its line break.
std::string MeasuresLine(std::string_view path, const TextMeasures& measures,
                         const MeasureSelection& selection = MeasureSelection::Default(),
                         LogBase base = LogBase::E);

}  // namespace lexidrift
