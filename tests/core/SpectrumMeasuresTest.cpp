// The measures other tools share beyond the first ones: vocd-D, MATTR's spread, Orlov's Z,
// Michea's M, the two evennesses, and the log-based measures in bases 10 and 2; each against its
// plain definition (tests/reference/PeerMeasures) and by hand.

#include "core/SpectrumMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/Measures.h"
#include "core/RunState.h"
#include "core/VocdD.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/TsvOutput.h"
#include "tests/reference/PeerMeasures.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

// Every measure, from the token ints of a text fed through a real RunState.
TextMeasures Measure(const std::vector<int>& tokens, std::int32_t lag, LogBase base = LogBase::E,
                     std::uint64_t seed = kDefaultVocdSeed,
                     MeasureSelection selection = MeasureSelection::All()) {
  test::TempDir dir;
  MeasureSettings settings;
  settings.lagSize = lag;
  settings.logBase = base;
  settings.vocdSeed = seed;
  settings.selection = selection;
  RunState state(lag, std::to_string(lag), true, SeriesKept::Not);
  Measures measures(settings);
  state.SetIdSink(&measures);
  for (const int t : tokens) {
    const std::u16string word = u"w" + std::u16string(1, static_cast<char16_t>(u'a' + t % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + t / 26));
    state.AddWord(word);
  }
  measures.TextEnded();
  return measures.Values(state.EndText().summary);
}

std::vector<int> Tokens(std::string_view text) {
  std::vector<int> tokens;
  for (const char c : text) {
    if (c != ' ') tokens.push_back(c - 'a');
  }
  return tokens;
}

void ExpectClose(std::optional<double> actual, std::optional<double> expected, double relative,
                 std::string_view what) {
  SCOPED_TRACE(std::string(what));
  ASSERT_EQ(actual.has_value(), expected.has_value())
      << (actual ? *actual : 0.0) << " vs " << (expected ? *expected : 0.0);
  if (!actual) return;
  EXPECT_LE(std::abs(*actual - *expected), relative * std::abs(*expected))
      << *actual << " vs " << *expected;
}

constexpr std::nullopt_t NA = std::nullopt;
double Ln(double x) { return std::log(x); }

struct HandCase {
  const char* name;
  const char* text;
  std::int32_t lag;
  std::optional<double> mattrSd, micheaM, evenness, jarvisEvenness;
};

// Worked by hand. a b a c a b d: f 3 2 1 1, windows of 3 have 2 3 2 3 3 types (mean 2.6, squared
// deviations 1.2 in all).
const HandCase kHandCases[] = {
    {"MixedShortText", "a b a c a b d", 3, std::sqrt(1.2 / 4) / 3, 4.0 / 1,
     (3.0 / 7 * std::log2(7.0 / 3) + 2.0 / 7 * std::log2(7.0 / 2) + 2.0 / 7 * std::log2(7.0)) / 2,
     std::sqrt(2.75 / 3)},
    // One window only; no type twice; all equally frequent.
    {"AllDifferent", "a b c d e", 5, NA, NA, 1, 0},
    // One type: no evenness, one frequency; windows all alike.
    {"OneRepeatedWord", "x x x x x x", 2, 0, NA, NA, NA},
    // Two types twice each: V/V(2) = 1; windows pq qq qp: 2 1 2 types, squared deviations 6/9.
    {"TwoPairs", "p q q p", 2, std::sqrt(1.0 / 3) / 2, 1, 1, 0},
    {"Empty", "", 3, NA, NA, NA, NA},
};

TEST(LaterMeasures, HandWorkedTexts) {
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(c.name);
    const TextMeasures m = Measure(Tokens(c.text), c.lag);
    ExpectClose(m[Measure::MATTR_SD], c.mattrSd, 1e-14, "MATTR_SD");
    ExpectClose(m[Measure::MicheaM], c.micheaM, 1e-14, "MicheaM");
    ExpectClose(m[Measure::Evenness], c.evenness, 1e-14, "Evenness");
    ExpectClose(m[Measure::JarvisEvenness], c.jarvisEvenness, 1e-14, "JarvisEvenness");
  }
}

// a b a c a b d in bases 10 and 2: N 7, V 4, V(1) 2.
TEST(LaterMeasures, LogBaseByHand) {
  const std::vector<int> tokens = Tokens("a b a c a b d");
  for (const auto& [base, b] : {std::pair{LogBase::Ten, 10.0}, std::pair{LogBase::Two, 2.0}}) {
    SCOPED_TRACE(std::string(LogBaseName(base)));
    const auto log = [b](double x) { return Ln(x) / Ln(b); };
    const TextMeasures m = Measure(tokens, 3, base);
    ExpectClose(m[Measure::SummerS], log(log(4)) / log(log(7)), 1e-14, "SummerS");
    ExpectClose(m[Measure::DugastU], log(7) * log(7) / (log(7) - log(4)), 1e-14, "DugastU");
    ExpectClose(m[Measure::MaasA2], (log(7) - log(4)) / (log(7) * log(7)), 1e-14, "MaasA2");
    ExpectClose(m[Measure::HonoreH], 100 * log(7) / (1 - 2.0 / 4), 1e-14, "HonoreH");
    // The others do not depend on the base.
    const TextMeasures e = Measure(tokens, 3);
    for (const MeasureRow& row : kMeasures) {
      if (!row.logBased) {
        EXPECT_EQ(m[row.measure], e[row.measure]) << row.name;
      }
    }
  }
  // log10 log10 10 = 0: Summer's S divides by zero in base 10 at N = 10, not in base e.
  const std::vector<int> ten = Tokens("a b c d e f g h a b");
  EXPECT_EQ(Measure(ten, 3, LogBase::Ten)[Measure::SummerS], NA);
  EXPECT_NE(Measure(ten, 3, LogBase::E)[Measure::SummerS], NA);
}

