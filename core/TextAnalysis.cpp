/*
 * Runs one text at a time through a counting engine and returns either its figures or a typed
 * failure. Bytes, UTF-8 strings, word lists and files each become a feed that pushes words into a
 * sink, and one shared routine runs that feed, ends the text and gathers the results. The engine
 * is built at the first text and reused for later ones, but is dropped when a text stops midway.
 * Settings are checked once, at construction, and a refusal is reported when a text is analyzed.
 */
#include "lexidrift/TextAnalysis.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <vector>

#include "core/InputFile.h"
#include "core/Measures.h"
#include "core/RunState.h"
#include "core/TextCutter.h"
#include "core/TextReader.h"
#include "core/WordTable.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

// The shortest decimal that reads back as `value`, as a user would have written it.
std::string Shortest(double value) {
  char text[32];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

}  // namespace

// Returns the first refusal in the order tested, or nothing when the settings are usable. The MTLD
// and HD-D settings are checked only when measures are asked for, so odd values there do no harm
// to a run that ignores them.
std::optional<std::string> SettingsError(const AnalysisSettings& settings) {
  // Later code dereferences InputModeFromIndex without testing it and relies on this check.
  if (!InputModeFromIndex(settings.modeIndex)) {
    return ModeRefusedMessage(std::to_string(settings.modeIndex));
  }
  if (settings.lagSize < 1) return std::string(kLagRefusedMessage);
  if (settings.measures && !MtldThresholdIsExact(settings.mtldThreshold)) {
    return MtldThresholdRefusedMessage(Shortest(settings.mtldThreshold));
  }
  if (settings.measures && settings.hddDraws < 1) {
    return HddDrawsRefusedMessage(std::to_string(settings.hddDraws));
  }
  return std::nullopt;
}

std::optional<double> TextAnalysis::Mattr() const { return window.Mattr(); }

std::optional<double> TextAnalysis::HapaxRatio() const { return window.HapaxRatio(); }

// The run's engine for one thread: the window counts, and the measures fed with its word ids.
struct TextAnalyzer::Engine {
  explicit Engine(const AnalysisSettings& settings)
      : state(settings.lagSize, std::to_string(settings.lagSize), settings.caseSensitive,
              settings.series ? SeriesKept::InMemory : SeriesKept::Not, nullptr) {
    if (settings.measures) {
      measures.emplace(MeasureSettings{settings.lagSize, settings.mtldThreshold, settings.hddDraws,
                                       kMaxMeasuredTokens, settings.measureSelection,
                                       settings.logBase, settings.vocdSeed, settings.secondThread});
      // The state keeps a pointer into this object's optional, so the engine must not move; it is
      // held through a unique_ptr and stays at one address.
      state.SetIdSink(&*measures);
    }
    state.SetGrowthStep(settings.growthStep);
  }
  RunState state;
  std::optional<Measures> measures;
};

TextAnalyzer::TextAnalyzer(const AnalysisSettings& settings)
    : settings_(settings), settingsError_(SettingsError(settings)) {}

// Defined here because destroying the unique_ptr needs the full Engine type, which is declared
// only in this source.
TextAnalyzer::~TextAnalyzer() = default;

AnalysisResult TextAnalyzer::AnalyzeBytes(std::string_view bytes, RunMessages* messages) {
  MemoryText text(bytes);
  return Analyze(text, settings_.ansiCodepage, {}, messages);
}

AnalysisResult TextAnalyzer::AnalyzeUtf8(std::string_view text, RunMessages* messages) {
  // Tested here as well as in the shared routine, because the next line already dereferences the
  // mode.
  if (settingsError_) return AnalysisFailure{AnalysisFailure::Kind::Settings, *settingsError_};
  StringText source(text, NulInString(*InputModeFromIndex(settings_.modeIndex)));
  return Analyze(source, AnsiCodepage(), {}, messages);
}

AnalysisResult TextAnalyzer::AnalyzeWords(std::span<const std::string_view> words,
                                          RunMessages* messages) {
  // For 10000 words the batches are 4096, 4096 and 1808. An empty list passes no batch, yet the
  // text is still ended and gives a result.
  const auto feed = [&](WordSink& sink) {
    // In batches as the cutter passes them, asking whether to stop before each.
    constexpr std::size_t kBatchWords = 4096;
    std::vector<std::uint64_t> hashes;
    for (std::size_t at = 0; at < words.size(); at += kBatchWords) {
      // The shared routine catches this and turns it into a Cancelled result, so it does not reach
      // the caller.
      if (messages != nullptr && messages->CancelRequested()) throw RunCancelled{};
      const auto batch = words.subspan(at, std::min(kBatchWords, words.size() - at));
      hashes.resize(batch.size());
      for (std::size_t k = 0; k < batch.size(); ++k) hashes[k] = WordTable::Hash(batch[k]);
      sink.AddWords({batch, hashes, {}});
    }
  };
  return Analyze(feed, {}, messages);
}

