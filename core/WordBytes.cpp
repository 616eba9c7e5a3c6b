/*
 * Turns words from UTF-16 units into the bytes that key them and back, losing nothing either way,
 * lone surrogates included.
 */
#include "core/WordBytes.h"

namespace lexidrift {

char* PutWordBytes(std::u16string_view word, char* out) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char16_t unit = word[i];
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (IsLeadSurrogate(unit) && i + 1 < word.size() && IsTrailSurrogate(word[i + 1])) {
      out = PutCodePoint(PairedCodePoint(unit, word[i + 1]), out);
      ++i;
    } else {
      out = PutCodePoint(unit, out);
    }
  }
  return out;
}

std::string WordBytes(std::u16string_view word) {
  std::string bytes(kMaxWordBytesPerUnit * word.size(), '\0');
  bytes.resize(static_cast<std::size_t>(PutWordBytes(word, bytes.data()) - bytes.data()));
  return bytes;
}

std::u16string WordUnits(std::string_view bytes) {
  std::u16string units;
  // Enough without regrowth, since no unit comes from less than one byte.
  units.reserve(bytes.size());
  AppendWordUnits(bytes, units);
  return units;
}

// Expects whole sequences as PutWordBytes writes them, since the lead byte alone decides how many
// bytes are read.
void AppendWordUnits(std::string_view bytes, std::u16string& units) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead's payload bits, 0x1F, 0x0F or 0x07 for two, three or four bytes: D8
    // A7 gives 0x18 << 6 | 0x27, U+0627.
    char32_t c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    i += length;
  }
}

}  // namespace lexidrift
