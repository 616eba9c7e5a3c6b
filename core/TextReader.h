#pragma once

// Decoding: a text's bytes to UTF-16 units, by its byte-order mark or the ANSI code page,
// streamed a piece at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "lexidrift/InputSettings.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

/// Receives a decoded text in pieces. A view is valid only during the call.
class UnitSink {
 public:
  virtual ~UnitSink() = default;
  /// Takes the next units; returns false once the text has ended (at U+0000).
  virtual bool Units(std::u16string_view units) = 0;
};

/// One UTF-8 sequence, read from its first byte up to `end` at most.
struct Utf8Sequence {
  std::size_t length;  // of the sequence, or of its maximal ill-formed subpart
  char32_t codePoint;  // U+FFFD for an ill-formed one
  bool wellFormed;
  bool cut;  // `end` came before the sequence was complete: it may go on past `end`
};

inline Utf8Sequence ReadUtf8(const unsigned char* at, const unsigned char* end) {
  const unsigned lead = *at;
  if (lead < 0x80) return {1, lead, true, false};
  // The well-formed sequences by their lead byte, and the range of their second byte.
  int trail = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  }
  char32_t c = lead & (0x7Fu >> (trail + 1));
  std::size_t length = 1;
  for (int k = 0; k < trail; ++k, ++length) {
    if (at + length == end) return {length, 0xFFFD, false, true};
    const unsigned byte = at[length];
    if (byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) {
      return {length, 0xFFFD, false, false};
    }
    c = c << 6 | (byte & 0x3F);
  }
  if (trail == 0) return {1, 0xFFFD, false, false};
  return {length, c, true, false};
}

/// Reads the rest of a UTF-8 text from `reader` (`piece` is the first piece, after the mark)
/// and says whether all of it is well-formed. Reads to the end even past U+0000.
bool IsWellFormedUtf8(PieceReader& reader, std::string_view piece);

/// Decodes the rest of a text from `reader` in `encoding` (`piece` is its first piece, after
/// the mark) and passes the units on, a piece at a time, until the sink says the text ended.
/// Throws DecodeError when ICU fails.
void DecodeText(PieceReader& reader, std::string_view piece, Encoding encoding,
                const AnsiCodepage& ansi, UnitSink& units);

}  // namespace lexidrift
