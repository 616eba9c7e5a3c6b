#include "DriftPlot.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "PlotDrawing.h"

namespace lexidrift {

using plot::EnvelopeLines;
using plot::EnvelopePath;
using plot::Integer;
using plot::Ticks;
using plot::ValueScale;

namespace {

constexpr double kMinimumSpan = 4;  // word positions: a few windows fill the plot
constexpr double kMinimumValueSpan = 0.01;
constexpr int kMarkerSpacing = 6;  // pixels a window at least, for its values to be marked

}  // namespace

// What the last paint of the widget drew, for the readout: the series drawn a column at a time
// (the readout finds the column under the pointer again: a corpus's columns, kept, would take
// a hundred megabytes).
struct DriftPlot::Drawn {
  struct Series {
    std::size_t text;
    bool hapaxes;
  };
  QRect plot;
  View view;
  std::vector<Series> series;
  QRect legend;  // where the legend is drawn
};

DriftPlot::DriftPlot(QWidget* parent)
    : QWidget(parent), readoutBox_(new QLabel(this)), navigation_(this) {
  setObjectName(QStringLiteral("DriftPlot"));
  // The readout floats over the plot beside the pointer, like a tool tip: however many texts it
  // names, the plot keeps its size.
  readoutBox_->setObjectName(QStringLiteral("Readout"));
  readoutBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
  readoutBox_->setAutoFillBackground(true);
  readoutBox_->setForegroundRole(QPalette::ToolTipText);
  readoutBox_->setBackgroundRole(QPalette::ToolTipBase);
  readoutBox_->setPalette(QToolTip::palette());
  readoutBox_->setFrameShape(QFrame::Box);
  readoutBox_->setMargin(3);
  readoutBox_->setTextFormat(Qt::PlainText);
  readoutBox_->hide();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(240, 100);
  setAttribute(Qt::WA_OpaquePaintEvent);
  clickTimer_ = new QTimer(this);
  clickTimer_->setSingleShot(true);
  clickTimer_->setInterval(QApplication::doubleClickInterval());
  connect(clickTimer_, &QTimer::timeout, this, [this] {
    if (windowListener_) windowListener_(clicked_);
  });
}

DriftPlot::~DriftPlot() = default;

void DriftPlot::SetTexts(std::vector<PlottedText> texts) {
  // The values kept for the texts no longer drawn are given back.
  for (const PlottedText& old : texts_) {
    if (!old.reports) continue;
    if (std::none_of(texts.begin(), texts.end(),
                     [&](const PlottedText& text) { return text.reports == old.reports; })) {
      old.reports->typeSeries.ReleaseValues();
      old.reports->hapaxSeries.ReleaseValues();
    }
  }
  texts_ = std::move(texts);
  view_ = FullView();
  SetReadout({});
  update();
}

void DriftPlot::SetSeriesShown(bool types, bool hapaxes) {
  showTypes_ = types;
  showHapaxes_ = hapaxes;
  update();
}

void DriftPlot::SetRollingWidth(std::uint64_t width) {
  rollingWidth_ = width;
  update();
}

void DriftPlot::SetView(const View& view) {
  view_ = Clamped(view);
  update();
}

void DriftPlot::ShowAll() { SetView(FullView()); }

void DriftPlot::ZoomAt(double x, double factor) {
  View view = view_;
  view.x0 = x - (x - view.x0) / factor;
  view.x1 = x + (view.x1 - x) / factor;
  SetView(view);
}

void DriftPlot::SetReadoutListener(std::function<void(const QString&)> listener) {
  readoutListener_ = std::move(listener);
}

void DriftPlot::SetMessage(const QString& message) {
  message_ = message;
  update();
}

DriftPlot::View DriftPlot::FullView() const {
  View view{0, 1, 0, 1};
  bool any = false;
  for (const PlottedText& text : texts_) {
    if (!text.reports || text.reports->Trials() == 0) continue;
    // Window t (from 0) ends with word t + L.
    const double first = text.reports->lagSize - 0.5;
    const double last = static_cast<double>(text.reports->Trials() + text.reports->lagSize) - 0.5;
    view.x0 = any ? std::min(view.x0, first) : first;
    view.x1 = any ? std::max(view.x1, last) : last;
    any = true;
  }
  if (view.x1 - view.x0 < kMinimumSpan) view.x1 = view.x0 + kMinimumSpan;
  return view;
}

DriftPlot::View DriftPlot::Clamped(View view) const {
  const View full = FullView();
  const double span = std::clamp(view.x1 - view.x0, kMinimumSpan, full.x1 - full.x0);
  view.x0 = std::clamp(view.x0, full.x0, full.x1 - span);
  view.x1 = view.x0 + span;
  const double valueSpan = std::clamp(view.y1 - view.y0, kMinimumValueSpan, 1.0);
  view.y0 = std::clamp(view.y0, 0.0, 1.0 - valueSpan);
  view.y1 = view.y0 + valueSpan;
  return view;
}

QRect DriftPlot::PlotArea(const QRect& area) { return area.adjusted(58, 28, -16, -40); }

QString DriftPlot::Instead() const {
  if (!message_.isEmpty()) return message_;
  if (texts_.empty()) return tr("Select a text to see its drift.");
  const bool anyWindow = std::any_of(texts_.begin(), texts_.end(), [](const PlottedText& text) {
    return text.reports && text.reports->Trials() > 0;
  });
  if (anyWindow) return {};
  const PlottedText& text = texts_.front();
  const std::uint32_t lag = text.reports ? text.reports->lagSize : 0;
  return texts_.size() == 1
             ? tr("%1 has fewer words than L = %2: no window is full, so there is nothing to "
                  "draw.")
                   .arg(text.name)
                   .arg(lag)
             : tr("These texts have fewer words than L: no window is full, so there is nothing "
                  "to draw.");
}

void DriftPlot::Paint(QPainter& painter, const QRect& area) const {
  PaintInto(painter, area, nullptr);
}

void DriftPlot::PaintInto(QPainter& painter, const QRect& area, Drawn* drawn) const {
  painter.save();
  painter.fillRect(area, Qt::white);
  const QRect plot = PlotArea(area);
  const QFontMetrics metrics(painter.font());
  const QColor grid(225, 225, 225);
  const QColor ink(40, 40, 40);
  const ValueScale y{plot, view_.y0, view_.y1};
  const double span = view_.x1 - view_.x0;
  const double perColumn = span / std::max(plot.width(), 1);
  const auto xOf = [&](double position) { return plot.left() + (position - view_.x0) / perColumn; };

  // Grid and tick labels.
  painter.setPen(grid);
  const std::vector<double> xTicks = Ticks(view_.x0, view_.x1, std::max(2, plot.width() / 110));
  const std::vector<double> yTicks = Ticks(view_.y0, view_.y1, std::max(2, plot.height() / 50));
  for (const double tick : xTicks) {
    const int x = static_cast<int>(std::floor(xOf(tick)));
    painter.setPen(grid);
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(ink);
    const QString label = span < 20 && tick != std::round(tick) ? QString() : Integer(tick);
    painter.drawText(QRect(x - 60, plot.bottom() + 4, 120, metrics.height()), Qt::AlignHCenter,
                     label);
  }
  const int decimals = std::clamp(
      static_cast<int>(-std::floor(std::log10(std::max(1e-9, (view_.y1 - view_.y0) / 5)))), 1, 6);
  for (const double tick : yTicks) {
    const int row = static_cast<int>(std::floor(y(tick)));
    painter.setPen(grid);
    painter.drawLine(plot.left(), row, plot.right(), row);
    painter.setPen(ink);
    painter.drawText(QRect(area.left(), row - metrics.height() / 2, plot.left() - area.left() - 6,
                           metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(tick, 'f', decimals));
  }
  painter.setPen(ink);
  painter.drawText(
      QRect(plot.left(), area.bottom() - metrics.height() - 2, plot.width(), metrics.height()),
      Qt::AlignHCenter,
      metrics.elidedText(tr("Word position (the last word of each window)"), Qt::ElideRight,
                         plot.width()));
  painter.save();
  painter.translate(area.left() + metrics.height() / 2 + 2, plot.center().y());
  painter.rotate(-90);
  painter.drawText(
      QRect(-plot.height() / 2, -metrics.height() / 2, plot.height(), metrics.height()),
      Qt::AlignCenter,
      metrics.elidedText(showTypes_ && showHapaxes_ ? tr("Types / L, hapaxes / L")
                         : showHapaxes_             ? tr("Hapaxes / L")
                                                    : tr("Types / L"),
                         Qt::ElideRight, plot.height()));
  painter.restore();

  if (const QString instead = Instead(); !instead.isEmpty()) {
    painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, instead);
  } else {
    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t t = 0; t < texts_.size(); ++t) {
      const PlottedText& text = texts_[t];
      if (!text.reports) continue;
      const ReportSet& reports = *text.reports;
      const double lag = reports.lagSize;
      for (const bool hapaxes : {false, true}) {
        if (!(hapaxes ? showHapaxes_ : showTypes_)) continue;
        const SeriesSummary& series = hapaxes ? reports.hapaxSeries : reports.typeSeries;
        const QColor color = hapaxes ? text.hapaxColor : text.typeColor;
        // The text's mean over all windows: MATTR, or the moving hapax ratio.
        if (const auto mean = hapaxes ? reports.HapaxRatio() : reports.Mattr()) {
          painter.setPen(QPen(color, 1, Qt::DashLine));
          const int row = static_cast<int>(std::floor(y(*mean)));
          painter.drawLine(plot.left(), row, plot.right(), row);
        }
        // Window t ends with word t + L: the trials of the view.
        const double from = view_.x0 - lag;
        const double to = view_.x1 - lag;
        QPolygonF line;
        QPolygonF rolling;
        if (perColumn >= 1) {
          SeriesColumns columns = series.Columns(from, to, plot.width());
          QColor fill = color;
          fill.setAlpha(hapaxes ? 110 : 90);
          if (painter.paintEngine()->type() == QPaintEngine::Raster) {
            painter.setPen(QPen(fill, 1, Qt::SolidLine, Qt::SquareCap));
            painter.drawLines(EnvelopeLines(columns, plot.left(), lag, y));
          } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPath(EnvelopePath(columns, plot.left(), lag, y));
          }
          std::vector<double> means;
          if (rollingWidth_ > 0) means = series.RollingMeans(columns, rollingWidth_);
          for (std::size_t c = 0; c < columns.columns.size(); ++c) {
            const SeriesColumn& column = columns.columns[c];
            const double x = plot.left() + static_cast<double>(c) + 0.5;
            if (!column.Empty()) line << QPointF(x, y(column.mean / lag));
            if (!means.empty() && !std::isnan(means[c])) rolling << QPointF(x, y(means[c] / lag));
          }
          if (drawn) drawn->series.push_back({t, hapaxes});
        } else {
          // Fewer windows than columns: each window's own value, joined.
          const auto first = static_cast<std::uint64_t>(std::max(0.0, std::floor(from) - 1));
          const auto end = static_cast<std::uint64_t>(
              std::clamp(std::ceil(to) + 1, 0.0, static_cast<double>(series.Count())));
          SeriesColumns single;
          for (std::uint64_t w = first; w < end; ++w) single.columns.push_back({w, w + 1});
          const auto values = series.Values(first, end > first ? end - first : 0);
          std::vector<double> means;
          if (rollingWidth_ > 0) means = series.RollingMeans(single, rollingWidth_);
          for (std::size_t i = 0; i < values.size(); ++i) {
            const double x = xOf(static_cast<double>(first + i) + lag);
            line << QPointF(x, y(values[i] / lag));
            if (!means.empty() && !std::isnan(means[i])) rolling << QPointF(x, y(means[i] / lag));
          }
        }
        // A column's mean is a step of whole pixels: drawn aliased, a line of thousands of points
        // takes well under a millisecond, antialiased tens of them (each pixel row's crossings
        // sorted one by one). Single windows, a few hundred at most, are drawn smooth.
        // Texts of several runs: a line style and a marker a run.
        painter.setRenderHint(QPainter::Antialiasing, perColumn < 1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color.darker(hapaxes ? 115 : 125), 1, plot::RunLineStyle(text.runStyle),
                            Qt::FlatCap));
        painter.drawPolyline(line);
        if (perColumn * kMarkerSpacing <= 1) {
          painter.setPen(QPen(color.darker(hapaxes ? 115 : 125), 1));
          painter.setBrush(color);
          for (const QPointF& point : line) plot::DrawMarker(painter, point, text.runStyle);
          painter.setBrush(Qt::NoBrush);
        }
        if (!rolling.isEmpty()) {
          painter.setPen(QPen(color.darker(180), 2, plot::RunLineStyle(text.runStyle)));
          painter.drawPolyline(rolling);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
      }
    }
    painter.restore();

