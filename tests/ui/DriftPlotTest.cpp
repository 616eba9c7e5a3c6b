// The drift plot of many texts, its series shared out to threads that draw vertical bands of it,
// against the same plot drawn on one thread: the same pixels at every zoom.

#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lexidrift/ReportSet.h"
#include "tests/support/Reports.h"
#include "tests/support/TempDir.h"
#include "ui/DriftPlot.h"

namespace lexidrift {

class DriftPlotTest : public QObject {
  Q_OBJECT

 private slots:
  void bandsOnThreadsDrawWhatOneThreadDraws_data();
  void bandsOnThreadsDrawWhatOneThreadDraws();
};

namespace {

constexpr std::uint32_t kLag = 50;

QImage Render(const DriftPlot& plot, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  plot.Paint(painter, image.rect());
  return image;
}

}  // namespace

void DriftPlotTest::bandsOnThreadsDrawWhatOneThreadDraws_data() {
  QTest::addColumn<double>("x0");
  QTest::addColumn<double>("x1");
  QTest::addColumn<int>("rolling");
  QTest::addColumn<bool>("runs");  // the texts of two runs, the second's lines dotted
  // Window t ends with word t + 50; the longest text has 6,000 windows.
  QTest::newRow("whole texts, from blocks") << 49.5 << 6'049.5 << 0 << false;
  QTest::newRow("whole texts, rolling mean") << 49.5 << 6'049.5 << 200 << false;
  QTest::newRow("a column a window or two, exact") << 2'000.0 << 3'200.0 << 0 << false;
  QTest::newRow("single windows, smooth") << 3'000.0 << 3'300.0 << 20 << false;
  QTest::newRow("a few windows, marked") << 3'000.0 << 3'040.0 << 0 << false;
  QTest::newRow("two runs, whole texts") << 49.5 << 6'049.5 << 200 << true;
  QTest::newRow("two runs, a few windows") << 3'000.0 << 3'040.0 << 20 << true;
  QTest::newRow("two runs, eight windows") << 3'000.0 << 3'008.0 << 0 << true;
}

void DriftPlotTest::bandsOnThreadsDrawWhatOneThreadDraws() {
  QFETCH(double, x0);
  QFETCH(double, x1);
  QFETCH(int, rolling);
  QFETCH(bool, runs);
  // Twelve texts of different lengths whose types wander and jump, hapaxes below them; their
  // colours half transparent where the envelopes overlap.
  std::mt19937_64 random(20270103);
  const test::TempDir folder;
  std::vector<PlottedText> texts;
  for (int t = 0; t < 12; ++t) {
    const std::size_t trials = 6'000 - static_cast<std::size_t>(t) * 300;
    std::vector<std::uint32_t> types(trials);
    std::vector<std::uint32_t> hapaxes(trials);
    std::uint32_t level = 25;
    for (std::size_t i = 0; i < trials; ++i) {
      level =
          std::clamp<std::uint32_t>(level + static_cast<std::uint32_t>(random() % 5) - 2, 5, kLag);
      types[i] = random() % 97 == 0 ? static_cast<std::uint32_t>(random() % (kLag + 1)) : level;
      hapaxes[i] = static_cast<std::uint32_t>(random() % (types[i] + 1));
    }
    const std::string path = test::WriteReportSet(
        folder.path().string(), "text" + std::to_string(t) + "_50", kLag, types, hapaxes);
    const QColor color = QColor::fromHsv(t * 30, 200, 200);
    texts.push_back({QString::number(t), std::make_shared<const ReportSet>(LoadReportSet(path, 64)),
                     color, color.lighter(160)});
    if (runs) {
      texts.back().run = t % 2 == 0 ? QStringLiteral("L = 50") : QStringLiteral("L = 50, case");
      texts.back().runStyle = t % 2;
    }
  }
  DriftPlot plot;
  plot.resize(900, 500);
  plot.SetTexts(texts);
  plot.SetRollingWidth(static_cast<std::uint64_t>(rolling));
  plot.SetView({x0, x1, 0, 1});
  plot.SetPaintThreads(1);
  const QImage one = Render(plot, plot.size());
  plot.SetPaintThreads(4);
  const QImage bands = Render(plot, plot.size());
  int differ = 0;
  for (int y = 0; y < one.height(); ++y) {
    for (int x = 0; x < one.width(); ++x) {
      if (one.pixel(x, y) == bands.pixel(x, y)) continue;
      if (++differ <= 5)
        qWarning("pixel %d, %d: %08x, %08x", x, y, one.pixel(x, y), bands.pixel(x, y));
    }
  }
  QCOMPARE(differ, 0);
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::DriftPlotTest)
#include "DriftPlotTest.moc"
