/*
 * Draws the growth curves of the chosen texts, with axes, legend and mouse navigation, from one
 * piece of shared state: the view, a window of token positions and type counts. SetTexts stores
 * the texts that have a curve and resets the view; wheel, drag and double click compute a new one,
 * which goes through SetView and so through the clamp before a repaint. Paint reads that state
 * without changing it, so the same routine serves the widget and any other painter. While Message
 * returns text, that text takes the place of curves and legend.
 */
#include "GrowthPlot.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "PlotDrawing.h"

namespace lexidrift {

namespace {

// The smallest extents a view may have. An empty plot gets exactly these as its full view, so the
// spans Paint divides by stay above zero.
constexpr double kMinimumSpan = 4;  // token positions
constexpr double kMinimumValueSpan = 2;
constexpr int kMarkerSpacing = 6;  // pixels a line at least, for its values to be marked

}  // namespace

GrowthPlot::GrowthPlot(QWidget* parent) : QWidget(parent), navigation_(this) {
  setObjectName(QStringLiteral("GrowthPlot"));
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(240, 100);
  // Qt does not erase the background under this attribute, so Paint has to cover the whole area
  // itself, which its white fill does first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

GrowthPlot::~GrowthPlot() = default;

void GrowthPlot::SetTexts(std::vector<PlottedText> texts) {
  texts_.clear();
  withoutCurve_ = 0;
  for (PlottedText& text : texts) {
    // The only gate into texts_: FullView and Paint dereference reports and growth unchecked and
    // rely on it.
    if (text.reports && text.reports->growth) {
      texts_.push_back(std::move(text));
    } else {
      ++withoutCurve_;
    }
  }
  // Must follow the loop, as FullView measures the texts just stored. An earlier zoom is dropped.
  view_ = FullView();
  update();
}

void GrowthPlot::SetView(const View& view) {
  view_ = Clamped(view);
  update();
}

void GrowthPlot::ShowAll() { SetView(FullView()); }

// Both edges move towards x in the same ratio, so x keeps its place on screen: view 0 to 200, x =
// 100, factor 2 gives 50 to 150. At the limits the clamp may shift it. The factor must not be
// zero.
void GrowthPlot::ZoomAt(double x, double factor) {
  View view = view_;
  view.x0 = x - (x - view.x0) / factor;
  view.x1 = x + (view.x1 - x) / factor;
  SetView(view);
}

void GrowthPlot::SetMessage(const QString& message) {
  message_ = message;
  update();
}

QString GrowthPlot::Message() const {
  // A set message wins even over loaded texts and stays until an empty one is set; SetTexts does
  // not clear it. Texts without a curve are mentioned only if no text has one.
  if (!message_.isEmpty()) return message_;
  if (!texts_.empty()) return {};
  if (withoutCurve_ > 0) {
    return tr(
        "No growth curve: its report (NAME_L_LXGROWTH.txt) is written by a run with "
        "\"Growth curve\" checked, or by lexidrift-batch --growth.");
  }
  return tr("Select a text to see its growth curve.");
}

GrowthPlot::View GrowthPlot::FullView() const {
  View view{0, kMinimumSpan, 0, kMinimumValueSpan};
  for (const PlottedText& text : texts_) {
    const GrowthCurve& curve = *text.reports->growth;
    // The last line's token position, plus half a token so that its point is not on the very edge:
    // 1000 lines of step 1 end at 1000.5.
    const double last = static_cast<double>(curve.series.Count() * curve.step) + 0.5;
    view.x1 = std::max(view.x1, last);
    // Headroom above the highest curve, rounded up to a whole number: most = 50 gives 53.5, so 54.
    view.y1 = std::max(view.y1, std::ceil(curve.most * 1.05 + 1));
  }
  return view;
}

// Limits the span first, then slides the window inside the full view, so panning past an edge
// stops there without changing the zoom: -20 to 80 becomes 0 to 100. The order matters, as the
// upper bound for x0 depends on the limited span.
GrowthPlot::View GrowthPlot::Clamped(View view) const {
  const View full = FullView();
  const double span = std::clamp(view.x1 - view.x0, kMinimumSpan, full.x1 - full.x0);
  view.x0 = std::clamp(view.x0, full.x0, full.x1 - span);
  view.x1 = view.x0 + span;
  const double valueSpan = std::clamp(view.y1 - view.y0, kMinimumValueSpan, full.y1);
  view.y0 = std::clamp(view.y0, 0.0, full.y1 - valueSpan);
  view.y1 = view.y0 + valueSpan;
  return view;
}

void GrowthPlot::Paint(QPainter& painter, const QRect& area) const {
  painter.save();
  painter.fillRect(area, Qt::white);
  const QRect plot = PlotArea(area);
  const QFontMetrics metrics(painter.font());
  const QColor grid(225, 225, 225);
  const QColor ink(40, 40, 40);
  const plot::ValueScale y{plot, view_.y0, view_.y1};
  const double span = view_.x1 - view_.x0;
  // Tokens per pixel column, which later decides how curves are drawn. The minimum of 1 avoids
  // dividing by zero in a very narrow area.
  const double perColumn = span / std::max(plot.width(), 1);
  const auto xOf = [&](double position) { return plot.left() + (position - view_.x0) / perColumn; };

  for (const double tick : plot::Ticks(view_.x0, view_.x1, std::max(2, plot.width() / 110))) {
    const int x = static_cast<int>(std::floor(xOf(tick)));
    painter.setPen(grid);
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(ink);
    // Close up, ticks can fall between whole tokens; these keep their grid line but get no number,
    // since a rounded one would mislead.
    const QString label = span < 20 && tick != std::round(tick) ? QString() : plot::Integer(tick);
    painter.drawText(QRect(x - 60, plot.bottom() + 4, 120, metrics.height()), Qt::AlignHCenter,
                     label);
  }
  for (const double tick : plot::Ticks(view_.y0, view_.y1, std::max(2, plot.height() / 50))) {
    const int row = static_cast<int>(std::floor(y(tick)));
    painter.setPen(grid);
    painter.drawLine(plot.left(), row, plot.right(), row);
    painter.setPen(ink);
    painter.drawText(QRect(area.left(), row - metrics.height() / 2, plot.left() - area.left() - 6,
                           metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     tick == std::round(tick) ? plot::Integer(tick) : QString());
  }
  painter.setPen(ink);
  painter.drawText(
      QRect(plot.left(), area.bottom() - metrics.height() - 2, plot.width(), metrics.height()),
      Qt::AlignHCenter, tr("Tokens read"));
  painter.save();
  // The origin moves to the label's centre before the turn, so the rectangle is centred on zero
  // and its width runs along the plot's height.
  painter.translate(area.left() + metrics.height() / 2 + 2, plot.center().y());
  painter.rotate(-90);
  painter.drawText(
      QRect(-plot.height() / 2, -metrics.height() / 2, plot.height(), metrics.height()),
      Qt::AlignCenter, tr("Types so far"));
  painter.restore();

  const QString message = Message();
  if (!message.isEmpty()) {
    painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, message);
    // Balances the save at the top, as this path skips the final restore.
    painter.restore();
    return;
  }
  painter.save();
  // Lines reach past the view to their neighbours and markers have a size; the clip cuts both at
  // the axes.
  painter.setClipRect(plot);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Curves whose report changed on disk since it was read: named instead of drawn.
  QStringList unreadable;
  for (const PlottedText& text : texts_) {
    const GrowthCurve& curve = *text.reports->growth;
    try {
      const double step = static_cast<double>(curve.step);
      // Line i holds the types after token (i + 1) step: the lines of the view.
      const double from = view_.x0 / step - 1;
      const double to = view_.x1 / step - 1;
      QPolygonF line;
      // At least one line per column on average: 8000 tokens over 800 columns is 10 per column, so
      // step 1 takes this branch and step 25 the other.
      if (perColumn >= step) {
        const SeriesColumns columns = curve.series.Columns(from, to, plot.width());
        QColor fill = text.typeColor;
        fill.setAlpha(90);
        if (painter.paintEngine()->type() == QPaintEngine::Raster) {
          painter.setPen(QPen(fill, 1, Qt::SolidLine, Qt::SquareCap));
          painter.drawLines(plot::EnvelopeLines(columns, plot.left(), 1.0, y));
        } else {
          painter.setPen(Qt::NoPen);
          painter.setBrush(fill);
          painter.drawPath(plot::EnvelopePath(columns, plot.left(), 1.0, y));
        }
        // The mean line runs through column centres; empty columns add no point, so the line
        // bridges them.
        for (std::size_t c = 0; c < columns.columns.size(); ++c) {
          const SeriesColumn& column = columns.columns[c];
          if (!column.Empty()) {
            line << QPointF(plot.left() + static_cast<double>(c) + 0.5, y(column.mean));
          }
        }
      } else {
        // Fewer lines than columns: each line's own value, joined.
        const auto first = static_cast<std::uint64_t>(std::max(0.0, std::floor(from) - 1));
        const auto end = static_cast<std::uint64_t>(
            std::clamp(std::ceil(to) + 1, 0.0, static_cast<double>(curve.series.Count())));
        // An end at or before first asks for zero values; the unsigned subtraction would otherwise
        // wrap round.
        const auto values = curve.series.Values(first, end > first ? end - first : 0);
        for (std::size_t i = 0; i < values.size(); ++i) {
          line << QPointF(xOf((static_cast<double>(first + i) + 1) * step), y(values[i]));
        }
      }
      painter.setRenderHint(QPainter::Antialiasing, perColumn < step);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(
          QPen(text.typeColor.darker(125), 1, plot::RunLineStyle(text.runStyle), Qt::FlatCap));
      painter.drawPolyline(line);
      // True once neighbouring lines are at least kMarkerSpacing pixels apart: with step 1 and 0.1
      // tokens per pixel they are 10 apart, so each value gets a marker.
      if (perColumn * kMarkerSpacing <= step) {
        painter.setPen(QPen(text.typeColor.darker(125), 1));
        painter.setBrush(text.typeColor);
        for (const QPointF& point : line) plot::DrawMarker(painter, point, text.runStyle);
        painter.setBrush(Qt::NoBrush);
      }
      painter.setRenderHint(QPainter::Antialiasing, false);
    } catch (const std::exception&) {
      // The exception may have skipped the reset above; the next text must start with the same
      // hint. The loop goes on, so one failing text does not stop the others.
      painter.setRenderHint(QPainter::Antialiasing, false);
      unreadable << text.Named(text.name);
    }
  }
  painter.restore();
  if (!unreadable.isEmpty()) {
    painter.setPen(QColor(180, 0, 0));
    painter.drawText(plot.adjusted(6, 4, -6, -4),
                     Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     tr("Not drawn: the growth reports of %1 have changed since they were read.")
                         .arg(unreadable.join(QStringLiteral(", "))));
  }

  // The legend, above the plot: each text's colour and its name.
  int x = plot.left();
  const int middle = plot.top() - 6 - metrics.height() / 2;
  for (const PlottedText& text : texts_) {
    const QString name =
        metrics.elidedText(text.Named(text.name), Qt::ElideLeft, text.run.isEmpty() ? 260 : 380);
    const int sample = text.run.isEmpty() ? 0 : 22;  // the run's line style
    // Swatch and gap, line sample if any, name, then space before the next entry: a 100 pixel name
    // takes 130, or 152 with a run.
    const int width = 16 + sample + metrics.horizontalAdvance(name) + 14;
    // Entries that no longer fit are left out, along with those after them, but the first is drawn
    // however narrow the plot.
    if (x + width > plot.right() && x > plot.left()) break;
    painter.fillRect(x, middle - 4, 12, 8, text.typeColor);
    if (sample > 0) {
      plot::DrawLineSample(painter, x + 16, middle, 18, text.typeColor.darker(125), text.runStyle);
    }
    painter.setPen(ink);
    painter.drawText(QRect(x + 16 + sample, middle - metrics.height() / 2, width, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    x += width;
  }
  painter.restore();
}

void GrowthPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, rect());
}

void GrowthPlot::wheelEvent(QWheelEvent* event) {
  const auto factor = PlotNavigation::WheelFactor(*event);
  if (!factor) return;
  // Uses the same plot area as Paint, so the zoom centres on the token position drawn under the
  // pointer.
  ZoomAt(PlotNavigation::XAt(view_, PlotArea(rect()), qRound(event->position().x())), *factor);
  event->accept();
}

void GrowthPlot::mousePressEvent(QMouseEvent* event) { navigation_.Press(*event, view_); }

void GrowthPlot::mouseMoveEvent(QMouseEvent* event) {
  if (const auto panned = navigation_.Move(event->position().toPoint(), PlotArea(rect()))) {
    SetView(*panned);
  }
}

void GrowthPlot::mouseReleaseEvent(QMouseEvent* event) {
  const auto released = navigation_.Release(event->position().toPoint(), PlotArea(rect()), view_);
  if (released.box) SetView(*released.box);
}

void GrowthPlot::mouseDoubleClickEvent(QMouseEvent*) { ShowAll(); }

}  // namespace lexidrift
