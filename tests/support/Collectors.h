#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/InputModes.h"
#include "core/TextReader.h"

namespace lexidrift::test {

/// Keeps every word it is given, in order.
class WordCollector : public WordSink {
 public:
  void AddWord(std::u16string_view word) override { words.emplace_back(word); }
  std::vector<std::u16string> words;
};

/// Keeps every line it is given, in order.
class LineCollector : public LineSink {
 public:
  void Line(std::u16string_view line) override { lines.emplace_back(line); }
  std::vector<std::u16string> lines;
};

}  // namespace lexidrift::test
