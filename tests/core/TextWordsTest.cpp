#include "lexidrift/TextWords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lexidrift/ReportSet.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextAnalysis.h"
#include "tests/support/Reports.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using namespace std::string_literals;

// Pieces a random text is made of: words in two cases, Latin and Arabic letters with the marks
// and alef variants the Arabic mode folds, a character beyond the BMP, the separators of every
// mode and every kind of line break.
const std::vector<std::string> kPieces = {
    "the",
    "The",
    "THE",
    "word",
    "Word",
    "stra\xC3\x9F"
    "e",
    "STRASSE",
    "\xD8\xA3\xD9\x8E\xD8\xAD\xD9\x92\xD9\x85\xD8\xAF",  // a hamza-alef word with vowel marks
    "\xD8\xA7\xD8\xAD\xD9\x85\xD8\xAF",                  // the same, bare, with plain alef
    "\xD9\x8E",                                          // a mark alone
    "\xF0\x9F\x98\x80",                                  // beyond the BMP
    " ",
    " ",
    " ",
    "  ",
    "\t",
    "\t\t",
    ",",
    "-",
    "\n",
    "\r\n",
    "\r",
    "\r\r\n",
    "\n\r",
};

std::string RandomText(std::mt19937_64& random, int pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string text;
  for (int i = 0; i < pieces; ++i) text += kPieces[pick(random)];
  return text;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD7C0 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
    i += static_cast<std::size_t>(length);
  }
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : units) {
    const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Every window's types and hapaxes, read back through the index, against the series the run
// counted from the same file. With `threads`, the index is made in parts of a few bytes on as
// many threads, and each window must read as through the index of one pass.
void ExpectEveryWindowAsCounted(const std::string& path, const TextWordRules& rules,
                                std::int32_t lag, std::uint64_t stride, std::size_t most,
                                unsigned threads = 1) {
  AnalysisSettings settings;
  settings.modeIndex = static_cast<int>(rules.mode);
  settings.lagSize = lag;
  settings.caseSensitive = rules.caseSensitive;
  settings.ansiCodepage = rules.ansiCodepage;
  settings.measures = false;
  settings.series = true;
  const AnalysisResult result = AnalyzeFile(path, settings);
  ASSERT_TRUE(result.Ok()) << result.Failure().message;
  const TextAnalysis& analysis = result.Analysis();

  const TextWords words(path, rules, stride, most, threads, 1);
  const TextWords onePass(path, rules, stride, most, 1);
  ASSERT_EQ(words.Words(), analysis.window.words);
  ASSERT_EQ(words.Stride(), onePass.Stride());
  ASSERT_EQ(analysis.typeSeries.size(), analysis.hapaxSeries.size());
  for (std::size_t t = 0; t < analysis.typeSeries.size(); ++t) {
    const WordStretch stretch = words.Read(t, static_cast<std::uint64_t>(lag));
    ASSERT_EQ(stretch.first, t);
    ASSERT_EQ(stretch.words.size(), static_cast<std::size_t>(lag)) << "window " << t;
    const WindowCounts counts = CountWindow(stretch, 0, static_cast<std::size_t>(lag));
    ASSERT_EQ(counts.types, analysis.typeSeries[t]) << "window " << t;
    ASSERT_EQ(counts.hapaxes, analysis.hapaxSeries[t]) << "window " << t;
    if (threads > 1) {
      ASSERT_EQ(stretch.text, onePass.Read(t, static_cast<std::uint64_t>(lag)).text);
    }
    for (const WordStretch::Word& word : stretch.words) {
      ASSERT_LE(word.begin, word.end);
      ASSERT_LE(word.end, stretch.text.size());
    }
  }
}

TEST(TextWords, EveryWindowHasTheRunsCountsInEveryModeEncodingAndCase) {
  test::SeededRandom random;
  const test::TempDir dir;
  const std::string utf8 = RandomText(random, 900);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"UTF-8 without a mark", utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16 LE", Utf16(utf8, false)},
      {"UTF-16 BE", Utf16(utf8, true)},
      {"ill-formed UTF-8 without a mark", "caf\xE9 \xFF" + utf8.substr(0, 300) + "\xC3"},
      {"UTF-8 ended by U+0000", utf8.substr(0, 1500) + '\0' + utf8.substr(1500)},
  };
  for (const auto& file : files) {
    const std::string path = dir.Write("text.txt", file.bytes);
    for (const InputMode mode :
         {InputMode::StandardText, InputMode::ArabicText, InputMode::WordPerLine,
          InputMode::SpaceDelimited, InputMode::TabDelimited}) {
      for (const bool caseSensitive : {true, false}) {
        SCOPED_TRACE(std::string(file.name) + ", mode " + std::to_string(static_cast<int>(mode)) +
                     (caseSensitive ? "" : ", case folded"));
        ExpectEveryWindowAsCounted(path, {mode, caseSensitive, AnsiCodepage()}, 5, 7, 1000);
        // In parts on threads, the index's bound reached within the parts and in the whole.
        ExpectEveryWindowAsCounted(path, {mode, caseSensitive, AnsiCodepage()}, 5, 3, 16, 8);
      }
    }
  }
}

