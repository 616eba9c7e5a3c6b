#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

#include "lexidrift/TextGroups.h"

namespace lexidrift {

/// One group drawn: its name and its texts' values of the measure shown.
struct PlottedGroup {
  QString name;
  std::vector<double> values;
};

/// A measure's values by group, a group a column, left to right as given: a box from the first
/// to the third quartile with the median across it, whiskers to the last values within one and
/// a half boxes of it and the values beyond as points (BoxSummary); a group of fewer than
/// kFewestForBox values is drawn as its values alone, side by side (a strip), as a box of so
/// few says nothing the values do not. Under the pointer a tool tip gives the group's numbers.
class GroupBoxPlot : public QWidget {
 public:
  static constexpr std::size_t kFewestForBox = 5;
  static inline const QColor kBoxFill{198, 219, 239};
  static inline const QColor kBoxEdge{0, 114, 178};
  static inline const QColor kMedian{213, 94, 0};
  static inline const QColor kWhisker{90, 90, 90};
  static inline const QColor kPoint{0, 73, 115};

  explicit GroupBoxPlot(QWidget* parent = nullptr);

  /// Draws these groups' values of the measure named `measure`.
  void SetGroups(std::vector<PlottedGroup> groups, const QString& measure);
  const std::vector<PlottedGroup>& Groups() const { return groups_; }
  QString Measure() const { return measure_; }
  /// What is shown instead of the plot while there is nothing to draw; empty for the plot.
  void SetMessage(const QString& message);

  /// Paints the plot into `area` of `painter`'s device.
  void Paint(QPainter& painter, const QRect& area) const;
  /// Where the boxes go in a picture painted into `area`, in the font `metrics` stand for.
  QRect PlotArea(const QRect& area, const QFontMetrics& metrics) const;
  /// The values the plot's bottom and top edges stand for.
  std::pair<double, double> ValueRange() const { return {low_, high_}; }
  /// The pixel column of group `group`'s middle in `plot` (PlotArea).
  int MiddleOf(std::size_t group, const QRect& plot) const;
  /// The group's numbers under `at` (a point of the widget): empty away from the groups.
  QString ToolTipAt(const QPoint& at) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::vector<PlottedGroup> groups_;
  std::vector<std::optional<BoxSummary>> boxes_;
  QString measure_;
  QString message_;
  double low_ = 0, high_ = 1;
};

}  // namespace lexidrift
