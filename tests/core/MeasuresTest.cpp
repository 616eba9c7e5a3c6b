#include "core/Measures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/RunErrors.h"
#include "tests/reference/MeasureDefinitions.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::TempDir;
using Values = MeasureValues;
constexpr std::nullopt_t NA = std::nullopt;

std::vector<std::u16string> Split(std::string_view text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char16_t>(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Feeds each text through a real RunState, as a run does, and takes the measures after it.
class MeasuredRun {
 public:
  explicit MeasuredRun(const MeasureSettings& settings)
      : state_(settings.lagSize, std::to_string(settings.lagSize)), measures_(settings) {
    state_.SetIdSink(&measures_);
  }
  TextMeasures Text(const std::vector<std::u16string>& words) {
    for (const std::u16string& word : words) state_.AddWord(word);
    measures_.TextEnded();
    return measures_.Values(state_.FinishText(dir_ / "text.txt"));
  }

 private:
  TempDir dir_;
  RunState state_;
  Measures measures_;
};

// Equal to 1e-12 relative, or both undefined.
void ExpectClose(const std::optional<double>& actual, const std::optional<double>& expected,
                 std::string_view name) {
  SCOPED_TRACE(std::string(name));
  ASSERT_EQ(actual.has_value(), expected.has_value())
      << (actual ? *actual : 0.0) << " vs " << (expected ? *expected : 0.0);
  if (!actual) return;
  EXPECT_LE(std::abs(*actual - *expected), 1e-12 * std::max(std::abs(*expected), 1e-300))
      << *actual << " vs " << *expected;
}

struct HandCase {
  const char* name;
  const char* text;
  MeasureSettings settings;
  // Each measure's value by name; none at all: every measure is NA.
  std::vector<std::pair<Measure, std::optional<double>>> expected;
};

double Ln(double x) { return std::log(x); }

std::string_view Name(Measure measure) { return kMeasures[static_cast<std::size_t>(measure)].name; }

// Worked by hand from the definitions; f: the frequencies, S2 = sum f^2.
const HandCase kHandCases[] = {
    // a:3 b:2 c:1 d:1; N 7, V 4, V(1) 2, V(2) 1, S2 15.
    {"MixedShortText",
     "a b a c a b d",
     {3, 0.72, 2},
     {
         {Measure::TTR, 4.0 / 7},
         {Measure::RTTR, 4 / std::sqrt(7.0)},
         {Measure::CTTR, 4 / std::sqrt(14.0)},
         {Measure::HerdanC, Ln(4) / Ln(7)},
         {Measure::SummerS, Ln(Ln(4)) / Ln(Ln(7))},
         {Measure::DugastU, Ln(7) * Ln(7) / Ln(7.0 / 4)},
         {Measure::MaasA2, Ln(7.0 / 4) / (Ln(7) * Ln(7))},
         {Measure::YuleK, 1e4 * (15 - 7) / 49.0},
         {Measure::YuleI, 16.0 / (15 - 4)},
         {Measure::SimpsonD, (15 - 7) / 42.0},  // (9-3 + 4-2) / (7 * 6)
         {Measure::HerdanVm, std::sqrt((4 * 15 - 49) / (4 * 49.0))},
         {Measure::HonoreH, 100 * Ln(7) / (1 - 2.0 / 4)},
         {Measure::SichelS, 1.0 / 4},
         {Measure::BrunetW, std::pow(7, std::pow(4, -0.172))},
         // Entropy: 3/7 log2 7/3 + 2/7 log2 7/2 + 2 * 1/7 log2 7
         {Measure::Entropy,
          3.0 / 7 * std::log2(7.0 / 3) + 2.0 / 7 * std::log2(7.0 / 2) + 2.0 / 7 * std::log2(7.0)},
         // windows of 3: aba bac aca cab abd: types 2 3 2 3 3, hapaxes 1 3 1 3 3
         {Measure::MATTR, 13.0 / 15},
         {Measure::MHR, 11.0 / 15},
         // segments aba cab (d left out): 2 + 3 types
         {Measure::MSTTR, 5.0 / 6},
         // forward: a b a (2/3 <= 0.72) ends a factor, c a b d is a rest of TTR 1 (adds 0);
         // backward d b a c a b (4/6) ends one, a adds 0: 7/1 both ways
         {Measure::MTLD, 7},
         // no start has 10 tokens; wrapped, starts 0-4 reach 10 tokens of 4 types (0.4)
         {Measure::MTLD_MA_Bid, NA},
         {Measure::MTLD_MA_Wrap, 10},
         // HD-D of 2 draws, C(7,2) = 21: a 1 - C(4,2)/21 = 15/21, b 1 - 10/21, c and d 1 - 15/21
         {Measure::HDD, (15 + 11 + 6 + 6) / 21.0 / 2},
     }},
    // One word 12 times; S2 144.
    {"OneRepeatedWord",
     "x x x x x x x x x x x x",
     {5, 0.72, 42},
     {
         {Measure::TTR, 1.0 / 12},
         {Measure::RTTR, 1 / std::sqrt(12.0)},
         {Measure::CTTR, 1 / std::sqrt(24.0)},
         {Measure::HerdanC, 0},
         {Measure::SummerS, NA},  // ln ln 1
         {Measure::DugastU, Ln(12)},
         {Measure::MaasA2, 1 / Ln(12)},
         {Measure::YuleK, 1e4 * (144 - 12) / 144.0},
         {Measure::YuleI, 1.0 / 143},
         {Measure::SimpsonD, 1},
         {Measure::HerdanVm, 0},  // exactly
         {Measure::HonoreH, 100 * Ln(12)},
         {Measure::SichelS, 0},
         {Measure::BrunetW, 12},
         {Measure::Entropy, 0},
         {Measure::MATTR, 0.2},
         {Measure::MHR, 0},
         {Measure::MSTTR, 0.2},
         // every second token ends a factor (1/2): 6 factors each way
         {Measure::MTLD, 2},
         // every factor that can start is 10 long (1 type in 10)
         {Measure::MTLD_MA_Bid, 10},
         {Measure::MTLD_MA_Wrap, 10},
         {Measure::HDD, NA},  // N < 42
     }},
    // Twelve different words: nothing repeats.
    {"AllDifferent",
     "a b c d e f g h i j k l",
     {4, 0.72, 3},
     {
         {Measure::TTR, 1},
         {Measure::RTTR, std::sqrt(12.0)},
         {Measure::CTTR, std::sqrt(6.0)},
         {Measure::HerdanC, 1},
         {Measure::SummerS, 1},
         {Measure::DugastU, NA},  // ln N - ln V = 0
         {Measure::MaasA2, 0},
         {Measure::YuleK, 0},
         {Measure::YuleI, NA},  // S2 - V = 0
         {Measure::SimpsonD, 0},
         {Measure::HerdanVm, 0},
         {Measure::HonoreH, NA},  // V(1) = V
         {Measure::SichelS, 0},
         {Measure::BrunetW, std::pow(12, std::pow(12, -0.172))},
         {Measure::Entropy, std::log2(12.0)},
         {Measure::MATTR, 1},
         {Measure::MHR, 1},
         {Measure::MSTTR, 1},
         {Measure::MTLD, NA},  // no factor, and the rest's TTR 1 adds 0
         {Measure::MTLD_MA_Bid, NA},
         // wrapped from x: 12 types until the copy repeats, then 12/len < 0.72 from len 17,
         // which starts 0-7 reach (24 - x tokens)
         {Measure::MTLD_MA_Wrap, 17},
         // each type: 1 - C(11,3)/C(12,3) = 1/4
         {Measure::HDD, 12 * 0.25 / 3},
     }},
    {"Empty", "", {100, 0.72, 42}, {}},
    {"OneToken",
     "a",
     {1, 0.72, 1},
     {
         {Measure::TTR, 1},
         {Measure::RTTR, 1},
         {Measure::CTTR, 1 / std::sqrt(2.0)},
         {Measure::HerdanC, NA},
         {Measure::SummerS, NA},
         {Measure::DugastU, NA},
         {Measure::MaasA2, NA},  // 0/0
         {Measure::YuleK, 0},
         {Measure::YuleI, NA},
         {Measure::SimpsonD, NA},
         {Measure::HerdanVm, 0},
         {Measure::HonoreH, NA},
         {Measure::SichelS, 0},
         {Measure::BrunetW, 1},
         {Measure::Entropy, 0},
         {Measure::MATTR, 1},
         {Measure::MHR, 1},
         {Measure::MSTTR, 1},
         {Measure::MTLD, NA},
         {Measure::MTLD_MA_Bid, NA},
         {Measure::MTLD_MA_Wrap, NA},
         // C(0,1) is no draw: the ratio is 0
         {Measure::HDD, 1},
     }},
    // a:5 b-h:1; N 12, V 8, V(1) 7, S2 32.
    {"MtldBothWays",
     "a a a a a b c d e f g h",
     {4, 0.72, 2},
     {
         {Measure::TTR, 8.0 / 12},
         {Measure::RTTR, 8 / std::sqrt(12.0)},
         {Measure::CTTR, 8 / std::sqrt(24.0)},
         {Measure::HerdanC, Ln(8) / Ln(12)},
         {Measure::SummerS, Ln(Ln(8)) / Ln(Ln(12))},
         {Measure::DugastU, Ln(12) * Ln(12) / Ln(1.5)},
         {Measure::MaasA2, Ln(1.5) / (Ln(12) * Ln(12))},
         {Measure::YuleK, 1e4 * 20 / 144.0},
         {Measure::YuleI, 64.0 / 24},
         {Measure::SimpsonD, 20.0 / 132},
         {Measure::HerdanVm, std::sqrt((8 * 32 - 144) / (8 * 144.0))},
         {Measure::HonoreH, 100 * Ln(12) / (1 - 7.0 / 8)},
         {Measure::SichelS, 0},
         {Measure::BrunetW, std::pow(12, std::pow(8, -0.172))},
         {Measure::Entropy, 5.0 / 12 * std::log2(12.0 / 5) + 7.0 / 12 * std::log2(12.0)},
         // windows aaaa aaaa aaab aabc abcd bcde cdef defg efgh: types 1 1 2 3 4 4 4 4 4,
         // hapaxes 0 0 1 2 4 4 4 4 4
         {Measure::MATTR, 27.0 / 36},
         {Measure::MHR, 23.0 / 36},
         // segments aaaa abcd efgh
         {Measure::MSTTR, 9.0 / 12},
         // forward: a a | a a | then a b c d e f g h, TTR 1: 12/2; backward: h g f e d c b a a a
         // a a reaches 8/12 only at its last token (8/11 = 0.727 is not yet <= 0.72): 12/1
         {Measure::MTLD, (6 + 12) / 2.0},
         // forward starts 0 and 1 end at 10 (6/10, 7/10), later ones never; backward (h g f e d c
         // b a a a a a) start 0 ends at 12 (8/11 is not below 0.72, 8/12 is), starts 1, 2 at 10
         {Measure::MTLD_MA_Bid, (10 + (12 + 10 + 10) / 3.0) / 2},
         // wrapped: starts 0, 1 end at 10, 2-5 at 12 (8/10, 8/11, 8/12), 6-11 at 10
         {Measure::MTLD_MA_Wrap, (10 + 10 + 4 * 12 + 6 * 10) / 12.0},
         // C(12,2) = 66: a 1 - C(7,2)/66 = 45/66; each hapax 1 - C(11,2)/66 = 11/66
         {Measure::HDD, (45 + 7 * 11) / 66.0 / 2},
     }},
    // Five words twice each, threshold 0.5: the ties of both comparisons.
    {"TiesAtTheThreshold",
     "a b c d e a b c d e",
     {5, 0.5, 5},
     {
         {Measure::TTR, 0.5},
         {Measure::RTTR, 5 / std::sqrt(10.0)},
         {Measure::CTTR, 5 / std::sqrt(20.0)},
         {Measure::HerdanC, Ln(5) / Ln(10)},
         {Measure::SummerS, Ln(Ln(5)) / Ln(Ln(10))},
         {Measure::DugastU, Ln(10) * Ln(10) / Ln(2)},
         {Measure::MaasA2, Ln(2) / (Ln(10) * Ln(10))},
         {Measure::YuleK, 1e4 * 10 / 100.0},
         {Measure::YuleI, 25.0 / 15},
         {Measure::SimpsonD, 10.0 / 90},
         {Measure::HerdanVm, 0},  // all equally frequent: exactly 0
         {Measure::HonoreH, 100 * Ln(10)},
         {Measure::SichelS, 1},
         {Measure::BrunetW, std::pow(10, std::pow(5, -0.172))},
         {Measure::Entropy, std::log2(5.0)},
         {Measure::MATTR, 1},
         {Measure::MHR, 1},
         {Measure::MSTTR, 1},
         // MTLD: 5/10 = 0.5 is <= 0.5 at the last token, one factor each way
         {Measure::MTLD, 10},
         // MA: 5/10 is not below 0.5, and no start has 11 tokens; wrapped, every start reaches
         // 5/11 at 11
         {Measure::MTLD_MA_Bid, NA},
         {Measure::MTLD_MA_Wrap, 11},
         // C(10,5) = 252: each type 1 - C(8,5)/252 = 7/9
         {Measure::HDD, 5 * 7.0 / 9 / 5},
     }},
};

TEST(Measures, HandWorkedTexts) {
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(c.name);
    MeasuredRun run(c.settings);
    const std::vector<std::u16string> words = Split(c.text);
    const TextMeasures measures = run.Text(words);
    EXPECT_EQ(measures.tokens, words.size());
    EXPECT_EQ(measures.types, std::set<std::u16string>(words.begin(), words.end()).size());
    std::set<Measure> worked;
    for (const auto& [measure, value] : c.expected) {
      EXPECT_TRUE(worked.insert(measure).second) << Name(measure) << " twice";
      ExpectClose(measures[measure], value, Name(measure));
    }
    // Every measure the settings choose has its value here; those they leave out are NA.
    for (const MeasureRow& row : kMeasures) {
      if (c.expected.empty() || !c.settings.selection.Has(row.measure)) {
        ExpectClose(measures[row.measure], NA, row.name);
      } else {
        EXPECT_TRUE(worked.contains(row.measure)) << row.name << " has no hand-worked value";
      }
    }
  }
}

// Positions in the walks are 32-bit: a text of more tokens than the measures take stops the run
// with a message naming the file and the limit, never with wrong values. Here with a low limit,
// on a text read on one thread and on one read on two, with the walks and with the counts alone.
TEST(Measures, ATextBeyondTheTokenLimitStopsTheRun) {
  TempDir dir;
  constexpr std::uint64_t kLimit = 1000;
  MeasureSelection countsAlone;
  countsAlone.Add(Measure::TTR);
  for (const std::uint64_t words : {kLimit - 1, kLimit, kLimit + 1, std::uint64_t{300'000}})
    for (const MeasureSelection& selection : {MeasureSelection::All(), countsAlone}) {
      SCOPED_TRACE(testing::Message()
                   << words << " words, " << (selection == countsAlone ? "counts" : "walks"));
      std::string text;
      for (std::uint64_t i = 0; i < words; ++i) {
        const auto k = static_cast<char>(i % 37);  // 37 words of two letters
        text += {static_cast<char>('a' + k % 26), static_cast<char>('a' + k / 26), ' '};
      }
      const std::string path = dir.Write("text" + std::to_string(words) + ".txt", text);
      MeasureSettings measureSettings;
      measureSettings.lagSize = 10;
      measureSettings.maxTokens = kLimit;
      measureSettings.selection = selection;
      RunSettings settings;
      settings.lagSize = 10;
      settings.lagText = "10";
      settings.measures = measureSettings;
      test::RecordingMessages messages;
      std::vector<std::string> list = {path};
      const RunOutcome outcome = ProcessingRun(list, settings, messages);
      if (words <= kLimit) {
        EXPECT_EQ(outcome, RunOutcome::Done);
        const TextMeasures values = messages.summaries.at(0).measures.value();
        EXPECT_EQ(values.tokens, words);
        EXPECT_EQ(values.types, 37u);
        EXPECT_EQ(values[Measure::TTR], 37.0 / static_cast<double>(words));
      } else {
        EXPECT_EQ(outcome, RunOutcome::Failed);
        EXPECT_EQ(messages.shown, std::vector<std::string>{"error: Cannot measure file \"" + path +
                                                           "\". It has more than 1000 tokens, the "
                                                           "most the measures take."});
        EXPECT_FALSE(std::filesystem::exists(ReportBase(path, "10") + "_LXTYPE.txt"));
      }
    }
  EXPECT_THROW(Measures({10, 0.72, 42, kMaxMeasuredTokens + 1}), std::invalid_argument);
}

TEST(Measures, ExactZeroesAndThresholds) {
  // Herdan's Vm of equally frequent types is exactly 0, not the root of a rounding error.
  MeasuredRun run({3, 0.72, 42});
  EXPECT_EQ(run.Text(Split("p q r s t"))[Measure::HerdanVm], 0.0);
  EXPECT_EQ(run.Text(Split("p q p q r r"))[Measure::HerdanVm], 0.0);

  EXPECT_TRUE(MtldThresholdIsExact(0.72));
  EXPECT_TRUE(MtldThresholdIsExact(0.123456789));
  EXPECT_FALSE(MtldThresholdIsExact(0.1234567891));
  EXPECT_FALSE(MtldThresholdIsExact(0.0));
  EXPECT_FALSE(MtldThresholdIsExact(1.0));
  EXPECT_FALSE(MtldThresholdIsExact(std::nan("")));
  EXPECT_THROW(Measures({3, 1.5, 42}), std::invalid_argument);
  EXPECT_THROW(Measures({3, 0.72, 0}), std::invalid_argument);
}

// Texts of several shapes: Zipf-like, a small vocabulary, and long stretches of new words
// (whose moving-average factors run for hundreds of tokens or never complete).
std::vector<int> RandomText(std::mt19937_64& random) {
  const int shape = std::uniform_int_distribution<int>(0, 7)(random);
  // Now and then a long text of mostly new words: factors of thousands of tokens.
  const std::size_t length =
      shape == 7 ? 6000 : std::uniform_int_distribution<std::size_t>(0, 1500)(random);
  std::vector<int> tokens;
  int fresh = 1000000;
  for (std::size_t k = 0; k < length; ++k) {
    switch (shape) {
      case 0: {  // Zipf-like over 300 words
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        tokens.push_back(static_cast<int>(std::pow(300.0, u)));
        break;
      }
      case 1:
        tokens.push_back(std::uniform_int_distribution<int>(0, 4)(random));
        break;
      case 2:  // new words with now and then a repeat
      case 7:
        tokens.push_back(std::uniform_int_distribution<int>(0, 40)(random) == 0
                             ? std::uniform_int_distribution<int>(0, 20)(random)
                             : fresh++);
        break;
      case 3:  // blocks of new words between blocks of repeats
        tokens.push_back((k / 300) % 2 ? fresh++
                                       : std::uniform_int_distribution<int>(0, 30)(random));
        break;
      default:  // Zipf-like over 5000 words
        tokens.push_back(static_cast<int>(
            std::pow(5000.0, std::uniform_real_distribution<double>(0, 1)(random))));
        break;
    }
  }
  return tokens;
}

TEST(Measures, AgreeWithTheDefinitionsOnRandomTexts) {
  test::SeededRandom random;
  const double thresholds[] = {0.72, 0.5, 0.6, 0.8, 0.333, 0.9};
  for (int runs = 0; runs < 8; ++runs) {
    const MeasureSettings settings{std::uniform_int_distribution<std::int32_t>(1, 60)(random),
                                   thresholds[random() % 6],
                                   std::uniform_int_distribution<std::uint32_t>(1, 60)(random)};
    SCOPED_TRACE("L " + std::to_string(settings.lagSize) + ", threshold " +
                 std::to_string(settings.mtldThreshold) + ", draws " +
                 std::to_string(settings.hddDraws));
    // One run for several texts, as the batch command has: ids carry over between texts.
    MeasuredRun run(settings);
    for (int texts = 0; texts < 12; ++texts) {
      const std::vector<int> tokens = RandomText(random);
      SCOPED_TRACE("text of " + std::to_string(tokens.size()) + " tokens");
      std::vector<std::u16string> words;
      for (const int t : tokens) {
        const std::string word = "w" + std::to_string(t);
        words.emplace_back(word.begin(), word.end());
      }
      const TextMeasures measures = run.Text(words);
      const Values expected =
          MeasureDefinitions{tokens, settings.lagSize, settings.mtldThreshold, settings.hddDraws}
              .Compute();
      EXPECT_EQ(measures.tokens, tokens.size());
      EXPECT_EQ(measures.types, std::set<int>(tokens.begin(), tokens.end()).size());
      for (std::size_t m = 0; m < kMeasureCount; ++m) {
        ExpectClose(measures.values[m], expected[m], kMeasures[m].name);
      }
      if (HasFailure()) return;
    }
  }
}

TEST(Measures, AgreeWithTheDefinitionsOnProse) {
  // Real prose (MTLD about 70) has factors of the length the measures meet in practice; its
  // words here are the runs of ASCII letters, as the text has no other word characters.
  std::ifstream file(LEXIDRIFT_TEST_DATA "/prose.txt");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  ASSERT_GT(text.size(), 5000u);
  std::map<std::u16string, int> numbers;
  std::vector<int> tokens;
  std::vector<std::u16string> words;
  std::u16string word;
  for (const char c : text + ' ') {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char16_t>(c);
    } else if (!word.empty()) {
      tokens.push_back(numbers.emplace(word, static_cast<int>(numbers.size())).first->second);
      words.push_back(word);
      word.clear();
    }
  }
  for (const std::int32_t lag : {50, 100}) {
    SCOPED_TRACE("L " + std::to_string(lag));
    MeasuredRun run({lag, 0.72, 42});
    const TextMeasures measures = run.Text(words);
    const Values expected = MeasureDefinitions{tokens, lag, 0.72, 42}.Compute();
    EXPECT_EQ(measures.tokens, tokens.size());
    EXPECT_EQ(measures.types, numbers.size());
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
      if (!kMeasures[m].inDefault) continue;  // not chosen here (tests/core/SpectrumMeasuresTest)
      ASSERT_TRUE(measures.values[m].has_value()) << kMeasures[m].name;
      ExpectClose(measures.values[m], expected[m], kMeasures[m].name);
    }
  }
}

TEST(Measures, AgreeWithTheDefinitionsOnALongText) {
  // Long enough for the backward walk to run on a thread of its own.
  std::mt19937 random(7);
  std::vector<int> tokens;
  std::vector<std::u16string> words;
  for (int k = 0; k < 70000; ++k) {
    tokens.push_back(
        static_cast<int>(std::pow(300.0, std::uniform_real_distribution<double>(0, 1)(random))));
    const std::string word = "w" + std::to_string(tokens.back());
    words.emplace_back(word.begin(), word.end());
  }
  const MeasureSettings settings{50, 0.72, 42};
  MeasuredRun run(settings);
  const TextMeasures measures = run.Text(words);
  const Values expected = MeasureDefinitions{tokens, 50, 0.72, 42}.Compute();
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    ExpectClose(measures.values[m], expected[m], kMeasures[m].name);
  }
}

TEST(Measures, ASelectionGivesItsMeasuresAsAllDoAndNoOthers) {
  // Each way a selection takes the text: the counts alone (no walk), the forward walk alone, with
  // the wrapped factors, and both walks; texts long enough for the backward thread. The values
  // are the very doubles the full run gives; one run for several texts, ids carrying over.
  std::mt19937 random(11);
  std::vector<std::vector<std::u16string>> texts;
  for (const std::size_t length : {0, 1, 900, 70000, 2500}) {
    std::vector<std::u16string> words;
    for (std::size_t k = 0; k < length; ++k) {
      const int t =
          static_cast<int>(std::pow(2000.0, std::uniform_real_distribution<double>(0, 1)(random)));
      const std::string word = "w" + std::to_string(t);
      words.emplace_back(word.begin(), word.end());
    }
    texts.push_back(std::move(words));
  }
  const MeasureSettings all{20, 0.72, 42};
  MeasuredRun fullRun(all);
  std::vector<TextMeasures> full;
  for (const auto& words : texts) full.push_back(fullRun.Text(words));

  const std::initializer_list<Measure> selections[] = {
      {Measure::MATTR},
      {Measure::TTR, Measure::YuleK, Measure::HDD, Measure::MHR},
      {Measure::MSTTR},
      {Measure::MTLD_MA_Wrap, Measure::Entropy},
      {Measure::MTLD, Measure::MATTR},
      {Measure::MTLD_MA_Bid, Measure::HDD},
  };
  for (const auto& chosen : selections) {
    MeasureSettings settings = all;
    settings.selection = {};
    std::string names;
    for (const Measure m : chosen) {
      settings.selection.Add(m);
      names += std::string(kMeasures[static_cast<std::size_t>(m)].name) + " ";
    }
    SCOPED_TRACE(names);
    MeasuredRun run(settings);
    for (std::size_t t = 0; t < texts.size(); ++t) {
      SCOPED_TRACE("text " + std::to_string(t));
      const TextMeasures measures = run.Text(texts[t]);
      EXPECT_EQ(measures.tokens, full[t].tokens);
      EXPECT_EQ(measures.types, full[t].types);
      for (const MeasureRow& row : kMeasures) {
        if (settings.selection.Has(row.measure)) {
          EXPECT_EQ(measures[row.measure], full[t][row.measure]) << row.name;
        } else {
          EXPECT_FALSE(measures[row.measure].has_value()) << row.name;
        }
      }
    }
  }
}

TEST(MeasureSelection, NamesAreTheColumnsInAnyCase) {
  std::vector<std::string> unknown;
  const MeasureSelection chosen = MeasureSelection::FromNames("mattr, MTLD,HdD", unknown);
  EXPECT_TRUE(unknown.empty());
  MeasureSelection expected;
  for (const Measure m : {Measure::MATTR, Measure::MTLD, Measure::HDD}) expected.Add(m);
  EXPECT_EQ(chosen, expected);
  EXPECT_EQ(MeasureSelection::FromNames("MTLD_MA_Wrap", unknown),
            MeasureSelection::FromNames("mtld_ma_wrap", unknown));

  MeasureSelection::FromNames("TTR,MTLD-MA,,hd-d", unknown);
  EXPECT_EQ(unknown, (std::vector<std::string>{"MTLD-MA", "", "hd-d"}));
  EXPECT_TRUE(MeasureSelection().Empty());
  for (const MeasureRow& row : kMeasures) EXPECT_TRUE(MeasureSelection::All().Has(row.measure));
}

TEST(MeasureList, TheReadmesTableGivesEachMeasureAsTheListDefinesIt) {
  // Its rows: | `NAME` | formula | source | notes |, code marks left out.
  std::ifstream readme(LEXIDRIFT_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme) << "no README.md";
  std::vector<std::vector<std::string>> rows;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("| column | formula | source |")) inTable = true;
    if (!inTable || line.starts_with("| column") || line.starts_with("|---")) continue;
    if (!line.starts_with('|')) break;
    std::erase(line, '`');
    std::vector<std::string> cells;
    for (std::size_t start = 1, end; (end = line.find('|', start)) != std::string::npos;
         start = end + 1) {
      const std::string cell = line.substr(start, end - start);
      const std::size_t first = cell.find_first_not_of(' ');
      cells.push_back(first == std::string::npos
                          ? ""
                          : cell.substr(first, cell.find_last_not_of(' ') + 1 - first));
    }
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), kMeasures.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_GE(rows[i].size(), 3u) << "row " << i;
    EXPECT_EQ(rows[i][0], kMeasures[i].name);
    EXPECT_EQ(rows[i][1], kMeasures[i].formula) << kMeasures[i].name;
    EXPECT_EQ(rows[i][2], kMeasures[i].source) << kMeasures[i].name;
  }
}

