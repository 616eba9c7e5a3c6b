#include "DriftPlot.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVarLengthArray>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "PlotDrawing.h"
#include "lexidrift/UsableCores.h"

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

// A window's value read back from its report; nothing when the report has changed since it was
// read (a later run wrote it again), or cannot be read now.
std::optional<std::uint32_t> ValueOf(const SeriesSummary& series, std::uint64_t trial) {
  try {
    const auto values = series.Values(trial, 1);
    if (!values.empty()) return values[0];
  } catch (const std::exception&) {
  }
  return {};
}

constexpr std::size_t kSharedSeries = 8;  // series from which their drawing is shared out
constexpr int kTile = 64;  // pixels: the bands are made of tiles this wide, from the plot's left
constexpr unsigned kMostPaintThreads = 8;

// A series as it is drawn: its mean's row, its envelope (lines for raster devices, else a path),
// the line of its columns' means or of its windows, and the rolling mean.
struct SeriesShape {
  QColor color;
  QColor fill;
  bool hapaxes = false;
  int runStyle = 0;  // the line style and marker of the text's run
  // Its report changed on disk since it was read (its values are read back from it): nothing
  // but its mean is drawn, and the text is named below the series.
  bool unreadable = false;
  std::optional<int> meanRow;
  QVector<QLine> envelope;
  QPainterPath envelopePath;
  QPolygonF line;
  QPolygonF rolling;
  // Where each point lies along the line and the rolling mean, for lines in dots or dashes.
  std::vector<double> lineAlong;
  std::vector<double> rollingAlong;
};

// Where each point of `line` lies along it, from its first.
std::vector<double> AlongLine(const QPolygonF& line) {
  std::vector<double> along(static_cast<std::size_t>(line.size()), 0.0);
  for (qsizetype i = 1; i < line.size(); ++i) {
    const QPointF step = line[i] - line[i - 1];
    along[static_cast<std::size_t>(i)] =
        along[static_cast<std::size_t>(i - 1)] + std::hypot(step.x(), step.y());
  }
  return along;
}

// Runs work(k) for k = 0 ... count - 1, each on a thread of its own.
template <class Work>
void OnThreads(int count, const Work& work) {
  std::vector<std::thread> threads;
  for (int k = 1; k < count; ++k) threads.emplace_back([&work, k] { work(k); });
  work(0);
  for (std::thread& thread : threads) thread.join();
}

// The points of `line` (left to right) that draw pixel columns [left, right), with one more on
// either side so that the segments across the bounds are drawn too.
std::pair<qsizetype, qsizetype> PointsWithin(const QPolygonF& line, double left, double right) {
  const auto begin = std::lower_bound(line.begin(), line.end(), left - 1,
                                      [](const QPointF& p, double x) { return p.x() < x; });
  const auto end = std::upper_bound(begin, line.end(), right + 1,
                                    [](double x, const QPointF& p) { return x < p.x(); });
  return {std::max<qsizetype>(0, begin - line.begin() - 1),
          std::min<qsizetype>(line.size(), end - line.begin() + 1)};
}

// Where a line in dots or dashes is drawn tile by tile, each piece cut to its tile and its
// pattern begun where its first point lies along the whole line: the same pieces whether the
// plot is drawn whole or in bands of tiles (the pattern would otherwise depend on where the line
// is cut, the bands' edges). Each piece is drawn within its tile only.
void DrawPatterned(QPainter& painter, const QRect& plot, const QRect& clip, const QPolygonF& line,
                   const std::vector<double>& along, QPen pen, int left, int right) {
  if (painter.paintEngine()->type() != QPaintEngine::Raster) {
    // Pictures of vectors (SVG, PDF) are drawn on one thread: the line whole, in one piece.
    painter.setPen(pen);
    painter.drawPolyline(line);
    return;
  }
  const double width = std::max(1.0, pen.widthF());
  for (int tile = plot.left() + (left - plot.left()) / kTile * kTile; tile < right; tile += kTile) {
    const QRect area(tile, plot.top(), std::min(kTile, plot.right() + 1 - tile), plot.height());
    const auto [from, to] = PointsWithin(line, area.left(), area.right() + 1);
    if (to <= from) continue;
    pen.setDashOffset(along[static_cast<std::size_t>(from)] / width);
    painter.setClipRect(area.intersected(clip));
    painter.setPen(pen);
    painter.drawPolyline(line.constData() + from, static_cast<int>(to - from));
  }
  painter.setClipRect(clip);
}

