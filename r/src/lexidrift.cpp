// The core's in-memory analysis for R. R's API is touched on R's thread alone: the texts are
// taken from their CHARSXPs before any work starts, and the results are made into R objects after
// it has ended. Work runs on R's thread with jobs = 1 and on `jobs` threads of its own otherwise;
// either way R is asked for a pending interrupt a few times a second, on its thread, through
// R_ToplevelExec, so that no longjmp crosses C++ frames. Nothing here prints or exits: failures
// go back to the R functions, which signal them as conditions.

#include <cpp11.hpp>
#include <cpp11/declarations.hpp>

#include <R_ext/Utils.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lexidrift/InputModes.h"
#include "lexidrift/LagSize.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TextAnalysis.h"

using namespace cpp11::literals;

namespace lexidrift {
namespace {

// How often R is asked whether the user has interrupted.
constexpr auto kInterruptCheckEvery = std::chrono::milliseconds(50);

// The batch command's option names in a message, as the R functions' arguments are named.
std::string InRWords(std::string message) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"--mtld-threshold", "mtld_threshold"},
      {"--hdd-draws", "hdd_draws"},
      {"--measures", "measures"},
      {"--mode", "mode"},
  };
  for (const auto& [option, argument] : kNames) {
    for (std::size_t at; (at = message.find(option)) != std::string::npos;) {
      message.replace(at, option.size(), argument);
    }
  }
  return message;
}

void CheckInterrupt(void*) { R_CheckUserInterrupt(); }

// True once the user has interrupted R. Only on R's thread.
bool InterruptPending() { return R_ToplevelExec(CheckInterrupt, nullptr) == FALSE; }

// Asks R, on its own thread and at most every kInterruptCheckEvery, whether to stop; other threads
// (the core's cutting and walking threads, the jobs) see what R's thread has found.
class InterruptCheck : public RunMessages {
 public:
  explicit InterruptCheck(std::atomic<bool>& interrupted)
      : interrupted_(interrupted), rThread_(std::this_thread::get_id()) {}

  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}

  bool CancelRequested() override {
    if (std::this_thread::get_id() == rThread_) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastAsked_ >= kInterruptCheckEvery) {
        lastAsked_ = now;
        if (InterruptPending()) interrupted_ = true;
      }
    }
    return interrupted_;
  }

 private:
  std::atomic<bool>& interrupted_;
  std::thread::id rThread_;
  std::chrono::steady_clock::time_point lastAsked_{};
};

// What R passes: texts, paths of files, or lists of words.
enum class ItemKind { Text = 0, File = 1, Words = 2 };

// A text, a path or a text's words, taken from R before the work starts; NA has none.
struct Item {
  bool missing = false;
  std::string_view text;                // the UTF-8 of a text (owned by R)
  std::string path;                     // a file's path in the native encoding
  std::vector<std::string_view> words;  // the UTF-8 of each word (owned by R)
};

std::string_view Utf8(SEXP value) {
  const char* utf8 = Rf_translateCharUTF8(value);  // R's own bytes when already UTF-8 or ASCII
  return {utf8, std::strlen(utf8)};
}

std::vector<Item> ReadItems(SEXP values, ItemKind kind) {
  const R_xlen_t n = Rf_xlength(values);
  std::vector<Item> items(static_cast<std::size_t>(n));
  for (R_xlen_t i = 0; i < n; ++i) {
    Item& item = items[static_cast<std::size_t>(i)];
    if (kind == ItemKind::Words) {
      const SEXP words = VECTOR_ELT(values, i);  // a character vector, or NULL for NA
      item.missing = words == R_NilValue;
      item.words.reserve(static_cast<std::size_t>(Rf_xlength(words)));
      for (R_xlen_t k = 0; k < Rf_xlength(words); ++k) {
        item.words.push_back(Utf8(STRING_ELT(words, k)));
      }
      continue;
    }
    const SEXP value = STRING_ELT(values, i);
    if (value == NA_STRING) {
      item.missing = true;
    } else if (kind == ItemKind::File) {
      item.path = R_ExpandFileName(Rf_translateChar(value));
    } else {
      item.text = Utf8(value);
    }
  }
  return items;
}

// The settings as the R functions pass them, or the message of the first one refused.
struct GivenSettings {
  AnalysisSettings settings;
  std::string refused;
};

