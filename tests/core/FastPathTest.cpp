// The fast paths against plain ones on seeded random inputs: CutText, reading a text a piece at
// a time, against DecodeLines into a WordCutter, with pieces so small that characters, CR LF
// pairs, surrogate pairs, ill-formed sequences, marks and words straddle every boundary; a whole
// run's reports (read and cut in pieces, on a second thread for long texts) against RunState fed
// the plain path's words, with and without case, words of megabytes included; RunState fed by
// AddWord and by AddWords against a recount of every window from scratch. A failure prints the
// seed that shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/RunState.h"
#include "core/TextReader.h"
#include "core/WordBytes.h"
#include "core/WordTable.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ProcessingRun.h"
#include "tests/reference/WordCutter.h"
#include "tests/support/Collectors.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/Reports.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::ReadFile;
using test::TempDir;

using test::WordCollector;

std::vector<std::u16string> PlainWords(std::string_view bytes, const AnsiCodepage& ansi,
                                       InputMode mode) {
  WordCollector collector;
  WordCutter cutter(mode, collector);
  DecodeLines(bytes, ansi, cutter);
  cutter.End();
  return collector.words;
}

std::vector<std::u16string> FastWords(std::string_view bytes, const AnsiCodepage& ansi,
                                      InputMode mode, std::size_t pieceBytes = kPieceBytes) {
  WordCollector collector;
  test::CutBytes(bytes, ansi, mode, collector, pieceBytes);
  return collector.words;
}

// Piece sizes that cut a text everywhere: from one byte, splitting every character, up to
// more than a decoding chunk.
constexpr std::size_t kPieceSizes[] = {1, 2, 3, 4, 5, 7, 16, 61, 4099, kPieceBytes};

// Pieces a random text is made of: every kind of unit the modes treat differently, in UTF-8,
// and bytes that are not UTF-8 at all. The ASCII ones come first.
constexpr std::size_t kAsciiPieces = 16;
const std::vector<std::string> kPieces = {
    "a",
    "Z",
    "hello",
    "The",
    "z",
    "@[`{",
    " ",
    "  ",
    "\t",
    "\r",
    "\n",
    "\r\n",
    "\n\r",
    "1",
    ",",
    "'-",
    "Stra\xC3\x9F"
    "e",
    "\xC3\xA9",                  // é, a word character
    "\xC3\x97",                  // ×, a separator below U+0800
    "\xC2\x8A",                  // U+008A, a C1 unit that is a word character
    "\xCE\xB1\xCE\xB2",          // Greek
    "\xD0\xB4\xD2\x91",          // Cyrillic, the second past U+0481
    "\xD9\x83\xD8\xAA\xD8\xA8",  // an Arabic word
    "\xD8\xA3",
    "\xD8\xA2",
    "\xD8\xA5",
    "\xD9\xB1",  // alef variants, folded in mode 1
    "\xD9\x8E",
    "\xD9\x91",
    "\xD9\x9E",  // marks, dropped in mode 1
    "\xD9\x80",
    "\xD9\xB0",          // tatweel and superscript alef, separators
    "\xCC\x81",          // a combining acute, a separator
    "\xE2\x82\xAC",      // €, three bytes
    "\xEF\xBF\xBD",      // U+FFFD itself
    "\xF0\x9F\x98\x80",  // outside the BMP
    "\x80",
    "\xBF",
    "\xC3",
    "\xE0\x80",
    "\xED\xA0\x80",
    "\xC0\xAF",
    "\xF5",
    "\xFF",
    "\xFE",
    "\xF0\x9F\x98",  // ill-formed: stray, truncated, surrogate, overlong, out of range
    std::string(1, '\0'),
};

// `pieces` random pieces, each an ASCII one with the chance `asciiShare`; U+0000 is kept rare.
std::string RandomText(std::mt19937_64& random, std::size_t pieces, double asciiShare) {
  std::uniform_real_distribution<double> unit;
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) {
    std::size_t pick =
        unit(random) < asciiShare ? random() % kAsciiPieces : random() % kPieces.size();
    if (pick + 1 == kPieces.size() && random() % 8 != 0) pick = 0;
    text += kPieces[pick];
  }
  return text;
}

// What goes in front of a text: no mark, each mark, and a mark cut short.
const std::vector<std::string> kStarts = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB"};