TEST(Measures, ACancelStopsTheWalksOfALongText) {
  // Asked to stop after the text is read, the walks stop where they are, in each way they go:
  // the sweeps with the backward walk on a thread of its own, the search from every start (a
  // threshold of many decimals), and MTLD's walks alone. A cancel that never comes changes no
  // value.
  std::vector<std::u16string> words;
  for (std::int64_t k = 0; k < 400000; ++k) {
    const std::string word = "w" + std::to_string(k * 7919 % 5003);
    words.emplace_back(word.begin(), word.end());
  }
  // Asked from the walks' two threads.
  struct AskedMessages : test::RecordingMessages {
    std::atomic<int> asked = 0;
    int yesFrom = 0;  // the first time the answer is yes; 0: never
    bool CancelRequested() override {
      const int time = ++asked;
      return yesFrom > 0 && time >= yesFrom;
    }
  };

  std::vector<std::string> unknown;
  for (const char* chosen : {"", "0.720000001", "MTLD"}) {
    SCOPED_TRACE(chosen);
    MeasureSettings settings;
    if (std::string_view(chosen) == "0.720000001") settings.mtldThreshold = 0.720000001;
    if (std::string_view(chosen) == "MTLD")
      settings.selection = MeasureSelection::FromNames("MTLD", unknown);
    const auto measure = [&](RunMessages* messages) {
      RunState state(100, "100", true, SeriesKept::Not);
      Measures measures(settings);
      state.SetIdSink(&measures);
      for (const std::u16string& word : words) state.AddWord(word);
      measures.TextEnded(messages);
      return measures.Values(state.EndText().summary);
    };
    AskedMessages stopping;
    stopping.yesFrom = 3;  // the walks asked twice already
    EXPECT_THROW(measure(&stopping), RunCancelled);
    AskedMessages goingOn;
    const TextMeasures values = measure(&goingOn);
    EXPECT_GE(goingOn.asked, 3);
    const TextMeasures plain = measure(nullptr);
    for (const MeasureRow& row : kMeasures) {
      EXPECT_EQ(values[row.measure], plain[row.measure]) << row.name;
    }
  }
}

