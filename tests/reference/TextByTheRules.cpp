#include "tests/reference/TextByTheRules.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>

namespace lexidrift {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// The UTF-8 encoding of a scalar value, by the table of the encoding form's bit patterns.
struct Encoded {
  std::array<char, 4> bytes;
  std::size_t size = 0;
  std::string_view view() const { return {bytes.data(), size}; }
};
Encoded Encode(char32_t c) {
  Encoded out{};
  const auto put = [&out](unsigned value) { out.bytes[out.size++] = static_cast<char>(value); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return out;
}

constexpr bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// A start of up to three bytes as one number: its length, then its bytes.
std::uint32_t StartKey(std::string_view start) {
  std::uint32_t key = static_cast<std::uint32_t>(start.size());
  for (const char byte : start) key = key << 8 | static_cast<unsigned char>(byte);
  return key;
}

// Every start of a well-formed sequence shorter than the sequence, as StartKey: made once by
// encoding every scalar value.
bool IsProperStart(std::string_view start) {
  static const std::unordered_set<std::uint32_t> starts = [] {
    std::unordered_set<std::uint32_t> made;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (!IsScalarValue(c)) continue;
      const Encoded encoded = Encode(c);
      for (std::size_t k = 1; k < encoded.size; ++k)
        made.insert(StartKey(encoded.view().substr(0, k)));
    }
    return made;
  }();
  return starts.contains(StartKey(start));
}

// The value `bytes` would stand for as a sequence of their length: the lead's payload, then six
// bits of each byte after it. Whether they are that value's encoding is for Encode to say.
char32_t Payload(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  char32_t c = bytes.size() == 1 ? lead : lead & (0x7Fu >> bytes.size());
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    c = c << 6 | (static_cast<unsigned char>(bytes[k]) & 0x3Fu);
  }
  return c;
}

void Append(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

std::u16string Utf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return out;
}

std::u16string WithIcu(std::string_view bytes, const char* codepage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(codepage, &status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("no code page ") + codepage);
  std::u16string out(bytes.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("decoding failed: ") + codepage);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::u16string Utf8ByTheRules(std::string_view bytes, bool& wellFormed) {
  std::u16string out;
  wellFormed = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The lead's leading one bits give the length of the sequence it would start.
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    while (length < 8 && (lead << length & 0x80) != 0) ++length;
    if (length == 0) length = 1;
    std::size_t taken = 0;
    if (length <= 4 && i + length <= bytes.size()) {
      const std::string_view sequence = bytes.substr(i, length);
      const char32_t c = Payload(sequence);
      if (IsScalarValue(c) && Encode(c).view() == sequence) {
        Append(out, c);
        taken = length;
      }
    }
    if (taken == 0) {
      // The longest start of some well-formed sequence is one ill-formed subpart.
      std::size_t subpart = 1;
      for (std::size_t start = 3; start > 1; --start) {
        if (i + start <= bytes.size() && IsProperStart(bytes.substr(i, start))) {
          subpart = start;
          break;
        }
      }
      out += u'\uFFFD';
      wellFormed = false;
      taken = subpart;
    }
    i += taken;
  }
  return out;
}

std::u16string DecodeByTheRules(std::string_view bytes, const char* codepage) {
  bool wellFormed;
  if (bytes.starts_with(kUtf8Bom)) {
    std::u16string text = Utf8ByTheRules(bytes.substr(kUtf8Bom.size()), wellFormed);
    return wellFormed ? text : std::u16string();
  }
  if (bytes.starts_with(kUtf16LeBom)) return Utf16(bytes.substr(kUtf16LeBom.size()), false);
  if (bytes.starts_with(kUtf16BeBom)) return Utf16(bytes.substr(kUtf16BeBom.size()), true);
  if (*codepage == '\0') return Utf8ByTheRules(bytes, wellFormed);
  return WithIcu(bytes, codepage);
}

std::vector<std::u16string> LinesByTheRules(std::u16string text) {
  text = text.substr(0, text.find(u'\0'));
  std::vector<std::u16string> lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::u16string> WordsByTheRules(const std::vector<std::u16string>& lines,
                                            InputMode mode) {
  std::vector<std::u16string> words;
  // Each line's maximal runs of word characters, as `add` puts each into its word.
  const auto runs = [&](auto add) {
    for (const std::u16string& line : lines) {
      std::u16string word;
      for (const char16_t unit : line + u"\n") {  // the LF only ends the last word
        if (!IsWordChar(unit)) {
          if (!word.empty()) words.push_back(std::move(word));
          word.clear();
        } else {
          add(word, unit);
        }
      }
    }
  };
  // The lines joined with CR LF, cut at every `delimiter`.
  const auto delimited = [&](char16_t delimiter) {
    std::u16string text;
    for (const std::u16string& line : lines) text += line + u"\r\n";
    std::u16string word;
    for (const char16_t unit : text) {
      if (unit == delimiter) {
        words.push_back(std::move(word));
        word.clear();
      } else {
        word += unit;
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  };
  switch (mode) {
    case InputMode::StandardText:
      runs([](std::u16string& word, char16_t unit) { word += unit; });
      break;
    case InputMode::ArabicText:
      runs([](std::u16string& word, char16_t unit) {
        if (unit == 0x0622 || unit == 0x0623 || unit == 0x0625 || unit == 0x0671) {
          word += u'\u0627';                          // the alef variants
        } else if (unit < 0x064B || unit > 0x065E) {  // the marks are dropped
          word += unit;
        }
      });
      break;
    case InputMode::WordPerLine:
      words = lines;
      break;
    case InputMode::SpaceDelimited:
      delimited(u' ');
      break;
    case InputMode::TabDelimited:
      delimited(u'\t');
      break;
  }
  return words;
}

}  // namespace lexidrift
