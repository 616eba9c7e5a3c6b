// The in-memory analysis against the batch command: the same texts give the same reports and the
// same --measures lines, and the same messages for what is refused.

#include "lexidrift/TextAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Measures.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TsvOutput.h"
#include "tests/support/Batch.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TableLines.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::Batch;
using test::MeasuresLine;
using test::ProgramResult;
using test::ReadFile;
using test::TempDir;
using Strings = std::vector<std::string>;

// Empty when the two are equal, else where they first differ: a diff of two series reports of a
// megabyte would take gigabytes.
std::string FirstDifference(std::string_view actual, std::string_view expected) {
  // Equal texts give an empty string, so callers compare the result with "" and a failure prints
  // one short line instead of both reports.
  if (actual == expected) return {};
  // When one text is the beginning of the other, this ends at the shorter one's length, so a
  // missing tail is reported as a difference too.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t line =
      static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + at, '\n'));
  // At most 24 characters from the difference on. An offset equal to the length is still valid for
  // substr and gives an empty piece, so the text that ended early shows as "".
  const auto around = [at](std::string_view text) { return std::string(text.substr(at, 24)); };
  return "line " + std::to_string(line + 1) + ": \"" + around(actual) + "\" where \"" +
         around(expected) + "\" was expected";
}

template <typename T>
std::string NumberLines(const std::vector<T>& values, std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) {
    lines += std::to_string(i < values.size() ? values[i] : 0);
    lines += "\r\n";
  }
  return lines;
}

// The four reports the batch command would write for `analysis`, by kind.
std::vector<std::pair<ReportKind, std::string>> ExpectedReports(const TextAnalysis& analysis,
                                                                std::int32_t lag) {
  const TextSummary& w = analysis.window;
  // A window of lag tokens holds from 0 to lag types or hapaxes, so a distribution has lag + 1
  // lines: four for a lag of 3.
  const std::size_t counts = static_cast<std::size_t>(lag) + 1;
  // The three lines above a distribution. The trials and the token total are the same for both
  // kinds; the labels and the sum depend on the kind. Line ends are CR LF because the written
  // files are compared byte for byte.
  const auto head = [&](ReportKind kind, std::uint64_t value) {
    const std::string_view tokens = Report(kind).tokensLabel;
    const std::string_view sum = Report(kind).sumLabel;
    return std::string(kTrialsLabel) + "\t" + std::to_string(w.trials) + "\r\n" +
           std::string(tokens) + "\t" + std::to_string(w.tokenTotal) + "\r\n" + std::string(sum) +
           "\t" + std::to_string(value) + "\r\n";
  };
  // The two distributions have a heading and a fixed number of lines; the two series are bare
  // numbers, as many as the analysis holds.
  return {
      {ReportKind::TypeDistribution, head(ReportKind::TypeDistribution, w.typeSum) +
                                         NumberLines(analysis.typeDistribution, counts)},
      {ReportKind::HapaxDistribution, head(ReportKind::HapaxDistribution, w.hapaxSum) +
                                          NumberLines(analysis.hapaxDistribution, counts)},
      {ReportKind::TypeSeries, NumberLines(analysis.typeSeries, analysis.typeSeries.size())},
      {ReportKind::HapaxSeries, NumberLines(analysis.hapaxSeries, analysis.hapaxSeries.size())},
  };
}

// Words drawn from a few thousand, most of them rare: over a megabyte, so that the run reads
// it on a second thread and walks the measures backward on another.
std::string LongText() {
  // The fixed seed makes repeated calls within a program return the same text, so tests can call
  // this again instead of sharing a copy.
  std::mt19937 random(20240611);
  // The mean rank is (1 - 0.002) / 0.002 = 499, with low numbers the likeliest: common words recur
  // throughout while new ones keep turning up late in the text.
  std::geometric_distribution<int> rank(0.002);
  std::string text;
  // 3 * 2^19 is 1,572,864 bytes. Tests that cancel the reading or change the file after the first
  // piece need the text to be longer than one piece; keep that in mind before shortening it.
  while (text.size() < (std::size_t{3} << 19)) {
    const int word = rank(random);
    // Words whose number is divisible by 7 end a sentence and a line, so the text has punctuation
    // and line breaks as well as spaces.
    text += "w" + std::to_string(word) + (word % 7 == 0 ? ".\n" : " ");
  }
  return text;
}

