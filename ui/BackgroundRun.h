#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/ProcessingRun.h"

class QWidget;

namespace lexidrift {

/// Runs ProcessingRun on a worker thread and returns once it has ended, as if it had run on this
/// thread. Meanwhile this (the user-interface) thread goes on painting and answering the window
/// manager, but no window takes input except modal ones, the pointer is busy, and once a file
/// has been under way for `progressDelay` since the start a modal progress display (over
/// `owner`) shows the file at hand and offers Cancel. `messages` hears the run's messages on this
/// thread, in their order, each after the busy pointer and the progress display have gone.
RunOutcome RunInBackground(std::vector<std::string>& fileList, const RunSettings& settings,
                           RunMessages& messages, QWidget* owner,
                           std::chrono::milliseconds progressDelay);

}  // namespace lexidrift
