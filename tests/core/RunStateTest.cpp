/*
 * Feeds words to a RunState and compares its counts with results worked out by hand or recounted
 * naively. A state slides a window of L words over the text, and each position with a full window
 * is one trial, giving a number of types (different words) and of hapaxes (words occurring once in
 * it). Words go in first. Then FinishText writes the reports next to the given path, or EndText
 * returns the counts in memory, and either call ends the text so that the same state can take the
 * next one. Further tests cover the growth curve, the naming of reports and a report that cannot
 * be created.
 */
#include "core/RunState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "lexidrift/InputModes.h"
#include "lexidrift/RunErrors.h"
#include "tests/support/Collectors.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::CrLfLines;
using test::ReadFile;
using test::TempDir;

struct Reports {
  std::string typeDist, hapaxDist, typeSeries, hapaxSeries;
};

// The base is the report path up to the lag label, such as "sample_3"; ReportName adds the ending
// of each kind. The braces fill Reports by position, so their order must stay that of its members.
Reports ReadReports(const std::string& base) {
  return {ReadFile(ReportName(base, ReportKind::TypeDistribution)),
          ReadFile(ReportName(base, ReportKind::HapaxDistribution)),
          ReadFile(ReportName(base, ReportKind::TypeSeries)),
          ReadFile(ReportName(base, ReportKind::HapaxSeries))};
}

// Only adds the words in order; the text stays open until the caller finishes it.
void AddWords(RunState& state, std::initializer_list<std::u16string_view> words) {
  for (std::u16string_view word : words) state.AddWord(word);
}

// With L = 3 the words a b a c give two trials: "a b a" has 2 types and 1 hapax (b), "b a c" has 3
// and 3. Tokens are trials times L, 2 * 3 = 6, although the text has only 4 words. Row k of a
// distribution, counted from 0, is the number of trials with k types or hapaxes, hence 0 0 1 1 and
// 0 1 0 1.
TEST(RunState, WritesTheWorkedExample) {
  TempDir dir;
  RunState state(3, "3");
  AddWords(state, {u"a", u"b", u"a", u"c"});
  const TextSummary summary = state.FinishText(dir / "sample.txt");

  const Reports reports = ReadReports(dir / "sample_3");
  EXPECT_EQ(reports.typeDist, CrLfLines({"Number of trials :\t2", "Number of tokens :\t6",
                                         "Number of types:\t5", "0", "0", "1", "1"}));
  EXPECT_EQ(reports.hapaxDist, CrLfLines({"Number of trials :\t2", "Number of tokens:\t6",
                                          "Number of hapaxLegomena:\t4", "0", "1", "0", "1"}));
  EXPECT_EQ(reports.typeSeries, CrLfLines({"2", "3"}));
  EXPECT_EQ(reports.hapaxSeries, CrLfLines({"1", "3"}));
  EXPECT_EQ(summary.words, 4u);
  EXPECT_EQ(summary.trials, 2u);
  EXPECT_EQ(summary.tokenTotal, 6u);
  EXPECT_EQ(summary.typeSum, 5u);
  EXPECT_EQ(summary.hapaxSum, 4u);
}

// The series hold one entry per trial, in text order. The distributions hold lag + 1 entries, for
// the values 0 to lag, even when there is no trial.
struct WindowCase {
  const char* name;
  std::int32_t lag;
  std::vector<std::u16string> words;
  std::vector<std::string> typeSeries, hapaxSeries, typeDist, hapaxDist;
};