// Blends `lines` (vertical, one pixel wide, both ends drawn) in `color` over `image`, whose
// pixel (0, 0) is the plot's point `origin`, as a one-pixel pen draws them: each line's pixels
// within the image, source over. Qt would hand each long line's fill to its thread pool, one
// line after another, which the threads drawing the bands would queue for.
void BlendLines(QImage& image, QPoint origin, const QLine* lines, qsizetype count, QColor color) {
  // As Qt blends a colour: premultiplied from its 16-bit channels, each channel of the pixel
  // times 255 - alpha divided by 255 the way Qt rounds it.
  const QRgb source = color.rgba64().premultiplied().toArgb32();
  // Two channels at a time, each in 16 bits of its own (a product, its rounding and its sum stay
  // below 65,536, so none spills into the next).
  const std::uint32_t keep = 255 - qAlpha(source);
  const auto over = [&](std::uint32_t pixel) {
    const auto times = [&](std::uint32_t pair) {
      const std::uint32_t product = pair * keep;
      return ((product + (product >> 8 & 0x00FF00FF) + 0x00800080) >> 8) & 0x00FF00FF;
    };
    return source + (times(pixel & 0x00FF00FF) | times(pixel >> 8 & 0x00FF00FF) << 8);
  };
  auto* const bits = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(image.constBits()));
  const qsizetype stride = image.bytesPerLine() / 4;
  for (qsizetype i = 0; i < count; ++i) {
    const QLine& line = lines[i];
    const int x = line.x1() - origin.x();
    if (x < 0 || x >= image.width()) continue;
    const int top = std::max(0, std::min(line.y1(), line.y2()) - origin.y());
    const int bottom = std::min(image.height() - 1, std::max(line.y1(), line.y2()) - origin.y());
    for (int row = top; row <= bottom; ++row) {
      std::uint32_t& pixel = bits[row * stride + x];
      pixel = over(pixel);
    }
  }
}

