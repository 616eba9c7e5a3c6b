/*
 * Paints a row of box plots, a column for each group, and finds the numbers under the pointer.
 * SetGroups takes the values, works out a summary for each group and one value range for them all,
 * and asks for a repaint; Paint and ToolTipAt only read that state. Both take their geometry from
 * PlotArea and cut its width into equal slots, so the two have to keep the same arithmetic for a
 * tip to name the group drawn there.
 */
#include "GroupBoxPlot.h"

#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "PlotDrawing.h"

namespace lexidrift {

namespace {

constexpr int kPointRadius = 3;

QString Value(double value) { return QString::number(value, 'g', 6); }

// The pixel row of `value` in the plot of the value range [low, high].
int RowOf(double value, const plot::ValueScale& y) {
  const int row = static_cast<int>(std::floor(y(value)));
  return std::clamp(row, y.plot.top(), y.plot.bottom());
}

}  // namespace

GroupBoxPlot::GroupBoxPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GroupPlot"));
  // Qt does not clear the widget before a paint event, which works only because Paint fills the
  // whole area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(240, 100);
}

// Entry g of boxes_ belongs to entry g of groups_, and is empty where Box gives no summary.
void GroupBoxPlot::SetGroups(std::vector<PlottedGroup> groups, const QString& measure) {
  groups_ = std::move(groups);
  measure_ = measure;
  boxes_.clear();
  double low = INFINITY;
  double high = -INFINITY;
  for (const PlottedGroup& group : groups_) {
    boxes_.push_back(Box(group.values));
    if (boxes_.back()) {
      low = std::min(low, boxes_.back()->min);
      high = std::max(high, boxes_.back()->max);
    }
  }
  // With no summary at all low is still infinity and high minus infinity, so the test fails and a
  // range is made up.
  if (!(low <= high)) {
    low = 0;
    high = 1;
  }
  // A margin of a twentieth of the span above and below, so that no point sits on the frame.
  const double span = high - low;
  // Values from 10 to 30 give a margin of 1 and a range of 9 to 31. Where all are 50 the span is 0
  // and the margin 2.5; where all are 0 it is 1, so the range has a height.
  const double margin = span > 0 ? span / 20 : (low != 0 ? std::abs(low) / 20 : 1);
  low_ = low - margin;
  high_ = high + margin;
  update();
}

void GroupBoxPlot::SetMessage(const QString& message) {
  message_ = message;
  update();
}

QRect GroupBoxPlot::PlotArea(const QRect& area, const QFontMetrics& metrics) const {
  return area.adjusted(metrics.horizontalAdvance(QStringLiteral("-0.000000")) + 12,
                       metrics.height() + 10, -12, -2 * metrics.height() - 10);
}

int GroupBoxPlot::MiddleOf(std::size_t group, const QRect& plot) const {
  // Needs at least one group, as it divides by their number. With 4 groups in 300 pixels a slot is
  // 75, and group 1 has its middle 112 pixels from the left edge.
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(groups_.size());
  return plot.left() + static_cast<int>(std::floor((static_cast<double>(group) + 0.5) * slot));
}

