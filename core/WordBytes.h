#pragma once

// A word as the word table keys it: its UTF-16 units written as UTF-8, a surrogate pair as the
// four bytes of its character and a lone surrogate in the three-byte form UTF-8 gives every
// other unit of its range. Every sequence of units has exactly one such form, so two words are
// the same iff their units are, whichever path (UTF-8 bytes, UTF-16, a code page, case folding)
// made them. On well-formed UTF-8 the form is the bytes themselves.

#include <cstddef>
#include <string>
#include <string_view>

namespace lexidrift {

/// No unit takes more than three bytes (a pair takes four for its two units).
inline constexpr std::size_t kMaxWordBytesPerUnit = 3;

/// Writes the bytes of one unit below U+0800 (a word character of the standard and Arabic modes
/// always is); returns the end.
inline char* PutShortUnit(char16_t unit, char* out) {
  if (unit < 0x80) {
    *out++ = static_cast<char>(unit);
  } else {
    *out++ = static_cast<char>(0xC0 | unit >> 6);
    *out++ = static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

/// Writes the bytes of a code point or of a lone surrogate; returns the end.
inline char* PutCodePoint(char32_t c, char* out) {
  if (c < 0x800) return PutShortUnit(static_cast<char16_t>(c), out);
  if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | c >> 12);
  } else {
    *out++ = static_cast<char>(0xF0 | c >> 18);
    *out++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  }
  *out++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

constexpr bool IsLeadSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
constexpr bool IsTrailSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }
constexpr char32_t PairedCodePoint(char16_t lead, char16_t trail) {
  return 0x10000 + ((static_cast<char32_t>(lead) - 0xD800) << 10) + (trail - 0xDC00);
}

/// Writes the word bytes of `word` to `out` (room for kMaxWordBytesPerUnit a unit); returns
/// the end.
char* PutWordBytes(std::u16string_view word, char* out);

/// The word bytes of `word`.
std::string WordBytes(std::u16string_view word);

/// Appends the units of a word given by its word bytes to `units`.
void AppendWordUnits(std::string_view bytes, std::u16string& units);

/// The units of a word given by its word bytes.
std::u16string WordUnits(std::string_view bytes);

}  // namespace lexidrift