// One text with the same request put in two ways: options and lag for the command line, settings
// for the library. The two must agree, lag included, or the comparison fails for a reason that has
// nothing to do with the analysis.
struct Case {
  const char* name;
  std::string bytes;
  Strings options;  // the batch command's, besides --measures and the lag
  std::int32_t lag;
  AnalysisSettings settings;
};

// Settings for one case, with the series on because the series reports are compared too. A null
// codepage leaves the default one; a name must be one that Find knows, since its result is
// dereferenced at once.
AnalysisSettings With(int mode, std::int32_t lag, bool caseSensitive = true,
                      const char* codepage = nullptr) {
  AnalysisSettings settings;
  settings.modeIndex = mode;
  settings.lagSize = lag;
  settings.caseSensitive = caseSensitive;
  if (codepage != nullptr) settings.ansiCodepage = *AnsiCodepage::Find(codepage);
  settings.series = true;
  return settings;
}

// A new case needs its options and its settings changed together. Literals with byte escapes are
// split before a letter such as "a", which would otherwise be read as a further hex digit of the
// escape. The UTF-16 text is given an explicit length because its zero bytes would end a plain C
// string after the first letter.
std::vector<Case> Cases() {
  const std::string prose = ReadFile(LEXIDRIFT_TEST_DATA "/prose.txt");
  // These two values must stay equal to the --mtld-threshold and --hdd-draws options of the case
  // "measures' settings" below.
  AnalysisSettings measured = With(0, 7);
  measured.mtldThreshold = 0.5;
  measured.hddDraws = 3;
  return {
      {"short", "a b a c", {}, 3, With(0, 3)},
      {"prose", prose, {}, 100, With(0, 100)},
      {"prose folded", prose, {"--ignore-case"}, 50, With(0, 50, false)},
      {"measures' settings", prose, {"--mtld-threshold", "0.5", "--hdd-draws", "3"}, 7, measured},
      {"arabic",
       "\u0643\u064e\u062a\u064e\u0628\u064e \u0643\u062a\u0628 \u0623\u062d\u0645\u062f "
       "\u0627\u062d\u0645\u062f \u0643\u062a\u0628",
       {"--mode", "1"},
       2,
       With(1, 2)},
      {"word per line", "one\r\ntwo\n\none\rtwo\n", {"--mode", "2"}, 2, With(2, 2)},
      {"spaces", "a  b a\tc a\r\nb ", {"--mode", "3"}, 2, With(3, 2)},
      {"tabs", "x\ty\t\tx\ty z\r\n", {"--mode", "4"}, 3, With(4, 3)},
      {"code page",
       "caf\xe9 na\xefve CAF\xc9 caf\xe9",
       {"--ansi-codepage", "windows-1252", "--ignore-case"},
       2,
       With(0, 2, false, "windows-1252")},
      {"utf-16",
       std::string("\xFF\xFE"
                   "a\0 \0b\0 \0a\0\n\0c\0",
                   14),
       {},
       2,
       With(0, 2)},
      {"ill-formed after the utf-8 mark",
       "\xEF\xBB\xBF"
       "a b \xFF c",
       {},
       2,
       With(0, 2)},
      {"empty", "", {}, 4, With(0, 4)},
      {"fewer words than the lag", "a b", {}, 3, With(0, 3)},
      {"long", LongText(), {}, 100, With(0, 100)},
  };
}

