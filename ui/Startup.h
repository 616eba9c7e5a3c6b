#pragma once

#include <QString>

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

/// Creates the main window (HlavniForm) and its info window (frmInfo), hidden.
void CreateWindows();

/// The desktop program: start-up, the event loop until the main window is closed, the end.
int RunDesktopProgram(int& argc, char** argv);

}  // namespace lexidrift
