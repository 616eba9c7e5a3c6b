#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ui/Dialogs.h"

namespace lexidrift {

/// `window`'s control named `name` (its object name, UTF-8); ends the test program if there is
/// none, as every later check would fail on it.
template <typename T>
T* FindControl(const QWidget* window, const char* name) {
  T* control = window->findChild<T*>(QString::fromUtf8(name));
  if (!control) qFatal("no control %s", name);
  return control;
}

/// Records the message boxes and questions and answers the open dialog instead of showing them.
class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    bool error;
    QString text;
    bool onUiThread;  // shown on the thread of the windows
  };

  void ShowMessage(QWidget* owner, const QString& text) override;
  void ShowError(QWidget* owner, const QString& text) override;
  bool Ask(QWidget* owner, const QString& text) override;
  std::optional<QStringList> RunFileDialog(QFileDialog& dialog) override;

  std::vector<Box> boxes;
  std::vector<QString> questions;
  std::function<bool(const QString&)> answer;  // answers a question; without it, No
  std::optional<QStringList> nextFiles;        // what the open dialog returns; nothing cancels it
  std::function<void(QFileDialog&)> inspectFileDialog;  // looks at the dialog before it "runs"
  int fileDialogRuns = 0;
};

/// Answers the modal dialogs that open while it lives: every 20 ms it hands the active modal
/// widget to `answer`, which must close it. Past the deadline it rejects whatever is modal and
/// records a failure, so a fault fails the test instead of hanging the run.
/// Clicks Cancel on the progress display under `owner` once it shows, while this lives.
class ProgressCanceller {
 public:
  explicit ProgressCanceller(QWidget* owner);
  bool cancelled = false;  // Cancel was clicked

 private:
  QTimer poll_;
};

class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(std::function<void(QWidget* modal)> answer, int deadlineMs = 10000);

  int answered = 0;
  bool timedOut = false;

 private:
  void Poll();

  std::function<void(QWidget*)> answer_;
  QTimer poll_;
  QTimer deadline_;
};

/// Adds a "font" column to a test's data: the windows' font and the fallback font.
void AddWindowFontRows();

/// The captions of `window`'s buttons, check boxes, labels and drop-down items that do not fit
/// their controls, as "name: caption" lines; empty when all fit.
QStringList ClippedCaptions(const QWidget* window);

/// Whether the offscreen platform measures text as the window is shown: not on Windows, where it
/// measures with FreeType rather than with the system's renderer (Tahoma's "Lag size:" comes out
/// a pixel wider) and where Tahoma, always there, leaves the fallback font unused. The check
/// under wine on a virtual screen (scripts/windows-check.sh) shows the real window there.
#ifdef Q_OS_WIN
inline constexpr bool kCaptionsMeasuredAsShown = false;
#else
inline constexpr bool kCaptionsMeasuredAsShown = true;
#endif

/// Skips a test of captions where they are not measured as shown.
#define LEXIDRIFT_SKIP_CAPTION_CHECK_ON_WINDOWS() \
  if (!kCaptionsMeasuredAsShown)                  \
  QSKIP("the offscreen platform does not measure text as Windows draws it")

/// The pairs of `window`'s visible child controls that overlap, as "a covers b" lines.
QStringList CoveringControls(const QWidget* window);

}  // namespace lexidrift
