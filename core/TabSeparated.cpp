/*
 * Turns one text's path and figures into one line of output, either tab-separated or as a JSON
 * object. The column builders make a list of names with optional printed numbers, and the line
 * writers only join that list, so both formats show the same digits. An undefined figure travels
 * as an empty optional and becomes NA or null only when the line is joined. The path is escaped
 * separately for each format, while names and numbers are written as they stand.
 */
#include "core/TabSeparated.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lexidrift {

namespace {

// A sum of 3 over 4 tokens gives "0.7500000000"; a total of zero gives nothing instead of a
// division by zero.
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
  // NaN and the infinities are treated as undefined, because to_chars would spell them as words
  // and JSON has no such numbers.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, *value).ptr);
}

void AppendEscapedByte(std::string& json, unsigned char byte, const char* form) {
  // Both forms passed in print six characters for a byte, so eight hold them and the terminating
  // null.
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, form, byte);
  json += escaped;
}

}  // namespace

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
      // The backslash has to be doubled too, or a path holding a backslash followed by the letter
      // t would read the same as one holding a tab.
      case '\\':
        field += "\\\\";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string JsonString(std::string_view bytes) {
  std::string json = "\"";
  json.reserve(bytes.size() + 2);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto size = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < size) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // The macro moves i past the sequence it reads and sets c, to a negative value when the
    // sequence is ill-formed; start still marks where it began.
    U8_NEXT(data, i, size, c);
    if (c < 0) {  // an ill-formed sequence: each of its bytes on its own
      for (std::int32_t b = start; b < i; ++b) AppendEscapedByte(json, data[b], "\\udc%02x");
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscapedByte(json, static_cast<unsigned char>(c), "\\u%04x");
    } else {
      // The source bytes are copied rather than encoded again from c, so well-formed text passes
      // through unchanged.
      json.append(
          bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return json + '"';
}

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
    line += column.number ? *column.number : "NA";
  }
  return line;
}

std::string JsonLine(std::string_view path, const std::vector<Column>& columns) {
  std::string line = "{\"path\":" + JsonString(path);
  for (const Column& column : columns) {
    line += ",\"";
    line += column.name;  // names are plain ASCII
    line += "\":";
    line += column.number ? *column.number : "null";
  }
  return line + '}';
}

std::string SummaryLine(std::string_view path, const TextSummary& summary) {
  return TsvLine(path, SummaryColumns(summary));
}

std::string MeasuresHeader(const MeasureSelection& selection) {
  // The names come from the same loop that builds the lines, so header and lines agree for a given
  // selection; the empty measures' values are thrown away.
  return TsvHeader(MeasuresColumns(TextMeasures{}, selection));
}

std::string MeasuresLine(std::string_view path, const TextMeasures& measures,
                         const MeasureSelection& selection) {
  return TsvLine(path, MeasuresColumns(measures, selection));
}

}  // namespace lexidrift
