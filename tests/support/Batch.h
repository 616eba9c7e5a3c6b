#pragma once

// The batch command run as a child by the tests that link lexidrift_batch_path (LEXIDRIFT_BATCH,
// its path).

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace lexidrift::test {

/// Runs lexidrift-batch with `arguments` and collects what it printed (RunProgram).
inline ProgramResult Batch(const std::vector<std::string>& arguments,
                           const ProgramOptions& options = {}) {
  return RunProgram(LEXIDRIFT_BATCH, arguments, options);
}

}  // namespace lexidrift::test
