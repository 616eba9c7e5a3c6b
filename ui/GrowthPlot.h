#pragma once

#include <QWidget>
#include <vector>

#include "DriftPlot.h"

namespace lexidrift {

/// The growth tab: for each text whose reports hold a growth curve, its types after each token
/// (every step-th) against the token's position, several texts in one picture. Where a pixel
/// column holds several lines it shows their least-to-greatest span and their mean, so that no
/// step is lost; zoomed in, the lines' own values. The wheel zooms across, a box dragged with the
/// left button zooms into it, the right or middle button pans, a double click shows everything
/// again, as in the drift plot.
class GrowthPlot : public QWidget {
 public:
  /// The part of the plot the axes show: token positions [x0, x1], types [y0, y1].
  using View = DriftPlot::View;

  explicit GrowthPlot(QWidget* parent = nullptr);
  ~GrowthPlot() override;

  /// Draws these texts' curves (their colour the type colour), all of them in view.
  void SetTexts(std::vector<PlottedText> texts);
  const std::vector<PlottedText>& Texts() const { return texts_; }
  View CurrentView() const { return view_; }
  void SetView(const View& view);
  void ShowAll();
  /// Zooms across by `factor` (above 1 zooms in) around token position `x`.
  void ZoomAt(double x, double factor);
  /// A message to show instead of the plot.
  void SetMessage(const QString& message);
  /// Why nothing is drawn, or empty: what the tab shows instead of curves.
  QString Message() const;

  /// Paints the plot into `area` of `painter`'s device: the widget, or an export.
  void Paint(QPainter& painter, const QRect& area) const;
  /// Where the curves are drawn within a paint `area`: inside the axes.
  static QRect PlotArea(const QRect& area) { return DriftPlot::PlotArea(area); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  View FullView() const;
  View Clamped(View view) const;

  std::vector<PlottedText> texts_;  // those with a growth curve
  std::size_t withoutCurve_ = 0;    // the texts given that have none
  View view_;
  QString message_;
  PlotNavigation navigation_;
};

}  // namespace lexidrift