AnalysisResult TextAnalyzer::AnalyzeFile(const std::string& path, RunMessages* messages) {
  if (!settingsError_ && !IsExistingFile(path)) {
    return AnalysisFailure{AnalysisFailure::Kind::MissingFile, MissingFileMessage(path)};
  }
  // The shared routine catches only what happens during its own run; this block covers opening the
  // file and the final check, whose exceptions also become a Failed result.
  try {
    InputFile input(path);
    AnalysisResult result = Analyze(input, settings_.ansiCodepage, path, messages);
    if (result.Ok()) input.CheckUnchanged();  // figures of no state the file was in are none
    return result;
  } catch (const std::exception&) {
    return AnalysisFailure{AnalysisFailure::Kind::Failed, FailureText(path)};
  }
}

AnalysisResult TextAnalyzer::Analyze(ByteSource& source, const AnsiCodepage& ansi,
                                     const std::string& path, RunMessages* messages) {
  // The mode is dereferenced only when the feed runs, which is after the shared routine has tested
  // the settings.
  const auto feed = [&](WordSink& sink) {
    CutText(source, ansi, *InputModeFromIndex(settings_.modeIndex), sink, messages, kPieceBytes,
            settings_.secondThread);
  };
  return Analyze(feed, path, messages);
}

// The common end of every entry point. The order matters: the feed fills the state, the measures
// are told that the text has ended, EndText yields the counts, and only then can the measures be
// read, since Values takes the summary from those counts.
template <class Feed>
AnalysisResult TextAnalyzer::Analyze(const Feed& feed, const std::string& path,
                                     RunMessages* messages) {
  if (settingsError_) return AnalysisFailure{AnalysisFailure::Kind::Settings, *settingsError_};
  try {
    if (!engine_) engine_ = std::make_unique<Engine>(settings_);
    feed(engine_->state);
    if (engine_->measures) engine_->measures->TextEnded(messages);
    TextCounts counts = engine_->state.EndText();
    TextAnalysis analysis{counts.summary, std::nullopt, {}, {}, {}, {}, {}};
    if (engine_->measures) analysis.measures = engine_->measures->Values(counts.summary);
    analysis.growth = std::move(counts.growth);
    if (settings_.series) {
      analysis.typeSeries = std::move(counts.typeSeries);
      analysis.hapaxSeries = std::move(counts.hapaxSeries);
      if (counts.summary.trials > 0) {
        // The run grows them as far as the window has counted; the reports go on with zeros.
        const std::size_t lengths = static_cast<std::size_t>(settings_.lagSize) + 1;
        // One entry for each value from 0 to the window size: a lag of 50 gives 51. With no trials
        // both distributions stay empty instead of being filled with zeros.
        counts.typeDistribution.resize(lengths);
        counts.hapaxDistribution.resize(lengths);
        analysis.typeDistribution = std::move(counts.typeDistribution);
        analysis.hapaxDistribution = std::move(counts.hapaxDistribution);
      }
    }
    return analysis;
  } catch (const RunCancelled&) {
    engine_.reset();  // half a text is in it
    return AnalysisFailure{AnalysisFailure::Kind::Cancelled, {}};
  } catch (const std::exception&) {
    // As with a cancel, counts of the unfinished text must not leak into the next one; the next
    // call builds a new engine.
    engine_.reset();
    return AnalysisFailure{AnalysisFailure::Kind::Failed, FailureText(path)};
  }
}

// Builds an analyzer, and with it an engine, for this call alone; keeping one TextAnalyzer for
// many texts spares that work.
AnalysisResult AnalyzeBytes(std::string_view bytes, const AnalysisSettings& settings) {
  return TextAnalyzer(settings).AnalyzeBytes(bytes);
}

AnalysisResult AnalyzeFile(const std::string& path, const AnalysisSettings& settings) {
  return TextAnalyzer(settings).AnalyzeFile(path);
}

}  // namespace lexidrift
