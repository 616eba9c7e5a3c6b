#pragma once

#include <QString>
#include <QVariantMap>

namespace lexidrift {

/// The name the window system knows the program by: the class of its windows (WM_CLASS), which
/// the desktop entry's StartupWMClass names.
inline constexpr char kWindowClass[] = "Lexidrift";
/// The desktop entry's name, without ".desktop".
inline constexpr char kDesktopEntry[] = "io.github.lexidrift.Lexidrift";

/// Gives the application its name, desktop entry and icon (built in), which every window shows.
void IdentifyApplication();

/// Makes Qt keep the user's settings, such as the open dialog's last folder and history, in
/// `folder` instead of the user's config folder.
void KeepToolkitSettingsIn(const QString& folder);

/// Puts the toolkit's settings of the open dialog (its last folder and history) back, when it
/// ends, as they were when it began, so that they last for the session only. For Windows, where
/// Qt keeps them in the registry, shared by every Qt program, and no folder redirects them.
class ToolkitSettingsOfThisSession {
 public:
  ToolkitSettingsOfThisSession();
  ~ToolkitSettingsOfThisSession();
  ToolkitSettingsOfThisSession(const ToolkitSettingsOfThisSession&) = delete;
  ToolkitSettingsOfThisSession& operator=(const ToolkitSettingsOfThisSession&) = delete;

 private:
  QVariantMap before_;
};

/// Creates the main window (HlavniForm) and its info window (frmInfo), hidden.
void CreateWindows();

/// The desktop program: start-up, the event loop until the main window is closed, the end.
int RunDesktopProgram(int& argc, char** argv);

}  // namespace lexidrift