GivenSettings Take(int mode, int lag, bool ignoreCase, const cpp11::strings& codepage,
                   SEXP measures, double mtldThreshold, double hddDraws, bool series, int logBase,
                   const std::string& vocdSeed) {
  GivenSettings read;
  AnalysisSettings& s = read.settings;
  static constexpr LogBase kBases[] = {LogBase::E, LogBase::Ten, LogBase::Two};
  s.logBase = kBases[logBase];
  const char* const seedEnd = vocdSeed.data() + vocdSeed.size();
  const auto [end, error] = std::from_chars(vocdSeed.data(), seedEnd, s.vocdSeed);
  if (vocdSeed.empty() || error != std::errc() || end != seedEnd) {
    read.refused = "vocd_seed must be a whole number from 0 to " + std::to_string(UINT64_MAX) +
                   ", not \"" + vocdSeed + "\"";
    return read;
  }
  s.modeIndex = mode;
  s.lagSize = lag;
  s.caseSensitive = !ignoreCase;
  s.series = series;
  s.mtldThreshold = mtldThreshold;
  if (measures == R_NilValue) {
    s.measureSelection = MeasureSelection::Default();
  } else {
    std::string names;
    for (const cpp11::r_string name : cpp11::strings(measures)) {
      names += (names.empty() ? "" : ",") + std::string(name);
    }
    std::vector<std::string> unknown;
    s.measureSelection = MeasureSelection::FromNames(names, unknown);
    if (!unknown.empty()) {
      read.refused = InRWords(UnknownMeasuresMessage(unknown));
      return read;
    }
  }
  if (!(hddDraws >= 1 && hddDraws <= UINT32_MAX &&
        hddDraws == static_cast<std::uint32_t>(hddDraws))) {
    char given[32];
    read.refused = InRWords(
        HddDrawsRefusedMessage({given, std::to_chars(given, given + sizeof given, hddDraws).ptr}));
    return read;
  }
  s.hddDraws = static_cast<std::uint32_t>(hddDraws);
  if (codepage.size() == 1 && codepage[0] != NA_STRING) {
    const std::string name = codepage[0];
    const auto found = AnsiCodepage::Find(name);
    if (!found) {
      read.refused = "codepage: " + UnknownCodepageMessage(name);
      return read;
    }
    s.ansiCodepage = *found;
  }
  if (const auto error = SettingsError(s)) read.refused = InRWords(*error);
  return read;
}

// The analyses of all items, or why there are none.
struct Outcome {
  std::vector<std::optional<AnalysisResult>> results;
  bool interrupted = false;
};

AnalysisResult AnalyzeItem(TextAnalyzer& analyzer, const Item& item, ItemKind kind,
                           RunMessages& messages) {
  switch (kind) {
    case ItemKind::File:
      return analyzer.AnalyzeFile(item.path, &messages);
    case ItemKind::Words:
      return analyzer.AnalyzeWords(item.words, &messages);
    case ItemKind::Text:
      break;
  }
  return analyzer.AnalyzeUtf8(item.text, &messages);
}

Outcome AnalyzeAll(const std::vector<Item>& items, ItemKind kind, const AnalysisSettings& settings,
                   int jobs) {
  Outcome outcome;
  outcome.results.resize(items.size());
  std::atomic<bool> interrupted = false;
  InterruptCheck check(interrupted);
  // Items are taken in order; once one fails, no later one is begun, so that the first failure in
  // input order is among those done.
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  const auto work = [&] {
    TextAnalyzer analyzer(settings);
    for (std::size_t i; !failed && !interrupted && (i = next++) < items.size();) {
      if (items[i].missing) continue;
      outcome.results[i].emplace(AnalyzeItem(analyzer, items[i], kind, check));
      if (!outcome.results[i]->Ok()) failed = true;
    }
  };
  const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), items.size());
  if (threads <= 1) {
    work();
  } else {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = threads;
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
      try {
        pool.emplace_back([&] {
          work();
          const std::lock_guard lock(mutex);
          --running;
          ended.notify_one();
        });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex);
        running -= threads - t;  // fewer threads: those started share the items
        break;
      }
    }
    std::unique_lock lock(mutex);
    while (running > 0) {
      if (!ended.wait_for(lock, kInterruptCheckEvery, [&] { return running == 0; })) {
        lock.unlock();
        if (InterruptPending()) interrupted = true;
        lock.lock();
      }
    }
    lock.unlock();
    for (std::thread& thread : pool) thread.join();
    if (pool.empty()) work();
  }
  outcome.interrupted = interrupted;
  return outcome;
}

cpp11::writable::list Failure(const char* kind, std::string message, R_xlen_t index) {
  return cpp11::writable::list({"error"_nm = cpp11::as_sexp(kind),
                                "message"_nm = cpp11::as_sexp(message),
                                "index"_nm = cpp11::as_sexp(static_cast<double>(index + 1))});
}

double OrNa(const std::optional<double>& value) { return value ? *value : NA_REAL; }

