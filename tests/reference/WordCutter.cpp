/*
 * Cuts lines into words by the input mode: runs of word characters, whole lines, or the stretches
 * between delimiters. Line picks the cutter and word_ gathers the word in progress. Only the
 * delimited modes carry it over to the next line, so End must follow the last line.
 */
#include "tests/reference/WordCutter.h"

namespace lexidrift {

WordCutter::WordCutter(InputMode mode, WordSink& words) : mode_(mode), words_(words) {}

void WordCutter::Line(std::u16string_view line) {
  switch (mode_) {
    case InputMode::StandardText:
    case InputMode::ArabicText:
      return CutRuns(line);
    case InputMode::WordPerLine:
      return words_.AddWord(line);
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      return CutDelimited(line);
  }
}

void WordCutter::End() {
  if (!word_.empty()) words_.AddWord(word_);
  word_.clear();
}

// In Arabic mode a unit that folds to U+0000 is dropped without ending the word around it.
void WordCutter::CutRuns(std::u16string_view line) {
  const bool arabic = mode_ == InputMode::ArabicText;
  for (const char16_t unit : line) {
    if (!IsWordChar(unit)) {
      if (!word_.empty()) words_.AddWord(word_);
      word_.clear();
    } else if (const char16_t kept = arabic ? FoldArabic(unit) : unit; kept != u'\0') {
      word_ += kept;
    }
  }
  if (!word_.empty()) words_.AddWord(word_);
  word_.clear();
}

void WordCutter::CutDelimited(std::u16string_view line) {
  // The lines are joined with CR LF after each, so a word runs on across line breaks.
  const char16_t delimiter = Delimiter(mode_);
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != delimiter) continue;
    word_.append(line.substr(start, i - start));
    // Passed on even when empty, as between two delimiters in a row.
    words_.AddWord(word_);
    word_.clear();
    start = i + 1;
  }
  word_.append(line.substr(start));
  word_ += u"\r\n";
}

}  // namespace lexidrift
