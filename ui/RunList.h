#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lexidrift/TextAnalysis.h"

namespace lexidrift {

/// One run whose texts the results window shows: a run made in the window, with its settings, or
/// the report sets opened from disk at one L (all their reports say of how they were made).
struct ShownRun {
  int number = 0;  // 1, 2, ... in the order the runs came; never used again once cleared
  bool opened = false;
  std::optional<std::uint32_t> lagSize;
  std::optional<int> modeIndex;       // a window run's input mode (--mode N)
  std::optional<bool> caseSensitive;  // a window run's case rule (false: --ignore-case)
  /// A window run's settings, with which its texts' measures are computed.
  AnalysisSettings settings;

  /// The run as the table's run column names it: "2: L 50, mode 0, case-sensitive", or
  /// "3: opened, L 100".
  QString Label() const;
};

/// The runs shown, in the order they came: each row of the table names one of them by its
/// number. Window runs always start a run of their own; report sets opened from disk join the
/// opened run of their L.
class RunList {
 public:
  /// Adds a window run with `settings` and returns its number.
  int AddRun(const AnalysisSettings& settings);
  /// The number of the run of report sets opened at L = `lagSize` (unknown: nothing yet),
  /// added if there is none.
  int OpenedRun(std::optional<std::uint32_t> lagSize);
  /// The run numbered `number`, or null.
  const ShownRun* Find(int number) const;
  const std::vector<ShownRun>& Runs() const { return runs_; }
  /// The latest window run, or null.
  const ShownRun* LastWindowRun() const;
  /// Forgets the run numbered `number`.
  void Remove(int number);
  /// Forgets every run; numbers go on from the last one given.
  void Clear() { runs_.clear(); }

 private:
  std::vector<ShownRun> runs_;
  int last_ = 0;
};

/// The text a row is of, for matching rows of different runs: its reports' common name less
/// the "_" and lag text at its end (for reports beside their text, the text's path less its
/// last four characters).
std::string TextKey(const std::string& reportBase);

/// One text of two runs compared: the rows of it in each (-1 where the run lacks the text), the
/// values of the measure in each, and second minus first where both are known and not NA.
struct ComparedText {
  std::string key;
  int firstRow = -1;
  int secondRow = -1;
  std::optional<double> first;
  std::optional<double> second;
  std::optional<double> difference;
};

/// What RunComparison needs of a row: its run, its text key and its value of the measure
/// (nothing when unknown, NaN when NA).
struct ComparedRow {
  int run = 0;
  std::string key;
  std::optional<double> value;
};

/// Matches the rows of runs `first` and `second` by their text key: one entry a text in either
/// run, in the order the texts first appear in `rows`. Where a run holds a text twice, its first
/// row counts.
std::vector<ComparedText> CompareRuns(const std::vector<ComparedRow>& rows, int first, int second);

}  // namespace lexidrift
