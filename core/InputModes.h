#pragma once

// Cutting: the five input modes turn a decoded text into words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/GrowingBuffer.h"
#include "core/InputFile.h"
#include "core/TextReader.h"
#include "core/TextRules.h"
#include "core/WordBytes.h"

namespace lexidrift {

class RunMessages;

/// One row per input mode: what names and describes it wherever it is offered.
struct InputModeRow {
  InputMode mode;
  std::string_view caption;  // the window's drop-down list
  std::string_view brief;    // the batch command's --help and the shell completion
  std::string_view manual;   // the manual page, as roff text
};

/// Every input mode, in the order of the window's drop-down list: a row's index is the mode's
/// number (the drop-down index, `--mode N`).
inline constexpr std::array kInputModes = {
    InputModeRow{InputMode::StandardText, "Standard text (UTF-8)", "standard text",
                 "Standard text: a word is a longest run of letters within a line."},
    InputModeRow{InputMode::ArabicText, "Arabic text (UTF-8), vocalisation insensitive",
                 "Arabic text",
                 "Arabic text: as mode 0, with the variants of alef taken as one letter and the "
                 "vowel marks left out."},
    InputModeRow{InputMode::WordPerLine, "Words delimited by new lines (UTF-8)",
                 "one word per line", "One word per line: every line is a word."},
    InputModeRow{InputMode::SpaceDelimited, "Words delimited by white spaces (UTF-8)",
                 "words separated by spaces",
                 "Words separated by spaces: the text is cut at every space; a line break does "
                 "not separate words."},
    InputModeRow{InputMode::TabDelimited, "Words delimited by tabs (UTF-8)",
                 "words separated by tabs",
                 "Words separated by tabs: the text is cut at every tab."},
};

namespace detail {
// True for the enumerators of InputMode: a case for each and no default, so that a mode added to
// the enum and not here is a -Wswitch warning (an error in the CI builds).
constexpr bool IsEnumerated(InputMode mode) {
  switch (mode) {
    case InputMode::StandardText:
    case InputMode::ArabicText:
    case InputMode::WordPerLine:
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      return true;
  }
  return false;
}
}  // namespace detail

static_assert(
    [] {
      for (std::size_t i = 0; i < kInputModes.size(); ++i) {
        const InputModeRow& row = kInputModes[i];
        if (row.mode != static_cast<InputMode>(i) || row.caption.empty() || row.brief.empty() ||
            row.manual.empty()) {
          return false;
        }
      }
      return !detail::IsEnumerated(static_cast<InputMode>(kInputModes.size()));
    }(),
    "kInputModes needs one row per input mode, in the enum's order, every text given");

/// The mode for a drop-down index, or nothing for any other index (no selection is -1).
std::optional<InputMode> InputModeFromIndex(int index);

/// Words in their word bytes (WordBytes.h), as the run's cutter passes them on.
struct WordBatch {
  std::span<const std::string_view> words;
  std::span<const std::uint64_t> hashes;  // WordTable::Hash of each word
  /// The buffers of the words too long for the cutter's own, each holding one of `words`
  /// whole; the receiver may take them over (or change their bytes) instead of copying.
  std::span<GrowingBuffer> longWords;
};

/// Receives the words of a text, in order. A view is valid only during the call.
class WordSink {
 public:
  virtual ~WordSink() = default;
  virtual void AddWord(std::u16string_view word) = 0;
  /// Takes several words at once, in order; the same as AddWord on each.
  virtual void AddWords(const WordBatch& batch) {
    for (const std::string_view word : batch.words) AddWord(WordUnits(word));
  }
};

/// Cuts the lines of one text into words by an input mode and passes them on, a word at a
/// time: the plain path, which the run's streamed path is held to.
class WordCutter : public LineSink {
 public:
  WordCutter(InputMode mode, WordSink& words);

  void Line(std::u16string_view line) override;
  /// Ends the text: in the delimited modes the last word, which ends with CR LF, goes out here.
  void End();

 private:
  void CutRuns(std::u16string_view line);
  void CutDelimited(std::u16string_view line);

  InputMode mode_;
  WordSink& words_;
  std::u16string word_;  // a word that does not lie whole in one line's view
};

/// Reads a text from `source` a piece at a time, decodes it and cuts it into words by `mode`:
/// the same words, in the same order, as DecodeLines into a WordCutter, passed on in batches
/// of word bytes (WordSink::AddWords). Memory does not grow with the text, only with its longest
/// word. A long text is read and cut on a second thread while this one takes the words (on this one
/// alone when no thread can start). With `messages`, reports the bytes read and stops with
/// RunCancelled when asked to. Throws RunError when reading fails, DecodeError when ICU does.
void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages = nullptr, std::size_t pieceBytes = kPieceBytes);

/// The same for a text in memory.
void CutText(std::string_view bytes, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             std::size_t pieceBytes = kPieceBytes);

}  // namespace lexidrift
