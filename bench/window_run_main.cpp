// lexidrift-window-run: times the window's processing run. It lists the texts in the main window,
// presses Process and prints the seconds until the run's last message, as a user would wait
// for "Done!" (the progress display included). Offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/Dialogs.h"
#include "ui/LagSizeEdit.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

namespace {

using namespace lexidrift;

// Notes the run's messages instead of showing them.
class NotedDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override { last = text; }
  void ShowError(QWidget*, const QString& text) override { last = text; }
  QString last;
};

[[noreturn]] void Usage() {
  std::fputs("usage: lexidrift-window-run [--lag TEXT] PATH...\n", stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QString lag = QStringLiteral("100");
  QStringList paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lag") == 0) {
      if (++i == argc) Usage();
      lag = QString::fromLocal8Bit(argv[i]);
    } else {
      paths.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (paths.isEmpty()) Usage();

  CreateWindows();
  NotedDialogs dialogs;
  HlavniForm->SetDialogs(&dialogs);
  HlavniForm->findChild<QPlainTextEdit*>(QStringLiteral("JmenoZpracovavany"))
      ->setPlainText(paths.join(u'\n'));
  HlavniForm->findChild<LagSizeEdit*>(QStringLiteral("VelikostLagu"))->SetText(lag);
  HlavniForm->show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  HlavniForm->findChild<QPushButton*>(QStringLiteral("Process"))->click();
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  delete HlavniForm;
  if (dialogs.last != QStringLiteral("Done!")) {
    std::fprintf(stderr, "lexidrift-window-run: %s\n", qPrintable(dialogs.last));
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
