#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/TextReader.h"

namespace lexidrift {

/// The five ways of cutting a text into words, in the order of the window's drop-down list.
enum class InputMode {
  StandardText = 0,    // maximal runs of word characters within a line
  ArabicText = 1,      // as standard text, alef variants folded and Arabic marks dropped
  WordPerLine = 2,     // every line is one word, the empty line included
  SpaceDelimited = 3,  // the text cut at every U+0020
  TabDelimited = 4,    // the text cut at every U+0009
};

inline constexpr std::array<std::string_view, 5> kInputModeNames = {
    "Standard text (UTF-8)",
    "Arabic text (UTF-8), vocalisation insensitive",
    "Words delimited by new lines (UTF-8)",
    "Words delimited by white spaces (UTF-8)",
    "Words delimited by tabs (UTF-8)",
};

/// The mode for a drop-down index, or nothing for any other index (no selection is -1).
std::optional<InputMode> InputModeFromIndex(int index);

/// Receives the words of a text, in order. A view is valid only during the call.
class WordSink {
 public:
  virtual ~WordSink() = default;
  virtual void AddWord(std::u16string_view word) = 0;
  /// Takes several words at once, in order; the same as AddWord on each.
  virtual void AddWords(std::span<const std::u16string_view> words) {
    for (const std::u16string_view word : words) AddWord(word);
  }
};

/// Cuts the lines of one text into words by an input mode and passes them on.
class WordCutter : public LineSink {
 public:
  WordCutter(InputMode mode, WordSink& words);

  void Line(std::u16string_view line) override;
  /// Ends the text: in the delimited modes the last word, which ends with CR LF, goes out here.
  void End();

 private:
  void CutStandard(std::u16string_view line);
  void CutArabic(std::u16string_view line);
  void CutDelimited(std::u16string_view line);

  InputMode mode_;
  WordSink& words_;
  std::u16string word_;  // a word that does not lie whole in one line's view
};

/// Decodes a file's bytes and cuts the text into words by `mode`: the same words, in the same
/// order, as DecodeLines into a WordCutter, passed on in batches (WordSink::AddWords). Faster:
/// no line is copied, and a UTF-8 text is cut in the standard and Arabic modes without being
/// decoded first.
void CutText(std::string_view bytes, const AnsiCodepage& ansi, InputMode mode, WordSink& words);

}  // namespace lexidrift
