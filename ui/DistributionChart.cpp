#include "DistributionChart.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lexidrift {

namespace {

QString Integer(std::uint64_t value) {
  return QLocale(QLocale::English).toString(static_cast<qulonglong>(value));
}

// One bar chart of `counts` (indices k) in `area`, titled `title`.
void PaintChart(QPainter& painter, const QRect& area, const QString& title,
                const std::vector<std::uint64_t>& counts, const QColor& color) {
  const QFontMetrics metrics(painter.font());
  const QColor ink(40, 40, 40);
  const QRect plot = area.adjusted(metrics.horizontalAdvance(QStringLiteral("000,000,000")) + 8,
                                   metrics.height() + 10, -10, -2 * metrics.height() - 8);
  painter.setPen(ink);
  painter.drawText(QRect(area.left(), area.top() + 2, area.width(), metrics.height()),
                   Qt::AlignHCenter, title);
  if (plot.width() < 10 || plot.height() < 10) return;
  // The values of k that occur, with one on either side.
  std::size_t first = 0;
  while (first < counts.size() && counts[first] == 0) ++first;
  std::size_t last = counts.size();
  while (last > first && counts[last - 1] == 0) --last;
  if (first == counts.size()) {
    painter.drawText(plot, Qt::AlignCenter, QObject::tr("No windows"));
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
    return;
  }
  first = first > 0 ? first - 1 : 0;
  last = std::min(counts.size(), last + 1);
  const std::size_t values = last - first;
  const std::uint64_t highest =
      *std::max_element(counts.begin() + static_cast<std::ptrdiff_t>(first),
                        counts.begin() + static_cast<std::ptrdiff_t>(last));
  const double perValue = static_cast<double>(plot.width()) / static_cast<double>(values);
  const auto height = [&](std::uint64_t count) {
    return static_cast<int>(
        std::lround(static_cast<double>(count) / static_cast<double>(highest) * plot.height()));
  };
  if (perValue >= 3) {
    const int gap = perValue >= 6 ? 1 : 0;
    for (std::size_t k = first; k < last; ++k) {
      const int left = plot.left() + static_cast<int>(std::floor((k - first) * perValue));
      const int right = plot.left() + static_cast<int>(std::floor((k - first + 1) * perValue));
      const int h = height(counts[k]);
      painter.fillRect(left + gap, plot.bottom() + 1 - h, right - left - 2 * gap, h, color);
    }
  } else {
    for (int x = 0; x < plot.width(); ++x) {
      const auto from = first + static_cast<std::size_t>(std::floor(x / perValue));
      const auto to =
          std::min(last, first + static_cast<std::size_t>(std::ceil((x + 1) / perValue)));
      std::uint64_t most = 0;
      for (std::size_t k = from; k < to; ++k) most = std::max(most, counts[k]);
      const int h = height(most);
      painter.fillRect(plot.left() + x, plot.bottom() + 1 - h, 1, h, color);
    }
  }
  painter.setPen(ink);
  painter.drawRect(plot.adjusted(-1, -1, 0, 0));
  // Axis labels: the first, middle and last k; the highest count.
  for (const std::size_t k : {first, first + values / 2, last - 1}) {
    const int x = plot.left() + static_cast<int>((static_cast<double>(k - first) + 0.5) * perValue);
    painter.drawText(QRect(x - 40, plot.bottom() + 3, 80, metrics.height()), Qt::AlignHCenter,
                     QString::number(k));
  }
  painter.drawText(
      QRect(plot.left(), plot.bottom() + 3 + metrics.height(), plot.width(), metrics.height()),
      Qt::AlignHCenter, QObject::tr("k"));
  const QRect labels(area.left(), plot.top() - metrics.height() / 2, plot.left() - area.left() - 4,
                     metrics.height());
  painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, Integer(highest));
  painter.drawText(labels.translated(0, plot.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("0"));
}

}  // namespace

DistributionChart::DistributionChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DistributionChart"));
  setMinimumSize(320, 160);
}

void DistributionChart::SetText(const QString& name, std::shared_ptr<const ReportSet> reports) {
  name_ = name;
  reports_ = std::move(reports);
  update();
}

void DistributionChart::Paint(QPainter& painter, const QRect& area) const {
  painter.fillRect(area, Qt::white);
  if (!reports_) {
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(area, Qt::AlignCenter, tr("Select a text to see its distributions."));
    return;
  }
  const QRect left(area.left(), area.top(), area.width() / 2, area.height());
  const QRect right(left.right() + 1, area.top(), area.width() - left.width(), area.height());
  PaintChart(painter, left, tr("Windows with k types: %1").arg(name_), reports_->typeDist.counts,
             QColor(0, 114, 178));
  PaintChart(painter, right, tr("Windows with k hapaxes: %1").arg(name_),
             reports_->hapaxDist.counts, QColor(213, 94, 0));
}

void DistributionChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect());
}

}  // namespace lexidrift