TEST(Measures, MovingAverageFactorsOfLongTexts) {
  // Thresholds and texts for every way the moving-average factors are found: the sweep over
  // factor ends in 16-bit lanes (a denominator up to some 250) and in 32-bit ones, the search
  // from every start (9 decimals), and the sweep giving way to that search where new words run
  // on for longer than it keeps starts waiting. Long enough for the sweep's rings to wrap. After
  // the new words, a word at once repeated: the search's frontier has run far ahead of its
  // starts there, and its ring of the flips to come must take all between.
  test::SeededRandom random;
  enum class Shape { Zipf, Recurring, NewWordsBetween, NewWordsThenARepeat };
  struct Case {
    Shape shape;
    double threshold;
  };
  const Case cases[] = {{Shape::Zipf, 0.72},
                        {Shape::Recurring, 0.72},
                        {Shape::Zipf, 0.333},
                        {Shape::Recurring, 0.6},
                        {Shape::Zipf, 0.720000001},
                        {Shape::NewWordsBetween, 0.72},
                        {Shape::NewWordsBetween, 0.333},
                        {Shape::NewWordsThenARepeat, 0.72},
                        {Shape::NewWordsThenARepeat, 0.720000001}};
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(static_cast<int>(c.shape)) + ", threshold " +
                 std::to_string(c.threshold));
    std::vector<int> tokens;
    int fresh = 1000000;
    for (int k = 0; k < 16000; ++k) {
      const int zipf =
          static_cast<int>(std::pow(3000.0, std::uniform_real_distribution<double>(0, 1)(random)));
      const bool newWords =
          c.shape == Shape::NewWordsBetween || c.shape == Shape::NewWordsThenARepeat;
      if (newWords && k >= 3000 && k < 12000) {
        tokens.push_back(fresh++);
      } else if (c.shape == Shape::NewWordsThenARepeat && k == 12001) {
        tokens.push_back(tokens.back());
      } else if (c.shape == Shape::Recurring && k > 64 &&
                 std::uniform_int_distribution<int>(0, 2)(random) == 0) {
        tokens.push_back(tokens[tokens.size() - 1 - random() % 64]);
      } else {
        tokens.push_back(zipf);
      }
    }
    std::vector<std::u16string> words;
    for (const int t : tokens) {
      const std::string word = "w" + std::to_string(t);
      words.emplace_back(word.begin(), word.end());
    }
    MeasuredRun run({100, c.threshold, 42});
    const TextMeasures measures = run.Text(words);
    // The three MTLD columns by their definitions, as MeasureDefinitions::Compute has them.
    const MeasureDefinitions slow{tokens, 100, c.threshold, 42};
    const std::vector<int> reversed(tokens.rbegin(), tokens.rend());
    std::vector<int> twice = tokens;
    twice.insert(twice.end(), tokens.begin(), tokens.end());
    const auto forward = slow.MtldOneWay(tokens);
    const auto backward = slow.MtldOneWay(reversed);
    const auto bidForward = MeasureDefinitions::Mean(slow.Factors(tokens, tokens.size()));
    const auto bidBackward = MeasureDefinitions::Mean(slow.Factors(reversed, tokens.size()));
    ASSERT_TRUE(forward && backward && bidForward && bidBackward) << "no factor to compare";
    ExpectClose(measures[Measure::MTLD], (*forward + *backward) / 2, "MTLD");
    ExpectClose(measures[Measure::MTLD_MA_Bid], (*bidForward + *bidBackward) / 2, "MTLD_MA_Bid");
    ExpectClose(measures[Measure::MTLD_MA_Wrap],
                MeasureDefinitions::Mean(slow.Factors(twice, tokens.size())), "MTLD_MA_Wrap");
  }
}

