#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lexidrift {

/// The modal display of a long processing run: the file at hand (k of n), the share of its bytes
/// read, and a Cancel button. Cancel, Escape and the close box all ask the run to stop; the
/// display stays until the run has ended.
class ProgressDisplay : public QDialog {
 public:
  explicit ProgressDisplay(QWidget* owner);

  /// Shows file `index` (from 0) of `count`, `path`, and `bytesRead` of its `bytes`.
  void ShowFile(const QString& path, std::size_t index, std::size_t count, std::uint64_t bytesRead,
                std::uint64_t bytes);

  /// True once the user asked the run to stop; may be asked from any thread.
  bool CancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }

  void reject() override;

 private:
  QLabel* fileCount_;
  QLabel* fileName_;
  QProgressBar* bytesBar_;
  QPushButton* cancel_;
  std::atomic<bool> cancelRequested_ = false;
};

}  // namespace lexidrift
