/*
 * Lets window tests run without a user and checks how controls are laid out. RecordingDialogs
 * notes what would have been shown and replies from fields the test sets beforehand. ModalAnswerer
 * and ProgressCanceller work from timers, so they act whenever an event loop runs, including the
 * nested loop of a modal dialog that blocks the test's own code. The layout checks return lines of
 * text, where an empty list means nothing was found.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QThread>

#include "ui/WindowFont.h"

namespace lexidrift {

namespace {
// Compares with the thread the application object lives in, so that object must exist.
bool OnUiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
}  // namespace

void RecordingDialogs::ShowMessage(QWidget*, const QString& text) {
  boxes.push_back({false, text, OnUiThread()});
}

void RecordingDialogs::ShowError(QWidget*, const QString& text) {
  boxes.push_back({true, text, OnUiThread()});
}

bool RecordingDialogs::Ask(QWidget*, const QString& text) {
  questions.push_back(text);
  // The question is recorded either way; with no `answer` set the result is false.
  return answer && answer(text);
}

// The dialog is never run. `nextFiles` is not used up, so later runs return the same files until
// the test changes it.
std::optional<QStringList> RecordingDialogs::RunFileDialog(QFileDialog& dialog) {
  ++fileDialogRuns;
  if (inspectFileDialog) inspectFileDialog(dialog);
  return nextFiles;
}

// The deadline counts from construction and covers all dialogs together, not each one.
ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer, int deadlineMs)
    : answer_(std::move(answer)) {
  connect(&poll_, &QTimer::timeout, this, &ModalAnswerer::Poll);
  poll_.start(20);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    timedOut = true;
    // Stopped first, so that `answer_` is not handed dialogs any more after the deadline.
    poll_.stop();
    // Rejecting one dialog can uncover another beneath it, hence the loop; it ends when no modal
    // QDialog is left.
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->reject();
    }
  });
  deadline_.start(deadlineMs);
}

void ModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // A modal widget not yet visible is left for a later tick.
  if (!modal || !modal->isVisible()) return;
  // Counts calls, not dialogs: one still open at the next tick is handed over and counted again.
  ++answered;
  answer_(modal);
}

namespace {

// A caption as drawn: a mnemonic's "&" is not, "&&" is one "&".
QString Drawn(const QString& caption) {
  QString drawn;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Skips the "&" and keeps what follows: "Save && &Exit" becomes "Save & Exit". A lone "&" at
    // the end is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    drawn += caption[i];
  }
  return drawn;
}

// Returns an empty string when the caption fits. Width is that of the text itself, height that of
// the font, whatever letters are used.
QString Clipped(const QWidget* control, const QString& caption, const QRect& room) {
  const QFontMetrics metrics(control->font());
  const QRect needed = metrics.boundingRect(caption);
  if (needed.width() <= room.width() && metrics.height() <= room.height()) return {};
  return QStringLiteral("%1: \"%2\" needs %3 x %4 in %5 x %6")
      .arg(control->objectName(), caption)
      .arg(needed.width())
      .arg(metrics.height())
      .arg(room.width())
      .arg(room.height());
}

}  // namespace

void AddWindowFontRows() {
  QTest::addColumn<QFont>("font");
  QTest::newRow("the window font") << WindowFont();
  QTest::newRow("the fallback font") << FallbackWindowFont();
}

QStringList ClippedCaptions(const QWidget* window) {
  QStringList clipped;
  const auto add = [&clipped](const QString& line) {
    if (!line.isEmpty()) clipped.push_back(line);
  };
  for (const QPushButton* button : window->findChildren<QPushButton*>()) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The style says what room remains inside the button's frame, so the result follows the style
    // in use.
    add(Clipped(button, Drawn(button->text()),
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button)));
  }
  for (const QCheckBox* box : window->findChildren<QCheckBox*>()) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    add(Clipped(box, Drawn(box->text()),
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box)));
  }
  // Direct children only, unlike the buttons and check boxes, so labels inside composite controls
  // are passed over.
  for (const QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QString text = label->text().trimmed();
    // QLabel treats "&" as a mnemonic only when it has a buddy; otherwise it is drawn as it
    // stands.
    add(Clipped(label, label->buddy() ? Drawn(text) : text, label->contentsRect()));
  }
  for (const QComboBox* combo : window->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    // Measures each item, not just the current one, since a user may select any of them.
    for (int i = 0; i < combo->count(); ++i) add(Clipped(combo, combo->itemText(i), field));
  }
  return clipped;
}

QStringList CoveringControls(const QWidget* window) {
  QStringList covering;
  const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (qsizetype i = 0; i < controls.size(); ++i) {
    // Starting at i + 1 reports each pair once and never compares a control with itself.
    for (qsizetype j = i + 1; j < controls.size(); ++j) {
      const QWidget* a = controls[i];
      const QWidget* b = controls[j];
      // Child windows have screen coordinates and cannot be compared with siblings. isHidden,
      // unlike !isVisible, does not skip controls merely because the window itself is not shown
      // yet.
      if (a->isWindow() || b->isWindow() || a->isHidden() || b->isHidden()) continue;
      // Touching edges do not count: 10 wide at x = 0 ends at pixel 9, clear of a neighbour at x =
      // 10.
      if (a->geometry().intersects(b->geometry())) {
        covering.push_back(a->objectName() + " covers " + b->objectName());
      }
    }
  }
  return covering;
}

ProgressCanceller::ProgressCanceller(QWidget* owner) {
  // `owner` is captured as a bare pointer and must outlive this object. The display is looked up
  // at each tick, as it may be created later; after the one click, ticks do nothing.
  QObject::connect(&poll_, &QTimer::timeout, [this, owner] {
    auto* display = owner->findChild<QWidget*>(QStringLiteral("ProgressDisplay"));
    if (cancelled || !display || !display->isVisible()) return;
    FindControl<QPushButton>(display, "Cancel")->click();
    cancelled = true;
  });
  poll_.start(20);
}

}  // namespace lexidrift
