#pragma once

#include <QAbstractSpinBox>
#include <cstdint>

namespace lexidrift {

/// The lag-size field: a spin field whose text stays exactly as typed or pasted, also when it
/// loses the focus, and whose value is that text read by the lag rule, never clamped.
/// - Typing is limited to the digits, "+", "-" and the locale's decimal separator; other
///   characters and Enter are refused with a beep. Control keys, clipboard shortcuts and paste
///   work, and paste inserts any text.
/// - The Up and Down keys and the arrow buttons add or subtract 1 and replace the text by the
///   plain decimal value; a held arrow button repeats after 400 ms, then every 100 ms. Nothing
///   else replaces the text.
class LagSizeEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  static constexpr int kRepeatDelayMs = 400;
  static constexpr int kRepeatIntervalMs = 100;

  explicit LagSizeEdit(QWidget* parent = nullptr);

  /// The text read by the lag rule: 0 for anything that is no 32-bit integer.
  std::int32_t Value() const;
  void SetText(const QString& text);

  void stepBy(int steps) override;

 signals:
  /// A key was refused; the field has beeped.
  void KeyRefused();

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool MayBeTyped(const QString& text) const;
  void Refuse();
};

}  // namespace lexidrift
