#pragma once

// One text analysed in memory or from its file, with nothing written: the run's own engine (the
// cutter, the word table, the window counts, the measures) without the reports, for callers that
// want the numbers rather than the files. Failures come back as results, never as output.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lexidrift/InputSettings.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/RunMessages.h"
#include "lexidrift/TextSummary.h"

namespace lexidrift {

class ByteSource;

/// What the batch command's options set for a run, less what concerns reports.
struct AnalysisSettings {
  int modeIndex = 0;                       // the input mode: its index in kInputModes
  std::int32_t lagSize = kDefaultLagSize;  // L, at least 1
  bool caseSensitive = true;
  AnsiCodepage ansiCodepage;  // decodes texts without a byte-order mark
  bool measures = true;       // the measures; keeps 4 bytes a token while a text is read
  MeasureSelection measureSelection = MeasureSelection::Default();  // of those, the ones computed
  double mtldThreshold = kDefaultMtldThreshold;
  std::uint32_t hddDraws = kDefaultHddDraws;
  bool series = false;           // hands over the series and distributions; 8 bytes a trial
  LogBase logBase = LogBase::E;  // of the log-based measures
  std::uint64_t vocdSeed = kDefaultVocdSeed;  // vocd-D's samples, afresh for each text
  std::uint64_t growthStep = 0;  // K > 0: hands over the growth curve; 4 bytes every K tokens
  // A text of 1 MB or more is cut, and a long text's MTLD walked backwards, on a second thread;
  // false keeps all of it on the caller's thread (an interpreter's promise of no threads).
  bool secondThread = true;
};

/// The batch command's message for the first setting out of its range, or nothing when all are
/// in range.
std::optional<std::string> SettingsError(const AnalysisSettings& settings);

/// What one text gave: the numbers of the batch command's reports and of its --summary and
/// --measures lines.
struct TextAnalysis {
  TextSummary window;                    // words (tokens), trials and the window sums
  std::optional<TextMeasures> measures;  // with AnalysisSettings::measures
  // With AnalysisSettings::series: each trial's types and hapaxes, as the series reports list
  // them, and the distributions, how many trials had 0, 1, ... L types (hapaxes): L + 1 counts
  // each, or none for a text with no trial (whose reports list L + 1 zeros).
  std::vector<std::uint32_t> typeSeries;
  std::vector<std::uint32_t> hapaxSeries;
  std::vector<std::uint64_t> typeDistribution;
  std::vector<std::uint64_t> hapaxDistribution;
  // With AnalysisSettings::growthStep K: the text's types after tokens K, 2K, ..., as the
  // growth report lists them.
  std::vector<std::uint32_t> growth;

  /// The type sum over the tokens of all trials; nothing with no trial.
  std::optional<double> Mattr() const;
  /// The hapax sum over the tokens of all trials; nothing with no trial.
  std::optional<double> HapaxRatio() const;
};

/// Why a text has no analysis.
struct AnalysisFailure {
  enum class Kind {
    Settings,     // a setting out of its range (SettingsError)
    MissingFile,  // the path names no existing file
    Failed,       // reading or decoding failed, or memory ran out
    Cancelled,    // RunMessages::CancelRequested said so
  };
  Kind kind;
  std::string message;  // what the batch command prints for it (empty when cancelled)
};

/// A text's analysis, or the failure that left it without one.
class AnalysisResult {
 public:
  AnalysisResult(TextAnalysis analysis) : value_(std::move(analysis)) {}
  AnalysisResult(AnalysisFailure failure) : value_(std::move(failure)) {}

  bool Ok() const { return std::holds_alternative<TextAnalysis>(value_); }
  /// Only when Ok().
  const TextAnalysis& Analysis() const { return std::get<TextAnalysis>(value_); }
  TextAnalysis& Analysis() { return std::get<TextAnalysis>(value_); }
  /// Only when not Ok().
  const AnalysisFailure& Failure() const { return std::get<AnalysisFailure>(value_); }

 private:
  std::variant<TextAnalysis, AnalysisFailure> value_;
};

/// Analyses texts one after another with the same settings, keeping its word table and buffers
/// from one text to the next as a run does. One for each thread: it is not safe to share.
class TextAnalyzer {
 public:
  explicit TextAnalyzer(const AnalysisSettings& settings);
  ~TextAnalyzer();
  TextAnalyzer(const TextAnalyzer&) = delete;
  TextAnalyzer& operator=(const TextAnalyzer&) = delete;

  /// A text given as the bytes of a file: decoded by its byte-order mark or the code page.
  /// With `messages`, stops when it asks to cancel (as AnalyzeFile).
  AnalysisResult AnalyzeBytes(std::string_view bytes, RunMessages* messages = nullptr);
  /// A text given as Unicode in UTF-8: decoded as UTF-8 whatever the code page, a U+0000 in it
  /// separating words (StringText) instead of ending it.
  AnalysisResult AnalyzeUtf8(std::string_view text, RunMessages* messages = nullptr);
  /// A text given as its words, each in its word bytes (its UTF-16 units written as UTF-8, a
  /// lone surrogate in the three-byte form) and taken whole: no input mode cuts them, and the
  /// code page does not apply; case folding does. With `messages`, stops when it asks to cancel.
  AnalysisResult AnalyzeWords(std::span<const std::string_view> words,
                              RunMessages* messages = nullptr);
  /// The text in the file at `path`, read a piece at a time as the run reads it. With
  /// `messages`, reports the bytes read and stops when it asks to cancel.
  AnalysisResult AnalyzeFile(const std::string& path, RunMessages* messages = nullptr);

  const AnalysisSettings& Settings() const { return settings_; }

 private:
  struct Engine;
  // Analyses the words `feed` gives the engine's word sink (the cutter's, or the caller's own).
  template <class Feed>
  AnalysisResult Analyze(const Feed& feed, const std::string& path, RunMessages* messages);
  AnalysisResult Analyze(ByteSource& source, const AnsiCodepage& ansi, const std::string& path,
                         RunMessages* messages);

  AnalysisSettings settings_;
  std::optional<std::string> settingsError_;
  std::unique_ptr<Engine> engine_;  // made at the first text, remade after a failure
};

/// One text given as the bytes of a file, analysed on its own.
AnalysisResult AnalyzeBytes(std::string_view bytes, const AnalysisSettings& settings);
/// One file, analysed on its own.
AnalysisResult AnalyzeFile(const std::string& path, const AnalysisSettings& settings);

}  // namespace lexidrift