// For each case the command runs first and leaves its reports beside the text; the library then
// analyzes the same file, and its numbers, laid out as reports, must match those files. The later
// comparisons are made against this file analysis, so they are tied to the command as well.
TEST(TextAnalysis, EqualsTheBatchCommandsReportsAndMeasures) {
  TextAnalyzer reused(With(0, 100));  // keeps its word table from text to text
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("text.txt", c.bytes);
    Strings arguments = {"--measures", "--lag", std::to_string(c.lag)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(path);
    // One run supplies both things compared: the measures on standard output and the report files
    // in the temporary folder.
    const ProgramResult batch = Batch(arguments);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;

    // The path must be the one given to the command, as it is the first column of the measures
    // line.
    const AnalysisResult fromFile = AnalyzeFile(path, c.settings);
    ASSERT_TRUE(fromFile.Ok()) << fromFile.Failure().message;
    const TextAnalysis& analysis = fromFile.Analysis();
    EXPECT_EQ(batch.out, MeasuresHeader() + "\n" + MeasuresLine(path, *analysis.measures) + "\n");
    for (const auto& [kind, report] : ExpectedReports(analysis, c.lag)) {
      // The report names are derived from the text's path and the lag, so this finds the files the
      // command has just written.
      const std::string written =
          ReadFile(ReportName(ReportBase(path, std::to_string(c.lag)), kind));
      EXPECT_EQ(FirstDifference(written, report), "") << Report(kind).suffix;
    }
    // The accessors must give exactly the value in the measures table, with no tolerance for
    // rounding.
    EXPECT_EQ(analysis.Mattr(), (*analysis.measures)[Measure::MATTR]);
    EXPECT_EQ(analysis.HapaxRatio(), (*analysis.measures)[Measure::MHR]);

    // The same bytes from memory, and through one analyzer that has seen other texts.
    const AnalysisResult fromMemory = AnalyzeBytes(c.bytes, c.settings);
    ASSERT_TRUE(fromMemory.Ok());
    // The path serves only as a label here, so that the two lines can differ in nothing but the
    // measures.
    EXPECT_EQ(MeasuresLine(path, *fromMemory.Analysis().measures),
              MeasuresLine(path, *analysis.measures));
    EXPECT_EQ(fromMemory.Analysis().typeSeries, analysis.typeSeries);
    EXPECT_EQ(fromMemory.Analysis().hapaxDistribution, analysis.hapaxDistribution);
    // The reused analyzer has fixed settings, so it can take only cases with a lag of 100 and no
    // options: "prose" and then "long". Words left over from the first would show in the second's
    // numbers.
    if (c.lag == 100 && c.options.empty()) {
      const AnalysisResult again = reused.AnalyzeBytes(c.bytes);
      ASSERT_TRUE(again.Ok());
      EXPECT_EQ(MeasuresLine(path, *again.Analysis().measures),
                MeasuresLine(path, *analysis.measures));
      EXPECT_EQ(again.Analysis().hapaxSeries, analysis.hapaxSeries);
    }
  }
}

TEST(TextAnalysis, WithoutSeriesHandsOverTheNumbersAlone) {
  // Five words with a lag of 3 make 5 - 3 + 1 = 3 windows: a b a, b a c and a c a. They hold 2, 3
  // and 2 types, and 1, 3 and 1 words that occur once.
  AnalysisSettings settings = With(0, 3);
  settings.series = false;
  const AnalysisResult result = AnalyzeBytes("a b a c a", settings);
  ASSERT_TRUE(result.Ok());
  const TextAnalysis& analysis = result.Analysis();
  EXPECT_EQ(analysis.window.words, 5u);
  EXPECT_EQ(analysis.window.trials, 3u);
  EXPECT_EQ(analysis.window.typeSum, 7u);   // 3 + 2 + 2
  EXPECT_EQ(analysis.window.hapaxSum, 5u);  // 3 + 1 + 1
  EXPECT_EQ(analysis.measures->types, 3u);
  // Turning the series off empties the distributions as well, yet the sums above are still there.
  EXPECT_TRUE(analysis.typeSeries.empty());
  EXPECT_TRUE(analysis.typeDistribution.empty());
}

