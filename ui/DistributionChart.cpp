/*
 * Draws two charts side by side, of how many windows have k types and how many have k hapaxes, and
 * shows the figures under the pointer in a label. SetTexts stores the texts and asks for a
 * repaint; Paint then splits its area in two, has Layout choose the plot rectangle and range of k
 * for each half, and draws with PaintChart. ReadoutAt computes the same halves and layout again
 * from the widget's rectangle and font, so the two paths must stay in step for the readout to name
 * the k that is drawn under the pointer.
 */
#include "DistributionChart.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "PlotDrawing.h"

namespace lexidrift {

namespace {

// The cast picks one overload of toString whatever type uint64_t is on the platform. English
// grouping gives 1,234,567, the form Layout reserves its left margin for.
QString Integer(std::uint64_t value) {
  return QLocale(QLocale::English).toString(static_cast<qulonglong>(value));
}

// Returns a reference into the text's reports, which must not be null; SetTexts drops the texts
// that have none.
const std::vector<std::uint64_t>& CountsOf(const PlottedText& text, bool hapaxes) {
  return hapaxes ? text.reports->hapaxDist.counts : text.reports->typeDist.counts;
}

// Where one chart goes in `area`, and which values of k it shows: those that occur in any text,
// with one on either side.
struct Chart {
  QRect area;
  QRect plot;
  // The range shown is half-open, first to last, and is meaningful only when `any` is true.
  std::size_t first = 0;
  std::size_t last = 0;  // one past the last
  bool any = false;      // some text has a window
  double perValue = 1;   // pixels a value of k