// An empty vector gives an empty string, which is what a series report holds when no window was
// ever full.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// In the cat sentence with L = 4 the first window, "the cat saw the", has 3 types and 2 hapaxes,
// since "the" occurs twice. The window "the dog and the" repeats this, and the other four hold 4
// different words: the type distribution ends in 2 and 4.
TEST(RunState, CountsTypesAndHapaxesOfEveryFullWindow) {
  const WindowCase cases[] = {
      {.name = "L = 1: every trial one type, one hapax",
       .lag = 1,
       .words = {u"a", u"b", u"a"},
       .typeSeries = {"1", "1", "1"},
       .hapaxSeries = {"1", "1", "1"},
       .typeDist = {"0", "3"},
       .hapaxDist = {"0", "3"}},
      {.name = "a a a a, L = 2",
       .lag = 2,
       .words = {u"a", u"a", u"a", u"a"},
       .typeSeries = {"1", "1", "1"},
       .hapaxSeries = {"0", "0", "0"},
       .typeDist = {"0", "3", "0"},
       .hapaxDist = {"3", "0", "0"}},
      {.name = "the cat sentence, L = 4",
       .lag = 4,
       .words = {u"the", u"cat", u"saw", u"the", u"dog", u"and", u"the", u"cat", u"ran"},
       .typeSeries = {"3", "4", "4", "3", "4", "4"},
       .hapaxSeries = {"2", "4", "4", "2", "4", "4"},
       .typeDist = {"0", "0", "0", "2", "4"},
       .hapaxDist = {"0", "0", "2", "0", "4"}},
      {.name = "a word seen before counts again: a b c a, L = 2",
       .lag = 2,
       .words = {u"a", u"b", u"c", u"a"},
       .typeSeries = {"2", "2", "2"},
       .hapaxSeries = {"2", "2", "2"},
       .typeDist = {"0", "0", "3"},
       .hapaxDist = {"0", "0", "3"}},
      {.name = "the word entering is the word leaving",
       .lag = 2,
       .words = {u"a", u"b", u"a", u"b"},
       .typeSeries = {"2", "2", "2"},
       .hapaxSeries = {"2", "2", "2"},
       .typeDist = {"0", "0", "3"},
       .hapaxDist = {"0", "0", "3"}},
      {.name = "exactly L words: one trial",
       .lag = 3,
       .words = {u"x", u"y", u"x"},
       .typeSeries = {"2"},
       .hapaxSeries = {"1"},
       .typeDist = {"0", "0", "1", "0"},
       .hapaxDist = {"0", "1", "0", "0"}},
      {.name = "fewer than L words: no trial",
       .lag = 5,
       .words = {u"x", u"y"},
       .typeSeries = {},
       .hapaxSeries = {},
       .typeDist = {"0", "0", "0", "0", "0", "0"},
       .hapaxDist = {"0", "0", "0", "0", "0", "0"}},
      {.name = "the empty word is a word",
       .lag = 2,
       .words = {u"", u"", u"a"},
       .typeSeries = {"1", "2"},
       .hapaxSeries = {"0", "2"},
       .typeDist = {"0", "1", "1"},
       .hapaxDist = {"1", "0", "1"}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The lag counts and the label only names the files, so "L" serves for every case and the
    // reports are found under "text_L".
    RunState state(c.lag, "L");
    for (const std::u16string& word : c.words) state.AddWord(word);
    state.FinishText(dir / "text.txt");
    const Reports reports = ReadReports(dir / "text_L");
    EXPECT_EQ(reports.typeSeries, Lines(c.typeSeries));
    EXPECT_EQ(reports.hapaxSeries, Lines(c.hapaxSeries));
    // The header values follow from the expected series: its length is the number of trials and
    // its sum the total of types or hapaxes. The cat sentence gives 6 trials, 24 tokens, 22 types
    // and 20 hapaxes.
    const std::size_t trials = c.typeSeries.size();
    std::uint64_t typeSum = 0, hapaxSum = 0;
    for (const std::string& v : c.typeSeries) typeSum += std::stoul(v);
    for (const std::string& v : c.hapaxSeries) hapaxSum += std::stoul(v);
    const std::string tokens = std::to_string(trials * static_cast<std::size_t>(c.lag));
    EXPECT_EQ(reports.typeDist, "Number of trials :\t" + std::to_string(trials) +
                                    "\r\nNumber of tokens :\t" + tokens + "\r\nNumber of types:\t" +
                                    std::to_string(typeSum) + "\r\n" + Lines(c.typeDist));
    // The comparison is byte for byte: this header has "Number of tokens:" without the space
    // before the colon that the type distribution has.
    EXPECT_EQ(reports.hapaxDist, "Number of trials :\t" + std::to_string(trials) +
                                     "\r\nNumber of tokens:\t" + tokens +
                                     "\r\nNumber of hapaxLegomena:\t" + std::to_string(hapaxSum) +
                                     "\r\n" + Lines(c.hapaxDist));
  }
}

// Were the last word of the first text still in the window, the second would begin with a trial "q
// y" and have five trials instead of four. Distributions not reset to zero would show in the same
// way.
TEST(RunState, ReportsOfASecondTextDoNotDependOnTheFirst) {
  TempDir dir;
  const auto textA = {u"x", u"y", u"z", u"x", u"y", u"q"};
  const auto textB = {u"y", u"x", u"y", u"w", u"x"};
  {
    RunState alone(2, "2");
    for (auto word : textB) alone.AddWord(word);
    alone.FinishText(dir / "alone.txt");
  }
  RunState state(2, "2");
  for (auto word : textA) state.AddWord(word);
  state.FinishText(dir / "first.txt");
  for (auto word : textB) state.AddWord(word);
  state.FinishText(dir / "second.txt");

  const Reports alone = ReadReports(dir / "alone_2");
  const Reports second = ReadReports(dir / "second_2");
  EXPECT_EQ(second.typeDist, alone.typeDist);
  EXPECT_EQ(second.hapaxDist, alone.hapaxDist);
  EXPECT_EQ(second.typeSeries, alone.typeSeries);
  EXPECT_EQ(second.hapaxSeries, alone.hapaxSeries);
}

TEST(RunState, IgnoringCaseFoldsWordsTheUnicodeWay) {
  TempDir dir;
  RunState exact(4, "4");
  RunState folded(4, "4", /*caseSensitive=*/false);
  for (RunState* state : {&exact, &folded}) {
    AddWords(*state, {u"The", u"the", u"STRASSE", u"stra\u00dfe"});
  }
  exact.FinishText(dir / "exact.txt");
  folded.FinishText(dir / "folded.txt");
  EXPECT_EQ(ReadReports(dir / "exact_4").typeSeries, CrLfLines({"4"}));
  EXPECT_EQ(ReadReports(dir / "folded_4").typeSeries, CrLfLines({"2"}));
  EXPECT_EQ(ReadReports(dir / "folded_4").hapaxSeries, CrLfLines({"0"}));
}

TEST(RunState, AHugeLagOnAShortTextStreamsItsZeros) {
  TempDir dir;
  const std::int32_t lag = 1'000'000;
  RunState state(lag, "1000000");
  AddWords(state, {u"a", u"b"});
  state.FinishText(dir / "short.txt");
  const std::string dist = ReadFile(dir / "short_1000000_LXTYPEDist.txt");
  const std::string header =
      CrLfLines({"Number of trials :\t0", "Number of tokens :\t0", "Number of types:\t0"});
  // The distribution has lag + 1 rows, for 0 to lag, and each is "0" with CR and LF, 3 bytes.
  ASSERT_EQ(dist.size(), header.size() + 3 * (lag + std::size_t{1}));
  EXPECT_EQ(dist.substr(0, header.size()), header);
  // One zero for each of the lag + 1 rows, and three more from the header's totals.
  EXPECT_EQ(std::count(dist.begin(), dist.end(), '0'), lag + 1 + 3);
  EXPECT_EQ(ReadFile(dir / "short_1000000_LXTYPE.txt"), "");
}

// Small vocabularies make words recur, leave and re-enter the window often, which is where a count
// kept up step by step could drift from a fresh one.
TEST(RunState, IncrementalCountsEqualARecountOfEveryWindow) {
  test::SeededRandom random;
  for (int round = 0; round < 200; ++round) {
    const auto lag = static_cast<std::size_t>(1 + random() % 12);
    const std::size_t vocabulary = 1 + random() % 10;
    // Kept in memory, the series come back from EndText and no report has to be read.
    RunState state(static_cast<std::int32_t>(lag), "L", true, SeriesKept::InMemory);
    std::vector<std::u16string> words;
    std::vector<std::uint32_t> types;
    std::vector<std::uint32_t> hapaxes;
    for (int i = 0; i < 60; ++i) {
      words.push_back(
          std::u16string(1 + random() % 2, static_cast<char16_t>(u'a' + random() % vocabulary)));
      state.AddWord(words.back());
      // The first trial comes with word number lag, so 60 words give 61 - lag trials.
      if (words.size() < lag) continue;
      std::map<std::u16string, int> counts;
      for (std::size_t k = words.size() - lag; k < words.size(); ++k) ++counts[words[k]];
      types.push_back(static_cast<std::uint32_t>(counts.size()));
      hapaxes.push_back(static_cast<std::uint32_t>(std::count_if(
          counts.begin(), counts.end(), [](const auto& entry) { return entry.second == 1; })));
    }
    const TextCounts counts = state.EndText();
    ASSERT_EQ(counts.typeSeries, types) << "round " << round;
    ASSERT_EQ(counts.hapaxSeries, hapaxes) << "round " << round;
  }
}

TEST(RunState, AMarkedTextWithALateIllFormedByteGivesNoWordAtAll) {
  // After the UTF-8 mark one ill-formed byte anywhere empties the text: read a piece at a time,
  // the words before it must not reach the window, nor the sink of word ids.
  class IdRecorder : public WordIdSink {
   public:
    // Counts the ids and ignores their values, as the test only asks whether any arrived.
    void Ids(std::span<const std::uint32_t> batch) override { ids += batch.size(); }
    std::size_t ids = 0;
  } sink;
  TempDir dir;
  RunState state(2, "2");
  state.SetIdSink(&sink);
  std::string text = "\xEF\xBB\xBF";
  for (int i = 0; i < 2000; ++i) text += "word" + std::to_string(i % 30) + " ";
  // The ill-formed byte is the last of some 13 KB, so many words precede it.
  text += "\xFF";
  test::CutBytes(text, AnsiCodepage(), InputMode::StandardText, state, 64);
  // Finishing a text that gave no words still writes its reports, here with an empty type series.
  EXPECT_EQ(state.FinishText(dir / "marked.txt").words, 0u);
  EXPECT_EQ(sink.ids, 0u);
  EXPECT_EQ(ReadFile(dir / "marked_2_LXTYPE.txt"), "");
}

TEST(RunState, ForeseeingALargeTextsLongWordsChangesNoCount) {
  // Told that the text is large, a state makes room for the long words its first parts
  // foretell; its counts are those of a state that was not told, also for a second text.
  test::SeededRandom random;
  RunState told(50, "50", true, SeriesKept::InMemory);
  RunState plain(50, "50", true, SeriesKept::InMemory);
  for (int text = 0; text < 2; ++text) {
    // About 3 MB of words: short ones and long ones that recur within a window, and new long
    // ones as modes 3 and 4 make where a line break joins two words.
    std::string bytes;
    // Offsets are kept while the text grows, because views taken now would dangle once the string
    // reallocates. Words have no separator between them: each runs from the previous end to its
    // own.
    std::vector<std::size_t> ends;
    while (bytes.size() < (std::size_t{3} << 20)) {
      switch (random() % 4) {
        case 0:
          bytes += "joined" + std::to_string(random() % 40) + "\r\nxx" + std::to_string(random());
          break;
        case 1:
          bytes += "a long word " + std::to_string(random() % 20);
          break;
        default:
          bytes += std::string(1 + random() % 3, 'a') + std::to_string(random() % 300);
      }
      ends.push_back(bytes.size());
    }
    std::vector<std::string_view> words;
    std::vector<std::uint64_t> hashes;
    // The step sets start to the end of the word just taken and then advances i. Ends 3 and 8 give
    // the words [0, 3) and [3, 8).
    for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
      words.emplace_back(bytes.data() + start, ends[i] - start);
      hashes.push_back(WordTable::Hash(words.back()));
    }
    // Only one state is told, and the 64 MB announced are far more than the 3 MB or so that
    // follow, so the counts must not depend on the figure either. It is told anew before each
    // text.
    told.ExpectBytes(std::uint64_t{64} << 20);
    // Both states get the same batches, with words and hashes cut at the same places: hash k must
    // belong to word k. The last batch may be shorter.
    for (std::size_t done = 0; done < words.size(); done += 8192) {
      const std::size_t n = std::min<std::size_t>(8192, words.size() - done);
      for (RunState* state : {&told, &plain}) {
        state->AddWords(
            {std::span(words).subspan(done, n), std::span(hashes).subspan(done, n), {}});
      }
    }
    const TextCounts expected = plain.EndText();
    const TextCounts got = told.EndText();
    EXPECT_EQ(got.summary.words, expected.summary.words) << "text " << text;
    EXPECT_EQ(got.summary.typeSum, expected.summary.typeSum) << "text " << text;
    // Compared inside EXPECT_TRUE, so a mismatch does not print these very long vectors.
    EXPECT_TRUE(got.typeSeries == expected.typeSeries) << "text " << text;
    EXPECT_TRUE(got.hapaxSeries == expected.hapaxSeries) << "text " << text;
    EXPECT_TRUE(got.typeDistribution == expected.typeDistribution) << "text " << text;
    EXPECT_TRUE(got.hapaxDistribution == expected.hapaxDistribution) << "text " << text;
  }
}