    // The legend, above the plot: each text's two colours and its name; for one text, what
    // each colour shows. Texts that do not fit are counted at its end; its tool tip names all.
    int x = plot.left();
    const int middle = plot.top() - 6 - metrics.height() / 2;
    const QRect legend(plot.left(), middle - metrics.height() / 2, plot.width(), metrics.height());
    const auto entry = [&](const QColor& color, const QString& label) {
      const int width = 16 + metrics.horizontalAdvance(label) + 14;
      painter.fillRect(x, middle - 4, 12, 8, color);
      painter.setPen(ink);
      painter.drawText(QRect(x + 16, middle - metrics.height() / 2, width, metrics.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, label);
      x += width;
    };
    const auto width = [&](const QString& label) {
      return 16 + metrics.horizontalAdvance(label) + 14;
    };
    if (texts_.size() == 1) {
      const PlottedText& text = texts_.front();
      if (showTypes_) entry(text.typeColor, tr("types (dashed: MATTR)"));
      if (showHapaxes_) entry(text.hapaxColor, tr("hapaxes (dashed: their mean)"));
      const int room = plot.right() - x - 30;
      if (room > 40) {
        entry(Qt::transparent, metrics.elidedText(text.name, Qt::ElideMiddle, room));
      }
    } else {
      for (std::size_t t = 0; t < texts_.size(); ++t) {
        const PlottedText& text = texts_[t];
        const QString name = metrics.elidedText(text.Named(QFileInfo(text.name).fileName()),
                                                Qt::ElideMiddle, text.run.isEmpty() ? 200 : 320);
        const std::size_t after = texts_.size() - t - 1;
        const QString more =
            tr("and %n more (point here for all)", nullptr, static_cast<int>(after + 1));
        // Room for this one, and for the note of those after it if it is not the last.
        const int need =
            6 + width(name) + (text.run.isEmpty() ? 0 : 22) +
            (after > 0
                 ? width(tr("and %n more (point here for all)", nullptr, static_cast<int>(after)))
                 : 0);
        if (x + need > plot.right() + 1 && t > 0) {
          entry(Qt::transparent, more);
          break;
        }
        painter.fillRect(x, middle - 4, 6, 8, showTypes_ ? text.typeColor : text.hapaxColor);
        x += 6;
        painter.fillRect(x, middle - 4, 12, 8, showHapaxes_ ? text.hapaxColor : text.typeColor);
        x += 16;
        if (!text.run.isEmpty()) {  // the run's line style
          plot::DrawLineSample(painter, x, middle, 18, text.typeColor.darker(125), text.runStyle);
          x += 22;
        }
        painter.setPen(ink);
        const int advance = metrics.horizontalAdvance(name);
        painter.drawText(QRect(x, middle - metrics.height() / 2, advance + 14, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x += advance + 14;
      }
    }
    if (drawn) drawn->legend = legend;
  }
  painter.setPen(ink);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot.adjusted(-1, -1, 0, 0));
  painter.restore();
  if (drawn) {
    drawn->plot = plot;
    drawn->view = view_;
  }
}

void DriftPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  auto drawn = std::make_unique<Drawn>();
  PaintInto(painter, rect(), drawn.get());
  drawn_ = std::move(drawn);
}