  // The k of pixel column x of the plot.
  std::size_t KAt(int x) const {
    // x is in the same coordinates as `plot` and must not lie left of it, as a negative offset
    // can't become a size_t. With the plot at 80, 4 pixels a value and first 10, x = 91 gives 10 +
    // floor(11 / 4) = 12.
    return first + static_cast<std::size_t>(std::floor((x - plot.left()) / perValue));
  }
};

Chart Layout(const QRect& area, const QFontMetrics& metrics, const std::vector<PlottedText>& texts,
             bool hapaxes) {
  Chart chart;
  chart.area = area;
  // The margins hold the labels: a nine-digit count on the left, the title above, and two lines
  // below for the values of k and the axis caption.
  chart.plot = area.adjusted(metrics.horizontalAdvance(QStringLiteral("000,000,000")) + 8,
                             metrics.height() + 10, -10, -2 * metrics.height() - 8);
  // One range covers all the texts, so that their lines share an axis. SIZE_MAX stands for no
  // count above zero found yet.
  std::size_t first = SIZE_MAX;
  std::size_t last = 0;
  std::size_t size = 0;
  for (const PlottedText& text : texts) {
    const std::vector<std::uint64_t>& counts = CountsOf(text, hapaxes);
    size = std::max(size, counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
      if (counts[k] == 0) continue;
      first = std::min(first, k);
      last = std::max(last, k + 1);
    }
  }
  chart.any = first != SIZE_MAX;
  // Leaving here keeps the division below from meeting an empty range.
  if (!chart.any) return chart;
  chart.first = first > 0 ? first - 1 : 0;
  // Counts above zero at k = 5 to 9 in a list of 20 give first 4 and last 11, so seven values are
  // shown. The cap at the longest list means no empty value is added on the right when the last
  // entry itself is in use.
  chart.last = std::min(size, last + 1);
  chart.perValue = static_cast<double>(std::max(chart.plot.width(), 1)) /
                   static_cast<double>(chart.last - chart.first);
  return chart;
}

// The greatest count of `counts` over the values of k in pixel column x.
std::uint64_t MostAt(const Chart& chart, const std::vector<std::uint64_t>& counts, int x) {
  // Here x counts from the plot's left edge, unlike in KAt. At half a pixel a value, column 3
  // covers the values first + 6 and first + 7; taking the greater keeps a narrow peak from
  // vanishing between columns.
  const auto from = chart.first + static_cast<std::size_t>(std::floor(x / chart.perValue));
  const auto to = std::min(
      chart.last, chart.first + static_cast<std::size_t>(std::ceil((x + 1) / chart.perValue)));
  std::uint64_t most = 0;
  // Lists differ in length between texts; past the end of a shorter one the result is 0.
  for (std::size_t k = from; k < std::min(to, counts.size()); ++k) most = std::max(most, counts[k]);
  return most;
}

void PaintChart(QPainter& painter, const Chart& chart, const QString& title,
                const std::vector<PlottedText>& texts, bool hapaxes) {
  const QFontMetrics metrics(painter.font());
  const QColor ink(40, 40, 40);
  const QRect& plot = chart.plot;
  painter.setPen(ink);
  painter.drawText(
      QRect(chart.area.left(), chart.area.top() + 2, chart.area.width(), metrics.height()),
      Qt::AlignHCenter, metrics.elidedText(title, Qt::ElideMiddle, chart.area.width()));
  // A plot this small gets its title and nothing else.
  if (plot.width() < 10 || plot.height() < 10) return;
  if (!chart.any) {
    painter.drawText(plot, Qt::AlignCenter, QObject::tr("No windows"));
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));
    return;
  }
  const bool one = texts.size() == 1;
  // One text: its counts; several: each text's share of its own windows.
  const auto valueOf = [&](const PlottedText& text, std::uint64_t count) {
    // A text without windows is divided by 1 instead of 0, which leaves its share at 0.
    return one ? static_cast<double>(count)
               : static_cast<double>(count) /
                     static_cast<double>(std::max<std::uint64_t>(text.reports->Trials(), 1));
  };
  // The scale is common to all the texts, so the heights of their lines can be compared.
  double highest = 0;
  for (const PlottedText& text : texts) {
    const std::vector<std::uint64_t>& counts = CountsOf(text, hapaxes);
    for (std::size_t k = chart.first; k < std::min(chart.last, counts.size()); ++k) {
      highest = std::max(highest, valueOf(text, counts[k]));
    }
  }
  if (highest <= 0) highest = 1;
  const auto height = [&](double value) {
    return static_cast<int>(std::lround(value / highest * plot.height()));
  };
  if (one) {
    const PlottedText& text = texts.front();
    const QColor color = hapaxes ? text.hapaxColor : text.typeColor;
    const std::vector<std::uint64_t>& counts = CountsOf(text, hapaxes);
    // Bars need at least 3 pixels a value; below that, each pixel column is filled to the greatest
    // count it covers. A bar's right edge is computed just as the next one's left edge, so at 3.5
    // pixels the edges fall at 0, 3, 7 and 10 with no hole or overlap.
    if (chart.perValue >= 3) {
      const int gap = chart.perValue >= 6 ? 1 : 0;
      for (std::size_t k = chart.first; k < std::min(chart.last, counts.size()); ++k) {
        const auto offset = static_cast<double>(k - chart.first);
        const int left = plot.left() + static_cast<int>(std::floor(offset * chart.perValue));
        const int right = plot.left() + static_cast<int>(std::floor((offset + 1) * chart.perValue));
        const int h = height(valueOf(text, counts[k]));
        // QRect's bottom() is the last row inside the rectangle, so the added 1 makes the bar
        // stand on that row.
        painter.fillRect(left + gap, plot.bottom() + 1 - h, right - left - 2 * gap, h, color);
      }
    } else {
      for (int x = 0; x < plot.width(); ++x) {
        const int h = height(valueOf(text, MostAt(chart, counts, x)));
        painter.fillRect(plot.left() + x, plot.bottom() + 1 - h, 1, h, color);
      }
    }
  } else {
    // The clip must be undone before the border and axis labels are drawn, since they lie outside
    // the plot.
    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const PlottedText& text : texts) {
      const std::vector<std::uint64_t>& counts = CountsOf(text, hapaxes);
      QPolygonF line;
      for (int x = 0; x < plot.width(); ++x) {
        // The half pixel puts each point at the middle of its column.
        line << QPointF(plot.left() + x + 0.5,
                        plot.bottom() + 1 - height(valueOf(text, MostAt(chart, counts, x))));
      }
      // Both charts use typeColor when several texts are shown, so a text has the same colour and
      // line style in each; hapaxColor serves the single-text bars.
      painter.setPen(QPen(text.typeColor, 1.5, plot::RunLineStyle(text.runStyle), Qt::FlatCap));
      painter.drawPolyline(line);
    }
    painter.restore();
  }
  painter.setPen(ink);
  painter.drawRect(plot.adjusted(-1, -1, 0, 0));
  // Axis labels: the first, middle and last k; the highest value.
  const std::size_t values = chart.last - chart.first;
  // For the range 4 to 11 the labels are 4, 7 and 10, each centred under the middle of its value's
  // span.
  for (const std::size_t k : {chart.first, chart.first + values / 2, chart.last - 1}) {
    const int x = plot.left() +
                  static_cast<int>((static_cast<double>(k - chart.first) + 0.5) * chart.perValue);
    painter.drawText(QRect(x - 40, plot.bottom() + 3, 80, metrics.height()), Qt::AlignHCenter,
                     QString::number(k));
  }
  painter.drawText(
      QRect(plot.left(), plot.bottom() + 3 + metrics.height(), plot.width(), metrics.height()),
      Qt::AlignHCenter,
      one ? QObject::tr("k") : QObject::tr("k (lines: each text's share of its windows)"));
  // Centred on the plot's top edge for the highest value; moved down by the plot's height, the
  // same box labels the base line with 0.
  const QRect labels(chart.area.left(), plot.top() - metrics.height() / 2,
                     plot.left() - chart.area.left() - 4, metrics.height());
  painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter,
                   one ? Integer(static_cast<std::uint64_t>(highest))
                       : QStringLiteral("%1%").arg(highest * 100, 0, 'f', 1));
  painter.drawText(labels.translated(0, plot.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("0"));
}

