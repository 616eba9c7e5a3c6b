#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lexidrift/TextAnalysis.h"

class QObject;

namespace lexidrift {

/// A text of a run whose measures are wanted: its file and what the run counted in it.
struct MeasuredText {
  std::uint64_t id;     // the results table's name for its row
  std::string path;     // the file, as listed
  TextSummary counted;  // the run's words, trials and window sums
};

/// What the measures of a text came to: its measures, or why it has none shown.
struct MeasuresOutcome {
  std::uint64_t id;
  std::optional<TextMeasures> measures;
  MeasureSelection measured;  // the measures computed (the settings' selection)
  QString problem;  // the file failed or no longer gives the run's figures; empty if measured
  /// Bytes of ill-formed UTF-8 the run replaced by U+FFFD (texts read as UTF-8 only).
  std::uint64_t replacedBytes = 0;
};

/// Computes the measures of a run's texts from their files, on worker threads (a text at a time
/// each, in list order), with the engine the Python module uses (TextAnalyzer: no series kept,
/// nothing written). Each text's outcome is handed to `done` on the thread of `context`, as it
/// comes; `ended` follows, with this pass, once every worker has stopped. A text whose file now
/// gives other figures than the run's (its words, trials or window sums) has its measures refused.
/// Cancel stops the workers where they are (within a piece of a file, or within 65,536 steps of
/// the measures' walks); nothing is handed over after it. The destructor cancels and waits for
/// the workers.
class BackgroundMeasures {
 public:
  BackgroundMeasures(QObject* context, const AnalysisSettings& settings,
                     std::vector<MeasuredText> texts, unsigned threads,
                     std::function<void(const MeasuresOutcome&)> done,
                     std::function<void(const BackgroundMeasures*)> ended);
  ~BackgroundMeasures();
  BackgroundMeasures(const BackgroundMeasures&) = delete;
  BackgroundMeasures& operator=(const BackgroundMeasures&) = delete;

  void Cancel();
  bool Cancelled() const;

  std::size_t Texts() const;
  /// The texts handed over so far.
  std::size_t TextsDone() const;
  /// How far the pass is, 0 to 1, by the texts' sizes: a text being measured counts half for
  /// reading its bytes and the other half when its walks are done too, which take about as long
  /// again after a long text is read.
  double Share() const;

 private:
  struct State;
  void Work(std::size_t worker);

  std::shared_ptr<State> state_;
  std::vector<std::thread> workers_;
};

}  // namespace lexidrift