void DriftPlot::wheelEvent(QWheelEvent* event) {
  const auto factor = PlotNavigation::WheelFactor(*event);
  if (!factor) return;
  ZoomAt(PlotNavigation::XAt(view_, PlotArea(rect()), qRound(event->position().x())), *factor);
  UpdateReadout(event->position().toPoint());
  event->accept();
}

void DriftPlot::mousePressEvent(QMouseEvent* event) { navigation_.Press(*event, view_); }

void DriftPlot::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (const auto panned = navigation_.Move(at, PlotArea(rect()))) SetView(*panned);
  UpdateReadout(at);
}

void DriftPlot::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const PlotNavigation::Released released = navigation_.Release(at, PlotArea(rect()), view_);
  if (released.box) {
    SetView(*released.box);
  } else if (released.click) {
    if (const auto window = WindowAt(at)) {
      clicked_ = *window;  // a click: the words of the window there, unless a second follows
      clickTimer_->start();
    }
  }
}

void DriftPlot::mouseDoubleClickEvent(QMouseEvent*) {
  clickTimer_->stop();
  ShowAll();
}

void DriftPlot::leaveEvent(QEvent*) { SetReadout({}); }

bool DriftPlot::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
  }
  return QWidget::event(event);
}

QString DriftPlot::ToolTipAt(const QPoint& at) const {
  if (!drawn_ || !drawn_->legend.contains(at) || texts_.empty()) return {};
  QStringList lines;
  if (texts_.size() == 1) {
    lines << texts_.front().name;
  } else {
    const bool runs = std::any_of(texts_.begin(), texts_.end(),
                                  [](const PlottedText& text) { return !text.run.isEmpty(); });
    lines << (runs ? tr("%n texts: a colour a text (the lighter one: hapaxes), a line style a run "
                        "(solid, dotted, dash-dotted, dash-dot-dotted)",
                        nullptr, static_cast<int>(texts_.size()))
                   : tr("%n texts: a colour each (the lighter one: hapaxes)", nullptr,
                        static_cast<int>(texts_.size())));
    for (const PlottedText& text : texts_) lines << text.Named(text.name);
  }
  lines << (showTypes_ && showHapaxes_ ? tr("Dashed: MATTR and the mean of the hapaxes.")
            : showTypes_               ? tr("Dashed: MATTR.")
            : showHapaxes_             ? tr("Dashed: the mean of the hapaxes.")
                                       : QString());
  return lines.join(u'\n').trimmed();
}

