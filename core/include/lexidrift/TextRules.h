#pragma once

// The rules that turn text into words, each defined once here and used by every path that reads
// a text: the byte-order marks, the end of a text and its line breaks, the word characters, the
// Arabic folding and the delimiter of each input mode.

#include <array>
#include <cstdint>
#include <string_view>

namespace lexidrift {

/// The ways of cutting a text into words, in the order of the window's drop-down list.
enum class InputMode {
  StandardText = 0,    // maximal runs of word characters within a line
  ArabicText = 1,      // as standard text, alef variants folded and Arabic marks dropped
  WordPerLine = 2,     // every line is one word, the empty line included
  SpaceDelimited = 3,  // the text cut at every U+0020
  TabDelimited = 4,    // the text cut at every U+0009
};

/// The unit that ends a word in the delimited modes (a space for the others, which do not look
/// for it). A case for each mode and no default: a mode added without one is a -Wswitch warning.
constexpr char16_t Delimiter(InputMode mode) {
  switch (mode) {
    case InputMode::TabDelimited:
      return u'\t';
    case InputMode::StandardText:
    case InputMode::ArabicText:
    case InputMode::WordPerLine:
    case InputMode::SpaceDelimited:
      return u' ';
  }
  return u' ';
}

/// Modes 0 and 1 take runs of word characters; the others cut lines and delimiters.
constexpr bool CutsWordRuns(InputMode mode) {
  return mode == InputMode::StandardText || mode == InputMode::ArabicText;
}

// Byte-order marks. A mark counts only if the text is at least as long as it.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
inline constexpr std::size_t kLongestMark = 3;

/// How a text's bytes are decoded, chosen by its mark.
enum class Encoding {
  Utf8Marked,  // after EF BB BF: strict UTF-8, any ill-formed byte empties the whole text
  Utf16Le,     // after FF FE: two bytes a unit, unchanged; a last odd byte is ignored
  Utf16Be,     // after FE FF
  Unmarked,    // the ANSI code page, replacing what it cannot map
};

/// The encoding of a text that starts with `first` (its first bytes, at least kLongestMark of
/// them unless the text is shorter), and the length of its mark.
constexpr Encoding DetectEncoding(std::string_view first, std::size_t& markBytes) {
  const struct {
    std::string_view mark;
    Encoding encoding;
  } marks[] = {{kUtf8Mark, Encoding::Utf8Marked},
               {kUtf16LeMark, Encoding::Utf16Le},
               {kUtf16BeMark, Encoding::Utf16Be}};
  for (const auto& [mark, encoding] : marks) {
    if (first.starts_with(mark)) {
      markBytes = mark.size();
      return encoding;
    }
  }
  markBytes = 0;
  return Encoding::Unmarked;
}

/// A text ends at its end or at its first U+0000, whichever comes first.
inline constexpr char16_t kEndOfText = u'\0';

/// A U+0000 in a text given as a string (not a file read whole, where it ends the text) is read
/// as this unit, so that it separates words in every mode: the delimiter, a line break in mode 2.
constexpr char NulInString(InputMode mode) {
  return mode == InputMode::WordPerLine ? '\n' : static_cast<char>(Delimiter(mode));
}

/// A line ends at CR, at LF or at CR LF, which is one break.
constexpr bool IsLineBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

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

/// What a word character adds to a word in the Arabic mode: alef for its variants (madda,
/// hamza above or below, wasla), nothing (U+0000) for the vowel and other marks U+064B-U+065E,
/// else the unit itself.
constexpr char16_t FoldArabic(char16_t unit) {
  if (unit >= 0x064B && unit <= 0x065E) return u'\0';
  if (unit == 0x0622 || unit == 0x0623 || unit == 0x0625 || unit == 0x0671) return u'\u0627';
  return unit;
}

/// Below U+0080 the word characters are the letters A-Z and a-z; the fast paths test for those.
constexpr bool IsAsciiLetter(unsigned unit) { return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z'; }
static_assert(
    [] {
      for (unsigned unit = 0; unit < 0x80; ++unit) {
        if (IsWordChar(static_cast<char16_t>(unit)) != IsAsciiLetter(unit)) return false;
      }
      return true;
    }(),
    "the word characters below U+0080 are no longer the ASCII letters the fast paths test for");

}  // namespace lexidrift
