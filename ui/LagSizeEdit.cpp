#include "LagSizeEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <limits>

#include "lexidrift/LagSize.h"

namespace lexidrift {

namespace {

// Sets the arrow buttons' repeat timing; everything else comes from the application's style.
class RepeatTimingStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_SpinBox_ClickAutoRepeatThreshold) return LagSizeEdit::kRepeatDelayMs;
    if (hint == SH_SpinBox_ClickAutoRepeatRate) return LagSizeEdit::kRepeatIntervalMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

LagSizeEdit::LagSizeEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  auto* style = new RepeatTimingStyle;
  style->setParent(this);
  setStyle(style);
}

std::int32_t LagSizeEdit::Value() const { return ReadLagSize(text().toStdString()); }

void LagSizeEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void LagSizeEdit::stepBy(int steps) {
  // One step whatever the modifiers: Qt's spin boxes step by 10 with Control held.
  const std::int64_t stepped = std::int64_t{Value()} + (steps > 0 ? 1 : -1);
  if (stepped < std::numeric_limits<std::int32_t>::min() ||
      stepped > std::numeric_limits<std::int32_t>::max()) {
    return;
  }
  lineEdit()->setText(QString::number(stepped));
  selectAll();
}

QAbstractSpinBox::StepEnabled LagSizeEdit::stepEnabled() const {
  // No limit but the 32-bit range of the value.
  const std::int32_t value = Value();
  StepEnabled enabled = StepNone;
  if (value < std::numeric_limits<std::int32_t>::max()) enabled |= StepUpEnabled;
  if (value > std::numeric_limits<std::int32_t>::min()) enabled |= StepDownEnabled;
  return enabled;
}

void LagSizeEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      Refuse();
      return;
    case Qt::Key_PageUp:  // Qt's spin boxes step by 10 on these; only Up and Down step here
    case Qt::Key_PageDown:
      return;
    default:
      break;
  }
  const bool typed = !event->text().isEmpty() && event->text().front().isPrint() &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  if (typed && !MayBeTyped(event->text())) {
    Refuse();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void LagSizeEdit::wheelEvent(QWheelEvent* event) {
  // The wheel would replace the text, which only the arrows may do.
  event->ignore();
}

bool LagSizeEdit::MayBeTyped(const QString& text) const {
  const QString decimalSeparator = locale().decimalPoint();
  for (const QChar c : text) {
    const bool allowed =
        (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || QString(c) == decimalSeparator;
    if (!allowed) return false;
  }
  return true;
}

void LagSizeEdit::Refuse() {
  QApplication::beep();
  emit KeyRefused();
}

}  // namespace lexidrift