// A UTF-8 text as UTF-16 with its mark, so that CR LF pairs and surrogate pairs are units
// (ill-formed bytes become U+FFFD); now and then with a last odd byte.
std::string AsUtf16(std::string_view utf8, bool bigEndian, bool oddByte) {
  class Collector : public UnitSink {
   public:
    bool Units(std::u16string_view units) override {
      text.append(units);
      return true;
    }
    std::u16string text;
  } units;
  DecodeUnits(utf8, AnsiCodepage(), units);
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : units.text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  if (oddByte) bytes += 'x';
  return bytes;
}

TEST(FastPath, CutTextGivesThePlainPathsWords) {
  test::SeededRandom random;
  const AnsiCodepage utf8;
  const AnsiCodepage windows1252 = *AnsiCodepage::Find("windows-1252");
  for (int round = 0; round < 400; ++round) {
    // Mostly short texts, now and then one long enough to fill several batches.
    const std::size_t pieces = round % 20 == 0 ? 20000 : random() % 60;
    const double asciiShare = std::array{0.0, 0.9, 0.99, 1.0}[random() % 4];
    std::string text = kStarts[random() % kStarts.size()] + RandomText(random, pieces, asciiShare);
    if (round % 5 == 4) text = AsUtf16(text, random() % 2 == 0, random() % 4 == 0);
    const AnsiCodepage& ansi = round % 4 == 3 ? windows1252 : utf8;
    const std::size_t pieceBytes = kPieceSizes[random() % std::size(kPieceSizes)];
    for (int mode = 0; mode < static_cast<int>(kInputModes.size()); ++mode) {
      const auto inputMode = static_cast<InputMode>(mode);
      ASSERT_EQ(FastWords(text, ansi, inputMode, pieceBytes), PlainWords(text, ansi, inputMode))
          << "round " << round << ", mode " << mode << ", code page " << ansi.Name()
          << ", pieces of " << pieceBytes;
    }
  }
}

TEST(FastPath, CutTextOfALongTextGivesThePlainPathsWords) {
  // Long texts are cut on a second thread while the words are counted on the first.
  test::SeededRandom random;
  for (const double asciiShare : {0.5, 0.99, 1.0}) {
    std::string text = kStarts[random() % 2] + RandomText(random, 800000, asciiShare);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    for (int mode = 0; mode < static_cast<int>(kInputModes.size()); ++mode) {
      const auto inputMode = static_cast<InputMode>(mode);
      const std::size_t pieceBytes = mode % 2 == 0 ? 61 : kPieceBytes;
      ASSERT_EQ(FastWords(text, AnsiCodepage(), inputMode, pieceBytes),
                PlainWords(text, AnsiCodepage(), inputMode))
          << "ASCII share " << asciiShare << ", mode " << mode;
    }
  }
}

TEST(FastPath, CutTextKeepsWordsLongerThanItsBuffer) {
  // Words of 100,000 and 3,000,000 units: mode 3 on a text without spaces, mode 0 on one run
  // of letters, through one thread and two, in UTF-8 and UTF-16.
  for (const std::size_t length : {100'000, 3'000'000}) {
    std::string text(length, 'x');
    text[length / 2] = '\n';
    text[length / 2 + 7] = '\xC3';
    text[length / 2 + 8] = '\xA9';
    for (const std::string& bytes : {text, AsUtf16(text, false, false)}) {
      for (const InputMode mode : {InputMode::StandardText, InputMode::WordPerLine,
                                   InputMode::SpaceDelimited, InputMode::TabDelimited}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + ", " + std::to_string(bytes.size()));
        EXPECT_EQ(FastWords(bytes, AnsiCodepage(), mode, 4099),
                  PlainWords(bytes, AnsiCodepage(), mode));
      }
    }
  }
}

