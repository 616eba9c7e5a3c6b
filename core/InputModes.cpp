#include "core/InputModes.h"

#include "core/WordChars.h"

namespace lexidrift {

std::optional<InputMode> InputModeFromIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kInputModeNames.size())) return std::nullopt;
  return static_cast<InputMode>(index);
}

WordCutter::WordCutter(InputMode mode, WordSink& words) : mode_(mode), words_(words) {}

void WordCutter::Line(std::u16string_view line) {
  switch (mode_) {
    case InputMode::StandardText:
      CutStandard(line);
      break;
    case InputMode::ArabicText:
      CutArabic(line);
      break;
    case InputMode::WordPerLine:
      words_.AddWord(line);
      break;
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      CutDelimited(line);
      break;
  }
}

void WordCutter::End() {
  if (!word_.empty()) words_.AddWord(word_);
  word_.clear();
}

void WordCutter::CutStandard(std::u16string_view line) {
  const std::size_t n = line.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !IsWordChar(line[i])) ++i;
    const std::size_t start = i;
    while (i < n && IsWordChar(line[i])) ++i;
    if (i > start) words_.AddWord(line.substr(start, i - start));
  }
}

void WordCutter::CutArabic(std::u16string_view line) {
  for (const char16_t unit : line) {
    if (!IsWordChar(unit)) {
      if (!word_.empty()) words_.AddWord(word_);
      word_.clear();
    } else if (unit == 0x0622 || unit == 0x0623 || unit == 0x0625 || unit == 0x0671) {
      word_ += u'\u0627';  // alef with madda, hamza above or below, wasla: plain alef
    } else if (unit < 0x064B || unit > 0x065E) {
      word_ += unit;  // the vowel and other marks U+064B-U+065E are dropped
    }
  }
  if (!word_.empty()) words_.AddWord(word_);
  word_.clear();
}

void WordCutter::CutDelimited(std::u16string_view line) {
  // The lines are joined with CR LF after each, so a word runs on across line breaks.
  const char16_t delimiter = mode_ == InputMode::SpaceDelimited ? u' ' : u'\t';
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != delimiter) continue;
    if (word_.empty()) {
      words_.AddWord(line.substr(start, i - start));
    } else {
      word_.append(line.substr(start, i - start));
      words_.AddWord(word_);
      word_.clear();
    }
    start = i + 1;
  }
  word_.append(line.substr(start));
  word_ += u"\r\n";
}

}  // namespace lexidrift
