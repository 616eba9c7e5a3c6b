#pragma once

#include <array>
#include <cstdint>

namespace lexidrift {

namespace detail {
struct UnitRange {
  char16_t first;
  char16_t last;
};

// Word characters, as inclusive ranges of UTF-16 code units. Surrogates are never word
// characters, so a character outside the Basic Multilingual Plane always separates words.
inline constexpr UnitRange kWordRanges[] = {
    {0x0041, 0x005A},
    {0x0061, 0x007A},
    // Seven C1 control units themselves (not the letters Windows-1252 puts at those bytes).
    {0x008A, 0x008A},
    {0x008C, 0x008C},
    {0x008E, 0x008E},
    {0x009A, 0x009A},
    {0x009C, 0x009C},
    {0x009E, 0x009F},
    // Latin: U+00C0-U+02B8 less U+00D7, U+00F7 and U+01C0-U+01C3.
    {0x00C0, 0x00D6},
    {0x00D8, 0x00F6},
    {0x00F8, 0x01BF},
    {0x01C4, 0x02B8},
    // Greek and Cyrillic; U+048A-U+052F are Cyrillic letters too (Ukrainian, Kazakh, Tatar...).
    {0x037B, 0x037D},
    {0x0384, 0x0481},
    {0x048A, 0x052F},
    // Armenian small letters, Hebrew letters and ligatures.
    {0x0561, 0x0587},
    {0x05D0, 0x05EA},
    {0x05F0, 0x05F1},
    // Arabic, less the tatweel U+0640.
    {0x0621, 0x063F},
    {0x0641, 0x065E},
    {0x066E, 0x066F},
    {0x0671, 0x0673},
    {0x0675, 0x06D3},
    {0x06EE, 0x06EF},
    {0x06FA, 0x06FF},
    // Syriac, Arabic Supplement, Thaana, NKo.
    {0x070F, 0x072E},
    {0x0750, 0x076D},
    {0x0780, 0x07B1},
    {0x07CA, 0x07E4},
};

// Every unit at or above this one separates words.
inline constexpr char16_t kFirstSeparatorAbove = 0x07E5;

inline constexpr auto kWordCharBits = [] {
  std::array<std::uint64_t, kFirstSeparatorAbove / 64 + 1> bits{};
  for (const UnitRange& range : kWordRanges) {
    for (unsigned unit = range.first; unit <= range.last; ++unit) {
      bits[unit / 64] |= std::uint64_t{1} << (unit % 64);
    }
  }
  return bits;
}();
}  // namespace detail

/// True for the UTF-16 code units that belong to words in the standard and Arabic input modes.
constexpr bool IsWordChar(char16_t unit) {
  return unit < detail::kFirstSeparatorAbove &&
         (detail::kWordCharBits[unit / 64] >> (unit % 64) & 1) != 0;
}

}  // namespace lexidrift