TEST(TextAnalysis, Utf8TextIgnoresTheCodePage) {
  // In windows-1252 the two bytes of é are "Ã©", and © is no word character: the word is cut.
  const std::string_view word = "caf\xc3\xa9s";
  // One analyzer serves both calls, so the difference in the results comes from the call and not
  // from the settings.
  TextAnalyzer analyzer(With(0, 1, true, "windows-1252"));
  const AnalysisResult text = analyzer.AnalyzeUtf8(word);
  const AnalysisResult bytes = analyzer.AnalyzeBytes(word);
  ASSERT_TRUE(bytes.Ok() && text.Ok());
  EXPECT_EQ(text.Analysis().window.words, 1u);
  // Bytes without a mark are decoded in the chosen code page even when they would be valid UTF-8:
  // here the words are "cafÃ" and "s".
  EXPECT_EQ(bytes.Analysis().window.words, 2u);
}

// What the batch command prints for refused settings and unreadable files, and what the
// analysis says for them.
TEST(TextAnalysis, FailuresCarryTheBatchCommandsMessages) {
  TempDir dir;
  const std::string text = dir.Write("text.txt", "a b");
  // A folder named like a text file: it exists but cannot be read as a text, and is expected to
  // fail with the same kind as a missing file.
  std::filesystem::create_directory(dir / "folder.txt");
  // Starts from the default settings and applies one change, so each refusal can be put down to
  // that one value.
  const auto settings = [](auto change) {
    AnalysisSettings s;
    change(s);
    return s;
  };
  // Each entry asks for the same refusal twice, through options and through settings. The mode is
  // the number of modes, one past the last valid index.
  const struct {
    const char* name;
    Strings options;
    AnalysisSettings settings;
    std::string path;
    AnalysisFailure::Kind kind;
    bool usage;  // the command exits with 2
  } cases[] = {
      {"mode",
       {"--mode", std::to_string(kInputModes.size())},
       settings([](auto& s) { s.modeIndex = static_cast<int>(kInputModes.size()); }),
       text,
       AnalysisFailure::Kind::Settings,
       true},
      {"lag",
       {"--lag", "0"},
       settings([](auto& s) { s.lagSize = 0; }),
       text,
       AnalysisFailure::Kind::Settings,
       true},
      {"threshold",
       {"--measures", "--mtld-threshold", "0.7200000001"},
       settings([](auto& s) { s.mtldThreshold = 0.7200000001; }),
       text,
       AnalysisFailure::Kind::Settings,
       true},
      {"draws",
       {"--measures", "--hdd-draws", "0"},
       settings([](auto& s) { s.hddDraws = 0; }),
       text,
       AnalysisFailure::Kind::Settings,
       true},
      {"missing file", {}, {}, dir / "missing.txt", AnalysisFailure::Kind::MissingFile, false},
      {"folder", {}, {}, dir / "folder.txt", AnalysisFailure::Kind::MissingFile, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Strings arguments = c.options;
    arguments.push_back(c.path);
    const ProgramResult batch = Batch(arguments);
    const AnalysisResult result = AnalyzeFile(c.path, c.settings);
    // Checked before Failure() is used, which has a meaning only for a result that is not Ok.
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Failure().kind, c.kind);
    EXPECT_EQ(batch.exitStatus, c.usage ? 2 : 1);
    // The library's message has neither the program's name nor a line end; the command adds both.
    // Since the whole of standard error is compared, nothing else may be printed.
    EXPECT_EQ(batch.err, "lexidrift-batch: " + result.Failure().message + "\n");
    // Refused settings must read the same for a text in memory, so their messages cannot mention a
    // path. The file failures have no counterpart in memory.
    if (c.kind == AnalysisFailure::Kind::Settings) {
      const AnalysisResult inMemory = AnalyzeBytes("a b", c.settings);
      ASSERT_FALSE(inMemory.Ok());
      EXPECT_EQ(inMemory.Failure().message, result.Failure().message);
    }
  }
  // An unknown code page has no row above because the settings hold a code page already looked up,
  // not its name. Only the message can be compared.
  EXPECT_EQ(UnknownCodepageMessage("klingon"), "unknown code page \"klingon\"");
  const ProgramResult unknown = Batch({"--ansi-codepage", "klingon", text});
  EXPECT_EQ(unknown.err, "lexidrift-batch: " + UnknownCodepageMessage("klingon") + "\n");
}

