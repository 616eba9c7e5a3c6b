#include "Dialogs.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>

namespace lexidrift {

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

// A message box centred on the screen rather than over its owner, its text wrapping anywhere
// in long paths. Its size is known only once it is shown.
class CentredMessageBox : public QMessageBox {
 public:
  CentredMessageBox(Icon icon, const QString& text, StandardButtons buttons, QWidget* owner)
      : QMessageBox(icon, ProgramTitle(QCoreApplication::applicationFilePath()),
                    WrappableText(text), buttons, owner) {
    // The pointer is the user's while a box waits for them, busy run or not.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~CentredMessageBox() override { QGuiApplication::restoreOverrideCursor(); }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* shownOn = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(shownOn->availableGeometry().center());
      move(frame.topLeft());  // a window's position is its frame's
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    QMessageBox::keyPressEvent(event);
    // What is copied is the text as written, without the breaks that only wrap it.
    if (event == QKeySequence::Copy) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      clipboard->setText(clipboard->text().remove(kZeroWidthSpace));
    }
  }
};

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
  CentredMessageBox box(icon, text, QMessageBox::Ok, owner);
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

QString WrappableText(const QString& text) {
  constexpr qsizetype kLongRun = 20;
  QString wrappable;
  wrappable.reserve(text.size() * 2);
  qsizetype runStart = 0;
  // Each run of characters between white space, taken whole or broken between its characters
  // (a letter and its marks stay together).
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QString run = text.mid(runStart, i - runStart);
    if (run.size() < kLongRun) {
      wrappable += run;
    } else {
      QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
      qsizetype from = 0;
      for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
        if (from > 0) wrappable += kZeroWidthSpace;
        wrappable += run.mid(from, to - from);
        from = to;
      }
    }
    if (i < text.size()) wrappable += text[i];
    runStart = i + 1;
  }
  return wrappable;
}

void Dialogs::ShowMessage(QWidget* owner, const QString& text) {
  ShowBox(owner, QMessageBox::NoIcon, text);
}

void Dialogs::ShowError(QWidget* owner, const QString& text) {
  ShowBox(owner, QMessageBox::Critical, text);
}

bool Dialogs::Ask(QWidget* owner, const QString& text) {
  CentredMessageBox box(QMessageBox::NoIcon, text, QMessageBox::Yes | QMessageBox::No, owner);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QStringList> Dialogs::RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

}  // namespace lexidrift
