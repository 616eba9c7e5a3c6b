#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "DriftPlot.h"

class QLabel;

namespace lexidrift {

/// The two distributions of the selected texts side by side: how many windows had k types, and
/// k hapaxes, over the values of k that occur in any of them. One text is drawn as bars of its
/// counts; several are overlaid, each as a line of its share of its own windows (texts of other
/// lengths compare), in its colour. Where more values share a pixel column than it can show, the
/// column shows the greatest of theirs. Under the pointer a box gives k and each text's windows.
class DistributionChart : public QWidget {
 public:
  explicit DistributionChart(QWidget* parent = nullptr);

  /// Shows the distributions of these texts (none: a hint instead).
  void SetTexts(std::vector<PlottedText> texts);
  const std::vector<PlottedText>& Texts() const { return texts_; }
  /// What is shown instead of the charts while there is no text.
  void SetMessage(const QString& message);

  /// Paints the charts into `area` of `painter`'s device.
  void Paint(QPainter& painter, const QRect& area) const;
  /// The values under `at` (a point of the widget): the chart's k and each text's windows with
  /// it, a line a text; empty outside the charts.
  QString ReadoutAt(const QPoint& at) const;
  /// The box beside the pointer that shows ReadoutAt, hidden when there is nothing under it.
  const QLabel& ReadoutBox() const { return *readoutBox_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  std::vector<PlottedText> texts_;
  QString message_;
  QLabel* readoutBox_;
};

}  // namespace lexidrift
