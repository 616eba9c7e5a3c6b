// The lag-size field: its reading of texts, the keys it refuses, the arrows that replace its
// text, and the text it keeps otherwise.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/LagSizeEdit.h"

namespace lexidrift {
// What a test does to the field.
enum class Action { UpKey, DownKey, ControlUpKey, UpButton, DownButton, PageUpKey, Wheel };
}  // namespace lexidrift
// The macro specialises a Qt template, so it has to stand outside lexidrift; that is why the
// namespace closes above and opens again below.
Q_DECLARE_METATYPE(lexidrift::Action)

namespace lexidrift {

// QTest runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. init and cleanup run around every row, so no text, focus or value carries
// over from one row to the next.
class LagSizeEditTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void readsItsTextByTheLagRule_data();
  void readsItsTextByTheLagRule();
  void typesOnlyDigitsSignsAndTheDecimalSeparator();
  void refusesOtherKeysWithABeep_data();
  void refusesOtherKeysWithABeep();
  void pasteInsertsAnyTextAndCopyWorks();
  void onlyArrowsReplaceTheText_data();
  void onlyArrowsReplaceTheText();
  void keepsItsTextWhenItLosesTheFocus();
  void heldArrowRepeatsAfter400ThenEvery100Ms();

 private:
  // The given arrow's rectangle in the field's own coordinates, as QTest's mouse functions expect.
  QRect ArrowButton(QStyle::SubControl arrow) const;

  // Owns the two widgets below through Qt's parent-child tree; their raw pointers are valid only
  // from init to cleanup.
  std::unique_ptr<QWidget> window_;
  LagSizeEdit* field_ = nullptr;
  QLineEdit* other_ = nullptr;
};

void LagSizeEditTest::init() {
  window_ = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window_.get());
  field_ = new LagSizeEdit;
  // A fixed size keeps the layout from stretching the field, so the arrows' places don't depend on
  // the window's size.
  field_->setFixedSize(80, 22);
  other_ = new QLineEdit;
  layout->addWidget(field_);
  layout->addWidget(other_);
  window_->show();
  window_->activateWindow();
  // Key and focus tests need an active window: without one, setFocus would not give the field the
  // focus.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  field_->setFocus();
}

void LagSizeEditTest::cleanup() { window_.reset(); }

// Rebuilds the style option a spin box is drawn from and asks the style where it puts the arrow,
// so the clicks hold under any style rather than at fixed pixels.
QRect LagSizeEditTest::ArrowButton(QStyle::SubControl arrow) const {
  QStyleOptionSpinBox option;
  option.initFrom(field_);
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                       QStyle::SC_SpinBoxEditField;
  option.buttonSymbols = field_->buttonSymbols();
  option.frame = field_->hasFrame();
  return field_->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, field_);
}

// Leading spaces, a sign and leading zeros are accepted, while one bad character makes the whole
// text read 0: "12 " gives 0, not 12. Hexadecimal is written 0x or $: 0x1F is 1 x 16 + 15 = 31,
// and $FFFFFFFF sets all 32 bits, which is -1 as a signed int. 2147483648 is one more than the
// largest int, so it reads 0 too.
void LagSizeEditTest::readsItsTextByTheLagRule_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("value");
  QTest::newRow("the default") << "100" << 100;
  QTest::newRow("leading spaces, plus and zeros") << "  +007" << 7;
  QTest::newRow("negative, not clamped") << "-5" << -5;
  QTest::newRow("hexadecimal") << "0x1F" << 31;
  QTest::newRow("eight F digits") << "$FFFFFFFF" << -1;
  QTest::newRow("trailing space") << "12 " << 0;
  QTest::newRow("empty") << "" << 0;
  QTest::newRow("decimal fraction") << "1.5" << 0;
  QTest::newRow("out of range") << "2147483648" << 0;
}