// After the cut, "_" and the label are added. "chapter1" has no extension and loses "ter1" all the
// same, and a path of four units or fewer leaves only "_100". The cut never splits a surrogate
// pair: with "abc" after the pair, the fourth unit is half of it, and both halves go.
TEST(ReportBase, DropsTheLastFourUtf16UnitsWhateverTheyAre) {
  struct Case {
    const char* path;
    const char* base;
  } const cases[] = {
      {"/data/sample.txt", "/data/sample_100"},
      {"C:\\data\\chapter1", "C:\\data\\chap_100"},
      {"a.txt", "a_100"},
      {"abcd", "_100"},
      {"ab", "_100"},
      {"", "_100"},
      {"/d/\xC3\xA9t\xC3\xA9.txt", "/d/\xC3\xA9t\xC3\xA9_100"},  // two-byte letters count once
      {"/d/x\xF0\x9F\x98\x80"
       "ab",
       "/d/x_100"},  // a surrogate pair counts twice
      {"/d/x\xF0\x9F\x98\x80"
       "abc",
       "/d/x_100"},  // a pair cut in two goes whole
  };
  for (const Case& c : cases) EXPECT_EQ(ReportBase(c.path, "100"), c.base) << c.path;
  // The label is taken as it was written, sign included, and not rebuilt from the number.
  EXPECT_EQ(ReportBase("/d/a.txt", "+100"), "/d/a_+100");
}

