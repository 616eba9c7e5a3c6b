// Google Benchmark cases for the core's hot paths, on generated texts. Numbers only: nothing
// here passes or fails.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bench/Corpus.h"
#include "core/Measures.h"
#include "core/RunState.h"
#include "core/TextReader.h"
#include "core/WordBytes.h"
#include "core/WordTable.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ProcessingRun.h"
#include "tests/reference/NaiveRecount.h"
#include "tests/reference/PlainText.h"
#include "tests/reference/WordCutter.h"
#include "tests/support/Collectors.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempDir.h"

namespace lexidrift::bench {
namespace {

constexpr std::size_t kTextBytes = 8'000'000;

// A temporary folder for the benchmarks' files, removed at exit.
const std::filesystem::path& WorkFolder() {
  static const test::TempDir folder;
  return folder.path();
}

const std::string& Text(Script script, Layout layout) {
  static std::map<std::pair<Script, Layout>, std::string> texts;
  auto& text = texts[{script, layout}];
  if (text.empty()) text = GenerateCorpus({42, kTextBytes, script, layout});
  return text;
}

// The text in an encoding, written to a file once; returns its path.
std::string TextFile(Script script, Layout layout, CorpusEncoding encoding) {
  const auto name = std::to_string(static_cast<int>(script)) + "-" +
                    std::to_string(static_cast<int>(layout)) + "-" +
                    std::to_string(static_cast<int>(encoding)) + ".txt";
  const std::filesystem::path path = WorkFolder() / name;
  if (!std::filesystem::exists(path)) {
    std::ofstream(path, std::ios::binary) << Encode(Text(script, layout), encoding);
  }
  return path.string();
}

// Counts what it is given, lines or words, and their units.
class Counter : public LineSink, public WordSink {
 public:
  void Line(std::u16string_view line) override { Count(line); }
  void AddWord(std::u16string_view word) override { Count(word); }
  std::size_t items = 0;
  std::size_t units = 0;

