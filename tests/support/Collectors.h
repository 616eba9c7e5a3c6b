#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/TextCutter.h"
#include "core/TextReader.h"
#include "lexidrift/TextRules.h"

namespace lexidrift::test {

/// Keeps every word it is given, in order.
class WordCollector : public WordSink {
 public:
  void AddWord(std::u16string_view word) override { words.emplace_back(word); }
  std::vector<std::u16string> words;
};

/// The run's cutting (CutText) of a text held in memory, read `pieceBytes` at a time.
inline void CutBytes(std::string_view bytes, const AnsiCodepage& ansi, InputMode mode,
                     WordSink& words, std::size_t pieceBytes = kPieceBytes) {
  MemoryText text(bytes);
  CutText(text, ansi, mode, words, nullptr, pieceBytes);
}

}  // namespace lexidrift::test