// Cancels once the first piece of a text has been read.
class CancelAfterFirstPiece : public RunMessages {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  void BytesRead(std::uint64_t bytes) override { read = bytes; }
  // May be asked on another thread than the one that reads, hence the atomic counter. Once true it
  // stays true, as long as the counts reported are above 0.
  bool CancelRequested() override { return read > 0; }
  std::atomic<std::uint64_t> read = 0;  // set on the thread that reads
};

TEST(TextAnalysis, AnAnalyzerIsWholeAgainAfterAFailureInTheMidstOfAText) {
  TempDir dir;
  const std::string text = LongText();
  const std::string path = dir.Write("long.txt", text);
  // The yardstick: the same text through an analyzer that has had no failure.
  const AnalysisResult alone = AnalyzeBytes(text, With(0, 100));
  ASSERT_TRUE(alone.Ok());

  TextAnalyzer analyzer(With(0, 100));
  CancelAfterFirstPiece cancel;
  const AnalysisResult cancelled = analyzer.AnalyzeFile(path, &cancel);
  ASSERT_FALSE(cancelled.Ok());
  EXPECT_EQ(cancelled.Failure().kind, AnalysisFailure::Kind::Cancelled);
  // Together the two bounds show that the cancellation came neither before the reading began nor
  // after it was over, so the analyzer really was left with half a text.
  EXPECT_GT(cancel.read, 0u);
  EXPECT_LT(cancel.read, text.size());  // it stopped in the midst of the text

  // The same analyzer again, now with nothing to cancel it. Words or counts kept from the
  // cancelled run would change the measures and the series below.
  const AnalysisResult after = analyzer.AnalyzeFile(path);
  ASSERT_TRUE(after.Ok());
  EXPECT_EQ(MeasuresLine(path, *after.Analysis().measures),
            MeasuresLine(path, *alone.Analysis().measures));
  EXPECT_EQ(after.Analysis().typeSeries, alone.Analysis().typeSeries);
  EXPECT_EQ(after.Analysis().typeDistribution, alone.Analysis().typeDistribution);
}

// Notes every thread that asks whether to stop.
class ThreadsThatAsk : public RunMessages {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool CancelRequested() override {
    // Several threads can ask at the same time, and std::set allows no concurrent insertion.
    const std::lock_guard lock(mutex_);
    threads_.insert(std::this_thread::get_id());
    // Never stops the run: this class only watches.
    return false;
  }
  // Returns a copy made under the lock, so the caller can go through it without holding the mutex.
  std::set<std::thread::id> Threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::set<std::thread::id> threads_;
};

