/*
 * Builds the header and the rows of a tab-separated table, both walking the columns in the given
 * order so that cells line up under their names.
 */
#include "lexidrift/TsvOutput.h"

namespace lexidrift {

// Backslashes are doubled so that a path holding a backslash and a t stays distinct from one
// holding a tab.
std::string TsvField(std::string_view path) {
  std::string field;
  field.reserve(path.size());
  for (const char c : path) {
    switch (c) {
      case '\t':
        field += "\\t";
        break;
      case '\r':
        field += "\\r";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\\':
        field += "\\\\";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string TsvHeader(const std::vector<Column>& columns) {
  std::string header = "path";
  for (const Column& column : columns) {
    header += '\t';
    header += column.name;
  }
  return header;
}

std::string TsvLine(std::string_view path, const std::vector<Column>& columns) {
  std::string line = TsvField(path);
  for (const Column& column : columns) {
    line += '\t';
    // A column without a number still fills its cell, keeping later ones in place.
    line += column.number ? *column.number : "NA";
  }
  return line;
}

std::string MeasuresHeader(const MeasureSelection& selection, LogBase base) {
  return TsvHeader(MeasuresColumns(TextMeasures{}, selection, base));
}

}  // namespace lexidrift