// The distribution as the report lists it: L + 1 counts, zeros for a text with no trial.
cpp11::writable::doubles Distribution(const std::vector<std::uint64_t>& counts, std::int32_t lag) {
  const std::size_t size = counts.empty() ? static_cast<std::size_t>(lag) + 1 : counts.size();
  cpp11::writable::doubles values(static_cast<R_xlen_t>(size));
  for (std::size_t i = 0; i < size; ++i) {
    values[static_cast<R_xlen_t>(i)] = i < counts.size() ? static_cast<double>(counts[i]) : 0.0;
  }
  return values;
}

cpp11::writable::integers Series(const std::vector<std::uint32_t>& counts) {
  cpp11::writable::integers values(static_cast<R_xlen_t>(counts.size()));
  std::copy(counts.begin(), counts.end(), INTEGER(values));  // counts are at most L < 2^31
  return values;
}

cpp11::writable::list Results(const Outcome& outcome, const AnalysisSettings& settings) {
  const auto n = static_cast<R_xlen_t>(outcome.results.size());
  cpp11::writable::doubles tokens(n), types(n), trials(n);
  std::vector<cpp11::writable::doubles> measures;
  cpp11::writable::strings measureNames;
  for (const MeasureRow& row : kMeasures) {
    if (!settings.measures || !settings.measureSelection.Has(row.measure)) continue;
    measures.emplace_back(n);
    measureNames.push_back(std::string(MeasureColumnName(row, settings.logBase)));
  }
  cpp11::writable::list series(settings.series ? n : 0);
  cpp11::writable::list growth(settings.growthStep > 0 ? n : 0);
  for (R_xlen_t i = 0; i < n; ++i) {
    const auto& result = outcome.results[static_cast<std::size_t>(i)];
    if (!result) {
      tokens[i] = NA_REAL;
      types[i] = NA_REAL;
      trials[i] = NA_REAL;
      for (auto& column : measures) column[i] = NA_REAL;
      if (settings.series) series[i] = R_NilValue;
      if (settings.growthStep > 0) growth[i] = R_NilValue;
      continue;
    }
    const TextAnalysis& a = result->Analysis();
    tokens[i] = static_cast<double>(a.window.words);
    trials[i] = static_cast<double>(a.window.trials);
    types[i] = a.measures ? static_cast<double>(a.measures->types) : NA_REAL;
    std::size_t column = 0;
    for (const MeasureRow& row : kMeasures) {
      if (!settings.measures || !settings.measureSelection.Has(row.measure)) continue;
      measures[column++][i] = a.measures ? OrNa((*a.measures)[row.measure]) : NA_REAL;
    }
    if (settings.series) {
      series[i] = cpp11::writable::list(
          {"types"_nm = Series(a.typeSeries), "hapaxes"_nm = Series(a.hapaxSeries),
           "type_distribution"_nm = Distribution(a.typeDistribution, settings.lagSize),
           "hapax_distribution"_nm = Distribution(a.hapaxDistribution, settings.lagSize)});
    }
    if (settings.growthStep > 0) growth[i] = Series(a.growth);  // types, far below 2^31
  }
  cpp11::writable::list columns(static_cast<R_xlen_t>(measures.size()));
  for (std::size_t c = 0; c < measures.size(); ++c) columns[static_cast<R_xlen_t>(c)] = measures[c];
  columns.names() = measureNames;
  return cpp11::writable::list({"tokens"_nm = tokens, "types"_nm = types, "trials"_nm = trials,
                                "measures"_nm = columns, "series"_nm = series,
                                "growth"_nm = growth});
}

}  // namespace
}  // namespace lexidrift

using namespace lexidrift;

// The settings' refusal, or NULL when all are in range.
extern "C" SEXP lexidrift_check_settings(SEXP mode, SEXP lag, SEXP ignoreCase, SEXP codepage,
                                         SEXP measures, SEXP mtldThreshold, SEXP hddDraws,
                                         SEXP logBase, SEXP vocdSeed) {
  BEGIN_CPP11
  const GivenSettings given =
      Take(cpp11::as_cpp<int>(mode), cpp11::as_cpp<int>(lag), cpp11::as_cpp<bool>(ignoreCase),
           cpp11::strings(codepage), measures, cpp11::as_cpp<double>(mtldThreshold),
           cpp11::as_cpp<double>(hddDraws), false, cpp11::as_cpp<int>(logBase),
           cpp11::as_cpp<std::string>(vocdSeed));
  if (given.refused.empty()) return R_NilValue;
  return cpp11::as_sexp(given.refused);
  END_CPP11
}

