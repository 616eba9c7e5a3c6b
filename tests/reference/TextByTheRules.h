#pragma once

// A text's bytes to its lines and words in the plainest way there is, written from the rules
// alone and sharing no code with the core: a fault in a shared helper would hide in both sides of
// every comparison. The decode_cut fuzzer holds the run's decoders and cutters to these.
// - the byte-order mark picks the decoder; after the UTF-8 mark an ill-formed byte empties the
//   whole text; after a UTF-16 mark every two bytes are one unit and a last odd byte is ignored;
//   without a mark the code page decodes (UTF-8 with one U+FFFD per maximal ill-formed subpart,
//   or a legacy code page through ICU in one call);
// - lines end at CR, LF or CR LF, the text at its first U+0000, and a final break starts no line;
// - each input mode cuts the lines as its row in the table of input modes says.

#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/TextRules.h"

namespace lexidrift {

/// UTF-8 decoded by the definition of its encoding form: a sequence is well-formed when it is
/// the encoding of a scalar value (re-encoding the value gives it back), and each maximal
/// ill-formed subpart (the longest start of some well-formed sequence, else one byte) becomes
/// one U+FFFD and clears `wellFormed`.
std::u16string Utf8ByTheRules(std::string_view bytes, bool& wellFormed);

/// A file's bytes decoded by their mark, or without one by `codepage` ("" for the UTF-8 that
/// stands in for the ANSI code page).
std::u16string DecodeByTheRules(std::string_view bytes, const char* codepage);

/// The lines of a decoded text.
std::vector<std::u16string> LinesByTheRules(std::u16string text);

/// The words `mode` cuts from the lines of a text.
std::vector<std::u16string> WordsByTheRules(const std::vector<std::u16string>& lines,
                                            InputMode mode);

}  // namespace lexidrift