void GroupBoxPlot::Paint(QPainter& painter, const QRect& area) const {
  // The painter may be the caller's, so the pens and the rotation at the end are undone; an early
  // return has to restore too.
  painter.save();
  painter.fillRect(area, Qt::white);
  const QFontMetrics metrics(painter.font());
  const QRect plot = PlotArea(area, metrics);
  const QColor grid(225, 225, 225);
  const QColor ink(40, 40, 40);
  painter.setPen(ink);
  const QString title = groups_.empty() ? QString() : tr("%1 by group").arg(measure_);
  painter.drawText(QRect(area.left(), area.top() + 2, area.width(), metrics.height()),
                   Qt::AlignHCenter, metrics.elidedText(title, Qt::ElideRight, area.width()));
  if (plot.width() < 10 || plot.height() < 10) {
    painter.restore();
    return;
  }
  if (!message_.isEmpty() || groups_.empty()) {
    painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, message_);
    painter.restore();
    return;
  }
  const plot::ValueScale y{plot, low_, high_};
  for (const double tick : plot::Ticks(low_, high_, std::max(3, plot.height() / 25))) {
    const int row = RowOf(tick, y);
    painter.setPen(grid);
    painter.drawLine(plot.left(), row, plot.right(), row);
    painter.setPen(ink);
    painter.drawText(QRect(area.left(), row - metrics.height() / 2, plot.left() - area.left() - 6,
                           metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, Value(tick));
  }

  const double slot = static_cast<double>(plot.width()) / static_cast<double>(groups_.size());
  // Half a box's width is three tenths of the slot, but from 2 to 40 pixels: a slot of 75 gives
  // 22, one of 200 gives 40.
  const int half = std::clamp(static_cast<int>(slot * 0.3), 2, 40);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The brush is taken away again after the dot, or drawRect would fill the whole plot with it
  // when the frame is drawn. The pen stays off, so what draws lines next sets its own.
  const auto point = [&](int x, int row) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPoint);
    painter.drawEllipse(QPoint(x, row), kPointRadius, kPointRadius);
    painter.setBrush(Qt::NoBrush);
  };
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const int middle = MiddleOf(g, plot);
    const auto& box = boxes_[g];
    // The group's name, and how many values it has, below the plot.
    painter.setPen(ink);
    const int labelLeft = plot.left() + static_cast<int>(std::floor(static_cast<double>(g) * slot));
    const QRect label(labelLeft, plot.bottom() + 4, static_cast<int>(slot), metrics.height());
    painter.drawText(label, Qt::AlignHCenter,
                     metrics.elidedText(groups_[g].name, Qt::ElideMiddle, label.width()));
    painter.drawText(
        label.translated(0, metrics.height()), Qt::AlignHCenter,
        metrics.elidedText(tr("n = %1").arg(box ? box->count : 0), Qt::ElideRight, label.width()));
    if (!box) continue;
    if (box->count < kFewestForBox) {
      // A strip: the values side by side in their order, each where its value says.
      std::vector<double> values = groups_[g].values;
      // NaN and infinity have no pixel row, and they must be gone before the number of values sets
      // the spacing.
      std::erase_if(values, [](double v) { return !std::isfinite(v); });
      // Nine pixels apart, or less where the strip would grow wider than a box. With half = 22 and
      // 4 values, 44 / 4 is 11, so the step is 9 and the offsets are -14, -5, 5 and 14.
      const int step = std::min(3 * kPointRadius, 2 * half / static_cast<int>(values.size()));
      for (std::size_t i = 0; i < values.size(); ++i) {
        const int offset = static_cast<int>(std::lround(
            (static_cast<double>(i) - static_cast<double>(values.size() - 1) / 2) * step));
        point(middle + offset, RowOf(values[i], y));
      }
      continue;
    }
    const int top = RowOf(box->q3, y);
    const int bottom = RowOf(box->q1, y);
    painter.setPen(kWhisker);
    painter.drawLine(middle, RowOf(box->highWhisker, y), middle, top);
    painter.drawLine(middle, bottom, middle, RowOf(box->lowWhisker, y));
    painter.drawLine(middle - half / 2, RowOf(box->highWhisker, y), middle + half / 2,
                     RowOf(box->highWhisker, y));
    painter.drawLine(middle - half / 2, RowOf(box->lowWhisker, y), middle + half / 2,
                     RowOf(box->lowWhisker, y));
    painter.fillRect(QRect(QPoint(middle - half, top), QPoint(middle + half, bottom)), kBoxFill);
    painter.setPen(kBoxEdge);
    painter.drawLine(middle - half, top, middle + half, top);
    painter.drawLine(middle - half, bottom, middle + half, bottom);
    painter.drawLine(middle - half, top, middle - half, bottom);
    painter.drawLine(middle + half, top, middle + half, bottom);
    painter.fillRect(QRect(middle - half + 1, RowOf(box->median, y), 2 * half - 1, 2), kMedian);
    for (const double outlier : box->outliers) point(middle, RowOf(outlier, y));
  }
  painter.setPen(ink);
  // The frame lies just outside the plot, as drawRect puts its right line at left + width: around
  // columns 70 to 369 the lines are at 69 and 370.
  painter.drawRect(plot.adjusted(-1, -1, 0, 0));
  // The measure along the value axis.
  painter.translate(area.left() + metrics.height() / 2 + 2, plot.center().y());
  painter.rotate(-90);
  painter.drawText(
      QRect(-plot.height() / 2, -metrics.height() / 2, plot.height(), metrics.height()),
      Qt::AlignCenter, measure_);
  painter.restore();
}

QString GroupBoxPlot::ToolTipAt(const QPoint& at) const {
  const QRect plot = PlotArea(rect(), fontMetrics());
  if (groups_.empty() || !message_.isEmpty() || at.x() < plot.left() || at.x() > plot.right() ||
      at.y() < plot.top() || at.y() > plot.bottom() + 2 * fontMetrics().height() + 4) {
    return {};
  }
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(groups_.size());
  // The minimum keeps a quotient that rounds up to the number of groups at the last one.
  const auto g = std::min(groups_.size() - 1,
                          static_cast<std::size_t>(std::floor((at.x() - plot.left()) / slot)));
  const auto& box = boxes_[g];
  QStringList lines{groups_[g].name};
  if (!box) {
    lines << tr("No values of %1").arg(measure_);
    return lines.join(u'\n');
  }
  const GroupSummary summary = Summarize(groups_[g].values);
  lines << tr("%1 texts with a value").arg(box->count);
  lines << tr("Median %1, quartiles %2 and %3")
               .arg(Value(box->median), Value(box->q1), Value(box->q3));
  lines << tr("Least %1, greatest %2").arg(Value(box->min), Value(box->max));
  if (!box->outliers.empty() && box->count >= kFewestForBox) {
    lines << tr("%1 beyond 1.5 IQR of the box").arg(box->outliers.size());
  }
  lines << (summary.sd ? tr("Mean %1, SD %2 (n - 1)").arg(Value(*summary.mean), Value(*summary.sd))
                       : tr("Mean %1").arg(Value(*summary.mean)));
  return lines.join(u'\n');
}

void GroupBoxPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect());
}

bool GroupBoxPlot::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    // Without this the last group's numbers would stay up when the pointer has left the groups.
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace lexidrift
