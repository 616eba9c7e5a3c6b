// The counting engine's library alone, linked without the report writer: what the Python
// module's and the R package's in-memory analysis rest on. This program is built from the
// engine's objects, every one of them, and nothing of the writer, so that it no longer links once
// any part of the engine needs the writer again.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "core/SeriesLines.h"
#include "core/Uint128.h"
#include "lexidrift/TextAnalysis.h"
#include "tests/reference/NaiveRecount.h"
#include "tests/support/SeededRandom.h"

namespace lexidrift {
namespace {

// A caller's own place for series lines: every byte kept in memory.
class KeptLines final : public SeriesLines {
 public:
  void Clear() override {
    kept_.clear();
    used_ = 0;
  }
  std::string Bytes() const { return kept_ + std::string(memory_.get(), used_); }
  int spills = 0;

 private:
  void Spill() override {
    kept_.append(memory_.get(), used_);
    used_ = 0;
    ++spills;
  }
  std::string kept_;
};

class KeptSeries final : public SeriesOutput {
 public:
  SeriesLines& TypeSeries() override { return lines[0]; }
  SeriesLines& HapaxSeries() override { return lines[1]; }
  SeriesLines& Growth() override { return lines[2]; }
  void WriteGrowth(bool write) override { growth_ = write; }
  bool WritesGrowth() const override { return growth_; }
  void TextEnded() override {
    for (std::size_t i = 0; i < lines.size(); ++i) ended[i] = lines[i].Bytes();
  }
  std::array<KeptLines, 3> lines;
  std::array<std::string, 3> ended;  // each series' lines when the text ended

 private:
  bool growth_ = false;
};

std::string Lines(const std::vector<std::uint32_t>& values) {
  std::string lines;
  for (const std::uint32_t value : values) lines += std::to_string(value) + "\r\n";
  return lines;
}

TEST(EngineAlone, AnalysesATextInMemoryAsARecountOfEveryWindowDoes) {
  test::SeededRandom random;
  for (const std::int32_t lag : {1, 2, 7, 50}) {
    SCOPED_TRACE("L = " + std::to_string(lag));
    std::vector<std::u16string> words;
    std::set<std::u16string> types;
    std::string text;
    const std::size_t vocabulary = 2 + random() % 60;
    for (int i = 0; i < 3000; ++i) {
      const std::size_t k = random() % vocabulary;
      const std::string word(1 + k / 20, static_cast<char>('a' + k % 20));
      words.emplace_back(word.begin(), word.end());
      types.insert(words.back());
      text += word + (i % 13 == 12 ? "\n" : " ");
    }
    AnalysisSettings settings;
    settings.lagSize = lag;
    settings.series = true;
    const AnalysisResult result = TextAnalyzer(settings).AnalyzeUtf8(text);
    ASSERT_TRUE(result.Ok()) << result.Failure().message;
    const TextAnalysis& analysis = result.Analysis();
    const TextSummary expected = NaiveRecount(words, lag);
    EXPECT_EQ(analysis.window.words, expected.words);
    EXPECT_EQ(analysis.window.trials, expected.trials);
    EXPECT_EQ(analysis.window.typeSum, expected.typeSum);
    EXPECT_EQ(analysis.window.hapaxSum, expected.hapaxSum);
    ASSERT_EQ(analysis.typeSeries.size(), expected.trials);
    Uint128 squares = 0;
    for (const std::uint32_t value : analysis.typeSeries) squares += std::uint64_t{value} * value;
    EXPECT_TRUE(analysis.window.typeSquareSum == squares);
    EXPECT_EQ(
        std::accumulate(analysis.typeSeries.begin(), analysis.typeSeries.end(), std::uint64_t{0}),
        expected.typeSum);
    EXPECT_EQ(
        std::accumulate(analysis.hapaxSeries.begin(), analysis.hapaxSeries.end(), std::uint64_t{0}),
        expected.hapaxSum);
    ASSERT_TRUE(analysis.measures.has_value());
    EXPECT_EQ(analysis.measures->tokens, words.size());
    EXPECT_EQ(analysis.measures->types, types.size());
    EXPECT_EQ((*analysis.measures)[Measure::TTR],
              static_cast<double>(types.size()) / static_cast<double>(words.size()));
  }
}

TEST(EngineAlone, SeriesLinesReachACallersOutputAsTheSeriesInMemoryAre) {
  // Enough trials for several full buffers of each series, counted on this thread (with the
  // growth curve) and in chunks on others.
  test::SeededRandom random;
  constexpr std::int32_t kLag = 100;
  std::vector<std::u16string> words;
  for (int i = 0; i < 400000; ++i) {
    words.emplace_back(1 + random() % 2, static_cast<char16_t>(u'a' + random() % 26));
  }
  for (const bool chunks : {false, true}) {
    SCOPED_TRACE(chunks ? "in chunks" : "on one thread");
    RunState inMemory(kLag, "100", true, SeriesKept::InMemory, nullptr);
    auto output = std::make_unique<KeptSeries>();
    KeptSeries& kept = *output;
    RunState inLines(kLag, "100", true, SeriesKept::InReports, std::move(output));
    for (RunState* state : {&inMemory, &inLines}) {
      if (chunks) {
        state->SetTextThreads(3);
        state->SetChunkWords(10000);
      } else {
        state->SetGrowthStep(7);
      }
      state->ExpectBytes(3 * words.size());
      for (const std::u16string& word : words) state->AddWord(word);
    }
    const TextCounts counts = inMemory.EndText();
    EXPECT_EQ(inLines.EndText().summary.typeSum, counts.summary.typeSum);
    ASSERT_EQ(counts.typeSeries.size(), words.size() - kLag + 1);
    EXPECT_GT(kept.lines[0].spills, 0);
    EXPECT_TRUE(kept.ended[0] == Lines(counts.typeSeries));
    EXPECT_TRUE(kept.ended[1] == Lines(counts.hapaxSeries));
    EXPECT_TRUE(kept.ended[2] == Lines(counts.growth));
    // Cleared for the next text.
    EXPECT_EQ(kept.lines[0].Bytes(), "");
    EXPECT_EQ(counts.growth.size(), chunks ? 0 : words.size() / 7);
  }
}

}  // namespace
}  // namespace lexidrift
