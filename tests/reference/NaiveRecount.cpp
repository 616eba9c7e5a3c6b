/*
 * Recounts each window of lagSize words from an empty map and adds its types and hapaxes to
 * running totals. The words for it can come from a file, whose decoded lines go straight into a
 * cutter that hands them to a collector.
 */
#include "tests/reference/NaiveRecount.h"

#include <string_view>
#include <unordered_map>

#include "core/TextReader.h"
#include "lexidrift/InputModes.h"
#include "tests/reference/PlainText.h"
#include "tests/reference/WordCutter.h"
#include "tests/support/Collectors.h"

namespace lexidrift {

TextSummary NaiveRecount(const std::vector<std::u16string>& words, std::int32_t lagSize) {
  TextSummary summary;
  summary.words = words.size();
  const auto lag = static_cast<std::size_t>(lagSize);
  std::unordered_map<std::u16string_view, std::uint32_t> counts;
  // Here end is one past the window: 10 words with a lag of 4 give 7 windows, and fewer words than
  // the lag give none.
  for (std::size_t end = lag; end <= words.size(); ++end) {
    counts.clear();
    for (std::size_t i = end - lag; i < end; ++i) ++counts[words[i]];
    std::uint64_t hapaxes = 0;
    for (const auto& [word, count] : counts) hapaxes += count == 1;
    ++summary.trials;
    summary.tokenTotal += lag;
    summary.typeSum += counts.size();
    summary.hapaxSum += hapaxes;
  }
  return summary;
}

std::vector<std::u16string> StandardWords(const std::string& path) {
  const FileBytes bytes = ReadWholeFile(path);
  test::WordCollector collector;
  WordCutter cutter(InputMode::StandardText, collector);
  DecodeLines(bytes.view(), AnsiCodepage(), cutter);
  cutter.End();
  return std::move(collector.words);
}

}  // namespace lexidrift
