#pragma once

// What the plots share: their ticks and numbers, the scale of their values, and the envelope of
// summed-up columns (SeriesSummary::Columns) drawn a pixel column at a time.

#include <QLine>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <vector>

#include "lexidrift/SeriesSummary.h"

namespace lexidrift::plot {

inline QString Integer(double value) {
  return QLocale(QLocale::English).toString(std::llround(value));
}

// Tick values over [from, to]: steps of 1, 2 or 5 times a power of ten, about `count` of them.
inline std::vector<double> Ticks(double from, double to, int count) {
  std::vector<double> ticks;
  if (!(to > from) || count < 1) return ticks;
  const double raw = (to - from) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw) break;
  }
  for (double tick = std::ceil(from / step) * step; tick <= to; tick += step) {
    ticks.push_back(std::abs(tick) < step / 1e6 ? 0 : tick);
  }
  return ticks;
}

// Maps values (over L, or counts) to pixel rows of `plot` for the view [y0, y1]: y1 at the top edge
// of the top row, y0 at the bottom edge of the bottom row.
struct ValueScale {
  QRect plot;
  double y0, y1;
  double operator()(double value) const {
    return plot.top() + (y1 - value) / (y1 - y0) * plot.height();
  }
};

// The pixel row a count is drawn in: that of its value over L (a divisor of 1 for counts); a value
// on the bottom edge of the plot in its bottom row.
inline int RowOf(double count, double lagSize, const ValueScale& y) {
  const int below = y.plot.top() + y.plot.height();
  const int row = static_cast<int>(std::floor(y(count / lagSize)));
  return row == below ? row - 1 : row;
}

// The envelope of `columns` as one vertical line a column, from the pixel row of its maximum
// down to that of its minimum, for raster devices: drawn with a one-pixel pen without
// antialiasing, thousands of them take well under a millisecond. (One jagged path took tens of
// milliseconds, its crossings sorted row by row; rectangles more, each fill handed to threads.)
inline QVector<QLine> EnvelopeLines(const SeriesColumns& columns, int left, double lagSize,
                                    const ValueScale& y) {
  QVector<QLine> lines;
  lines.reserve(static_cast<qsizetype>(columns.columns.size()));
  for (std::size_t i = 0; i < columns.columns.size(); ++i) {
    const SeriesColumn& column = columns.columns[i];
    if (column.Empty()) continue;
    const int x = left + static_cast<int>(i);
    lines.push_back(QLine(x, RowOf(column.max, lagSize, y), x, RowOf(column.min, lagSize, y)));
  }
  return lines;
}

// The same envelope as one path of steps, for vector exports (viewers draw it without seams):
// each column's greatest value along the top, its least along the bottom. Empty columns break
// it.
inline QPainterPath EnvelopePath(const SeriesColumns& columns, int left, double lagSize,
                                 const ValueScale& y) {
  QPainterPath path;
  const std::size_t count = columns.columns.size();
  for (std::size_t c = 0; c < count;) {
    if (columns.columns[c].Empty()) {
      ++c;
      continue;
    }
    std::size_t end = c;
    while (end < count && !columns.columns[end].Empty()) ++end;
    QPolygonF polygon;
    for (std::size_t i = c; i < end; ++i) {
      const double top = RowOf(columns.columns[i].max, lagSize, y);
      polygon << QPointF(left + static_cast<double>(i), top)
              << QPointF(left + static_cast<double>(i) + 1, top);
    }
    for (std::size_t i = end; i-- > c;) {
      const double bottom = RowOf(columns.columns[i].min, lagSize, y) + 1;
      polygon << QPointF(left + static_cast<double>(i) + 1, bottom)
              << QPointF(left + static_cast<double>(i), bottom);
    }
    path.addPolygon(polygon);
    path.closeSubpath();
    c = end;
  }
  return path;
}

// The line style of the run drawn `style`-th among several: solid, dotted, dash-dotted,
// dash-dot-dotted, then again (dashed is the means' lines). The colour stays the text's.
inline Qt::PenStyle RunLineStyle(int style) {
  constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashDotLine,
                                      Qt::DashDotDotLine};
  return kStyles[static_cast<std::size_t>(style) % std::size(kStyles)];
}

// A value's marker in the run's shape: a disc, a square, a triangle, a diamond, then again.
inline void DrawMarker(QPainter& painter, const QPointF& at, int style) {
  constexpr double r = 2.5;
  switch (style % 4) {
    case 0:
      painter.drawEllipse(at, r, r);
      break;
    case 1:
      painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
      break;
    case 2:
      painter.drawPolygon(QPolygonF{QPointF(at.x(), at.y() - r - 0.5),
                                    QPointF(at.x() + r + 0.5, at.y() + r),
                                    QPointF(at.x() - r - 0.5, at.y() + r)});
      break;
    default:
      painter.drawPolygon(
          QPolygonF{QPointF(at.x(), at.y() - r - 1), QPointF(at.x() + r + 1, at.y()),
                    QPointF(at.x(), at.y() + r + 1), QPointF(at.x() - r - 1, at.y())});
      break;
  }
}

// A short stretch of line in the run's style, for a legend: `width` pixels from `left` at `y`.
inline void DrawLineSample(QPainter& painter, int left, int y, int width, const QColor& color,
                           int style) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(color, 2, RunLineStyle(style), Qt::FlatCap));
  painter.drawLine(left, y, left + width, y);
  painter.restore();
}

}  // namespace lexidrift::plot
