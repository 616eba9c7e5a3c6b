#include "ScreenFit.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace lexidrift {

namespace {

// A title bar and borders, for a window not yet framed by the window manager.
constexpr QMargins kFrameAllowance(4, 32, 4, 4);

}  // namespace

void FitToScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  QMargins frame = kFrameAllowance;
  if (const QWindow* handle = window.windowHandle(); handle && handle->isExposed()) {
    frame = handle->frameMargins();
  }
  const QSize room = screen->availableGeometry().size().shrunkBy(frame);
  const QSize fitted = window.size().boundedTo(room);
  window.setMinimumSize(window.minimumSize().boundedTo(fitted));
  if (fitted != window.size()) window.resize(fitted);
}

}  // namespace lexidrift
