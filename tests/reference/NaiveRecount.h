#pragma once

// The window counts the slow way, for the benchmarks' baseline and as a check of the fast ones.

#include <cstdint>
#include <string>
#include <vector>

#include "lexidrift/RunMessages.h"

namespace lexidrift {

/// The window statistics the slow way, as a baseline: every window is counted afresh, so a text
/// of n words costs n x L. Takes the words as the standard mode cuts them. Shares nothing with
/// RunState on purpose: it is also the check that the fast counts are right.
TextSummary NaiveRecount(const std::vector<std::u16string>& words, std::int32_t lagSize);

/// The standard mode's words of a file, read and decoded as the batch command does.
std::vector<std::u16string> StandardWords(const std::string& path);

}  // namespace lexidrift
