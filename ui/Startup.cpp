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

namespace {

constexpr char kToolkitOrganization[] = "QtProject";
constexpr char kFileDialogGroup[] = "FileDialog";

}  // namespace

ToolkitSettingsOfThisSession::ToolkitSettingsOfThisSession() {
  QSettings settings(QSettings::UserScope, QString::fromLatin1(kToolkitOrganization));
  settings.beginGroup(QString::fromLatin1(kFileDialogGroup));
  for (const QString& key : settings.allKeys()) before_.insert(key, settings.value(key));
}

ToolkitSettingsOfThisSession::~ToolkitSettingsOfThisSession() {
  QSettings settings(QSettings::UserScope, QString::fromLatin1(kToolkitOrganization));
  settings.beginGroup(QString::fromLatin1(kFileDialogGroup));
  settings.remove(QString());
  for (auto entry = before_.cbegin(); entry != before_.cend(); ++entry) {
    settings.setValue(entry.key(), entry.value());
  }
  settings.endGroup();
  settings.sync();
}

void CreateWindows() {
  HlavniForm = new THlavniForm;
  frmInfo = new TfrmInfo(HlavniForm);
}

int RunDesktopProgram(int& argc, char** argv) {
  QApplication application(argc, argv);
  IdentifyApplication();
#ifdef Q_OS_WIN
  // The toolkit keeps the open dialog's last folder and history in the registry: put back as
  // they were when the program ends (not if it is killed).
  const ToolkitSettingsOfThisSession session;
#else
  // What the toolkit would keep (the open dialog's last folder and history) stays in memory for
  // the session: its folder lies under a device, where none can ever be made. Nothing persists
  // between starts, and nothing is left behind however the program ends.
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