// list(tokens, types, trials, measures, series), or list(error, message, index) for the first
// text that failed, or list(interrupted = TRUE).
extern "C" SEXP lexidrift_analyze(SEXP values, SEXP kind, SEXP mode, SEXP lag, SEXP ignoreCase,
                                  SEXP codepage, SEXP measures, SEXP wantMeasures,
                                  SEXP mtldThreshold, SEXP hddDraws, SEXP series, SEXP jobs,
                                  SEXP logBase, SEXP vocdSeed, SEXP growthStep) {
  BEGIN_CPP11
  GivenSettings given =
      Take(cpp11::as_cpp<int>(mode), cpp11::as_cpp<int>(lag), cpp11::as_cpp<bool>(ignoreCase),
           cpp11::strings(codepage), measures, cpp11::as_cpp<double>(mtldThreshold),
           cpp11::as_cpp<double>(hddDraws), cpp11::as_cpp<bool>(series),
           cpp11::as_cpp<int>(logBase), cpp11::as_cpp<std::string>(vocdSeed));
  if (!given.refused.empty()) return Failure("settings", given.refused, -1);
  given.settings.measures = cpp11::as_cpp<bool>(wantMeasures);
  // No thread at all with jobs = 1: the core's second thread for a long text too waits for jobs.
  given.settings.secondThread = cpp11::as_cpp<int>(jobs) > 1;
  given.settings.growthStep = static_cast<std::uint64_t>(cpp11::as_cpp<double>(growthStep));
  const auto itemKind = static_cast<ItemKind>(cpp11::as_cpp<int>(kind));
  const std::vector<Item> items = ReadItems(values, itemKind);
  const Outcome outcome = AnalyzeAll(items, itemKind, given.settings, cpp11::as_cpp<int>(jobs));
  if (outcome.interrupted) return cpp11::writable::list({"interrupted"_nm = cpp11::as_sexp(true)});
  for (std::size_t i = 0; i < outcome.results.size(); ++i) {
    const auto& result = outcome.results[i];
    if (!result || result->Ok()) continue;
    const AnalysisFailure& failure = result->Failure();
    if (failure.kind == AnalysisFailure::Kind::Cancelled) {
      return cpp11::writable::list({"interrupted"_nm = cpp11::as_sexp(true)});
    }
    return Failure(failure.kind == AnalysisFailure::Kind::Settings ? "settings" : "file",
                   failure.message, static_cast<R_xlen_t>(i));
  }
  return Results(outcome, given.settings);
  END_CPP11
}

// A lag size read from its text as the window's field reads it; 0 when refused.
extern "C" SEXP lexidrift_read_lag(SEXP text) {
  BEGIN_CPP11
  return cpp11::as_sexp(ReadLagSize(cpp11::as_cpp<std::string>(text)));
  END_CPP11
}

// The core's message for a lag size refused, in R's words.
extern "C" SEXP lexidrift_lag_refused(SEXP given) {
  BEGIN_CPP11
  std::string message(kLagRefusedMessage);  // "The lag size must be ... at least 1."
  const std::string_view subject = "The lag size";
  if (message.starts_with(subject)) message.replace(0, subject.size(), "lag");
  if (!message.empty() && message.back() == '.') message.pop_back();
  return cpp11::as_sexp(message + ", not \"" + cpp11::as_cpp<std::string>(given) + "\"");
  END_CPP11
}

// The core's message for a mode refused, in R's words.
extern "C" SEXP lexidrift_mode_refused(SEXP given) {
  BEGIN_CPP11
  return cpp11::as_sexp(InRWords(ModeRefusedMessage(cpp11::as_cpp<std::string>(given))));
  END_CPP11
}

// The measures' table: name, formula, source and whether the batch command's --measures prints
// it without names, in its column order.
extern "C" SEXP lexidrift_measure_table() {
  BEGIN_CPP11
  cpp11::writable::strings names, formulas, sources;
  cpp11::writable::logicals byDefault;
  for (const MeasureRow& row : kMeasures) {
    names.push_back(std::string(row.name));
    formulas.push_back(std::string(row.formula));
    sources.push_back(std::string(row.source));
    byDefault.push_back(row.inDefault ? TRUE : FALSE);
  }
  return cpp11::writable::list({"name"_nm = names, "formula"_nm = formulas, "source"_nm = sources,
                                "default"_nm = byDefault});
  END_CPP11
}

// The input modes' table: number and description.
extern "C" SEXP lexidrift_mode_table() {
  BEGIN_CPP11
  cpp11::writable::integers numbers;
  cpp11::writable::strings descriptions;
  for (std::size_t i = 0; i < kInputModes.size(); ++i) {
    numbers.push_back(static_cast<int>(i));
    descriptions.push_back(std::string(kInputModes[i].manual));
  }
  return cpp11::writable::list({"number"_nm = numbers, "description"_nm = descriptions});
  END_CPP11
}