TEST(LaterMeasures, LogBaseNamesTheColumns) {
  MeasureSelection chosen;
  chosen.Add(Measure::TTR);
  chosen.Add(Measure::MaasA2);
  chosen.Add(Measure::Evenness);
  EXPECT_EQ(MeasuresHeader(chosen), "path\ttokens\ttypes\tTTR\tMaasA2\tEvenness");
  EXPECT_EQ(MeasuresHeader(chosen, LogBase::Ten),
            "path\ttokens\ttypes\tTTR\tMaasA2_log10\tEvenness");
  EXPECT_EQ(MeasuresHeader(chosen, LogBase::Two),
            "path\ttokens\ttypes\tTTR\tMaasA2_log2\tEvenness");
}

// Seeded random texts of a few to a few thousand tokens, over small and large vocabularies.
TEST(LaterMeasures, EqualTheirPlainDefinitions) {
  test::SeededRandom random;
  for (int round = 0; round < 40; ++round) {
    const std::size_t length =
        std::uniform_int_distribution<std::size_t>(1, round < 30 ? 300 : 3000)(random);
    const int vocabulary = std::uniform_int_distribution<int>(1, round % 3 == 0 ? 8 : 400)(random);
    // Zipf-like: small ints far more often.
    std::vector<int> tokens;
    std::uniform_real_distribution<double> u(0, 1);
    for (std::size_t k = 0; k < length; ++k) {
      tokens.push_back(static_cast<int>(std::pow(vocabulary + 1.0, u(random))) - 1);
    }
    const auto lag = static_cast<std::int32_t>(std::uniform_int_distribution<int>(1, 60)(random));
    const std::uint64_t seed = random();
    SCOPED_TRACE(testing::Message() << "round " << round << ": N " << length << ", L " << lag
                                    << ", vocd seed " << seed);
    const TextMeasures m = Measure(tokens, lag, LogBase::E, seed);
    ExpectClose(m[Measure::MATTR_SD], reference::MattrSd(tokens, static_cast<std::size_t>(lag)),
                1e-12, "MATTR_SD");
    ExpectClose(m[Measure::MicheaM], reference::MicheaM(tokens), 1e-15, "MicheaM");
    ExpectClose(m[Measure::Evenness], reference::Evenness(tokens), 1e-13, "Evenness");
    ExpectClose(m[Measure::JarvisEvenness], reference::JarvisEvenness(tokens), 1e-13,
                "JarvisEvenness");
    // Where V is close to N the curve is flat about its root, which doubles then hold to
    // fewer digits (1e-11 at Z = 500,000 for N = 16).
    ExpectClose(m[Measure::OrlovZ], reference::OrlovZ(tokens), 1e-9, "OrlovZ");
    if (round % 4 == 0) {
      ExpectClose(m[Measure::vocdD], reference::VocdD(tokens, seed), 1e-8, "vocdD");
    }
    for (const LogBase base : {LogBase::E, LogBase::Ten, LogBase::Two}) {
      SCOPED_TRACE(std::string(LogBaseName(base)));
      const TextMeasures b = Measure(tokens, lag, base, seed, MeasureSelection::Default());
      ExpectClose(b[Measure::SummerS], reference::SummerS(tokens, base), 1e-13, "SummerS");
      ExpectClose(b[Measure::DugastU], reference::DugastU(tokens, base), 1e-12, "DugastU");
      ExpectClose(b[Measure::MaasA2], reference::MaasA2(tokens, base), 1e-12, "MaasA2");
      ExpectClose(b[Measure::HonoreH], reference::HonoreH(tokens, base), 1e-13, "HonoreH");
    }
  }
}

// A 58-token English sentence, every measure defined.
std::vector<int> Sentence() {
  std::vector<int> tokens;
  std::map<std::string, int> ids;
  for (const std::string_view word :
       {"the",   "cat", "sat",   "on",    "the", "mat",    "and",   "the", "dog",  "sat",
        "on",    "the", "log",   "while", "a",   "bird",   "sang",  "in",  "the",  "tree",
        "near",  "the", "house", "by",    "the", "river",  "where", "the", "fish", "swam",
        "and",   "the", "boy",   "ran",   "to",  "the",    "shop",  "to",  "buy",  "some",
        "bread", "and", "milk",  "for",   "his", "mother", "who",   "was", "at",   "home",
        "with",  "the", "baby",  "the",   "cat", "and",    "the",   "dog"}) {
    tokens.push_back(
        ids.try_emplace(std::string(word), static_cast<int>(ids.size())).first->second);
  }
  return tokens;
}

