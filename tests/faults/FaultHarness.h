#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TempDir.h"

namespace lexidrift::faults {

/// The two ways users meet a run: the batch command as a child process, and ProcessingRun called
/// in this process as the window calls it.
enum class Runner { Batch, InProcess };

std::string RunnerName(const testing::TestParamInfo<Runner>& info);
void PrintTo(Runner runner, std::ostream* out);

struct RunRequest {
  RunRequest(std::vector<std::string> files, std::string lag = "100", int inputMode = 0)
      : fileList(std::move(files)), mode(inputMode), lagText(std::move(lag)) {}

  std::vector<std::string> fileList;
  int mode;
  std::string lagText;
  /// Runs once the first listed file's reports are written, while the rest wait, checked but
  /// not yet read.
  std::function<void()> afterFirstText;
  /// Runs once more than a piece of the first listed file is read, before the rest is (the batch
  /// command stopped meanwhile), e.g. to change it while it is read.
  std::function<void()> whileReading;
  /// Batch only: the child runs as the user nobody (through setpriv), with these variables set
  /// in its environment ("NAME=value").
  bool asNobody = false;
  std::vector<std::string> environment;
  /// Batch only: the child's address space limit in bytes (0: none; ignored under ASan, which
  /// reserves terabytes of shadow memory).
  std::uint64_t addressSpaceLimit = 0;
  /// Batch only: the child's stack limit in bytes (0: none; ignored under ASan).
  std::uint64_t stackLimit = 0;
  /// The code page of texts without a mark; empty for the default, UTF-8.
  std::string ansiCodepage;
  /// The listed files are JSON Lines, each line's text at this key (--jsonl-text).
  std::optional<std::string> jsonLinesText;
  /// With jsonLinesText, the key of each text's id (--jsonl-id).
  std::optional<std::string> jsonLinesId;
  /// Where the reports go (--reports); empty: next to each input.
  std::string reportsFolder;
  /// Texts read at once (--jobs); 0 for the run's default.
  unsigned jobs = 0;
  /// The file list is read from this file (--list), written with the listed files a line each.
  std::string listFile;
  /// Batch only: options put before the files, as they are.
  std::vector<std::string> options;
};

/// True when the tests run under AddressSanitizer, which needs more memory and stack.
bool UnderAddressSanitizer();

/// How a run ended, alike for both runners.
struct RunResult {
  int exitStatus = -1;  // the batch command's; ProcessingRun's outcome mapped the same way
  std::string message;  // "Done!", the missing-file message or the error box's text
  bool saidDone = false;
  /// The batch command's own peak resident set; none in process, where ru_maxrss never falls.
  std::optional<long> childPeakMemoryKb;
};

/// What a text's four reports say, once they are found to agree with one another.
struct ReportFigures {
  std::uint64_t trials = 0;
  std::uint64_t typeSum = 0;
  std::uint64_t hapaxSum = 0;
};

/// The path of one report of `input`; `suffix` is one of the four report suffixes.
std::string ReportPath(const std::string& input, std::string_view lagText, std::string_view suffix);

/// The four report suffixes in the order the reports are written.
const std::vector<std::string_view>& ReportSuffixes();

/// Reads the four reports of `input` and fails the test where they disagree (test::CheckReports).
ReportFigures ExpectConsistentReports(const std::string& input, std::string_view lagText,
                                      std::uint64_t lag);

/// A temp folder per test; inputs written through it are checked byte for byte after every run.
class FaultTest : public testing::TestWithParam<Runner> {
 protected:
  std::string Path(std::string_view name) const { return folder_ / name; }
  std::string WriteInput(std::string_view name, std::string_view bytes);
  /// Stops checking an input the test itself removes or replaces.
  void ForgetInput(const std::string& path) { inputs_.erase(path); }
  RunResult Run(const RunRequest& request);

 private:
  test::TempDir folder_;
  std::map<std::string, std::string> inputs_;  // path -> bytes as written
};

}  // namespace lexidrift::faults