void LagSizeEditTest::readsItsTextByTheLagRule() {
  QFETCH(QString, text);
  QFETCH(int, value);
  field_->SetText(text);
  QCOMPARE(field_->Value(), value);
  // Reading must not tidy the text: "  +007" stays as it is though its value is 7.
  QCOMPARE(field_->text(), text);
}

void LagSizeEditTest::typesOnlyDigitsSignsAndTheDecimalSeparator() {
  const QSignalSpy refused(field_, &LagSizeEdit::KeyRefused);
  field_->SetText(QString());
  // The separator comes from the field's locale, so the test also holds where it is a comma.
  const QString typed = "+-0123456789" + field_->locale().decimalPoint();
  QTest::keyClicks(field_, typed);
  QCOMPARE(field_->text(), typed);
  QCOMPARE(refused.count(), 0);
  QTest::keyClick(field_, Qt::Key_Backspace);  // control keys work
  QTest::keyClick(field_, Qt::Key_Home);
  QTest::keyClick(field_, Qt::Key_Delete);
  // Backspace took the last character, the separator, and Delete after Home took the first, the
  // plus: "-0123456789" is left.
  QCOMPARE(field_->text(), typed.mid(1, typed.size() - 2));
  QCOMPARE(refused.count(), 0);
}

void LagSizeEditTest::refusesOtherKeysWithABeep_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("text");
  QTest::newRow("letter") << int(Qt::Key_A) << "a";
  QTest::newRow("hexadecimal x") << int(Qt::Key_X) << "x";
  QTest::newRow("dollar") << int(Qt::Key_Dollar) << "$";
  QTest::newRow("space") << int(Qt::Key_Space) << " ";
  // U+0663 is a digit to Unicode, but the field takes only 0 to 9.
  QTest::newRow("non-ASCII digit") << int(Qt::Key_unknown) << QString(QChar(0x0663));
  QTest::newRow("Enter") << int(Qt::Key_Enter) << "\r";
  QTest::newRow("Return") << int(Qt::Key_Return) << "\r";
}

void LagSizeEditTest::refusesOtherKeysWithABeep() {
  QFETCH(int, key);
  QFETCH(QString, text);
  const QSignalSpy refused(field_, &LagSizeEdit::KeyRefused);
  field_->SetText(QStringLiteral("12"));
  // Built by hand so that key and text are exactly the row's pair; sendEvent returns after
  // delivery, so the checks can follow at once.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(field_, &press);
  QCOMPARE(field_->text(), QStringLiteral("12"));
  QCOMPARE(refused.count(), 1);
}

// The key filter does not apply to pasting: the x and the spaces that typing refuses arrive whole,
// and the text then reads 0. The Control shortcuts must not count as refused keys either.
void LagSizeEditTest::pasteInsertsAnyTextAndCopyWorks() {
  const QSignalSpy refused(field_, &LagSizeEdit::KeyRefused);
  QApplication::clipboard()->setText(QStringLiteral("  x12 "));
  field_->SetText(QStringLiteral("7"));
  field_->selectAll();
  QTest::keyClick(field_, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(field_->text(), QStringLiteral("  x12 "));
  QCOMPARE(field_->Value(), 0);

  field_->SetText(QStringLiteral("+42"));
  QTest::keyClick(field_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("+42"));
  QCOMPARE(refused.count(), 0);
}

// An arrow reads the text, steps by one and writes the plain decimal result: "0x10" reads 16 and
// becomes "15", and an empty text reads 0, so Down gives "-1". At 2147483647 there is no higher
// int, so Up leaves the value alone. Page Up and the wheel must leave even the spelling "+5"
// untouched, which a rewrite to "5" would betray.
void LagSizeEditTest::onlyArrowsReplaceTheText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<Action>("action");
  QTest::addColumn<QString>("expected");
  QTest::newRow("Up: plus and zeros go") << "+007" << Action::UpKey << "8";
  QTest::newRow("Down from hexadecimal") << "0x10" << Action::DownKey << "15";
  QTest::newRow("Up from a text that reads 0") << "abc" << Action::UpKey << "1";
  QTest::newRow("Down below 1, unclamped") << "" << Action::DownKey << "-1";
  QTest::newRow("Control+Up still one step") << "5" << Action::ControlUpKey << "6";
  QTest::newRow("up button") << "-1" << Action::UpButton << "0";
  QTest::newRow("down button") << " 100" << Action::DownButton << "99";
  QTest::newRow("Up at the 32-bit end") << "2147483647" << Action::UpKey << "2147483647";
  QTest::newRow("Page Up changes nothing") << "+5" << Action::PageUpKey << "+5";
  QTest::newRow("the wheel changes nothing") << "+5" << Action::Wheel << "+5";
}

