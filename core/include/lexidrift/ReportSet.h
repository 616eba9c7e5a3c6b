#pragma once

// The four reports of one text read back together, for looking at them: the distributions whole,
// the series as summaries (SeriesSummary). Every report is checked against the others, so a set
// that loads is one the run could have written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/ReportNames.h"
#include "lexidrift/SeriesSummary.h"

namespace lexidrift {

/// A distribution report: its three summary lines and its counts, indices 0 to L.
struct DistributionReport {
  std::uint64_t trials = 0;
  std::uint64_t tokens = 0;
  std::uint64_t sum = 0;
  std::vector<std::uint64_t> counts;
};

/// A growth curve report read back: the types after every step-th token.
struct GrowthCurve {
  SeriesSummary series;
  std::uint64_t step = 1;  // tokens a line: the text's tokens over the lines (1 when unknown)
  std::uint32_t most = 0;  // the types of the whole text: the last line's
};

struct ReportSet {
  /// The reports' common name: the input path less its last four characters, "_" and the lag
  /// text, as ReportBase gives it.
  std::string base;
  std::uint32_t lagSize = 0;  // L, from the number of counts in the distributions
  DistributionReport typeDist;
  DistributionReport hapaxDist;
  SeriesSummary typeSeries;
  SeriesSummary hapaxSeries;
  /// The growth curve, when its report lies beside the four (a run with a growth step).
  std::optional<GrowthCurve> growth;

  std::string Path(ReportKind kind) const { return ReportName(base, kind); }
  std::uint64_t Trials() const { return typeDist.trials; }
  /// The words of the text: trials + L - 1, or nothing when it had fewer than L (no trial).
  std::optional<std::uint64_t> Tokens() const;
  /// Types over tokens of all trials (MATTR), and the same for hapaxes; nothing without a trial.
  std::optional<double> Mattr() const;
  std::optional<double> HapaxRatio() const;
};

/// The common name of the report set `path` belongs to, if its name ends with one of the four
/// report suffixes or the growth curve's.
std::optional<std::string> ReportSetBase(std::string_view path);

/// The four report suffixes, "_LXTYPEDist.txt, ... and _LXHAPX.txt", for messages.
std::string ReportSuffixes();

/// Loads the report set that `path` (any one of its four reports) belongs to: the distributions,
/// then both series in one streamed pass each, side by side on two threads. Checks that the
/// distributions have their labels and agree with each other (trials, tokens = trials x L, the
/// counts adding up to the trials and, weighted, to the sums) and that each series has one line
/// per trial, each at most L, whose counts are its distribution's. The growth curve's report is
/// read too where there is one: its lines no more than the text's tokens, each at most the
/// last. Throws ReportReadError naming the file, and the line where there is one;
/// ReadCancelled when `progress` asks.
ReportSet LoadReportSet(const std::string& path,
                        std::uint32_t blockSize = SeriesSummary::kDefaultBlockSize,
                        ReadProgress* progress = nullptr);

/// The bytes LoadReportSet reads for the set `path` belongs to (for a progress display); 0 when
/// they cannot be seen.
std::uint64_t ReportSetBytes(const std::string& path);

}  // namespace lexidrift
