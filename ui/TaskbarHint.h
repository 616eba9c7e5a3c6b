#pragma once

class QWindow;

namespace lexidrift {

/// Asks the X11 window manager and taskbars to give `window` no taskbar button
/// (_NET_WM_STATE_SKIP_TASKBAR). Call it while the window is hidden, just before it is shown: the
/// state is the window's request for when it is mapped, and the window manager drops it when the
/// window is hidden. Does nothing on other platforms.
void AskForNoTaskbarButton(QWindow& window);

}  // namespace lexidrift
