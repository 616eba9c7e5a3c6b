#pragma once

// What the list check learns of each report's name, for the reports to be written by.

#include <array>
#include <cstdint>

#include "lexidrift/ReportNames.h"

namespace lexidrift {

/// What is known of a report's name before it is written: nothing, no file, a regular file (its
/// mode and owner), or anything else (a link, a folder, a device or FIFO).
struct ReportNameState {
  enum class Kind : std::uint8_t { Unknown, Absent, Regular, Other };
  Kind kind = Kind::Unknown;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
};
/// The states of a text's four report names, in the order of kReports.
using ReportNameStates = std::array<ReportNameState, kReports.size()>;

}  // namespace lexidrift
