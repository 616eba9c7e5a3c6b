#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QMouseEvent;
class QRubberBand;
class QWheelEvent;
class QWidget;

namespace lexidrift {

/// The part of a plot its axes show: [x0, x1] across, [y0, y1] up.
struct PlotView {
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};

/// How the plots are moved about with the mouse: the wheel zooms across around the pointer, a
/// box dragged with the left button zooms into it, the right or middle button pans, a left
/// click that drags no box is a click. The plot keeps its view; this says what the view becomes.
class PlotNavigation {
 public:
  /// For `plot`, in whose `area` (PlotArea of its rect) the view is drawn.
  explicit PlotNavigation(QWidget* plot);

  /// The value across at pixel column `pixel` and up at pixel row `pixel` of `area` for `view`.
  static double XAt(const PlotView& view, const QRect& area, int pixel);
  static double YAt(const PlotView& view, const QRect& area, int pixel);
  /// The zoom factor of a wheel turn (above 1 zooms in); nothing for none.
  static std::optional<double> WheelFactor(const QWheelEvent& event);

  /// A button pressed over the plot showing `view`.
  void Press(const QMouseEvent& event, const PlotView& view);
  /// The pointer moved to `at`: the view panned there while the right or middle button is held
  /// (to be clamped by the plot), the box drawn to it while the left one is.
  std::optional<PlotView> Move(const QPoint& at, const QRect& area);
  /// What a release at `at` does: zoom into the box dragged, or a click.
  struct Released {
    std::optional<PlotView> box;
    bool click = false;
  };
  Released Release(const QPoint& at, const QRect& area, const PlotView& view);

 private:
  QWidget* plot_;
  QRubberBand* rubberBand_;
  QPoint pressAt_;
  PlotView pressView_;
  bool panning_ = false;
  bool boxing_ = false;
};

}  // namespace lexidrift