TEST(Measures, WalksSplitOverThreadsGiveTheOneThreadValues) {
  // The walks of a long text split over threads by ranges of MTLD-MA's starts give every value
  // bit for bit as one thread walking alone does: for each way the factors are found (the sweep
  // in 16-bit and 32-bit lanes, the search from every start, and the sweep giving way to it in
  // a part where new words run on), for texts shorter than a part, a few tokens longer, and many
  // parts long, for selections that walk one way or both, and for any number of threads and
  // parts; also where the walks begin while the ids still come in pieces (from the first token
  // on, or halfway), forward parts then walked as far as the ids that came and again where a
  // factor ran past them. A cancel stops the split walks too.
  test::SeededRandom random;
  enum class Shape { Zipf, Recurring, NewWordsBetween };
  const auto text = [&](Shape shape, std::size_t n) {
    std::vector<std::uint32_t> ids;
    std::uint32_t fresh = 100000;
    for (std::size_t k = 0; k < n; ++k) {
      const auto zipf = static_cast<std::uint32_t>(
          std::pow(3000.0, std::uniform_real_distribution<double>(0, 1)(random)));
      if (shape == Shape::NewWordsBetween && k % 20000 >= 6000 && k % 20000 < 16000) {
        ids.push_back(fresh++);
      } else if (shape == Shape::Recurring && k > 64 && random() % 3 == 0) {
        ids.push_back(ids[k - 1 - random() % 64]);
      } else {
        ids.push_back(zipf);
      }
    }
    return ids;
  };
  // The ids given at once, or in pieces of 1 to `pieces` ids.
  const auto measure = [&random](const std::vector<std::uint32_t>& ids,
                                 const MeasureSettings& settings, RunMessages* messages = nullptr,
                                 std::size_t pieces = 0) {
    Measures measures(settings);
    for (std::size_t k = 0; k < ids.size();) {
      const std::size_t count =
          pieces == 0 ? ids.size() : std::min<std::size_t>(ids.size() - k, 1 + random() % pieces);
      measures.Ids(std::span(ids).subspan(k, count));
      k += count;
    }
    measures.TextEnded(messages);
    return measures.Values(TextSummary{});
  };
  const auto expectSame = [](const TextMeasures& values, const TextMeasures& expected) {
    for (const MeasureRow& row : kMeasures) {
      const auto& got = values[row.measure];
      const auto& want = expected[row.measure];
      ASSERT_EQ(got.has_value(), want.has_value()) << row.name;
      if (got) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want))
            << row.name;
      }
    }
  };
  struct Case {
    Shape shape;
    double threshold;
    std::size_t tokens;
  };
  const Case cases[] = {{Shape::Zipf, 0.72, 70001},
                        {Shape::Recurring, 0.72, 40000},
                        {Shape::Zipf, 0.333, 9000},
                        {Shape::Recurring, 0.6, 3001},
                        {Shape::Zipf, 0.720000001, 50000},
                        {Shape::NewWordsBetween, 0.72, 60007},
                        {Shape::NewWordsBetween, 0.333, 45000},
                        {Shape::Zipf, 0.72, 12}};
  std::vector<std::string> unknown;
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> ids = text(c.shape, c.tokens);
    for (const char* names : {"all", "MTLD_MA_Wrap", "MTLD,MTLD_MA_Bid", "MSTTR,MTLD"}) {
      MeasureSettings alone{100, c.threshold, 42};
      alone.selection = std::string_view(names) == "all"
                            ? MeasureSelection::All()
                            : MeasureSelection::FromNames(names, unknown);
      alone.secondThread = false;
      const TextMeasures expected = measure(ids, alone);
      ASSERT_TRUE(expected[Measure::MTLD].has_value() || !alone.selection.Has(Measure::MTLD) ||
                  c.tokens < 100);
      for (const unsigned threads : {2u, 3u, 4u, 7u, 16u}) {
        for (const std::uint64_t partStarts : {std::uint64_t{1} << 18, std::uint64_t{4999},
                                               std::uint64_t{c.tokens / 3 + 1}, std::uint64_t{1}}) {
          SCOPED_TRACE("shape " + std::to_string(static_cast<int>(c.shape)) + ", threshold " +
                       std::to_string(c.threshold) + ", " + std::to_string(c.tokens) + " tokens, " +
                       names + ", " + std::to_string(threads) + " threads, parts of " +
                       std::to_string(partStarts));
          MeasureSettings split = alone;
          split.secondThread = true;
          split.walkThreads = threads;
          split.walkPartStarts = partStarts;
          split.earlyWalkTokens = kMaxMeasuredTokens;
          expectSame(measure(ids, split), expected);
          // Walked while the ids come: on a few of those threads and parts (parts of one start
          // make a short text's walks too many to repeat).
          if ((threads == 3 || threads == 7) && (partStarts > 1 || c.tokens < 10000)) {
            for (const std::uint64_t early : {std::uint64_t{1}, std::uint64_t{c.tokens / 2}}) {
              for (const bool inlineWalks : {false, true}) {
                SCOPED_TRACE("walked from token " + std::to_string(early) +
                             (inlineWalks ? " as the ids come" : " on threads"));
                split.earlyWalkTokens = early;
                split.earlyWalksInline = inlineWalks;
                expectSame(measure(ids, split, nullptr, 3000), expected);
              }
            }
            split.earlyWalksInline = false;
          }
        }
      }
    }
  }

  // Asked to stop, the split walks stop, from whichever thread asks.
  struct Stopping : test::RecordingMessages {
    std::atomic<int> asked = 0;
    bool CancelRequested() override { return ++asked >= 3; }
  };
  const std::vector<std::uint32_t> ids = text(Shape::Zipf, 300000);
  MeasureSettings split;
  split.selection = MeasureSelection::All();
  split.walkThreads = 8;
  split.walkPartStarts = 1000;
  Stopping stopping;
  EXPECT_THROW(measure(ids, split, &stopping), RunCancelled);
  // Also while the ids still come, and once they are too many the text is given up with its
  // walks under way.
  split.earlyWalkTokens = 1;
  Stopping stoppingEarly;
  EXPECT_THROW(measure(ids, split, &stoppingEarly, 3000), RunCancelled);
  split.maxTokens = 200000;
  EXPECT_THROW(measure(ids, split, nullptr, 3000), TextError);
}