void DriftPlot::keyPressEvent(QKeyEvent* event) {
  const double span = view_.x1 - view_.x0;
  const double middle = (view_.x0 + view_.x1) / 2;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(middle, 2);
      break;
    case Qt::Key_Minus:
      ZoomAt(middle, 0.5);
      break;
    case Qt::Key_Left:
      SetView({view_.x0 - span / 10, view_.x1 - span / 10, view_.y0, view_.y1});
      break;
    case Qt::Key_Right:
      SetView({view_.x0 + span / 10, view_.x1 + span / 10, view_.y0, view_.y1});
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (const auto window = WindowAt(readout_.isEmpty() ? PlotArea(rect()).center() : readoutAt_);
          window && windowListener_) {
        windowListener_(*window);
      }
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void DriftPlot::SetWindowListener(std::function<void(const TextWindow&)> listener) {
  windowListener_ = std::move(listener);
}

std::optional<DriftPlot::TextWindow> DriftPlot::WindowAt(const QPoint& at) const {
  const QRect plot = PlotArea(rect());
  if (!plot.contains(at) || !message_.isEmpty()) return {};
  const double position = std::round(PlotNavigation::XAt(view_, plot, at.x()));
  const double value = PlotNavigation::YAt(view_, plot, at.y());
  std::optional<TextWindow> nearest;
  double distance = 0;
  for (std::size_t t = 0; t < texts_.size(); ++t) {
    if (!texts_[t].reports || texts_[t].reports->Trials() == 0) continue;
    const ReportSet& reports = *texts_[t].reports;
    const double last = static_cast<double>(reports.Trials() - 1);
    const auto trial =
        static_cast<std::uint64_t>(std::clamp(position - reports.lagSize, 0.0, last));
    for (const bool hapaxes : {false, true}) {
      if (!(hapaxes ? showHapaxes_ : showTypes_)) continue;
      const auto values = (hapaxes ? reports.hapaxSeries : reports.typeSeries).Values(trial, 1);
      if (values.empty()) continue;
      const double d = std::abs(static_cast<double>(values[0]) / reports.lagSize - value);
      if (!nearest || d < distance) {
        nearest = TextWindow{t, trial};
        distance = d;
      }
    }
  }
  return nearest;
}

void DriftPlot::UpdateReadout(const QPoint& at) {
  readoutAt_ = at;
  if (!drawn_ || !drawn_->plot.contains(at) || !message_.isEmpty()) {
    SetReadout({});
    return;
  }
  const QRect& plot = drawn_->plot;
  const View& view = drawn_->view;
  const double perColumn = (view.x1 - view.x0) / plot.width();
  QStringList lines;
  if (perColumn >= 1) {
    // The windows of the column under the pointer, as drawn.
    const int column = at.x() - plot.left();
    for (std::size_t t = 0; t < texts_.size(); ++t) {
      QStringList parts;
      QString words;
      for (const Drawn::Series& series : drawn_->series) {
        if (series.text != t) continue;
        const ReportSet& reports = *texts_[t].reports;
        const std::uint32_t lag = reports.lagSize;
        const SeriesColumn c = (series.hapaxes ? reports.hapaxSeries : reports.typeSeries)
                                   .ColumnAt(view.x0 - lag, view.x1 - lag, plot.width(), column);
        if (c.Empty()) continue;
        words = c.end - c.first == 1
                    ? tr("word %1").arg(Integer(static_cast<double>(c.first + lag)))
                    : tr("words %1-%2 (%3 windows)")
                          .arg(Integer(static_cast<double>(c.first + lag)),
                               Integer(static_cast<double>(c.end - 1 + lag)),
                               Integer(static_cast<double>(c.end - c.first)));
        parts << tr("%1 %2-%3, mean %4")
                     .arg(series.hapaxes ? tr("hapaxes") : tr("types"))
                     .arg(c.min)
                     .arg(c.max)
                     .arg(c.mean, 0, 'f', 2);
      }
      if (!parts.isEmpty()) {
        lines << texts_[t].Named(texts_[t].name) + ": " + words + ": " + parts.join("; ");
      }
    }
  } else {
    // The window that ends nearest the pointer, in each text.
    const double position = std::round(view.x0 + (at.x() - plot.left() + 0.5) * perColumn);
    for (const PlottedText& text : texts_) {
      if (!text.reports) continue;
      const ReportSet& reports = *text.reports;
      const double trial = position - reports.lagSize;
      if (trial < 0 || trial >= static_cast<double>(reports.Trials())) continue;
      const auto t = static_cast<std::uint64_t>(trial);
      QStringList parts;
      for (const bool hapaxes : {false, true}) {
        if (!(hapaxes ? showHapaxes_ : showTypes_)) continue;
        const auto values = (hapaxes ? reports.hapaxSeries : reports.typeSeries).Values(t, 1);
        if (values.empty()) continue;
        parts << tr("%1 %2 (%3)")
                     .arg(hapaxes ? tr("hapaxes") : tr("types"))
                     .arg(values[0])
                     .arg(static_cast<double>(values[0]) / reports.lagSize, 0, 'f', 4);
      }
      lines << tr("%1: word %2 (window %3 of %4): %5")
                   .arg(text.Named(text.name), Integer(position),
                        Integer(static_cast<double>(t + 1)),
                        Integer(static_cast<double>(reports.Trials())), parts.join("; "));
    }
  }
  SetReadout(lines.join('\n'), at);
}

void DriftPlot::SetReadout(const QString& readout, const QPoint& at) {
  if (readout != readout_) {
    readout_ = readout;
    // As many lines as fit in the plot's height; the texts past them are counted.
    QStringList lines = readout.split(u'\n');
    const int lineHeight = readoutBox_->fontMetrics().lineSpacing();
    const int room = std::max(1, (height() - 2 * readoutBox_->margin() - 8) / lineHeight);
    if (lines.size() > room) {
      const auto more = lines.size() - (room - 1);
      lines.resize(room - 1);
      lines << tr("... and %n texts more", nullptr, static_cast<int>(more));
    }
    readoutBox_->setText(lines.join(u'\n'));
    readoutBox_->adjustSize();
    if (readoutListener_) readoutListener_(readout_);
  }
  if (readout_.isEmpty()) {
    readoutBox_->hide();
    return;
  }
  PlaceReadoutBox(at);
  readoutBox_->show();
  readoutBox_->raise();
}

void DriftPlot::PlaceReadoutBox(const QPoint& at) {
  // Below and to the right of the pointer, or where that would leave the widget, to its left
  // or above it; never under the pointer itself.
  const QSize box = readoutBox_->size().boundedTo(size());
  constexpr int kGap = 16;
  int x = at.x() + kGap;
  if (x + box.width() > width()) x = at.x() - kGap - box.width();
  if (x < 0) x = std::max(0, width() - box.width());
  int y = at.y() + kGap;
  if (y + box.height() > height()) y = at.y() - kGap - box.height();
  if (y < 0) y = std::max(0, height() - box.height());
  readoutBox_->setGeometry(QRect(QPoint(x, y), box));
}

}  // namespace lexidrift
