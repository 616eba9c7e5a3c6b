#pragma once

// The batch command's table as JSON Lines: one object per text, the TSV header's names as its
// keys.

#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/TableColumns.h"

namespace lexidrift {

/// Bytes as a JSON string, quotes included. Well-formed UTF-8 is kept as it is (quote, backslash
/// and control characters escaped); every other byte is written as \udcXX, XX its value, which
/// Python reads back with the "surrogateescape" error handler: nothing is lost.
std::string JsonString(std::string_view bytes);

/// One JSON object, without its line break: "path", then each column's name with its number, or
/// null.
std::string JsonLine(std::string_view path, const std::vector<Column>& columns);

}  // namespace lexidrift
