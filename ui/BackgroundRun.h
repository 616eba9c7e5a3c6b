#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lexidrift/ProcessingRun.h"

class QWidget;

namespace lexidrift {

class ProgressDisplay;

/// Runs ProcessingRun on a worker thread and returns once it has ended, as if it had run on this
/// thread. Meanwhile this (the user-interface) thread goes on painting and answering the window
/// manager, but no window takes input except the progress display and modal ones, the pointer
/// is busy, and once the run has gone on for `progressDelay` a progress display (owned by
/// `owner`) shows the file at hand and the whole run, and offers Cancel. `messages` hears the
/// run's messages on this thread, in their order, each after the busy pointer and the progress
/// display have gone. The owner's close requests reach it, so that it can ask what to do.
class BackgroundRun {
 public:
  BackgroundRun(QWidget* owner, std::chrono::milliseconds progressDelay);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  RunOutcome Run(std::vector<std::string>& fileList, const RunSettings& settings,
                 RunMessages& messages);

  /// Asks the run to stop, as Cancel does; on this thread.
  void Cancel();

 private:
  QWidget* owner_;
  std::chrono::milliseconds progressDelay_;
  std::unique_ptr<ProgressDisplay> display_;
};

}  // namespace lexidrift
