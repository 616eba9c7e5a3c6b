#pragma once

class QWidget;

namespace lexidrift {

/// Keeps `window` within the available area of its screen (the screen less its panels) before
/// it is shown: where its size and the frame the window manager adds would not fit, it shrinks,
/// and so does its minimum size. The frame is the one it had if it was shown before, else an
/// allowance for a title bar and borders.
void FitToScreen(QWidget& window);

}  // namespace lexidrift
