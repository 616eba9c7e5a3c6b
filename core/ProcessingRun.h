#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/RunErrors.h"
#include "core/RunMessages.h"
#include "core/TextReader.h"

namespace lexidrift {

class Measures;

inline constexpr std::string_view kDoneMessage = "Done!";

/// What a run takes besides its file list.
struct RunSettings {
  int modeIndex = 0;            // 0-4; any other index processes no file
  std::int32_t lagSize = 100;   // L; below 1 the run is refused
  std::string lagText = "100";  // used verbatim in report names
  bool caseSensitive = true;
  AnsiCodepage ansiCodepage;
  std::size_t pieceBytes = kPieceBytes;  // how much of a text is read at a time
  Measures* measures = nullptr;          // if set, computes every text's measures from its word ids
};

enum class RunOutcome {
  Done,            // "Done!" was shown
  LagRefused,      // the lag size was below 1; nothing was examined
  MissingFile,     // a listed path is no existing file; nothing was processed
  InputCollision,  // a report would replace a listed input; nothing was processed
  Failed,          // an I/O error ended the run; earlier reports stay
  Cancelled,       // RunMessages::CancelRequested said so; every report set is whole or untouched
};

/// The batch command's exit statuses.
enum ExitStatus : int { kExitDone = 0, kExitRunFailed = 1, kExitUsage = 2 };

/// The exit status of a run that ended with `outcome`: a refused lag size is a usage error,
/// anything else that is not done a failed run.
constexpr ExitStatus ExitStatusOf(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Done:
      return kExitDone;
    case RunOutcome::LagRefused:
      return kExitUsage;
    case RunOutcome::MissingFile:
    case RunOutcome::InputCollision:
    case RunOutcome::Failed:
    case RunOutcome::Cancelled:
      return kExitRunFailed;
  }
  return kExitRunFailed;
}

/// Checks the file list and cleans it in place (its empty lines before the first missing file
/// are deleted), and that no report would replace a listed input; then reads every listed file,
/// cuts it into words by the selected mode and writes its four reports. Reports every message
/// through `messages`.
RunOutcome ProcessingRun(std::vector<std::string>& fileList, const RunSettings& settings,
                         RunMessages& messages);

}  // namespace lexidrift