// The two halves of `area`: types on the left, hapaxes on the right.
std::pair<QRect, QRect> Halves(const QRect& area) {
  // An odd width gives its spare pixel to the right half: 301 splits into 150 and 151.
  const QRect left(area.left(), area.top(), area.width() / 2, area.height());
  return {left, QRect(left.right() + 1, area.top(), area.width() - left.width(), area.height())};
}

}  // namespace

DistributionChart::DistributionChart(QWidget* parent)
    : QWidget(parent), readoutBox_(new QLabel(this)) {
  setObjectName(QStringLiteral("DistributionChart"));
  setMinimumSize(240, 100);
  // Without tracking, move events would come only while a mouse button is held.
  setMouseTracking(true);
  readoutBox_->setObjectName(QStringLiteral("DistributionReadout"));
  // The label must not take the mouse itself, or moving onto it would count as leaving the chart
  // and hide it.
  readoutBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
  readoutBox_->setAutoFillBackground(true);
  readoutBox_->setForegroundRole(QPalette::ToolTipText);
  readoutBox_->setBackgroundRole(QPalette::ToolTipBase);
  readoutBox_->setPalette(QToolTip::palette());
  readoutBox_->setFrameShape(QFrame::Box);
  readoutBox_->setMargin(3);
  // Text names are shown as they are, even if they contain characters that look like markup.
  readoutBox_->setTextFormat(Qt::PlainText);
  readoutBox_->hide();
}

void DistributionChart::SetTexts(std::vector<PlottedText> texts) {
  // Everything below reads `reports` without a check and relies on this. The readout is hidden
  // because its figures belong to the previous texts.
  std::erase_if(texts, [](const PlottedText& text) { return !text.reports; });
  texts_ = std::move(texts);
  readoutBox_->hide();
  update();
}

void DistributionChart::SetMessage(const QString& message) {
  // Shown only while there are no texts; an empty message brings back the default hint.
  message_ = message;
  update();
}

