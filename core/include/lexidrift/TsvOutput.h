#pragma once

// The batch command's table as tab-separated lines under a header line.

#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/MeasureSelection.h"
#include "lexidrift/TableColumns.h"

namespace lexidrift {

/// A path as a column: its tab, carriage return, line feed and backslash written as \t, \r, \n
/// and \\.
std::string TsvField(std::string_view path);

/// The tab-separated header of `columns`: "path", then their names.
std::string TsvHeader(const std::vector<Column>& columns);

/// One tab-separated line, without its line break; NA where a column has no number.
std::string TsvLine(std::string_view path, const std::vector<Column>& columns);

/// The header of --measures' lines: path, tokens, types, then the names of the measures
/// selected, in their standard order.
std::string MeasuresHeader(const MeasureSelection& selection = MeasureSelection::Default(),
                           LogBase base = LogBase::E);

}  // namespace lexidrift