TEST(Measures, TextsWalkedWhileTheirIdsComeGiveTheOneThreadValues) {
  // Texts longer than the chunks their ids are kept in, walked while the ids come with the
  // defaults of a run on 6 cores, one after the other by the same measures: each text's values
  // bit for bit those of one thread walking it alone.
  test::SeededRandom random;
  const auto text = [&](std::size_t n, double top) {
    std::vector<std::uint32_t> ids(n);
    for (std::uint32_t& id : ids) {
      id = static_cast<std::uint32_t>(
          std::pow(top, std::uniform_real_distribution<double>(0, 1)(random)));
    }
    return ids;
  };
  const std::vector<std::uint32_t> texts[] = {text(2300000, 20000), text(1100000, 400)};
  MeasureSettings alone;
  alone.selection = MeasureSelection::All();
  alone.secondThread = false;
  MeasureSettings early = alone;
  early.secondThread = true;
  early.walkThreads = 6;
  Measures measures(early);
  for (const std::vector<std::uint32_t>& ids : texts) {
    Measures one(alone);
    one.Ids(ids);
    one.TextEnded();
    const TextMeasures expected = one.Values(TextSummary{});
    for (std::size_t k = 0; k < ids.size(); k += 4096) {
      measures.Ids(std::span(ids).subspan(k, std::min<std::size_t>(4096, ids.size() - k)));
    }
    measures.TextEnded();
    const TextMeasures values = measures.Values(TextSummary{});
    for (const MeasureRow& row : kMeasures) {
      ASSERT_TRUE(expected[row.measure].has_value() == values[row.measure].has_value()) << row.name;
      if (values[row.measure]) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*values[row.measure]),
                  std::bit_cast<std::uint64_t>(*expected[row.measure]))
            << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace lexidrift
