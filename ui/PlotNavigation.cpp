/*
 * Turns mouse events into views for the plot to adopt, leaving the plot's own view untouched.
 * Press records the start point and the view shown then; Move and Release work from that start
 * point, so Press has to come first. Panning uses the recorded view, box zooming the view passed
 * to Release.
 */
#include "PlotNavigation.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lexidrift {

PlotNavigation::PlotNavigation(QWidget* plot)
    : plot_(plot), rubberBand_(new QRubberBand(QRubberBand::Rectangle, plot)) {}

double PlotNavigation::XAt(const PlotView& view, const QRect& area, int pixel) {
  return view.x0 + (pixel - area.left()) * (view.x1 - view.x0) / std::max(area.width(), 1);
}

// Rows grow downwards while values grow upwards, hence the subtraction: with y 0 to 10 over 100
// rows, row 25 from the top gives 7.5. An area of no height divides by 1.
double PlotNavigation::YAt(const PlotView& view, const QRect& area, int pixel) {
  return view.y1 - (pixel - area.top()) * (view.y1 - view.y0) / std::max(area.height(), 1);
}

std::optional<double> PlotNavigation::WheelFactor(const QWheelEvent& event) {
  // An ordinary wheel notch reports 120, so one notch up gives 1.25 and one down 0.8; finer turns
  // give fractional powers.
  const double notches = event.angleDelta().y() / 120.0;
  if (notches == 0) return {};
  return std::pow(1.25, notches);
}

void PlotNavigation::Press(const QMouseEvent& event, const PlotView& view) {
  pressAt_ = event.position().toPoint();
  pressView_ = view;
  if (event.button() == Qt::LeftButton) {
    boxing_ = true;
    rubberBand_->setGeometry(QRect(pressAt_, QSize()));
    rubberBand_->show();
  } else if (event.button() == Qt::RightButton || event.button() == Qt::MiddleButton) {
    panning_ = true;
    plot_->setCursor(Qt::ClosedHandCursor);
  }
}

std::optional<PlotView> PlotNavigation::Move(const QPoint& at, const QRect& area) {
  if (boxing_) rubberBand_->setGeometry(QRect(pressAt_, at).normalized());
  if (!panning_) return {};
  // Measured from the press, not the last move, so rounding and clamping don't build up during a
  // drag.
  const double dx =
      (at.x() - pressAt_.x()) * (pressView_.x1 - pressView_.x0) / std::max(area.width(), 1);
  const double dy =
      (at.y() - pressAt_.y()) * (pressView_.y1 - pressView_.y0) / std::max(area.height(), 1);
  return PlotView{pressView_.x0 - dx, pressView_.x1 - dx, pressView_.y0 + dy, pressView_.y1 + dy};
}

PlotNavigation::Released PlotNavigation::Release(const QPoint& at, const QRect& area,
                                                 const PlotView& view) {
  Released released;
  if (boxing_) {
    boxing_ = false;
    rubberBand_->hide();
    const QRect box = QRect(pressAt_, at).normalized();
    // A box under 4 pixels on either side counts as a click, which absorbs a slight shake of the
    // hand.
    if (box.width() > 3 && box.height() > 3) {
      // QRect's right and bottom are its last pixels inside, so 1 is added to reach the outer
      // edges.
      released.box = PlotView{XAt(view, area, box.left()), XAt(view, area, box.right() + 1),
                              YAt(view, area, box.bottom() + 1), YAt(view, area, box.top())};
    } else {
      released.click = true;
    }
  }
  if (panning_) {
    panning_ = false;
    plot_->unsetCursor();
  }
  return released;
}

}  // namespace lexidrift