 private:
  void Count(std::u16string_view text) {
    ++items;
    units += text.size();
  }
};

Layout LayoutForMode(InputMode mode) {
  switch (mode) {
    case InputMode::StandardText:
    case InputMode::ArabicText:
      return Layout::Prose;
    case InputMode::WordPerLine:
      return Layout::Lines;
    case InputMode::SpaceDelimited:
      return Layout::Spaces;
    case InputMode::TabDelimited:
      return Layout::Tabs;
  }
  return Layout::Prose;
}

// Every input mode's index, for the benchmarks taken in each.
std::vector<std::int64_t> ModeIndexes() {
  std::vector<std::int64_t> indexes;
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    indexes.push_back(static_cast<std::int64_t>(i));
  }
  return indexes;
}

Script ScriptForMode(InputMode mode) {
  return mode == InputMode::ArabicText ? Script::Arabic : Script::English;
}

// Reading a file whole and decoding it into lines. Arg: the encoding; 4 is windows-1252.
void BM_ReadAndDecode(benchmark::State& state) {
  const auto arg = static_cast<int>(state.range(0));
  const CorpusEncoding encoding =
      arg == 4 ? CorpusEncoding::Utf8 : static_cast<CorpusEncoding>(arg);
  const std::string path = TextFile(Script::Mixed, Layout::Prose, encoding);
  const AnsiCodepage ansi = arg == 4 ? *AnsiCodepage::Find("windows-1252") : AnsiCodepage();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const FileBytes file = ReadWholeFile(path);
    Counter counter;
    DecodeLines(file.view(), ansi, counter);
    benchmark::DoNotOptimize(counter.units);
    bytes += file.size;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(arg == 4 ? "windows-1252"
                          : std::array{"utf8", "utf8-mark", "utf16le",
                                       "utf16be"}[static_cast<std::size_t>(arg)]);
}
BENCHMARK(BM_ReadAndDecode)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Decoding and cutting into words by each mode, on that mode's kind of input: CutText, as a run
// does it, or the plain path of DecodeLines into a WordCutter. Args: the mode, CutText or not.
void BM_DecodeAndCut(benchmark::State& state) {
  const auto mode = static_cast<InputMode>(state.range(0));
  const bool fast = state.range(1) != 0;
  const std::string& text = Text(ScriptForMode(mode), LayoutForMode(mode));
  std::size_t words = 0;
  for (auto _ : state) {
    Counter counter;
    if (fast) {
      test::CutBytes(text, AnsiCodepage(), mode, counter);
    } else {
      WordCutter cutter(mode, counter);
      DecodeLines(text, AnsiCodepage(), cutter);
      cutter.End();
    }
    words += counter.items;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(words));
  state.SetLabel(std::string(kInputModes[static_cast<std::size_t>(mode)].caption));
}
BENCHMARK(BM_DecodeAndCut)
    ->ArgNames({"mode", "fast"})
    ->ArgsProduct({ModeIndexes(), {0, 1}})
    ->Unit(benchmark::kMillisecond);

const std::vector<std::u16string>& Words(Script script) {
  static std::map<Script, std::vector<std::u16string>> words;
  auto& list = words[script];
  if (list.empty()) {
    test::WordCollector collector;
    WordCutter cutter(InputMode::StandardText, collector);
    DecodeLines(Text(script, Layout::Prose), AnsiCodepage(), cutter);
    cutter.End();
    list = std::move(collector.words);
  }
  return list;
}

// AddWord alone on words cut beforehand, one at a time, or AddWords in batches of 256 as the
// cutter passes them (word bytes, hashed on its side). Args: L, the script, case sensitivity,
// batches.
void BM_AddWord(benchmark::State& state) {
  const auto lag = static_cast<std::int32_t>(state.range(0));
  const auto script = static_cast<Script>(state.range(1));
  const bool caseSensitive = state.range(2) != 0;
  const bool batches = state.range(3) != 0;
  const auto& words = Words(script);
  std::vector<std::string> bytes;
  for (const std::u16string& word : words) bytes.push_back(WordBytes(word));
  const std::vector<std::string_view> keys(bytes.begin(), bytes.end());
  std::vector<std::uint64_t> hashes;
  for (const std::string_view key : keys) hashes.push_back(WordTable::Hash(key));
  for (auto _ : state) {
    RunState run(lag, "L", caseSensitive);
    if (batches) {
      for (std::size_t done = 0; done < keys.size(); done += 256) {
        const std::size_t n = std::min<std::size_t>(256, keys.size() - done);
        run.AddWords({std::span(keys).subspan(done, n), std::span(hashes).subspan(done, n), {}});
      }
    } else {
      for (const std::u16string& word : words) run.AddWord(word);
    }
    benchmark::DoNotOptimize(run.Summary());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_AddWord)
    ->ArgNames({"L", "script", "exact", "batch"})
    ->Args({100, 0, 1, 0})
    ->Args({10, 0, 1, 1})
    ->Args({100, 0, 1, 1})
    ->Args({10000, 0, 1, 1})
    ->Args({100, 1, 1, 1})
    ->Args({100, 0, 0, 1})
    ->Unit(benchmark::kMillisecond);

// FinishText alone: the four reports of a text already counted. Arg: L.
void BM_WriteReports(benchmark::State& state) {
  const auto lag = static_cast<std::int32_t>(state.range(0));
  const auto& words = Words(Script::English);
  const std::string path = (WorkFolder() / "reports.txt").string();
  std::size_t bytes = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RunState run(lag, "L");
    for (const auto& word : words) run.AddWord(word);
    state.ResumeTiming();
    const TextSummary summary = run.FinishText(path);
    lines += 2 * summary.trials + 2 * (static_cast<std::size_t>(lag) + 4);
    state.PauseTiming();
    const std::string base = ReportBase(path, "L");
    for (const ReportRow& report : kReports) {
      bytes += std::filesystem::file_size(ReportName(base, report.kind));
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
}
BENCHMARK(BM_WriteReports)->Arg(10)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole run on one file, as the batch command does it. Args: the mode, L.
void BM_ProcessingRun(benchmark::State& state) {
  const auto mode = static_cast<InputMode>(state.range(0));
  const std::string path = TextFile(ScriptForMode(mode), LayoutForMode(mode), CorpusEncoding::Utf8);
  const auto bytes = std::filesystem::file_size(path);
  RunSettings settings;
  settings.modeIndex = static_cast<int>(mode);
  settings.lagSize = static_cast<std::int32_t>(state.range(1));
  settings.lagText = std::to_string(settings.lagSize);
  for (auto _ : state) {
    std::vector<std::string> list{path};
    test::RecordingMessages messages;
    if (ProcessingRun(list, settings, messages) != RunOutcome::Done) {
      state.SkipWithError(messages.shown.back().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ProcessingRun)
    ->ArgNames({"mode", "L"})
    ->Apply([](benchmark::internal::Benchmark* run) {
      for (const std::int64_t mode : ModeIndexes()) run->Args({mode, 100});
      run->Args({0, 10000});
    })
    ->Unit(benchmark::kMillisecond);

// The measures of one text from its word ids, after the run has passed them on: the walks and the
// spectrum, every measure --measures gives. Arg: the percentage of words that repeat one of the
// last 64 (0: long MTLD factors, about 460 tokens; 35: short ones, about 60, as in prose).
void BM_Measures(benchmark::State& state) {
  CorpusOptions options;
  options.seed = 42;
  options.bytes = kTextBytes;
  options.recurrence = static_cast<double>(state.range(0)) / 100;
  const std::string text = GenerateCorpus(options);
  std::unordered_map<std::string_view, std::uint32_t> idOf;
  std::vector<std::uint32_t> ids;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    if (end > at) {
      ids.push_back(idOf.try_emplace(std::string_view(text).substr(at, end - at),
                                     static_cast<std::uint32_t>(idOf.size()))
                        .first->second);
    }
    at = end + 1;
  }
  Measures measures{MeasureSettings{}};
  for (auto _ : state) {
    measures.Ids(ids);
    measures.TextEnded();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_Measures)
    ->Arg(0)
    ->Arg(35)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The baseline that recounts every window, on a small part of the words: cost grows with L.
void BM_NaiveRecount(benchmark::State& state) {
  const auto lag = static_cast<std::int32_t>(state.range(0));
  const auto& all = Words(Script::English);
  const std::vector<std::u16string> words(all.begin(), all.begin() + 20000);
  for (auto _ : state) benchmark::DoNotOptimize(NaiveRecount(words, lag));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(BM_NaiveRecount)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lexidrift::bench

BENCHMARK_MAIN();
