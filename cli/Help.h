#pragma once

#include <string>

namespace lexidrift {

/// What lexidrift-batch --help prints: the options, then the columns of --measures. The input
/// modes and the measures come from their tables.
std::string HelpText();

/// The numbers --mode takes, as a usage error names them: "0, 1, 2, 3 or 4".
std::string ModeNumbers();

}  // namespace lexidrift
