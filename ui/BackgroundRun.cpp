#include "ui/BackgroundRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "ui/ProgressDisplay.h"

namespace lexidrift {

namespace {

constexpr int kProgressPollMs = 100;

// Refuses user input, closing included, to every window that is not modal while it lives: the
// windows behind a run take none, as when the run held this thread, while the progress display
// and the message boxes do.
class InputBlocker : public QObject {
 public:
  InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(target);
    if (!widget || widget->window()->isModal()) return false;
    event->ignore();  // a close event ignored keeps the window open
    return true;
  }
};

// The run's side of the messages, on the worker thread. Messages cross to the user-interface
// thread one at a time, the worker waiting for each; the progress is kept for that thread to
// show; Cancel is the progress display's.
class WorkerMessages : public RunMessages {
 public:
  struct Progress {
    bool started = false;  // a file has been started
    std::string path;
    std::size_t index = 0;
    std::size_t count = 0;
    std::uint64_t bytes = 0;
    std::uint64_t bytesRead = 0;
  };

  WorkerMessages(RunMessages& target, QObject& uiThreadContext, const ProgressDisplay& display,
                 std::function<void()> beforeMessage)
      : target_(target),
        context_(uiThreadContext),
        display_(display),
        beforeMessage_(std::move(beforeMessage)) {}

  void ShowMessage(const std::string& text) override {
    OnUiThread([&] {
      beforeMessage_();
      target_.ShowMessage(text);
    });
  }

  void ShowError(const std::string& text) override {
    OnUiThread([&] {
      beforeMessage_();
      target_.ShowError(text);
    });
  }

  void TextFinished(const std::string& path, const TextSummary& summary) override {
    OnUiThread([&] { target_.TextFinished(path, summary); });
  }

  void FileStarted(const std::string& path, std::size_t index, std::size_t count,
                   std::uint64_t bytes) override {
    const std::lock_guard lock(mutex_);
    progress_ = {true, path, index, count, bytes, 0};
    bytesRead_.store(0, std::memory_order_relaxed);
  }

  void BytesRead(std::uint64_t bytes) override {
    bytesRead_.store(bytes, std::memory_order_relaxed);
  }

  bool CancelRequested() override { return display_.CancelRequested(); }

  Progress Current() const {
    const std::lock_guard lock(mutex_);
    Progress progress = progress_;
    progress.bytesRead = bytesRead_.load(std::memory_order_relaxed);
    return progress;
  }

 private:
  template <typename Function>
  void OnUiThread(Function function) {
    QMetaObject::invokeMethod(&context_, function, Qt::BlockingQueuedConnection);
  }

  RunMessages& target_;
  QObject& context_;
  const ProgressDisplay& display_;
  std::function<void()> beforeMessage_;
  mutable std::mutex mutex_;
  Progress progress_;
  std::atomic<std::uint64_t> bytesRead_ = 0;
};

}  // namespace

RunOutcome RunInBackground(std::vector<std::string>& fileList, const RunSettings& settings,
                           RunMessages& messages, QWidget* owner,
                           std::chrono::milliseconds progressDelay) {
  QEventLoop loop;
  ProgressDisplay display(owner);
  QTimer poll;
  bool busy = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const auto endBusy = [&] {
    poll.stop();
    display.hide();
    if (busy) QApplication::restoreOverrideCursor();
    busy = false;
  };
  WorkerMessages worker(messages, loop, display, endBusy);
  const InputBlocker blocker;

  QElapsedTimer clock;
  clock.start();
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const WorkerMessages::Progress progress = worker.Current();
    if (!progress.started) return;
    display.ShowFile(QString::fromStdString(progress.path), progress.index, progress.count,
                     progress.bytesRead, progress.bytes);
    if (display.isHidden() && clock.elapsed() >= progressDelay.count()) display.show();
  });
  poll.start(kProgressPollMs);

  RunOutcome outcome = RunOutcome::Done;
  std::exception_ptr failure;  // the run ends its own failures in messages; ours come back here
  const std::unique_ptr<QThread> thread(QThread::create([&] {
    try {
      outcome = ProcessingRun(fileList, settings, worker);
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  loop.exec();
  thread->wait();
  endBusy();
  if (failure) std::rethrow_exception(failure);
  return outcome;
}

}  // namespace lexidrift
