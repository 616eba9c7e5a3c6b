#pragma once

// The batch command's tab-separated output, one line per text under a header line: --summary's
// and --measures'. Every line escapes its path the same way.

#include <string>
#include <string_view>

#include "core/MeasureList.h"
#include "core/MeasureSelection.h"
#include "core/RunMessages.h"

namespace lexidrift {

/// A path as a column: its tab, carriage return, line feed and backslash written as \t, \r, \n
/// and \\.
std::string TsvField(std::string_view path);

/// The header of --summary's lines.
inline constexpr std::string_view kSummaryHeader = "path\twords\ttrials\tmattr\thapax_ratio";

/// One --summary line, without its line break: path, words, trials, MATTR (type sum over tokens)
/// and the moving hapax ratio (hapax sum over tokens), ten decimals, or NA with no trial.
std::string SummaryLine(std::string_view path, const TextSummary& summary);

/// The header of --measures' lines: path, tokens, types, then the names of the measures
/// selected, in their standard order.
std::string MeasuresHeader(const MeasureSelection& selection = MeasureSelection::All());

/// One --measures line, without its line break: the selected measures, each number in the
/// shortest form that reads back as the same double, NA for an undefined measure.
std::string MeasuresLine(std::string_view path, const TextMeasures& measures,
                         const MeasureSelection& selection = MeasureSelection::All());

}  // namespace lexidrift
