// Decodes arbitrary bytes as a file's text and cuts its lines in each of the input modes,
// both through DecodeLines and a WordCutter and through CutText, the run's one-pass path,
// comparing all with the plain versions written from the rules alone
// (tests/reference/TextByTheRules.h).
//
// The first input byte picks the mark put before the rest (none, UTF-8, UTF-16LE, UTF-16BE),
// the code page for unmarked text, and whether the rest is repeated past the decoders' chunks
// (then the words are compared in one mode only, picked by the text's first byte: comparing
// every word of a long text in every mode would slow the search down a hundredfold).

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
#include "tests/reference/TextByTheRules.h"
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
  const Words lines = LinesByTheRules(DecodeByTheRules(bytes, codepage));
  FUZZ_CHECK(fanOut.lines == lines);

  for (int index = 0; index < kModeCount; ++index) {
    if (longText && index != static_cast<unsigned char>(body[0]) % kModeCount) continue;
    const InputMode mode = *InputModeFromIndex(index);
    const Words expected = WordsByTheRules(lines, mode);
    fanOut.cutters[index].End();
    FUZZ_CHECK(fanOut.recorders[index].words == expected);
    test::WordCollector onePass;
    test::CutBytes(bytes, ansi, mode, onePass, 1 + body.size() % 13);  // pieces cut it everywhere
    FUZZ_CHECK(onePass.words == expected);
  }
  return 0;
}
