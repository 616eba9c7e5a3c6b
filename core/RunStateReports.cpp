// RunState's reports: the parts of the run state that make and write a text's reports, kept
// with the report writer so that the counting links without it.

#include <memory>
#include <utility>

#include "core/RunState.h"
#include "core/TextReports.h"
#include "lexidrift/ReportNames.h"

namespace lexidrift {

namespace {

// The reports a state with reports writes into; none where its series go elsewhere.
TextReports* ReportsOf(const std::unique_ptr<SeriesOutput>& lines) {
  return dynamic_cast<TextReports*>(lines.get());
}

}  // namespace

RunState::RunState(std::int32_t lagSize, std::string lagText, bool caseSensitive, SeriesKept series)
    : RunState(lagSize, std::move(lagText), caseSensitive, series,
               series == SeriesKept::InReports ? std::make_unique<TextReports>() : nullptr) {}

void RunState::BeginReports(const std::string& base, const ReportNameStates* states) {
  if (TextReports* reports = ReportsOf(reports_)) reports->Begin(base, states);
}

void RunState::ReportsUnder(const std::string& folder) {
  if (TextReports* reports = ReportsOf(reports_)) reports->ReportsUnder(folder);
}

TextSummary RunState::FinishText(const std::string& path) {
  ReadyReports ready;
  const TextSummary summary = FinishText(ReportBase(path, lagText_), ready);
  if (!ready.Empty()) ready.Place();
  return summary;
}

TextSummary RunState::FinishText(const std::string& base, ReadyReports& ready,
                                 RunMessages* messages) {
  EndChunks();
  const TextSummary summary = Summary();
  const auto distribution = [&](ReportKind kind, std::uint64_t sum,
                                std::vector<std::uint64_t>& counts) {
    return Distribution{
        Report(kind).tokensLabel, Report(kind).sumLabel, sum, TokenTotal(), lagSize_,
        std::move(counts)};
  };
  if (TextReports* reports = ReportsOf(reports_)) {
    ready = reports->Ready(
        base, distribution(ReportKind::TypeDistribution, window_.typeSum, window_.typeDist),
        distribution(ReportKind::HapaxDistribution, window_.hapaxSum, window_.hapaxDist), messages);
  }
  ResetText();
  return summary;
}

}  // namespace lexidrift
