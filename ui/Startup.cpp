#include "ui/Startup.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/InfoWindow.h"
#include "ui/MainWindow.h"

namespace lexidrift {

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
  const QTemporaryDir settingsFolder;  // removed at exit: nothing persists between starts
  KeepToolkitSettingsIn(settingsFolder.path());
  // A window without an owner has its own taskbar button; the info window, owned, has none.
  CreateWindows();
  HlavniForm->show();
  const int status = QApplication::exec();
  delete HlavniForm;  // and the info window with it
  return status;
}

}  // namespace lexidrift
