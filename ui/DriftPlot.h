#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PlotNavigation.h"
#include "lexidrift/ReportSet.h"

class QLabel;
class QTimer;

namespace lexidrift {

/// One text drawn in the plot.
struct PlottedText {
  QString name;
  std::shared_ptr<const ReportSet> reports;
  QColor typeColor;
  QColor hapaxColor;
  /// The run it is of, where texts of several runs are drawn (empty otherwise); its lines are
  /// then drawn in the style of the run's place among them (plot::RunPen).
  QString run{};
  int runStyle = 0;

  /// The name as legends and readouts give it: with its run, when there is one.
  QString Named(const QString& shown) const {
    return run.isEmpty() ? shown : shown + QStringLiteral(" [") + run + u']';
  }
};

/// The drift plot: for each text, the types and hapaxes of every window over L, against the
/// position of the window's last word, with a line at the text's MATTR. Where a pixel column
/// holds several windows it shows their least-to-greatest span (the envelope) and their mean,
/// so that no peak is lost; zoomed in, the windows' own values. The wheel zooms across, a box
/// dragged with the left button zooms into it, the right or middle button pans, a double click
/// shows everything again. The series are summed up in the core (SeriesSummary); this only
/// draws.
class DriftPlot : public QWidget {
 public:
  /// The part of the plot the axes show: word positions [x0, x1], values over L [y0, y1].
  using View = PlotView;

  explicit DriftPlot(QWidget* parent = nullptr);
  ~DriftPlot() override;

  /// Draws these texts, all of them in view.
  void SetTexts(std::vector<PlottedText> texts);
  const std::vector<PlottedText>& Texts() const { return texts_; }
  /// Which series are drawn.
  void SetSeriesShown(bool types, bool hapaxes);
  /// The width of the rolling mean drawn over each series, in windows; 0 draws none.
  void SetRollingWidth(std::uint64_t width);

  /// The threads a paint of many texts shares its series out to on a raster device (0: the
  /// usable cores, at most eight).
  void SetPaintThreads(unsigned threads) { paintThreads_ = threads; }

  View CurrentView() const { return view_; }
  void SetView(const View& view);
  /// The whole of every text, values 0 to 1.
  void ShowAll();
  /// Zooms across by `factor` (above 1 zooms in) around word position `x`.
  void ZoomAt(double x, double factor);

  /// The pointer's place and the values there, a line a text, as the readout box beside the
  /// pointer shows them (as many lines as fit the plot, then how many texts more).
  QString Readout() const { return readout_; }
  /// The box beside the pointer that shows the readout over the plot, hidden when there is none.
  const QLabel& ReadoutBox() const { return *readoutBox_; }
  /// The tool tip at `at`: over the legend, every text drawn with its colours' meaning.
  QString ToolTipAt(const QPoint& at) const;
  void SetReadoutListener(std::function<void(const QString&)> listener);
  /// The text drawn (its index in Texts()) and the window whose last word is nearest `at`, of
  /// the texts that have one there the one drawn nearest `at`; nothing outside the plot.
  struct TextWindow {
    std::size_t text = 0;
    std::uint64_t trial = 0;
  };
  std::optional<TextWindow> WindowAt(const QPoint& at) const;
  /// Called with the window clicked, or the one at the readout's place when Enter is pressed.
  void SetWindowListener(std::function<void(const TextWindow&)> listener);
  /// A message to show instead of the plot (while reports load, or why there is none).
  void SetMessage(const QString& message);
  /// What is drawn instead of the series: the message, a hint while there is no text, or why
  /// the texts have nothing to draw (fewer words than L); empty while series are drawn.
  QString Instead() const;

  /// Paints the plot into `area` of `painter`'s device: the widget, or an export.
  void Paint(QPainter& painter, const QRect& area) const;
  /// Where the series are drawn within a paint `area`: inside the axes.
  static QRect PlotArea(const QRect& area);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Drawn;
  void PaintInto(QPainter& painter, const QRect& area, Drawn* drawn) const;
  // The full view: every text's word positions, values 0 to 1.
  View FullView() const;
  View Clamped(View view) const;
  void UpdateReadout(const QPoint& at);
  void SetReadout(const QString& readout, const QPoint& at = {});
  void PlaceReadoutBox(const QPoint& at);

  std::vector<PlottedText> texts_;
  bool showTypes_ = true;
  bool showHapaxes_ = true;
  std::uint64_t rollingWidth_ = 0;
  unsigned paintThreads_ = 0;
  View view_;
  QString message_;
  QString readout_;
  std::function<void(const QString&)> readoutListener_;
  std::function<void(const TextWindow&)> windowListener_;
  QPoint readoutAt_;  // where the readout was last asked for
  // A click opens its window once no second click has made it a double click.
  QTimer* clickTimer_;
  TextWindow clicked_;
  std::unique_ptr<Drawn> drawn_;  // what the widget shows now
  QLabel* readoutBox_;

  PlotNavigation navigation_;
};

}  // namespace lexidrift