// Orlov's Z of a 58-token English sentence as scipy's toms748 solves textcomplexity's equation
// with a tolerance of 1e-12 (6727.55691807655; textcomplexity's own tolerance of 1 gives
// 6727.557), and NA where no root lies on the rising side.
TEST(LaterMeasures, OrlovZAgainstAPeer) {
  ExpectClose(Measure(Sentence(), 10)[Measure::OrlovZ], 6727.55691807655, 1e-13, "OrlovZ");
  EXPECT_EQ(Measure(Tokens("a b c d e f"), 2)[Measure::OrlovZ], NA);  // V = N
}

// A curve of known D fits back to it; ratios of 1 have no D.
TEST(LaterMeasures, VocdFitFindsTheCurvesD) {
  for (const double d : {0.5, 7.0, 60.0, 250.0, 3000.0}) {
    std::vector<double> ttr;
    std::vector<long double> exact;
    for (std::uint32_t n = kVocdFirstSize; n <= kVocdLastSize; ++n) {
      ttr.push_back(d / n * (std::sqrt(1 + 2 * n / d) - 1));
      exact.push_back(ttr.back());
    }
    ExpectClose(FitVocdD(ttr), d, 1e-12, "fit");
    ExpectClose(reference::FitVocdD(exact), d, 1e-8, "plain fit");
  }
  EXPECT_EQ(FitVocdD(std::vector<double>(16, 1.0)), NA);
}

TEST(LaterMeasures, VocdNAAndSeeds) {
  std::vector<int> all50(50);
  for (int i = 0; i < 50; ++i) all50[i] = i;
  EXPECT_EQ(Measure(all50, 5)[Measure::vocdD], NA);  // no sample repeats a type
  std::vector<int> short49 = Tokens("a b a b a b a");
  short49.resize(49, 0);
  EXPECT_EQ(Measure(short49, 5)[Measure::vocdD], NA);  // N < 50
  std::vector<int> text;
  for (int i = 0; i < 400; ++i) text.push_back((i * 7) % 90 % (1 + i % 40));
  const auto d42 = Measure(text, 5, LogBase::E, 42)[Measure::vocdD];
  ASSERT_NE(d42, NA);
  EXPECT_EQ(Measure(text, 5, LogBase::E, 42)[Measure::vocdD], d42);  // reproducible
  EXPECT_NE(Measure(text, 5, LogBase::E, 43)[Measure::vocdD], d42);  // the seed matters
  // A text of one word: every sample has TTR 1/n, D far below 1 but positive.
  const auto one = Measure(std::vector<int>(60, 3), 5)[Measure::vocdD];
  ASSERT_NE(one, NA);
  EXPECT_GT(*one, 0.0);
  EXPECT_LT(*one, 0.05);
}

// --measures without names gives the measures it gave before these; they are computed only
// when chosen.
TEST(LaterMeasures, OnlyWhenChosen) {
  for (const MeasureRow& row : kMeasures) {
    EXPECT_EQ(MeasureSelection::Default().Has(row.measure), row.inDefault) << row.name;
  }
  EXPECT_FALSE(MeasureSelection::Default().Has(Measure::vocdD));
  std::vector<std::string> unknown;
  EXPECT_EQ(MeasureSelection::FromNames("ALL", unknown), MeasureSelection::All());
  EXPECT_TRUE(unknown.empty());
  const std::vector<int> tokens = Sentence();
  const TextMeasures chosenNot = Measure(tokens, 3, LogBase::E, 42, MeasureSelection::Default());
  const TextMeasures chosen = Measure(tokens, 3);
  for (const MeasureRow& row : kMeasures) {
    if (row.inDefault) {  // the same, whatever else is chosen
      EXPECT_EQ(chosenNot[row.measure], chosen[row.measure]) << row.name;
    } else {
      EXPECT_EQ(chosenNot[row.measure], NA) << row.name;
      EXPECT_NE(chosen[row.measure], NA) << row.name;
    }
  }
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// A text beyond the tables of positions (over 2^20 tokens) draws the same samples another way.
TEST(LaterMeasures, VocdOfALongTextEqualsItsPlainDefinition) {
  std::mt19937 random(5);
  std::vector<std::uint32_t> frequencies;
  std::vector<int> tokens;
  while (tokens.size() < (std::size_t{1} << 20) + 5000) {
    const auto f = static_cast<std::uint32_t>(
        std::pow(20000.0, std::uniform_real_distribution<double>(0, 1)(random)));
    tokens.insert(tokens.end(), f, static_cast<int>(frequencies.size()));
    frequencies.push_back(f);
  }
  ExpectClose(VocdD(frequencies, 9), reference::VocdD(tokens, 9), 1e-8, "vocdD");
}

}  // namespace
}  // namespace lexidrift