// Draws the shapes, in order, where they fall in pixel columns [left, right) of `plot` (the
// painter clips to them). With `direct`, the image the painter paints on (at one pixel a
// point, the plot's `origin` at its pixel (0, 0)), the envelopes are blended into it here.
// Only columns [keptLeft, keptRight) of what is drawn are kept (a band's own, whole tiles, of
// the wider columns it draws so that its edges are as within the whole): what is drawn a
// tile at a time (lines in dots or dashes) and the envelopes blended here are drawn there only
// (a pen at more pixels than one a point reaches past its column).
void DrawShapes(QPainter& painter, const QRect& plot, const QRect& clip,
                const std::vector<SeriesShape>& shapes, double perColumn, int left, int right,
                QImage* direct = nullptr, QPoint origin = {}, int keptLeft = INT_MIN,
                int keptRight = INT_MAX) {
  const int ownLeft = std::max(left, keptLeft);
  const int ownRight = std::min(right, keptRight);
  // No brush but where one is needed, set once: every QBrush(Qt::NoBrush) shares one count of
  // its users, which threads drawing at once would take turns at.
  painter.setBrush(Qt::NoBrush);
  for (const SeriesShape& shape : shapes) {
    if (shape.meanRow) {
      // Dashes of four pixels and gaps of two from the plot's left, those within drawn.
      painter.setPen(QPen(shape.color, 1, Qt::SolidLine, Qt::FlatCap));
      QVarLengthArray<QLine, 256> dashes;
      const int first = plot.left() + std::max(0, (left - plot.left()) / 6 * 6);
      for (int x = first; x < right && x <= plot.right(); x += 6) {
        dashes.append(QLine(x, *shape.meanRow, std::min(x + 3, plot.right()), *shape.meanRow));
      }
      painter.drawLines(dashes.constData(), static_cast<int>(dashes.size()));
    }
    if (!shape.envelope.isEmpty()) {
      // A line a column, from the plot's left: those of the columns within.
      const auto first =
          std::lower_bound(shape.envelope.begin(), shape.envelope.end(), direct ? ownLeft : left,
                           [](const QLine& l, int x) { return l.x1() < x; });
      const auto last = std::lower_bound(first, shape.envelope.end(), direct ? ownRight : right,
                                         [](const QLine& l, int x) { return l.x1() < x; });
      if (direct) {
        BlendLines(*direct, origin, shape.envelope.constData() + (first - shape.envelope.begin()),
                   last - first, shape.fill);
      } else if (last > first) {
        painter.setPen(QPen(shape.fill, 1, Qt::SolidLine, Qt::SquareCap));
        painter.drawLines(&*first, static_cast<int>(last - first));
      }
    } else if (!shape.envelopePath.isEmpty()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(shape.fill);
      painter.drawPath(shape.envelopePath);
      painter.setBrush(Qt::NoBrush);
    }
    // A column's mean is a step of whole pixels: drawn aliased, a line of thousands of points
    // takes well under a millisecond, antialiased tens of them (each pixel row's crossings
    // sorted one by one). Single windows, a few hundred at most, are drawn smooth.
    // Texts of several runs: a line style and a marker a run.
    painter.setRenderHint(QPainter::Antialiasing, perColumn < 1);
    const Qt::PenStyle style = plot::RunLineStyle(shape.runStyle);
    const QColor lineColor = shape.color.darker(shape.hapaxes ? 115 : 125);
    painter.setPen(QPen(lineColor, 1, style, Qt::FlatCap));
    const auto [from, to] = PointsWithin(shape.line, left, right);
    if (style != Qt::SolidLine) {
      DrawPatterned(painter, plot, clip, shape.line, shape.lineAlong, painter.pen(), ownLeft,
                    ownRight);
    } else if (to > from) {
      painter.drawPolyline(shape.line.constData() + from, static_cast<int>(to - from));
    }
    if (perColumn * kMarkerSpacing <= 1) {
      painter.setPen(QPen(lineColor, 1));
      painter.setBrush(shape.color);
      for (qsizetype i = from; i < to; ++i)
        plot::DrawMarker(painter, shape.line[i], shape.runStyle);
      painter.setBrush(Qt::NoBrush);
    }
    if (!shape.rolling.isEmpty()) {
      const auto [rollingFrom, rollingTo] = PointsWithin(shape.rolling, left, right);
      painter.setPen(QPen(shape.color.darker(180), 2, style));
      if (style != Qt::SolidLine) {
        DrawPatterned(painter, plot, clip, shape.rolling, shape.rollingAlong, painter.pen(),
                      ownLeft, ownRight);
      } else if (rollingTo > rollingFrom) {
        painter.drawPolyline(shape.rolling.constData() + rollingFrom,
                             static_cast<int>(rollingTo - rollingFrom));
      }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
  }
}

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

// Defined here because Drawn is a complete type only in this file.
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

// Keeps the position x at the same pixel while the span is divided by the factor; the value axis
// stays as it is. Zooming 0 to 1000 by 2 at 250 gives 125 to 625, with 250 still a quarter of the
// way along. Clamping afterwards may shift this near the ends.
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

// The range that holds the windows of all texts, with values from 0 to 1. Texts without reports or
// windows are passed over; if none is left, the result is 0 to 4 rather than an empty span.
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

// Limits the spans first and then moves the view inside the range, so panning past an end stops
// there without changing the zoom. In a full range of 99.5 to 1099.5, a request for 0 to 200
// becomes 99.5 to 299.5. FullView is at least kMinimumSpan wide, which keeps the bounds of
// std::clamp in order.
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

// The margins hold the tick labels, the captions and the legend. Painting and the pixel
// conversions share this function, so a click lands on the position drawn there.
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
  const auto drawGrid = [&](QPainter& on) {
    on.setPen(grid);
    for (const double tick : Ticks(view_.x0, view_.x1, std::max(2, plot.width() / 110))) {
      const int x = static_cast<int>(std::floor(xOf(tick)));
      on.drawLine(x, plot.top(), x, plot.bottom());
    }
    for (const double tick : Ticks(view_.y0, view_.y1, std::max(2, plot.height() / 50))) {
      const int row = static_cast<int>(std::floor(y(tick)));
      on.drawLine(plot.left(), row, plot.right(), row);
    }
  };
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
    // Each series' shape first, then the shapes drawn, in the texts' order. With many texts on
    // a raster device both are shared out: the shapes by text, the drawing by vertical bands of
    // the plot, each band drawn into an image of its own and the images put in place.
    struct Job {
      std::size_t text;
      bool hapaxes;
    };
    std::vector<Job> jobs;
    for (std::size_t t = 0; t < texts_.size(); ++t) {
      if (!texts_[t].reports) continue;
      for (const bool hapaxes : {false, true}) {
        if (hapaxes ? showHapaxes_ : showTypes_) jobs.push_back({t, hapaxes});
      }
    }
    const bool raster = painter.paintEngine()->type() == QPaintEngine::Raster;
    const qreal ratio = painter.device()->devicePixelRatio();
    const int threads =
        raster && painter.worldTransform().isIdentity() && ratio == std::floor(ratio) &&
                jobs.size() >= kSharedSeries && plot.width() >= 2 * kTile
            ? static_cast<int>(
                  std::min({paintThreads_ > 0 ? paintThreads_ : UsableCores(), kMostPaintThreads,
                            static_cast<unsigned>(plot.width() / kTile)}))
            : 1;
    std::vector<SeriesShape> shapes(jobs.size());
    const auto shape = [&](std::size_t job) {
      const PlottedText& text = texts_[jobs[job].text];
      const bool hapaxes = jobs[job].hapaxes;
      const ReportSet& reports = *text.reports;
      const double lag = reports.lagSize;
      const SeriesSummary& series = hapaxes ? reports.hapaxSeries : reports.typeSeries;
      SeriesShape& made = shapes[job];
      made.color = hapaxes ? text.hapaxColor : text.typeColor;
      made.hapaxes = hapaxes;
      made.runStyle = text.runStyle;
      // The text's mean over all windows: MATTR, or the moving hapax ratio.
      if (const auto mean = hapaxes ? reports.HapaxRatio() : reports.Mattr()) {
        made.meanRow = static_cast<int>(std::floor(y(*mean)));
      }
      try {
        // Window t ends with word t + L: the trials of the view.
        const double from = view_.x0 - lag;
        const double to = view_.x1 - lag;
        if (perColumn >= 1) {
          SeriesColumns columns = series.Columns(from, to, plot.width());
          made.fill = made.color;
          made.fill.setAlpha(hapaxes ? 110 : 90);
          if (raster) {
            made.envelope = EnvelopeLines(columns, plot.left(), lag, y);
          } else {
            made.envelopePath = EnvelopePath(columns, plot.left(), lag, y);
          }
          std::vector<double> means;
          if (rollingWidth_ > 0) means = series.RollingMeans(columns, rollingWidth_);
          for (std::size_t c = 0; c < columns.columns.size(); ++c) {
            const SeriesColumn& column = columns.columns[c];
            const double x = plot.left() + static_cast<double>(c) + 0.5;
            if (!column.Empty()) made.line << QPointF(x, y(column.mean / lag));
            if (!means.empty() && !std::isnan(means[c])) {
              made.rolling << QPointF(x, y(means[c] / lag));
            }
          }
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
            made.line << QPointF(x, y(values[i] / lag));
            if (!means.empty() && !std::isnan(means[i])) {
              made.rolling << QPointF(x, y(means[i] / lag));
            }
          }
        }
        if (plot::RunLineStyle(made.runStyle) != Qt::SolidLine) {
          made.lineAlong = AlongLine(made.line);
          made.rollingAlong = AlongLine(made.rolling);
        }
      } catch (const std::exception&) {
        made.envelope.clear();
        made.envelopePath = QPainterPath();
        made.line.clear();
        made.rolling.clear();
        made.unreadable = true;
      }
    };
    if (threads == 1) {
      for (std::size_t i = 0; i < jobs.size(); ++i) shape(i);
    } else {
      // A text's two series on one thread (they may share what they read back).
      OnThreads(threads, [&](int k) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
          if (jobs[i].text % static_cast<std::size_t>(threads) == static_cast<std::size_t>(k)) {
            shape(i);
          }
        }
      });
    }
    if (drawn) {
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (perColumn >= 1) drawn->series.push_back({jobs[i].text, jobs[i].hapaxes});
      }
    }
    QStringList unreadable;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const PlottedText& text = texts_[jobs[i].text];
      const QString name = text.Named(QFileInfo(text.name).fileName());
      if (shapes[i].unreadable && !unreadable.contains(name)) unreadable << name;
    }

    painter.save();
    painter.setClipRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (threads == 1) {
      DrawShapes(painter, plot, plot, shapes, perColumn, plot.left(), plot.right() + 1);
    } else {
      // Each band, whole tiles, drawn opaque, the plot's white and grid first: what falls within
      // a few pixels of it (a marker's reach), into an image larger on every side by that, the
      // farthest a line's next point can lie (a window's width) and some more, so that its edges
      // are drawn as within the whole (Qt simplifies what lies beyond a device's edge).
      constexpr int kReach = 8;
      const int margin =
          kReach + 32 + (perColumn >= 1 ? 1 : static_cast<int>(std::ceil(1 / perColumn)));
      std::vector<QImage> bands(static_cast<std::size_t>(threads));
      const int tiles = (plot.width() + kTile - 1) / kTile;
      const auto bandLeft = [&](int k) {
        return std::min(plot.right() + 1, plot.left() + tiles * k / threads * kTile);
      };
      const auto inkedOf = [&](int k) {
        return QRect(QPoint(bandLeft(k), plot.top()), QPoint(bandLeft(k + 1) - 1, plot.bottom()))
            .adjusted(-margin, -margin, margin, margin);
      };
      OnThreads(threads, [&](int k) {
        // An image from the device's corner, so that the band is drawn at the same coordinates
        // as the whole would be (a shift moves where the rounding falls); only the band and its
        // margins are touched.
        const QRect inked = inkedOf(k).intersected(QRect(0, 0, INT_MAX / 4, INT_MAX / 4));
        const QRect clip = inked.intersected(plot);
        QImage& image = bands[static_cast<std::size_t>(k)];
        image = QImage((inked.right() + 1) * static_cast<int>(ratio),
                       (inked.bottom() + 1) * static_cast<int>(ratio),
                       QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        QPainter bandPainter(&image);
        bandPainter.setClipRect(clip);
        bandPainter.fillRect(clip, Qt::white);
        drawGrid(bandPainter);
        bandPainter.setRenderHint(QPainter::Antialiasing, false);
        DrawShapes(bandPainter, plot, clip, shapes, perColumn,
                   std::max(plot.left(), bandLeft(k) - kReach),
                   std::min(plot.right() + 1, bandLeft(k + 1) + kReach),
                   ratio == 1 ? &image : nullptr, QPoint(0, 0), bandLeft(k), bandLeft(k + 1));
      });
      for (int k = 0; k < threads; ++k) {
        const QRect band(bandLeft(k), plot.top(), bandLeft(k + 1) - bandLeft(k), plot.height());
        const QRect source(band.topLeft() * static_cast<int>(ratio),
                           band.size() * static_cast<int>(ratio));
        painter.drawImage(band, bands[static_cast<std::size_t>(k)], source);
      }
    }
    painter.restore();
    if (!unreadable.isEmpty()) {
      painter.setPen(QColor(180, 0, 0));
      painter.drawText(plot.adjusted(6, 4, -6, -4),
                       Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                       tr("Not drawn: the reports of %1 have changed since they were read.")
                           .arg(unreadable.join(QStringLiteral(", "))));
    }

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
      const std::optional<std::uint32_t> here =
          ValueOf(hapaxes ? reports.hapaxSeries : reports.typeSeries, trial);
      if (!here) continue;
      const double d = std::abs(static_cast<double>(*here) / reports.lagSize - value);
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
        SeriesColumn c;
        try {
          c = (series.hapaxes ? reports.hapaxSeries : reports.typeSeries)
                  .ColumnAt(view.x0 - lag, view.x1 - lag, plot.width(), column);
        } catch (const std::exception&) {
          continue;  // its report changed since it was read: not drawn either
        }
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
        const std::optional<std::uint32_t> value =
            ValueOf(hapaxes ? reports.hapaxSeries : reports.typeSeries, t);
        if (!value) continue;
        parts << tr("%1 %2 (%3)")
                     .arg(hapaxes ? tr("hapaxes") : tr("types"))
                     .arg(*value)
                     .arg(static_cast<double>(*value) / reports.lagSize, 0, 'f', 4);
      }
      if (parts.isEmpty()) continue;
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
