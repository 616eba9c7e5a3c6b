#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift::test {

/// A distribution report, summed up as it is read: its counts are never kept, for a report may
/// hold 2^31 of them.
struct DistributionReport {
  std::uint64_t trials = 0, tokens = 0, sum = 0;  // its three summary lines
  std::uint64_t counts = 0;                       // the lines after them, one per k from 0
  std::uint64_t countSum = 0;                     // what those counts add up to
  std::uint64_t weightedSum = 0;                  // the sum of k x count
};

/// A series report: its line count and sum, and its values only when asked for.
struct SeriesReport {
  std::uint64_t lines = 0, sum = 0;
  std::vector<std::uint64_t> values;
};

/// The four reports of one text, read back.
struct ReportSet {
  DistributionReport types, hapaxes;
  SeriesReport typeSeries, hapaxSeries;
  /// Every fault found: a file that cannot be read, a line without CR LF, a wrong label, a
  /// malformed number, a report that disagrees with another (see CheckReports).
  std::vector<std::string> problems;
};

/// Reads the four reports whose paths start with `base` (ReportBase of the input and its lag
/// text) and checks them against one another for lag size `lag`: each distribution holds its
/// summary lines and lag + 1 counts that sum to the trials, the sum of k x count equals its sum
/// line and the tokens are trials x lag; each series holds one line per trial, adding up to the
/// same sum. `keepSeries` keeps the series' values.
ReportSet CheckReports(const std::string& base, std::uint64_t lag, bool keepSeries = false);

/// Writes the four reports of a text with these series of types and hapaxes, as the run would
/// have written them, into `folder` under the common name `base`; returns the type series' path.
std::string WriteReportSet(const std::string& folder, const std::string& base, std::uint32_t lag,
                           const std::vector<std::uint32_t>& types,
                           const std::vector<std::uint32_t>& hapaxes);

/// `values` one a line, each line ending with `lineBreak`.
std::string SeriesText(const std::vector<std::uint32_t>& values,
                       std::string_view lineBreak = "\r\n");

}  // namespace lexidrift::test
