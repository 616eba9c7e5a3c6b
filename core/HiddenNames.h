#pragma once

// The hidden names temporaries are given beside reports, which the platform layer gives too
// where a system has no unnamed files.

#include <cstdint>
#include <string>

namespace lexidrift {

/// ".lexidrift-HOST-": how the hidden names of this host's temporaries start, the host's name
/// with letters, digits and "." kept and "_" for the rest.
const std::string& HiddenNamePrefix();
/// A hidden name for a temporary beside a report: .lexidrift-HOST-PID-N, which a later run on
/// this host can tell as left by a process that no longer runs.
std::string HiddenName(std::uint64_t n);

}  // namespace lexidrift
