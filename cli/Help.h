#pragma once

#include <string>

namespace lexidrift {

/// What lexidrift-batch --help prints: the options, then the columns of --measures. The input
/// modes and the measures come from their tables.
std::string HelpText();

}  // namespace lexidrift