TEST(RunState, AReportThatCannotBeCreatedNamesItsPath) {
  TempDir dir;
  const std::string taken = dir / "text_5_LXHAPXDist.txt";
  // A directory at the report's name makes its creation fail whatever the user's permissions.
  std::filesystem::create_directory(taken);
  RunState state(5, "5");
  AddWords(state, {u"a"});
  try {
    state.FinishText(dir / "text.txt");
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + taken + "\". Is a directory");
  }
  // The reports are not all or nothing: the type distribution is already in place when the hapax
  // distribution fails, and the type series never appears under its name.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "text_5_LXTYPEDist.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "text_5_LXTYPE.txt"));
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// The growth curve recounted: the types of the text after tokens step, 2 step, ...
std::vector<std::uint32_t> NaiveGrowth(const std::vector<std::u16string>& words,
                                       std::uint64_t step) {
  std::vector<std::uint32_t> curve;
  std::set<std::u16string> seen;
  for (std::size_t t = 0; t < words.size(); ++t) {
    seen.insert(words[t]);
    // t counts from 0, so t + 1 words have been read. With step 2, five words give points after
    // the 2nd and 4th and none for the rest; a step beyond the text gives an empty curve. The step
    // must not be 0.
    if ((t + 1) % step == 0) curve.push_back(static_cast<std::uint32_t>(seen.size()));
  }
  return curve;
}