TEST(TextWords, ReadsCodePagesWithAndWithoutAShiftState) {
  const test::TempDir dir;
  // windows-1252: every byte a character, the C1 bytes letters. Shift_JIS: two bytes for most.
  // ISO-2022-JP keeps a state between characters, so its reads start at the text's start.
  const struct {
    const char* codepage;
    std::string bytes;
  } files[] = {
      {"windows-1252", "Caf\xE9 caf\xE9 \x8A\x9A na\xEFve, Na\xCFve\r\nthe end the"},
      {"Shift_JIS", "\x93\xfa\x96\x7b \x93\xfa\x96\x7b abc \x82\xa0\x82\xa2 abc ABC"},
      {"ISO-2022-JP", "\x1b$B4A;z\x1b(B \x1b$B4A;z\x1b(B abc \x1b$B$\"\x1b(B abc ABC abc"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.codepage);
    const auto ansi = AnsiCodepage::Find(file.codepage);
    ASSERT_TRUE(ansi);
    const std::string path = dir.Write("text.txt", file.bytes);
    for (const InputMode mode : {InputMode::StandardText, InputMode::SpaceDelimited}) {
      for (const bool caseSensitive : {true, false}) {
        ExpectEveryWindowAsCounted(path, {mode, caseSensitive, *ansi}, 2, 1, 1000);
      }
    }
  }
}

TEST(TextWords, ShowsEachWordWhereItStands) {
  const test::TempDir dir;
  const std::string path = dir.Write("text.txt",
                                     "One, two\r\nthree  four\n\xD8\xA3\xD9\x8E"
                                     "b");
  const TextWords words(path, {InputMode::ArabicText, false, AnsiCodepage()});
  ASSERT_EQ(words.Words(), 5u);
  const WordStretch stretch = words.Read(1, 10);
  EXPECT_EQ(stretch.first, 1u);
  EXPECT_EQ(stretch.text, u"two\r\nthree  four\n\u0623\u064Eb");
  const std::u16string shown[] = {u"two", u"three", u"four", u"\u0623\u064Eb"};
  const std::u16string counted[] = {u"two", u"three", u"four", u"\u0627b"};
  ASSERT_EQ(stretch.words.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const WordStretch::Word& word = stretch.words[i];
    EXPECT_EQ(stretch.text.substr(word.begin, word.end - word.begin), shown[i]);
    EXPECT_EQ(word.counted, counted[i]);
  }
  const WindowCounts counts = CountWindow(stretch, 0, 4);
  EXPECT_EQ(counts.types, 4u);
  EXPECT_EQ(counts.hapaxes, 4u);
}

TEST(TextWords, TheIndexStaysWithinItsBoundAtAnySize) {
  const test::TempDir dir;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "w" + std::to_string(i % 97) + " ";
  const std::string path = dir.Write("text.txt", text);
  constexpr std::size_t kMost = 16;
  const TextWords words(path, {InputMode::SpaceDelimited, true, AnsiCodepage()}, 1, kMost);
  EXPECT_EQ(words.Words(), 20001u);  // the last word: the CR LF after the last space
  EXPECT_LE(words.IndexBytes(), kMost * sizeof(std::uint64_t));
  EXPECT_GE(words.Stride() * kMost, words.Words());
  // Reads from anywhere still give the words that stand there.
  for (const std::uint64_t first : {0u, 1u, 1249u, 1250u, 12345u, 19999u}) {
    const WordStretch stretch = words.Read(first, 3);
    ASSERT_FALSE(stretch.words.empty());
    const std::string expected = "w" + std::to_string(first % 97);
    EXPECT_EQ(stretch.words[0].counted, std::u16string(expected.begin(), expected.end())) << first;
  }
  // With the default stride a text of a million words keeps a few hundred offsets.
  std::string large;
  for (int i = 0; i < 1000000; ++i) large += "a ";
  const TextWords many(dir.Write("large.txt", large), {InputMode::SpaceDelimited, true, {}});
  EXPECT_EQ(many.Stride(), TextWords::kFirstStride);
  EXPECT_LE(many.IndexBytes(), (1000001 / TextWords::kFirstStride + 1) * 2 * sizeof(std::uint64_t));
}