// Runs `text` as a file with `settings` and expects the reports of a RunState fed the plain
// path's words.
void ExpectThePlainPathsReports(const TempDir& dir, const std::string& text,
                                const RunSettings& settings) {
  const std::string input = dir.Write("streamed.txt", text);
  std::vector<std::string> list = {input};
  test::RecordingMessages messages;
  ProcessingRun(list, settings, messages);
  ASSERT_EQ(messages.shown, std::vector<std::string>{"message: Done!"});

  RunState plain(settings.lagSize, settings.lagText, settings.caseSensitive);
  const auto mode = static_cast<InputMode>(settings.modeIndex);
  for (const std::u16string& word : PlainWords(text, AnsiCodepage(), mode)) plain.AddWord(word);
  plain.FinishText(dir / "plain.txt");
  for (const ReportRow& report : kReports) {
    ASSERT_EQ(ReadFile(ReportName(dir / ("streamed_" + settings.lagText), report.kind)),
              ReadFile(ReportName(dir / ("plain_" + settings.lagText), report.kind)))
        << "mode " << settings.modeIndex << ", " << report.suffix;
  }
}

TEST(FastPath, AStreamedRunWritesThePlainPathsReports) {
  test::SeededRandom random;
  TempDir dir;
  for (int round = 0; round < 40; ++round) {
    // Now and then a text long enough to be cut on a second thread.
    const std::size_t pieces = round % 10 == 9 ? 300000 : random() % 400;
    std::string text = kStarts[random() % kStarts.size()] + RandomText(random, pieces, 0.9);
    if (round % 5 == 4) text = AsUtf16(text, random() % 2 == 0, false);
    RunSettings settings;
    settings.modeIndex = round % 5;
    settings.lagSize = static_cast<std::int32_t>(1 + random() % 20);
    settings.lagText = "L";
    settings.pieceBytes = pieces > 1000 ? 61 : kPieceSizes[random() % std::size(kPieceSizes)];
    settings.caseSensitive = round % 3 != 2;
    SCOPED_TRACE("round " + std::to_string(round) + ", pieces of " +
                 std::to_string(settings.pieceBytes));
    ExpectThePlainPathsReports(dir, text, settings);
    if (HasFatalFailure()) return;
  }
}

TEST(FastPath, ARunOfWordsLongerThanItsBuffersWritesThePlainPathsReports) {
  // Words of megabytes, cut across many pieces on a second thread, each seen twice (the second
  // time in other case): the table takes the first one's buffer over, or, ignoring case, the
  // folded buffer, and finds it again.
  const std::string upper(3'000'000, 'A');
  const std::string lower(3'000'000, 'a');
  std::string accented;
  for (int i = 0; i < 400'000; ++i) accented += i % 2 == 0 ? "\xC3\xA9" : "\xC3\x89";  // é, É
  const std::string text = "x " + lower + "b " + upper + "B\n" + accented + " y " + accented;
  TempDir dir;
  for (const bool utf16 : {false, true}) {
    for (const int mode : {0, 3}) {
      for (const bool caseSensitive : {true, false}) {
        RunSettings settings;
        settings.modeIndex = mode;
        settings.lagSize = 2;
        settings.lagText = "L";
        settings.caseSensitive = caseSensitive;
        settings.pieceBytes = 4099;
        SCOPED_TRACE(std::string(utf16 ? "UTF-16" : "UTF-8") + ", mode " + std::to_string(mode) +
                     (caseSensitive ? "" : ", ignoring case"));
        ExpectThePlainPathsReports(dir, utf16 ? AsUtf16(text, false, false) : text, settings);
      }
    }
  }
}

// Every full window's counts recounted from scratch, one window at a time: shares nothing with
// RunState's counting loop, which AddWord and AddWords both run. The words are ASCII, so folding
// A-Z is all that ignoring case does to them.
struct Recount {
  std::vector<std::uint64_t> types, hapaxes;
  std::uint64_t typeSum = 0, hapaxSum = 0;
};

Recount PlainRecount(std::vector<std::u16string> words, std::size_t lag, bool caseSensitive) {
  if (!caseSensitive) {
    for (std::u16string& word : words) {
      for (char16_t& unit : word) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
      }
    }
  }
  Recount recount;
  std::unordered_map<std::u16string_view, int> counts;
  for (std::size_t end = lag; end <= words.size(); ++end) {
    counts.clear();
    for (std::size_t i = end - lag; i < end; ++i) ++counts[words[i]];
    std::uint64_t hapaxes = 0;
    for (const auto& [word, count] : counts) hapaxes += count == 1;
    recount.types.push_back(counts.size());
    recount.hapaxes.push_back(hapaxes);
    recount.typeSum += counts.size();
    recount.hapaxSum += hapaxes;
  }
  return recount;
}

struct Reports {
  TextSummary summary;
  std::string files;
};

