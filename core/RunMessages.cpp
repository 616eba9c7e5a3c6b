/*
 * Turns the figures of one text, and its path, into tab-separated output, and settles the closing
 * full stop of error texts.
 */
#include "core/RunMessages.h"

#include <cstdio>

namespace lexidrift {

namespace {
std::string Ratio(std::uint64_t sum, std::uint64_t tokenTotal) {
  // Without a trial there are no tokens to divide by; otherwise 5 types over 6 tokens give
  // 0.8333333333.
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
      // Doubling the backslash keeps a real tab, written \t, apart from a backslash and a t in the
      // path, written \\t.
      case '\\':
        field += "\\\\";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string SummaryLine(const std::string& path, const TextSummary& summary) {
  // No line end is added here, and the path goes in unchanged.
  return path + '\t' + std::to_string(summary.words) + '\t' + std::to_string(summary.trials) +
         '\t' + Ratio(summary.typeSum, summary.tokenTotal) + '\t' +
         Ratio(summary.hapaxSum, summary.tokenTotal);
}

std::string ErrorBoxText(std::string message) {
  // A UTF-8 string's last byte is above "." whenever its last character is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace lexidrift
