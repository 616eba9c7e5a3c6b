#include "core/TabSeparated.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lexidrift {

namespace {

std::string Ratio(std::uint64_t sum, std::uint64_t tokenTotal) {
  if (tokenTotal == 0) return "NA";
  char text[32];
  std::snprintf(text, sizeof text, "%.10f",
                static_cast<double>(sum) / static_cast<double>(tokenTotal));
  return text;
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
      case '\\':
        field += "\\\\";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string SummaryLine(std::string_view path, const TextSummary& summary) {
  return TsvField(path) + '\t' + std::to_string(summary.words) + '\t' +
         std::to_string(summary.trials) + '\t' + Ratio(summary.typeSum, summary.tokenTotal) + '\t' +
         Ratio(summary.hapaxSum, summary.tokenTotal);
}

std::string MeasuresHeader(const MeasureSelection& selection) {
  std::string header = "path\ttokens\ttypes";
  for (const MeasureRow& row : kMeasures) {
    if (!selection.Has(row.measure)) continue;
    header += '\t';
    header += row.name;
  }
  return header;
}

std::string MeasuresLine(std::string_view path, const TextMeasures& measures,
                         const MeasureSelection& selection) {
  std::string line = TsvField(path) + '\t' + std::to_string(measures.tokens) + '\t' +
                     std::to_string(measures.types);
  for (const MeasureRow& row : kMeasures) {
    if (!selection.Has(row.measure)) continue;
    const std::optional<double>& value = measures[row.measure];
    line += '\t';
    if (value && std::isfinite(*value)) {
      char text[32];
      line.append(text, std::to_chars(text, text + sizeof text, *value).ptr);
    } else {
      line += "NA";
    }
  }
  return line;
}

}  // namespace lexidrift
