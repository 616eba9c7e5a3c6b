#pragma once

#include <QDialog>
#include <atomic>
#include <chrono>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lexidrift {

/// Where a processing run is: the file at hand and how much of it is read, and the whole run.
struct RunProgress {
  QString path;                          // the file at hand
  std::size_t index = 0;                 // its place in the list, from 0: the texts done before it
  std::size_t count = 0;                 // the texts of the run
  std::uint64_t fileBytes = 0;           // the file's size when it was opened
  std::uint64_t fileRead = 0;            // read of it so far
  std::uint64_t runBytes = 0;            // the texts' sizes in all
  std::uint64_t runRead = 0;             // read of all texts so far
  std::chrono::milliseconds elapsed{0};  // since the run began
};

/// The display of a long processing run: the file at hand (k of n) and the share of its
/// bytes read; the whole run (texts done of n, bytes read of all) with the time left once it
/// can be told; and a Cancel button. Cancel, Escape and the close box all ask the run to stop;
/// the display stays until the run has ended.
class ProgressDisplay : public QDialog {
 public:
  explicit ProgressDisplay(QWidget* owner);

  void Show(const RunProgress& progress);

  /// True once the user asked the run to stop; may be asked from any thread.
  bool CancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

  void reject() override;

 private:
  QLabel* fileCount_;
  QLabel* fileName_;
  QProgressBar* bytesBar_;
  QLabel* runCount_;
  QProgressBar* runBar_;
  QLabel* timeLeft_;
  QPushButton* cancel_;
  std::atomic<bool> cancelRequested_ = false;
};

/// "About 40 s left", "About 3 min left", "About 1 h 20 min left", from the time a run has
/// taken for `share` (0 to 1) of its work; empty while too little is done to tell.
QString TimeLeft(std::chrono::milliseconds elapsed, double share);

}  // namespace lexidrift