TEST(TextWords, SaysWhenTheFileChangedOrCannotBeRead) {
  const test::TempDir dir;
  const std::string path = dir.Write("text.txt", "a b c d");
  const TextWords words(path, {});
  ASSERT_EQ(words.Words(), 4u);
  dir.Write("text.txt", "a b c d e");
  EXPECT_THROW(static_cast<void>(words.Read(0, 2)), RunError);
  std::filesystem::remove(path);
  EXPECT_THROW(static_cast<void>(words.Read(0, 2)), RunError);
  EXPECT_THROW(TextWords(dir / "missing.txt", {}), RunError);
}

TEST(TextWords, AStretchTooLongToShowIsRefused) {
  const test::TempDir dir;
  // One word of more units than a stretch may hold, between two short ones.
  const std::string path =
      dir.Write("text.txt", "a " + std::string(TextWords::kMostUnits + 1, 'x') + " b");
  const TextWords words(path, {InputMode::SpaceDelimited, true, {}});
  ASSERT_EQ(words.Words(), 3u);
  EXPECT_EQ(words.Read(0, 1).words.size(), 1u);
  try {
    static_cast<void>(words.Read(1, 1));
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_NE(std::string(error.what()).find("longer than 16777216 characters"), std::string::npos)
        << error.what();
  }
}

TEST(TextWords, AMarkedTextWithAnIllFormedByteHasNoWords) {
  const test::TempDir dir;
  // Past a U+0000 too: the run reads the whole text as empty.
  const TextWords words(dir.Write("text.txt",
                                  "\xEF\xBB\xBF"
                                  "a b c\0d \xFF"s),
                        {});
  EXPECT_EQ(words.Words(), 0u);
  EXPECT_TRUE(words.Read(0, 5).words.empty());
}

// Reports written from a text beside it find it again, with the mode and case they were made
// by; a text newer than its reports, or no longer holding the words they counted, is not theirs.
TEST(TextWords, ReportsFindTheirTextBesideThem) {
  const test::TempDir dir;
  const std::string text = "One\tone\ttwo\tTwo\tthree\tone\r\nfour\tFOUR\tfour\tfive";
  const std::string path = dir.Write("story.txt", text);
  AnalysisSettings settings;
  settings.modeIndex = static_cast<int>(InputMode::TabDelimited);
  settings.lagSize = 3;
  settings.caseSensitive = false;
  settings.measures = false;
  settings.series = true;
  const AnalysisResult result = AnalyzeFile(path, settings);
  ASSERT_TRUE(result.Ok());
  const std::string series =
      test::WriteReportSet(dir.path().string(), "story_03", 3, result.Analysis().typeSeries,
                           result.Analysis().hapaxSeries);
  const ReportSet reports = LoadReportSet(series);
  dir.Write("story.csv", "other words entirely");  // beside it too, and not its text

  const std::optional<TextWords> found = FindTextOf(reports, AnsiCodepage());
  ASSERT_TRUE(found);
  EXPECT_TRUE(std::filesystem::equivalent(found->Path(), path)) << found->Path();
  EXPECT_EQ(found->Rules().mode, InputMode::TabDelimited);
  EXPECT_FALSE(found->Rules().caseSensitive);
  EXPECT_TRUE(HoldsWordsOf(*found, reports));

  // The same words rewritten after the reports: newer than them.
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(series) + std::chrono::seconds(5));
  EXPECT_FALSE(FindTextOf(reports, AnsiCodepage()));
  // Older again, but other words.
  dir.Write("story.txt", "One\tone\ttwo\tTwo\tthree\tone\r\nfour\tFOUR\tsix\tfive");
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(series) - std::chrono::seconds(5));
  EXPECT_FALSE(FindTextOf(reports, AnsiCodepage()));
  std::filesystem::remove(path);
  EXPECT_FALSE(FindTextOf(reports, AnsiCodepage()));
}

}  // namespace
}  // namespace lexidrift
