// lexidrift-window-run: times the window's processing run. It lists the texts in the main window,
// presses Process and prints the seconds until the run's last message, as a user would wait
// for "Done!" (the progress display included). With --measures it then waits for the results
// window to compute the texts' measures and prints, after a tab, the seconds from "Done!" until
// the last row is filled in. Offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/Dialogs.h"
#include "ui/LagSizeEdit.h"
#include "ui/MainWindow.h"
#include "ui/ResultsWindow.h"
#include "ui/Startup.h"

namespace {

using namespace lexidrift;

// Notes the run's messages, and when the last came, instead of showing them.
class NotedDialogs : public Dialogs {
 public:
  explicit NotedDialogs(const QElapsedTimer& clock) : clock_(clock) {}
  void ShowMessage(QWidget*, const QString& text) override { Note(text); }
  void ShowError(QWidget*, const QString& text) override { Note(text); }
  QString last;
  qint64 lastAt = 0;  // ns on the clock

 private:
  void Note(const QString& text) {
    last = text;
    lastAt = clock_.nsecsElapsed();
  }
  const QElapsedTimer& clock_;
};

[[noreturn]] void Usage() {
  std::fputs("usage: lexidrift-window-run [--lag TEXT] [--measures] PATH...\n", stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QString lag = QStringLiteral("100");
  bool measures = false;
  QStringList paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--measures") == 0) {
      measures = true;
    } else if (std::strcmp(argv[i], "--lag") == 0) {
      if (++i == argc) Usage();
      lag = QString::fromLocal8Bit(argv[i]);
    } else {
      paths.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (paths.isEmpty()) Usage();

  CreateWindows();
  QElapsedTimer clock;
  NotedDialogs dialogs(clock);
  HlavniForm->SetDialogs(&dialogs);
  HlavniForm->findChild<QPlainTextEdit*>(QStringLiteral("JmenoZpracovavany"))
      ->setPlainText(paths.join(u'\n'));
  HlavniForm->findChild<LagSizeEdit*>(QStringLiteral("VelikostLagu"))->SetText(lag);
  HlavniForm->show();
  QApplication::processEvents();

  clock.start();
  HlavniForm->findChild<QPushButton*>(QStringLiteral("Process"))->click();
  if (dialogs.last != QStringLiteral("Done!")) {
    std::fprintf(stderr, "lexidrift-window-run: %s\n", qPrintable(dialogs.last));
    return 1;
  }
  const double seconds = double(dialogs.lastAt) / 1e9;
  if (!measures) {
    delete HlavniForm;  // stops the measures the results window has begun
    std::printf("%.3f\n", seconds);
    return 0;
  }
  // The box closed at once: the results window shows the run and computes its measures.
  const TfrmResults& results = HlavniForm->ResultsWindow();
  while (results.Measuring()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double measured = double(clock.nsecsElapsed() - dialogs.lastAt) / 1e9;
  for (int row = 0; row < results.Table().rowCount(); ++row) {
    const TextResult& text = results.Table().Row(row);
    if (!text.measures) {
      std::fprintf(stderr, "lexidrift-window-run: %s has no measures. %s\n", qPrintable(text.path),
                   qPrintable(text.measuresProblem));
      return 1;
    }
  }
  delete HlavniForm;
  std::printf("%.3f\t%.3f\n", seconds, measured);
  return 0;
}
