#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lexidrift/InputSettings.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

inline constexpr std::string_view kDoneMessage = "Done!";

/// Distribution reports larger than this in all are announced before the run (1 GB).
inline constexpr std::uint64_t kLargeReportsBytes = 1'000'000'000;

/// The size of the distribution reports of `texts` texts at lag size `lagSize`, from L alone:
/// two a text, each of L + 1 lines of at least three bytes ("0" and CR LF).
std::uint64_t DistributionReportBytes(std::size_t texts, std::int32_t lagSize);

/// What the run says before distribution reports larger than kLargeReportsBytes: "The
/// distribution reports will take 12.0 GB: two for each text, of L + 1 = 2000000001 lines
/// each." Nothing when they are not that large.
std::optional<std::string> LargeReportsNotice(std::size_t texts, std::int32_t lagSize);

/// What the batch command and the Python module say of RunMessages::ReportsReplacedInRun:
/// "The reports of "a.txt" are replaced by those of "a.dat", whose names are the same
/// ("a_100_LXTYPEDist.txt")."
std::string ReportsReplacedNotice(const std::string& earlier, const std::string& later,
                                  const std::string& report);

/// How many finished texts a job may have waiting for their turn to be placed.
inline constexpr std::size_t kTextsAheadPerJob = 16;

/// Which part of the texts a run takes: those whose position in the list (from 0) is `index`
/// modulo `count`, so that `count` runs split one list with no coordination.
struct Shard {
  std::size_t index = 0;
  std::size_t count = 1;
};

/// What a run takes besides its file list.
struct RunSettings {
  int modeIndex = 0;                       // an index in kInputModes; any other processes no file
  std::int32_t lagSize = kDefaultLagSize;  // L; below 1 the run is refused
  std::string lagText = std::to_string(kDefaultLagSize);  // used verbatim in report names
  bool caseSensitive = true;
  AnsiCodepage ansiCodepage;
  std::size_t pieceBytes = kPieceBytes;  // how much of a text is read at a time
  std::optional<MeasureSettings>
      measures;               // computes every text's measures (TextSummary::measures)
  unsigned jobs = 1;          // texts read at once, each on a thread of its own
  bool writeReports = true;   // false: no report at all, no series made
  std::string reportsFolder;  // where the reports go; empty: next to each input
  /// Files the file list was read from (--list): inputs too, which no report may replace.
  std::vector<std::string> listFiles;
  /// Every listed file is JSON Lines, each line a text at this key: its characters, cut as
  /// UTF-8 (the code page does not apply). Their reports go under reportsFolder, in a folder
  /// named by the file's path, each named by the text's id or its line number.
  std::optional<JsonLinesKeys> jsonLines;
  /// Listed files, or with jsonLines the lines of all of them, in the shard.
  Shard shard;
  /// With reports, K > 0 writes a fifth report, the growth curve: the types after every K-th
  /// token of the text (ReportKind::Growth).
  std::uint64_t growthStep = 0;
};

/// The base of the reports of the input at `path` (ReportBase), under the settings' reports
/// folder if they name one.
std::string ReportBaseFor(const std::string& path, const RunSettings& settings);

enum class RunOutcome {
  Done,            // "Done!" was shown
  LagRefused,      // the lag size was below 1; nothing was examined
  MissingFile,     // a listed path is no existing file; nothing was processed
  InputCollision,  // a report would replace a listed input, or be written through a link
                   // under the reports folder; nothing was processed
  Failed,          // an I/O error ended the run; earlier reports stay
  Cancelled,       // RunMessages::CancelRequested said so; every report set is whole or untouched
};

/// Checks the file list and cleans it in place (its empty lines before the first missing file
/// are deleted), and that no report would replace a listed input; then reads every listed file,
/// cuts it into words by the selected mode and writes its four reports. Reports every message
/// through `messages`.
///
/// With several jobs, texts are read and counted at once on as many threads, but what anyone
/// sees is the same as with one: TextFinished comes in list order, each text's reports are put
/// in place only after those of every text before it, and a text that fails ends the run as it
/// would alone (its message; the reports before it in place, none after it). FileStarted and
/// BytesRead speak of the earliest text not yet placed, the one the run waits for; they may come
/// from any thread, as CancelRequested may be asked. A job keeps at most kTextsAheadPerJob
/// finished texts waiting for their turn: their reports are unnamed temporaries beside their
/// names (4 descriptors a text), in memory only where a report cannot be renamed into place.
RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages);

}  // namespace lexidrift
