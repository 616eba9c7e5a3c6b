/*
 * Builds the table of short number lines and gathers series bytes in a buffer spilled when full.
 */
#include "core/SeriesLines.h"

#include <algorithm>

namespace lexidrift {

const std::array<NumberLine, 10000> kNumberLines = [] {
  std::array<NumberLine, 10000> lines{};
  for (unsigned value = 0; value < lines.size(); ++value) {
    // Four characters suffice, as the largest value is 9999; 42 gives size 4 with CR LF.
    char* end = std::to_chars(lines[value].text, lines[value].text + 4, value).ptr;
    *end++ = '\r';
    *end++ = '\n';
    lines[value].size = static_cast<char>(end - lines[value].text);
  }
  return lines;
}();

SeriesLines::SeriesLines() : memory_(std::make_unique_for_overwrite<char[]>(kMemoryBytes)) {}

SeriesLines::~SeriesLines() = default;

void SeriesLines::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Spill must set used_ to 0, or n would stay 0 and the loop never end.
    if (used_ == kMemoryBytes) Spill();
    const std::size_t n = std::min(bytes.size(), kMemoryBytes - used_);
    std::memcpy(memory_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace lexidrift