TEST(TextAnalysis, WithoutASecondThreadALongTextIsDoneOnTheCallersThreadAlone) {
  const std::string text = LongText();  // cut ahead, and walked backwards on a thread of its own
  AnalysisSettings settings = With(0, 100);
  settings.measureSelection = MeasureSelection::All();
  // Filled in the first round and read in the second, so the loop must take true before false.
  std::optional<AnalysisResult> withSecond;
  for (const bool second : {true, false}) {
    SCOPED_TRACE(second ? "with a second thread" : "on the caller's thread");
    settings.secondThread = second;
    ThreadsThatAsk asked;
    AnalysisResult result = TextAnalyzer(settings).AnalyzeUtf8(text, &asked);
    ASSERT_TRUE(result.Ok());
    const std::set<std::thread::id> threads = asked.Threads();
    // The caller's thread takes part in both rounds. With the size of 1 checked below, this proves
    // that no other thread asked in the second round.
    EXPECT_TRUE(threads.contains(std::this_thread::get_id()));
    if (second) {
      EXPECT_GT(threads.size(), 1u);  // the cutting and the backward walk's threads asked too
      withSecond.emplace(std::move(result));
      continue;
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(MeasuresLine("t", *result.Analysis().measures),
              MeasuresLine("t", *withSecond->Analysis().measures));
    EXPECT_EQ(result.Analysis().typeSeries, withSecond->Analysis().typeSeries);
    EXPECT_EQ(result.Analysis().hapaxSeries, withSecond->Analysis().hapaxSeries);
  }
}

// Appends to the file it reads once the first piece has been read.
class AppendAfterFirstPiece : public RunMessages {
 public:
  explicit AppendAfterFirstPiece(std::string path) : path_(std::move(path)) {}
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  void BytesRead(std::uint64_t) override {
    // exchange returns the earlier value, so only the first call appends. The stream is a
    // temporary, closed at the end of the statement, so the added words are in the file before the
    // reading goes on.
    if (!appended_.exchange(true)) std::ofstream(path_, std::ios::app) << " more words";
  }

 private:
  std::string path_;
  std::atomic<bool> appended_ = false;  // set on the thread that reads
};

TEST(TextAnalysis, AFileChangedWhileItIsReadHasNoAnalysis) {
  TempDir dir;
  // The text must be longer than one piece, so that the file grows while part of it is still
  // unread.
  const std::string path = dir.Write("long.txt", LongText());
  TextAnalyzer analyzer(With(0, 100));
  AppendAfterFirstPiece append(path);
  const AnalysisResult changed = analyzer.AnalyzeFile(path, &append);
  ASSERT_FALSE(changed.Ok());
  // A file that changes is a failure of its own kind, distinct from a missing file or a
  // cancellation.
  EXPECT_EQ(changed.Failure().kind, AnalysisFailure::Kind::Failed);
  EXPECT_EQ(changed.Failure().message,
            "Cannot read file \"" + path + "\". The file changed while it was read.");
  // The file, now longer, is read again without a change, and the same analyzer accepts it.
  EXPECT_TRUE(analyzer.AnalyzeFile(path).Ok());
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// The growth curve, the log base, the vocd seed and the later measures as the batch command's
// --growth-step, --log-base, --vocd-seed and --measures=all give them; with and without series.
TEST(TextAnalysis, GrowthAndLogBaseEqualTheBatchCommands) {
  TempDir dir;
  const std::string path = dir.Write("text.txt", LongText());
  // The command runs once and both rounds below are compared with it. Its options must match the
  // settings made in the loop.
  const ProgramResult batch = Batch({"--measures=all", "--lag", "100", "--growth-step", "3",
                                     "--log-base", "10", "--vocd-seed", "7", path});
  ASSERT_EQ(batch.exitStatus, 0) << batch.err;
  // Neither the growth curve nor the measures may depend on whether the series are kept.
  for (const bool series : {true, false}) {
    SCOPED_TRACE(series);
    AnalysisSettings settings = With(0, 100);
    settings.series = series;
    settings.measureSelection = MeasureSelection::All();
    settings.growthStep = 3;
    settings.logBase = LogBase::Ten;
    settings.vocdSeed = 7;
    const AnalysisResult result = AnalyzeFile(path, settings);
    ASSERT_TRUE(result.Ok()) << result.Failure().message;
    const TextAnalysis& analysis = result.Analysis();
    // The base goes into the header too, because the names of the log-based columns carry it.
    EXPECT_EQ(batch.out, MeasuresHeader(MeasureSelection::All(), LogBase::Ten) + "\n" +
                             TsvLine(path, MeasuresColumns(*analysis.measures,
                                                           MeasureSelection::All(), LogBase::Ten)) +
                             "\n");
    std::string lines;
    for (const std::uint32_t v : analysis.growth) lines += std::to_string(v) + "\r\n";
    EXPECT_EQ(lines, ReadFile(dir / "text_100_LXGROWTH.txt"));
    // One point for each full step of 3 words, by integer division: 10 words would give 3 points,
    // and the last word none.
    EXPECT_EQ(analysis.growth.size(), analysis.window.words / 3);
  }
  EXPECT_TRUE(AnalyzeFile(path, With(0, 100)).Analysis().growth.empty());  // none asked for
}

}  // namespace
}  // namespace lexidrift
