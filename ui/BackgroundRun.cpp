#include "BackgroundRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

#include "ProgressDisplay.h"

namespace lexidrift {

namespace {

constexpr int kProgressPollMs = 100;

// Refuses user input, closing included, to every window but the progress display, modal windows
// and the owner's close requests while it lives: the windows behind a run take none, as when the
// run held this thread.
class InputBlocker : public QObject {
 public:
  InputBlocker(QWidget* display, const QWidget* owner) : display_(display), owner_(owner) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Another of the program's windows brought to the front (the results window, clicked) would
    // hide the progress display, the only one that takes input: it comes back in front of it.
    if (event->type() == QEvent::WindowActivate && target != display_ && display_->isVisible()) {
      if (const auto* window = qobject_cast<const QWidget*>(target);
          window && window->isWindow() && !window->isModal()) {
        QTimer::singleShot(0, display_, [display = display_] {
          if (!display->isVisible()) return;
          display->raise();
          display->activateWindow();
        });
      }
    }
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
        break;
      case QEvent::Close:
        if (target == owner_) return false;  // the owner asks whether to stop the run
        break;
      default:
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(target);
    if (!widget || widget->window() == display_ || widget->window()->isModal()) return false;
    event->ignore();  // a close event ignored keeps the window open
    return true;
  }

 private:
  QWidget* display_;
  const QWidget* owner_;
};

// The run's side of the messages, on the worker thread. Messages cross to the user-interface
// thread one at a time, the worker waiting for each; the progress is kept for that thread to
// show; Cancel is the progress display's.
class WorkerMessages : public RunMessages {
 public:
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

  bool GoOnWithLargeReports(const std::string& notice) override {
    bool goOn = false;
    OnUiThread([&] { goOn = target_.GoOnWithLargeReports(notice); });
    return goOn;
  }

  void TextFinished(const std::string& path, const TextSummary& summary) override {
    OnUiThread([&] { target_.TextFinished(path, summary); });
  }

  void RunStarted(std::size_t texts, std::uint64_t bytes) override {
    const std::lock_guard lock(mutex_);
    progress_.count = texts;
    progress_.runBytes = bytes;
  }

  void FileStarted(const std::string& path, std::size_t index, std::size_t count,
                   std::uint64_t bytes) override {
    const std::lock_guard lock(mutex_);
    if (started_) earlierFilesBytes_ += progress_.fileBytes;  // read to its size when opened
    started_ = true;
    progress_.path = QString::fromStdString(path);
    progress_.index = index;
    progress_.count = count;
    progress_.fileBytes = bytes;
    bytesRead_.store(0, std::memory_order_relaxed);
  }

  void BytesRead(std::uint64_t bytes) override {
    bytesRead_.store(bytes, std::memory_order_relaxed);
  }

  bool CancelRequested() override { return display_.CancelRequested(); }

  /// Where the run is; nothing before its first file.
  std::optional<RunProgress> Current() const {
    const std::lock_guard lock(mutex_);
    if (!started_) return std::nullopt;
    RunProgress progress = progress_;
    progress.fileRead = std::min(bytesRead_.load(std::memory_order_relaxed), progress.fileBytes);
    progress.runRead = earlierFilesBytes_ + progress.fileRead;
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
  bool started_ = false;
  RunProgress progress_;
  std::uint64_t earlierFilesBytes_ = 0;
  std::atomic<std::uint64_t> bytesRead_ = 0;
};

}  // namespace

BackgroundRun::BackgroundRun(QWidget* owner, std::chrono::milliseconds progressDelay)
    : owner_(owner),
      progressDelay_(progressDelay),
      display_(std::make_unique<ProgressDisplay>(owner)) {}

BackgroundRun::~BackgroundRun() = default;

void BackgroundRun::Cancel() { display_->reject(); }

RunOutcome BackgroundRun::Run(std::vector<std::string>& fileList, const RunSettings& settings,
                              RunMessages& messages) {
  ProgressDisplay& display = *display_;
  QEventLoop loop;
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
  const InputBlocker blocker(&display, owner_);

  QElapsedTimer clock;
  clock.start();
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    std::optional<RunProgress> progress = worker.Current();
    if (!progress) return;
    progress->elapsed = std::chrono::milliseconds(clock.elapsed());
    display.Show(*progress);
    if (display.isHidden() && progress->elapsed >= progressDelay_) display.show();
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