void LagSizeEditTest::onlyArrowsReplaceTheText() {
  QFETCH(QString, text);
  QFETCH(Action, action);
  QFETCH(QString, expected);
  field_->SetText(text);
  switch (action) {
    case Action::UpKey:
      QTest::keyClick(field_, Qt::Key_Up);
      break;
    case Action::DownKey:
      QTest::keyClick(field_, Qt::Key_Down);
      break;
    case Action::ControlUpKey:
      QTest::keyClick(field_, Qt::Key_Up, Qt::ControlModifier);
      break;
    case Action::UpButton:
      QTest::mouseClick(field_, Qt::LeftButton, {}, ArrowButton(QStyle::SC_SpinBoxUp).center());
      break;
    case Action::DownButton:
      QTest::mouseClick(field_, Qt::LeftButton, {}, ArrowButton(QStyle::SC_SpinBoxDown).center());
      break;
    case Action::PageUpKey:
      QTest::keyClick(field_, Qt::Key_PageUp);
      break;
    case Action::Wheel: {
      const QPointF at = field_->rect().center();
      // An angle delta of 120 is one notch of an ordinary mouse wheel, turned away from the user.
      QWheelEvent wheel(at, field_->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(field_, &wheel);
      break;
    }
  }
  QCOMPARE(field_->text(), expected);
}

void LagSizeEditTest::keepsItsTextWhenItLosesTheFocus() {
  field_->SetText(QStringLiteral("+007"));
  // Typing makes this a user's edit in progress, the state in which a plain spin box would
  // reformat its text on losing the focus.
  QTest::keyClicks(field_, QStringLiteral("0"));
  QVERIFY(field_->hasFocus());
  other_->setFocus();
  QTRY_VERIFY(!field_->hasFocus());
  QCOMPARE(field_->text(), QStringLiteral("+0070"));
  QCOMPARE(field_->Value(), 70);
}

void LagSizeEditTest::heldArrowRepeatsAfter400ThenEvery100Ms() {
  // The spin box reads its repeat timing from these style hints.
  const QStyle* style = field_->style();
  // 400 ms is the wait before the first repeat, 100 ms the gap between later ones.
  QCOMPARE(style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr, field_), 400);
  QCOMPARE(style->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, field_), 100);

  // Held, the button goes on stepping until it is released.
  field_->SetText(QStringLiteral("1"));
  const QPoint up = ArrowButton(QStyle::SC_SpinBoxUp).center();
  // The press itself steps once, from 1 to 2, before any repeat.
  QTest::mousePress(field_, Qt::LeftButton, {}, up);
  QCOMPARE(field_->text(), QStringLiteral("2"));
  // Reaching 4 takes two repeats, so it proves more than the first delayed one; at these timings
  // that is about 500 ms after the press.
  QTRY_VERIFY(field_->Value() >= 4);
  QTest::mouseRelease(field_, Qt::LeftButton, {}, up);
  const int released = field_->Value();
  // Three repeat intervals long, so an arrow still stepping after the release would change the
  // value.
  QTest::qWait(300);
  QCOMPARE(field_->Value(), released);
}

}  // namespace lexidrift

// Q_OBJECT is used in a .cpp here, so the .moc included below has to supply the class's
// meta-object code.
QTEST_MAIN(lexidrift::LagSizeEditTest)
#include "LagSizeEditTest.moc"
