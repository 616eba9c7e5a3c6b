// Decodes arbitrary bytes as a file's text and cuts its lines in each of the input modes,
// both through DecodeLines and a WordCutter and through CutText, the run's one-pass path,
// comparing all with plain reference versions written here from the rules:
// - the byte-order mark picks the decoder; after the UTF-8 mark an ill-formed byte empties the
//   whole text; after a UTF-16 mark every two bytes are one unit and a last odd byte is ignored;
//   without a mark the code page decodes (UTF-8 with one U+FFFD per maximal ill-formed subpart,
//   or a legacy code page through ICU in one call);
// - lines end at CR, LF or CR LF, the text at its first U+0000, and a final break starts no line;
// - mode 0 takes runs of word characters, mode 1 also folds alefs and drops marks, mode 2 takes
//   every line, modes 3 and 4 join the lines with CR LF and cut at every space or tab.
//
// The first input byte picks the mark put before the rest (none, UTF-8, UTF-16LE, UTF-16BE),
// the code page for unmarked text, and whether the rest is repeated past the decoders' chunks
// (then the words are compared in one mode only, picked by the text's first byte: comparing
// every word of a long text in every mode would slow the search down a hundredfold).
//
// The reference versions share no code with the core on purpose: a fault in a shared helper
// would hide in both sides of every comparison.

#include <unicode/ucnv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextReader.h"
#include "fuzz/FuzzCheck.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/TextRules.h"
#include "tests/reference/WordCutter.h"
#include "tests/support/Collectors.h"

namespace {

using namespace lexidrift;
using Words = std::vector<std::u16string>;

constexpr std::array<std::string_view, 4> kMarks = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
// An empty name is the UTF-8 stand-in for the ANSI code page.
constexpr std::array<const char*, 5> kCodepages = {"", "windows-1252", "windows-1250",
                                                   "windows-1251", "windows-1256"};
constexpr int kModeCount = static_cast<int>(kInputModes.size());
// Longer than one decoding chunk of 64 Ki units, in bytes of UTF-16 too.
constexpr std::size_t kLongTextBytes = 140'000;

void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

// Decodes by the Unicode table of well-formed UTF-8 byte sequences; each maximal ill-formed
// subpart becomes one U+FFFD and clears `wellFormed`.
std::u16string DecodeUtf8(std::string_view bytes, bool& wellFormed) {
  std::u16string out;
  wellFormed = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    int trail = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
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
    char32_t c = lead & (0x7F >> (trail + 1));
    std::size_t j = i + 1;
    bool complete = trail > 0;
    for (int k = 0; k < trail; ++k, ++j) {
      const auto byte = j < bytes.size() ? static_cast<unsigned char>(bytes[j]) : 0;
      if (j >= bytes.size() || byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) {
        complete = false;
        break;
      }
      c = c << 6 | (byte & 0x3F);
    }
    if (complete) {
      AppendCodePoint(out, c);
    } else {
      out += u'\uFFFD';
      wellFormed = false;
    }
    i = j;
  }
  return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return out;
}

std::u16string DecodeWithIcu(std::string_view bytes, const char* codepage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(codepage, &status);
  FUZZ_CHECK(U_SUCCESS(status));
  std::u16string out(bytes.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  FUZZ_CHECK(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string ReferenceDecode(std::string_view bytes, const char* codepage) {
  bool wellFormed;
  if (bytes.starts_with(kMarks[1])) {
    std::u16string text = DecodeUtf8(bytes.substr(3), wellFormed);
    return wellFormed ? text : std::u16string();
  }
  if (bytes.starts_with(kMarks[2])) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kMarks[3])) return DecodeUtf16(bytes.substr(2), true);
  if (*codepage == '\0') return DecodeUtf8(bytes, wellFormed);
  return DecodeWithIcu(bytes, codepage);
}

Words ReferenceLines(std::u16string text) {
  text = text.substr(0, text.find(u'\0'));
  Words lines;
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

Words ReferenceWords(const Words& lines, InputMode mode) {
  Words words;
  if (mode == InputMode::WordPerLine) return lines;
  if (mode == InputMode::SpaceDelimited || mode == InputMode::TabDelimited) {
    const char16_t delimiter = mode == InputMode::SpaceDelimited ? u' ' : u'\t';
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
    return words;
  }
  const bool arabic = mode == InputMode::ArabicText;
  for (const std::u16string& line : lines) {
    std::u16string word;
    for (const char16_t unit : line + u"\n") {  // the LF only ends the last word
      if (!IsWordChar(unit)) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else if (arabic && (unit == 0x0622 || unit == 0x0623 || unit == 0x0625 || unit == 0x0671)) {
        word += u'\u0627';
      } else if (!arabic || unit < 0x064B || unit > 0x065E) {
        word += unit;
      }
    }
  }
  return words;
}

// Records the lines and hands each to one cutter per input mode.
class LineFanOut : public LineSink {
 public:
  LineFanOut() {
    for (int index = 0; index < kModeCount; ++index) {
      cutters.emplace_back(*InputModeFromIndex(index), recorders[index]);
    }
  }
  void Line(std::u16string_view line) override {
    lines.emplace_back(line);
    for (WordCutter& cutter : cutters) cutter.Line(line);
  }
  Words lines;
  std::array<test::WordCollector, kInputModes.size()> recorders;
  std::vector<WordCutter> cutters;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const char* codepage = kCodepages[(control >> 2 & 7) % kCodepages.size()];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes(kMarks[control & 3]);
  const bool longText = (control & 0xE0) == 0xE0 && !body.empty();
  do {
    bytes += body;
  } while (longText && bytes.size() < kLongTextBytes);

  const auto ansi = *codepage == '\0' ? AnsiCodepage() : AnsiCodepage::Find(codepage).value();
  LineFanOut fanOut;
  DecodeLines(bytes, ansi, fanOut);
  const Words lines = ReferenceLines(ReferenceDecode(bytes, codepage));
  FUZZ_CHECK(fanOut.lines == lines);

  for (int index = 0; index < kModeCount; ++index) {
    if (longText && index != static_cast<unsigned char>(body[0]) % kModeCount) continue;
    const InputMode mode = *InputModeFromIndex(index);
    const Words expected = ReferenceWords(lines, mode);
    fanOut.cutters[index].End();
    FUZZ_CHECK(fanOut.recorders[index].words == expected);
    test::WordCollector onePass;
    test::CutBytes(bytes, ansi, mode, onePass, 1 + body.size() % 13);  // pieces cut it everywhere
    FUZZ_CHECK(onePass.words == expected);
  }
  return 0;
}
