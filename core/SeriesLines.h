#pragma once

// Where the counting puts a text's series as it goes: lines of decimal numbers, each ended by
// CR LF, in a buffer whose owner takes its bytes whenever it is full. The engine writes into
// it and knows nothing of where the bytes end up (the report writer's temporaries, for one).

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace lexidrift {

/// The longest number line: 20 digits, CR LF, and room for PutNumberLine's wide copy.
inline constexpr std::size_t kMaxNumberLineBytes = 24;

/// "0\r\n" to "9999\r\n", each in eight bytes.
struct NumberLine {
  char text[7];
  char size;
};
extern const std::array<NumberLine, 10000> kNumberLines;

/// Puts the decimal `value` and CR LF at `at` (kMaxNumberLineBytes of room) and returns their
/// end. Inline: a series is mostly these, and values below 10,000 are copied whole from a table.
inline char* PutNumberLine(char* at, std::uint64_t value) {
  if (value < kNumberLines.size()) {
    std::memcpy(at, kNumberLines[value].text, sizeof kNumberLines[value].text);
    return at + kNumberLines[value].size;
  }
  at = std::to_chars(at, at + 20, value).ptr;
  at[0] = '\r';
  at[1] = '\n';
  return at + 2;
}

/// The bytes of one series as they come, kMemoryBytes at a time: Room and Filled cost nothing
/// but a comparison, and a full buffer goes to the owner (Spill), which leaves it empty.
class SeriesLines {
 public:
  static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

  SeriesLines(const SeriesLines&) = delete;
  SeriesLines& operator=(const SeriesLines&) = delete;

  /// Where the next `bytes` bytes go (at most kMemoryBytes / 2), for loops that put many lines at
  /// once and then say where they ended (Filled).
  char* Room(std::size_t bytes) {
    if (kMemoryBytes - used_ < bytes) Spill();
    return memory_.get() + used_;
  }
  void Filled(const char* end) { used_ = static_cast<std::size_t>(end - memory_.get()); }
  void Append(std::string_view bytes);
  /// Forgets every byte of the series.
  virtual void Clear() = 0;

 protected:
  SeriesLines();
  virtual ~SeriesLines();
  /// Takes the kMemoryBytes so far (or fewer), leaving used_ at 0 and memory_ to fill.
  virtual void Spill() = 0;

  std::unique_ptr<char[]> memory_;
  std::size_t used_ = 0;
};

/// Where a text's series lines go while the text is counted (RunState, SeriesKept::InReports):
/// the types and hapaxes of every trial and, when asked for, the growth curve's types.
class SeriesOutput {
 public:
  virtual ~SeriesOutput() = default;
  virtual SeriesLines& TypeSeries() = 0;
  virtual SeriesLines& HapaxSeries() = 0;
  /// The growth curve's lines, once WriteGrowth(true) made room for them.
  virtual SeriesLines& Growth() = 0;
  virtual void WriteGrowth(bool write) = 0;
  virtual bool WritesGrowth() const = 0;
  /// The text has ended without reports (RunState::EndText): the last of its lines are in the
  /// buffers now, which are cleared next.
  virtual void TextEnded() {}
};

}  // namespace lexidrift
