#pragma once

#include <QString>

namespace lexidrift {

/// Makes Qt keep the user's settings, such as the open dialog's last folder and history, in
/// `folder` instead of the user's config folder.
void KeepToolkitSettingsIn(const QString& folder);

/// Creates the main window (HlavniForm) and its info window (frmInfo), hidden.
void CreateWindows();

/// The desktop program: start-up, the event loop until the main window is closed, the end.
int RunDesktopProgram(int& argc, char** argv);

}  // namespace lexidrift
