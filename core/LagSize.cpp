/*
 * Reads a signed 32-bit number from text, in decimal or, after $, x or 0x, in hexadecimal. Leading
 * spaces and one sign may come first. Anything else that doesn't fit gives 0, trailing spaces
 * included, so a caller can't tell bad text from a written 0.
 */
#include "lexidrift/LagSize.h"

#include <cstddef>

namespace lexidrift {

namespace {
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::int32_t ReadLagSize(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  const std::string_view digits = text.substr(i);
  if (digits.empty()) return 0;

  if (hex) {
    // Eight digits fill the 32 bits; leading zeros count towards them too.
    if (digits.size() > 8) return 0;
    std::uint32_t pattern = 0;
    for (char c : digits) {
      const int value = HexDigitValue(c);
      if (value < 0) return 0;
      pattern = pattern << 4 | static_cast<std::uint32_t>(value);
    }
    // Negated unsigned, where wrapping is defined: -$1 gives 0xFFFFFFFF, read as -1, the same as
    // $FFFFFFFF.
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  std::int64_t magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    magnitude = magnitude * 10 + (c - '0');
    // Checked at each digit, so a long run can't overflow the 64 bits. 2147483648 itself must
    // pass, as it is valid after a minus; without one, the check below turns it into 0.
    if (magnitude > std::int64_t{1} << 31) return 0;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace lexidrift
