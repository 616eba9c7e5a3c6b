#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

namespace lexidrift {

namespace {

// A message box centred on the screen rather than over its owner. Its size is known only once
// it is shown.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* shownOn = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(shownOn->availableGeometry().center());
      move(frame.topLeft());  // a window's position is its frame's
    }
  }
};

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  CentredMessageBox box(icon, ProgramTitle(QCoreApplication::applicationFilePath()), text,
                        QMessageBox::Ok, owner);
  box.exec();
}

}  // namespace

QString ProgramTitle(const QString& executablePath) {
  const QString name = QFileInfo(executablePath).fileName();
  const QString cut = name.left(name.indexOf(u'.'));  // the whole name when it has no "."
  if (cut.isEmpty()) return cut;
  const qsizetype first = cut.front().isHighSurrogate() ? 2 : 1;  // one character
  return cut.left(first).toUpper() + cut.mid(first).toLower();
}

void Dialogs::ShowMessage(QWidget* owner, const QString& text) {
  ShowBox(owner, QMessageBox::NoIcon, text);
}

void Dialogs::ShowError(QWidget* owner, const QString& text) {
  ShowBox(owner, QMessageBox::Critical, text);
}

std::optional<QStringList> Dialogs::RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

}  // namespace lexidrift
