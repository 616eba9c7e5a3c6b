#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lexidrift/RunMessages.h"

namespace lexidrift::test {

/// Records what a run shows, in order: "message: TEXT" or "error: TEXT".
class RecordingMessages : public RunMessages {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back("message: " + text); }
  void ShowError(const std::string& text) override { shown.push_back("error: " + text); }
  void RunStarted(std::size_t texts, std::uint64_t bytes) override {
    runs.emplace_back(texts, bytes);
  }
  void TextFinished(const std::string& path, const TextSummary& summary) override {
    finished.push_back(path);
    summaries.push_back(summary);
    if (afterText) afterText(path);
  }
  void ReportsReplacedInRun(const std::string& earlier, const std::string& later,
                            const std::string& report) override {
    replaced.push_back(earlier + " by " + later + ": " + report);
  }

  std::vector<std::pair<std::size_t, std::uint64_t>> runs;  // texts and bytes, once checked
  std::vector<std::string> shown;
  std::vector<std::string> finished;
  std::vector<std::string> replaced;  // "EARLIER by LATER: REPORT"
  std::vector<TextSummary> summaries;
  /// Runs after each text's reports are written, e.g. to change the files still to come.
  std::function<void(const std::string&)> afterText;
};

}  // namespace lexidrift::test