void DistributionChart::Paint(QPainter& painter, const QRect& area) const {
  painter.fillRect(area, Qt::white);
  if (texts_.empty()) {
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     message_.isEmpty() ? tr("Select a text to see its distributions.") : message_);
    return;
  }
  const QFontMetrics metrics(painter.font());
  const auto [left, right] = Halves(area);
  const QString name =
      texts_.size() == 1 ? texts_.front().name : tr("%n texts", nullptr, int(texts_.size()));
  PaintChart(painter, Layout(left, metrics, texts_, false),
             tr("Windows with k types: %1").arg(name), texts_, false);
  PaintChart(painter, Layout(right, metrics, texts_, true),
             tr("Windows with k hapaxes: %1").arg(name), texts_, true);
}

QString DistributionChart::ReadoutAt(const QPoint& at) const {
  if (texts_.empty()) return {};
  const auto [left, right] = Halves(rect());
  const bool hapaxes = right.contains(at);
  const Chart chart = Layout(hapaxes ? right : left, fontMetrics(), texts_, hapaxes);
  // Being inside the plot also meets KAt's condition that x is not left of it.
  if (!chart.any || !chart.plot.contains(at)) return {};
  const std::size_t k = chart.KAt(at.x());
  if (k >= chart.last) return {};
  QStringList lines{hapaxes ? tr("k = %1 hapaxes").arg(k) : tr("k = %1 types").arg(k)};
  for (const PlottedText& text : texts_) {
    const std::vector<std::uint64_t>& counts = CountsOf(text, hapaxes);
    // A k past the end of this text's list occurs in none of its windows.
    const std::uint64_t count = k < counts.size() ? counts[k] : 0;
    const std::uint64_t trials = text.reports->Trials();
    // 25 of 2,000 windows give 1.25%; a text without windows gives 0.
    const double share = trials > 0 ? 100.0 * static_cast<double>(count) / trials : 0;
    lines << tr("%1: %2 of %3 windows (%4%)")
                 .arg(text.Named(QFileInfo(text.name).fileName()), Integer(count), Integer(trials))
                 .arg(share, 0, 'f', 2);
  }
  return lines.join(u'\n');
}

void DistributionChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect());
}

void DistributionChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  QString readout = ReadoutAt(at);
  if (readout.isEmpty()) {
    readoutBox_->hide();
    return;
  }
  // As many lines as fit, then how many texts more.
  QStringList lines = readout.split(u'\n');
  // At least two lines, so that the heading and the closing count remain even in a very low chart.
  const int room =
      std::max(2, (height() - 14) / std::max(readoutBox_->fontMetrics().lineSpacing(), 1));
  if (lines.size() > room) {
    // The closing line takes one of the places. With 10 lines (a heading and 9 texts) and room for
    // 6, the heading and 4 texts stay and the last line reports 10 - 5 = 5 more.
    const auto more = lines.size() - (room - 1);
    lines.resize(room - 1);
    lines << tr("... and %n texts more", nullptr, static_cast<int>(more));
  }
  readoutBox_->setText(lines.join(u'\n'));
  readoutBox_->adjustSize();
  // Read after adjustSize, which fits the label to its new text, and limited to the chart's own
  // size.
  const QSize box = readoutBox_->size().boundedTo(size());
  constexpr int kGap = 16;
  // Right of the pointer if it fits, else left of it, else against the chart's right edge. In a
  // chart 400 wide, a box of 150 at x = 300 would end at 466, so it goes to 300 - 16 - 150 = 134.
  // The height is handled likewise.
  int x = at.x() + kGap;
  if (x + box.width() > width()) x = at.x() - kGap - box.width();
  if (x < 0) x = std::max(0, width() - box.width());
  int y = at.y() + kGap;
  if (y + box.height() > height()) y = at.y() - kGap - box.height();
  if (y < 0) y = std::max(0, height() - box.height());
  readoutBox_->setGeometry(QRect(QPoint(x, y), box));
  readoutBox_->show();
  readoutBox_->raise();
}

// No move event follows once the pointer is outside, so the readout would otherwise stay up.
void DistributionChart::leaveEvent(QEvent*) { readoutBox_->hide(); }

}  // namespace lexidrift