std::string NumberLines(const std::vector<std::uint32_t>& values) {
  std::string lines;
  for (const std::uint32_t v : values) lines += std::to_string(v) + "\r\n";
  return lines;
}

// Every way the curve is kept, every step from 1 to beyond the text, several texts in one run
// (their words' ids carry over from text to text, their types do not).
TEST(RunStateGrowth, EqualsANaiveCount) {
  TempDir dir;
  test::SeededRandom random;
  for (const SeriesKept kept : {SeriesKept::InReports, SeriesKept::InMemory, SeriesKept::Not}) {
    for (const std::uint64_t step : {1, 2, 7, 100, 5000}) {
      SCOPED_TRACE(testing::Message() << "kept " << static_cast<int>(kept) << ", step " << step);
      RunState state(3, "3", true, kept);
      // Set once, before the first word, and it holds for all four texts of the run.
      state.SetGrowthStep(step);
      for (int text = 0; text < 4; ++text) {
        std::vector<std::u16string> words;
        // A length of 0 is possible, so an empty text can also come between others.
        const int length = std::uniform_int_distribution<int>(0, 3000)(random);
        const int vocabulary = std::uniform_int_distribution<int>(1, 800)(random);
        for (int k = 0; k < length; ++k) {
          // Each word is "w" and one more unit, from "0" up to at most 800 above it. That stays
          // well below the surrogates, so every word is well formed.
          words.push_back(u"w" + std::u16string(1, static_cast<char16_t>(
                                                       u'0' + std::uniform_int_distribution<int>(
                                                                  0, vocabulary)(random))));
        }
        for (const std::u16string& word : words) state.AddWord(word);
        const std::vector<std::uint32_t> expected = NaiveGrowth(words, step);
        if (kept == SeriesKept::InReports) {
          const std::string path = dir / ("text" + std::to_string(text) + ".txt");
          state.FinishText(path);
          EXPECT_EQ(ReadFile(ReportName(ReportBase(path, "3"), ReportKind::Growth)),
                    NumberLines(expected));
        } else {
          // The curve is returned even when the series are not kept at all.
          EXPECT_EQ(state.EndText().growth, expected);
        }
      }
    }
  }
}

