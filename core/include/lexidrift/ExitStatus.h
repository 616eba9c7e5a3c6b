#pragma once

#include <array>
#include <string_view>

#include "lexidrift/ProcessingRun.h"

namespace lexidrift {

/// The batch command's exit statuses.
enum ExitStatus : int { kExitDone = 0, kExitRunFailed = 1, kExitUsage = 2 };

/// Each exit status with what it says, as --help lists them, in order.
struct ExitStatusRow {
  ExitStatus status;
  std::string_view meaning;
};
inline constexpr std::array kExitStatuses = {
    ExitStatusRow{kExitDone, "done"},
    ExitStatusRow{kExitRunFailed, "a missing file or an I/O error"},
    ExitStatusRow{kExitUsage, "a usage error"},
};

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

}  // namespace lexidrift