// Finishes the text, checks its reports against the recount and returns them.
Reports Finish(RunState& state, std::size_t lag, const TempDir& dir, const std::string& name,
               const Recount& recount) {
  const std::string path = dir / name;
  Reports reports{state.FinishText(path), ""};
  EXPECT_EQ(reports.summary.trials, recount.types.size()) << name;
  EXPECT_EQ(reports.summary.typeSum, recount.typeSum) << name;
  EXPECT_EQ(reports.summary.hapaxSum, recount.hapaxSum) << name;
  const std::string base = ReportBase(path, "L");
  const test::ReportSet read = test::CheckReports(base, lag, true);
  for (const std::string& problem : read.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(read.types.sum, recount.typeSum) << name;
  EXPECT_EQ(read.hapaxes.sum, recount.hapaxSum) << name;
  EXPECT_TRUE(read.typeSeries.values == recount.types) << name << ": the type series";
  EXPECT_TRUE(read.hapaxSeries.values == recount.hapaxes) << name << ": the hapax series";
  for (const ReportRow& report : kReports) {
    reports.files += ReadFile(ReportName(base, report.kind)) + "|";
  }
  return reports;
}

TEST(FastPath, AddWordAndAddWordsWriteTheReportsOfAPlainRecount) {
  test::SeededRandom random;
  TempDir dir;
  for (int round = 0; round < 30; ++round) {
    const auto lag = static_cast<std::int32_t>(
        std::array{1, 2, 3, 7, 50, 300}[static_cast<std::size_t>(round % 6)]);
    const bool caseSensitive = round % 5 != 4;
    RunState one(lag, "L", caseSensitive);
    RunState batched(lag, "L", caseSensitive);
    // Two texts each, so that the second starts from a table with entries at 0.
    for (int text = 0; text < 2; ++text) {
      std::vector<std::u16string> words(random() % 3000);
      const std::size_t vocabulary = 1 + random() % 400;
      for (auto& word : words) {
        const auto rank = random() % vocabulary;
        word = (rank % 7 == 0 ? u"Word" : u"word") + std::u16string(rank % 15, u'x') +
               static_cast<char16_t>(u'a' + rank % 26);
      }
      for (const std::u16string& word : words) one.AddWord(word);
      // The batches as the cutter gives them: word bytes with their hashes.
      std::vector<std::string> bytes;
      for (const std::u16string& word : words) bytes.push_back(WordBytes(word));
      const std::vector<std::string_view> views(bytes.begin(), bytes.end());
      std::vector<std::uint64_t> hashes;
      for (const std::string_view view : views) hashes.push_back(WordTable::Hash(view));
      for (std::size_t done = 0; done < views.size();) {
        const std::size_t n = std::min<std::size_t>(random() % 600, views.size() - done);
        batched.AddWords(
            {std::span(views).subspan(done, n), std::span(hashes).subspan(done, n), {}});
        done += n;
      }
      SCOPED_TRACE("round " + std::to_string(round) + ", L " + std::to_string(lag));
      const auto window = static_cast<std::size_t>(lag);
      const Recount recount = PlainRecount(words, window, caseSensitive);
      const Reports expected = Finish(one, window, dir, "one.txt", recount);
      const Reports got = Finish(batched, window, dir, "two.txt", recount);
      if (HasFailure()) return;
      ASSERT_EQ(got.files, expected.files) << "round " << round << ", L " << lag;
      ASSERT_EQ(got.summary.words, expected.summary.words);
    }
  }
}

// Passes a text's words on to a RunState and notes whether it counted them in chunks, of its
// words or of its bytes.
class ChunkWatch : public WordSink {
 public:
  explicit ChunkWatch(RunState& state) : state_(state) {}
  void AddWord(std::u16string_view word) override { state_.AddWord(word); }
  void AddWords(const WordBatch& batch) override { state_.AddWords(batch); }
  void ExpectBytes(std::uint64_t bytes) override {
    state_.ExpectBytes(bytes);
    inChunks = inRanges = false;
  }
  RangeCounter* Ranges() override {
    RangeCounter* const ranges = state_.Ranges();
    inChunks = inRanges = ranges != nullptr;
    return ranges;
  }
  void NoRanges() override {
    state_.NoRanges();
    inRanges = false;
  }
  bool WantsHashes() const override {
    const bool wanted = state_.WantsHashes();
    inChunks = !wanted;
    return wanted;
  }
  mutable bool inChunks = false;
  bool inRanges = false;

 private:
  RunState& state_;
};

void ExpectSameSummary(const TextSummary& chunked, const TextSummary& one) {
  EXPECT_EQ(chunked.words, one.words);
  EXPECT_EQ(chunked.trials, one.trials);
  EXPECT_EQ(chunked.tokenTotal, one.tokenTotal);
  EXPECT_EQ(chunked.typeSum, one.typeSum);
  EXPECT_EQ(chunked.hapaxSum, one.hapaxSum);
  EXPECT_TRUE(chunked.typeSquareSum == one.typeSquareSum);
}

// How a text is cut into chunks: of its words or of its bytes, this many.
struct Chunking {
  bool ranges;
  std::size_t size;
  std::string Name() const {
    return (ranges ? "ranges of " : "chunks of ") + std::to_string(size) +
           (ranges ? " bytes" : " words");
  }
};

// Counts `text` in chunks and with one window, as reports and in memory, and expects the same
// reports byte for byte and the same counts.
void ExpectChunksCountAsOneWindow(const TempDir& dir, const std::string& text, InputMode mode,
                                  std::int32_t lag, bool caseSensitive, Chunking chunking) {
  const auto cut = [&](RunState& state, bool chunks) {
    if (chunks) {
      state.SetTextThreads(3);
      if (chunking.ranges) {
        state.SetRangeBytes(chunking.size);
      } else {
        state.SetChunkWords(chunking.size);
      }
    }
    ChunkWatch watch(state);
    test::CutBytes(text, AnsiCodepage(), mode, watch);
    EXPECT_EQ(watch.inChunks, chunks);
    EXPECT_EQ(watch.inRanges, chunks && chunking.ranges);
  };
  RunState one(lag, "L", caseSensitive);
  RunState chunked(lag, "L", caseSensitive);
  cut(one, false);
  cut(chunked, true);
  ExpectSameSummary(chunked.FinishText(dir / "chunked.txt"), one.FinishText(dir / "one.txt"));
  for (const ReportRow& report : kReports) {
    EXPECT_EQ(ReadFile(ReportName(dir / "chunked_L", report.kind)),
              ReadFile(ReportName(dir / "one_L", report.kind)))
        << report.suffix;
  }
  for (const SeriesKept kept : {SeriesKept::InMemory, SeriesKept::Not}) {
    RunState oneInMemory(lag, "L", caseSensitive, kept);
    RunState chunkedInMemory(lag, "L", caseSensitive, kept);
    cut(oneInMemory, false);
    cut(chunkedInMemory, true);
    const TextCounts expected = oneInMemory.EndText();
    const TextCounts counts = chunkedInMemory.EndText();
    ExpectSameSummary(counts.summary, expected.summary);
    EXPECT_EQ(counts.typeDistribution, expected.typeDistribution);
    EXPECT_EQ(counts.hapaxDistribution, expected.hapaxDistribution);
    EXPECT_TRUE(counts.typeSeries == expected.typeSeries) << "the type series";
    EXPECT_TRUE(counts.hapaxSeries == expected.hapaxSeries) << "the hapax series";
  }
}

// Chunks of one word up to many and ranges of one byte up to many, so that they end after
// every kind of word and separator and the lead-in of L - 1 words is often longer than a
// chunk; texts in all five modes, with every start (marks, UTF-16), with and without case.
TEST(FastPath, ATextCountedInChunksHasTheReportsOfOneWindow) {
  test::SeededRandom random;
  TempDir dir;
  for (int round = 0; round < 100; ++round) {
    const bool large = round % 20 == 19;
    const std::size_t pieces = large ? 200000 : random() % 3000;
    std::string text = kStarts[random() % kStarts.size()] + RandomText(random, pieces, 0.9);
    if (round % 4 == 3) text = AsUtf16(text, random() % 2 == 0, random() % 3 == 0);
    const auto mode = static_cast<InputMode>(round % 5);
    const auto lag = std::array<std::int32_t, 6>{1, 2, 3, 7, 50, 300}[random() % 6];
    const bool ranges = round % 2 == 1;
    // Ranges of a few bytes each cut their lead-in again: not in a large text.
    const std::size_t size =
        ranges
            ? std::array<std::size_t, 6>{1, 2, 5, 64, 1000, 65536}[random() % 4 + (large ? 2 : 0)]
            : std::array<std::size_t, 6>{1, 2, 5, 64, 1000, 16384}[random() % 6];
    const bool caseSensitive = round % 3 != 2;
    const Chunking chunking{ranges, size};
    SCOPED_TRACE("round " + std::to_string(round) + ", mode " +
                 std::to_string(static_cast<int>(mode)) + ", L " + std::to_string(lag) + ", " +
                 chunking.Name());
    ExpectChunksCountAsOneWindow(dir, text, mode, lag, caseSensitive, chunking);
    if (HasFailure()) return;
  }
}

// Ranges of a text where what ends it, or empties it, lies far from where they begin: a
// U+0000, an ill-formed byte of a marked UTF-8 text (past a U+0000 too), a last odd byte of
// UTF-16; and the units that a cut must not fall between (CR LF, ill-formed sequences,
// surrogate pairs).
TEST(FastPath, RangesEndAndEmptyATextAsItsWholeCuttingDoes) {
  TempDir dir;
  std::string words;
  for (int i = 0; i < 120; ++i) {
    words += std::string(i % 7 == 0 ? "Caf\xC3\xA9" : "word") + std::to_string(i % 97) +
             (i % 11 == 0   ? "\r\n"
              : i % 13 == 0 ? "\t"
              : i % 17 == 0 ? "\n"
                            : " ");
  }
  std::string joins;
  for (int i = 0; i < 16; ++i) joins += "a\r\nb\rc\n\r\nx\xE2\x82 y\xF0 \xC3z\t \xF0\x9F\x98\x80 ";
  const std::string half = words.substr(0, words.size() / 2);
  const std::string mark = "\xEF\xBB\xBF";
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string text;
  } texts[] = {
      {"marked, well-formed", mark + words},
      {"marked, one ill-formed byte at the end", mark + words + "\xFF"},
      {"marked, ill-formed past a U+0000", mark + half + nul + half + "\xC3"},
      {"marked, a U+0000 halfway", mark + half + nul + half},
      {"unmarked, a U+0000 halfway", half + nul + half},
      {"unmarked, ill-formed and joined units", joins},
      {"UTF-16 LE, a U+0000 halfway", AsUtf16(half + nul + half, false, false)},
      {"UTF-16 BE with a last odd byte", AsUtf16(joins, true, true)},
      {"UTF-16 LE, joined units", AsUtf16(joins + words, false, false)},
  };
  for (const auto& [name, text] : texts) {
    for (int m = 0; m < 5; ++m) {
      for (const std::int32_t lag : {1, 3, 50}) {
        for (const std::size_t bytes : {1, 7, 256}) {
          const Chunking chunking{true, bytes};
          SCOPED_TRACE(std::string(name) + ", mode " + std::to_string(m) + ", L " +
                       std::to_string(lag) + ", " + chunking.Name());
          ExpectChunksCountAsOneWindow(dir, text, static_cast<InputMode>(m), lag, m % 2 == 0,
                                       chunking);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The texts that come with the program, as they are and as UTF-16, in ranges that end after
// most of their words: every mode, with and without case.
TEST(FastPath, TheSampleTextsInRangesHaveTheReportsOfOneWindow) {
  TempDir dir;
  const std::string sample = ReadFile(LEXIDRIFT_SOURCE_DIR "/samples/sample.txt");
  const std::string prose = ReadFile(LEXIDRIFT_TEST_DATA "/prose.txt");
  ASSERT_FALSE(sample.empty());
  ASSERT_FALSE(prose.empty());
  const struct {
    const char* name;
    std::string text;
  } texts[] = {
      {"sample.txt", sample},
      {"prose.txt", prose},
      {"prose.txt as UTF-16 BE", AsUtf16(prose, true, false)},
  };
  for (const auto& [name, text] : texts) {
    for (int m = 0; m < 5; ++m) {
      for (const std::int32_t lag : {1, 10}) {
        for (const std::size_t bytes : {5, 200}) {
          const Chunking chunking{true, bytes};
          SCOPED_TRACE(std::string(name) + ", mode " + std::to_string(m) + ", L " +
                       std::to_string(lag) + ", " + chunking.Name());
          ExpectChunksCountAsOneWindow(dir, text, static_cast<InputMode>(m), lag, lag == 1,
                                       chunking);
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(FastPath, ChunksCountTextsOfHugeWordsAndOfFewWordsAsOneWindow) {
  TempDir dir;
  const std::string huge(3'000'000, 'w');
  const struct {
    std::string text;
    InputMode mode;
  } texts[] = {
      {huge, InputMode::StandardText},                                  // one word
      {"a " + huge + " b a " + huge + "\nc", InputMode::StandardText},  // one, twice
      {huge + "\n\n" + huge + "\nx\n", InputMode::WordPerLine},         // empty lines too
      {"a  b " + huge + "  c", InputMode::SpaceDelimited},              // empty words
      {"", InputMode::StandardText},                                    // no word
      {"a b c", InputMode::StandardText},                               // fewer than L
      {"a b c d e f g", InputMode::TabDelimited},                       // one word
  };
  const Chunking chunkings[] = {{false, 1}, {false, 2}, {true, 1}, {true, 4096}};
  for (const auto& [text, mode] : texts) {
    for (const std::int32_t lag : {1, 3, 7}) {
      for (const Chunking& chunking : chunkings) {
        SCOPED_TRACE(text.substr(0, 20) + ", L " + std::to_string(lag) + ", " + chunking.Name());
        ExpectChunksCountAsOneWindow(dir, text, mode, lag, true, chunking);
        ExpectChunksCountAsOneWindow(dir, text, mode, lag, false, chunking);
      }
    }
  }
}

// A text given up in its midst (a failure, a cancelled run) while its chunks are counted leaves
// nothing behind: the next text counts as one window would, and a state dropped with chunks in
// hand stops its threads.
TEST(FastPath, ATextGivenUpWhileItsChunksAreCountedLeavesNothing) {
  test::SeededRandom random;
  std::string half;
  for (int i = 0; i < 200000; ++i) half += "w" + std::to_string(random() % 5000) + " ";
  const std::string text = half + "\n" + half;
  // Stops the run once a few ranges are counted, while the others are.
  class Cancelling : public test::RecordingMessages {
   public:
    void BytesRead(std::uint64_t bytes) override { read = std::max(read, bytes); }
    bool CancelRequested() override { return ++asked > 20; }
    std::uint64_t read = 0;
    int asked = 0;
  };
  for (const Chunking chunking : {Chunking{false, 100}, Chunking{true, 1000}}) {
    const TempDir dir;
    for (const bool dropped : {true, false}) {
      SCOPED_TRACE(chunking.Name() + (dropped ? ", dropped" : ", discarded"));
      RunState one(50, "L");
      auto chunked = std::make_unique<RunState>(50, "L");
      chunked->SetTextThreads(3);
      if (chunking.ranges) {
        chunked->SetRangeBytes(chunking.size);
      } else {
        chunked->SetChunkWords(chunking.size);
      }
      ChunkWatch watch(*chunked);
      if (chunking.ranges) {
        MemoryText source(half);
        Cancelling messages;
        EXPECT_THROW(CutText(source, AnsiCodepage(), InputMode::StandardText, watch, &messages),
                     RunCancelled);
        EXPECT_GT(messages.read, 0u);
        EXPECT_LT(messages.read, half.size());
        EXPECT_TRUE(watch.inRanges);
      } else {
        test::CutBytes(half, AnsiCodepage(), InputMode::StandardText, watch);
        EXPECT_TRUE(watch.inChunks);
      }
      if (dropped) {
        chunked.reset();  // its threads stop; nothing is written
        EXPECT_FALSE(std::filesystem::exists(dir / "chunked_L_LXTYPE.txt"));
        continue;
      }
      chunked->DiscardText();
      test::CutBytes(text, AnsiCodepage(), InputMode::StandardText, watch);
      test::CutBytes(text, AnsiCodepage(), InputMode::StandardText, one);
      ExpectSameSummary(chunked->FinishText(dir / "chunked.txt"), one.FinishText(dir / "one.txt"));
      for (const ReportRow& report : kReports) {
        EXPECT_EQ(ReadFile(ReportName(dir / "chunked_L", report.kind)),
                  ReadFile(ReportName(dir / "one_L", report.kind)))
            << report.suffix;
      }
    }
  }
}

}  // namespace
}  // namespace lexidrift
