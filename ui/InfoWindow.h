#pragma once

#include <QWidget>

#include "Anchors.h"

class QPlainTextEdit;
class QPushButton;

namespace lexidrift {

/// The info window: the about text and, on demand, the user documentation in the same place.
/// It belongs to its owner (no taskbar button of its own, always in front of the owner,
/// minimised with it) and is only ever hidden, never closed, so it keeps its place, size and
/// text between showings.
class TfrmInfo : public QWidget {
 public:
  static constexpr QSize kClientSize{537, 507};

  /// Creates the window hidden.
  explicit TfrmInfo(QWidget* owner);
  ~TfrmInfo() override;

  /// Hides the window; it shows the same text when shown again.
  void BtnCloseClick();
  /// Switches between the about text and the documentation; the button names the other one.
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPlainTextEdit* AddText(const char* name, const QString& text);

  Anchors anchors_{kClientSize};
  QPlainTextEdit* terms;
  QPushButton* BtnClose;
  QPushButton* Button2;
  QPlainTextEdit* Doc;
};

/// The program's info window, created hidden at start-up.
extern TfrmInfo* frmInfo;

}  // namespace lexidrift
