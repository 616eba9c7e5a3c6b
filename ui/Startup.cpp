#include "Startup.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

#include "InfoWindow.h"
#include "MainWindow.h"

namespace lexidrift {

void IdentifyApplication() {
  // The window class Qt gives X11 windows is the application's name.
  QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntry));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/lexidrift/lexidrift.png")));
}

void KeepToolkitSettingsIn(const QString& folder) {
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, folder);
  }
}

void CreateWindows() {
  HlavniForm = new THlavniForm;
  frmInfo = new TfrmInfo(HlavniForm);
}

int RunDesktopProgram(int& argc, char** argv) {
  QApplication application(argc, argv);
  IdentifyApplication();
#ifndef Q_OS_WIN
  // What the toolkit would keep (the open dialog's last folder and history) stays in memory for
  // the session: its folder lies under a device, where none can ever be made. Nothing persists
  // between starts, and nothing is left behind however the program ends. (On Windows the toolkit
  // keeps them in the registry, where no folder can redirect them.)
  KeepToolkitSettingsIn(QStringLiteral("/dev/null/lexidrift"));
#endif
  // A window without an owner has its own taskbar button; the info window, owned, has none.
  CreateWindows();
  HlavniForm->show();
  const int status = QApplication::exec();
  delete HlavniForm;  // and the info window with it
  return status;
}

}  // namespace lexidrift
