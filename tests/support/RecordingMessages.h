#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/RunMessages.h"

namespace lexidrift::test {

/// Records what a run shows, in order: "message: TEXT" or "error: TEXT".
class RecordingMessages : public RunMessages {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back("message: " + text); }
  void ShowError(const std::string& text) override { shown.push_back("error: " + text); }
  void TextFinished(const std::string& path, const TextSummary& summary) override {
    finished.push_back(path);
    summaries.push_back(summary);
    if (afterText) afterText(path);
  }

  std::vector<std::string> shown;
  std::vector<std::string> finished;
  std::vector<TextSummary> summaries;
  /// Runs after each text's reports are written, e.g. to change the files still to come.
  std::function<void(const std::string&)> afterText;
};

}  // namespace lexidrift::test