// The words a b a c b d a raise the count only where a new one appears: 1 2 2 3 3 4 4. A window of
// 7 covers the whole text, so its single trial must have as many types as the curve's last point.
TEST(RunStateGrowth, EndsAtTheTypeSeriesOfAWindowAsLongAsTheText) {
  TempDir dir;
  const std::vector<std::u16string_view> words = {u"a", u"b", u"a", u"c", u"b", u"d", u"a"};
  RunState state(7, "7");
  state.SetGrowthStep(1);
  for (const std::u16string_view word : words) state.AddWord(word);
  state.FinishText(dir / "t.txt");
  const std::string curve = ReadFile(dir / "t_7_LXGROWTH.txt");
  EXPECT_EQ(curve, CrLfLines({"1", "2", "2", "3", "3", "4", "4"}));
  // The line break put in front makes the whole last line match: without it a curve ending in "14"
  // would pass for "4".
  EXPECT_TRUE(curve.ends_with("\r\n" + ReadFile(dir / "t_7_LXTYPE.txt")));
  // Without a step there is no fifth report, and the four are as they were.
  RunState plain(7, "7");
  for (const std::u16string_view word : words) plain.AddWord(word);
  plain.FinishText(dir / "p.txt");
  EXPECT_FALSE(std::filesystem::exists(dir / "p_7_LXGROWTH.txt"));
  for (const ReportRow& report : kReports) {
    EXPECT_EQ(ReadFile(ReportName(dir / "p_7", report.kind)),
              ReadFile(ReportName(dir / "t_7", report.kind)));
  }
}

}  // namespace
}  // namespace lexidrift
