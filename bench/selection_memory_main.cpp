// lexidrift-selection-memory: the memory the results window takes for a corpus selected whole.
// It writes the report sets of N texts (2,000; W windows each, 2,000), opens them all in the
// results window shown offscreen, selects every row, paints the drift plot and moves the pointer
// over it, and prints the resident memory beyond the window's base (VmRSS of /proc/self/status):
// with all selected, with a second run of them (at another L) added and both selected, and after
// Clear and a new run. bench/selection-memory.sh runs it
// as a child of its own, so that nothing else the process did counts.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lexidrift/SeriesSummary.h"
#include "tests/support/Reports.h"
#include "tests/support/TempDir.h"
#include "ui/Dialogs.h"
#include "ui/DriftPlot.h"
#include "ui/ResultsWindow.h"

namespace {

using namespace lexidrift;

[[noreturn]] void Usage() {
  std::fputs("usage: lexidrift-selection-memory [--texts N] [--windows W]\n", stderr);
  std::exit(2);
}

// A figure of /proc/self/status in MB: VmRSS (resident now) or VmHWM (its peak).
double StatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line[length] == ':') {
      return std::strtod(line.c_str() + length + 1, nullptr) / 1024;  // kB
    }
  }
  return 0;
}

// Answers nothing: a box would stop the measurement.
class SilentDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  void ShowError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  }
  bool Ask(QWidget*, const QString&) override { return false; }
  std::optional<QStringList> RunFileDialog(QFileDialog&) override { return {}; }
};

// A series that drifts within [0, lag].
std::vector<std::uint32_t> Series(std::size_t count, std::uint32_t lag, unsigned seed) {
  std::vector<std::uint32_t> values(count);
  std::uint32_t state = seed * 2654435761u + 1;
  std::uint32_t value = lag / 2;
  for (std::uint32_t& v : values) {
    state = state * 1664525u + 1013904223u;
    const int step = static_cast<int>(state >> 30) - 1;  // -1, 0, 1, 2
    value = static_cast<std::uint32_t>(
        std::clamp(static_cast<int>(value) + (step > 1 ? -1 : step), 0, static_cast<int>(lag)));
    v = value;
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::size_t texts = 2000;
  std::size_t windows = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--texts" || arg == "--windows") && i + 1 < argc) {
      const long value = std::atol(argv[++i]);
      if (value < 1) Usage();
      (arg == "--texts" ? texts : windows) = static_cast<std::size_t>(value);
    } else {
      Usage();
    }
  }

  const test::TempDir folder;
  std::filesystem::create_directory(folder.path() / "corpus");
  constexpr std::uint32_t kLag = 100;
  QStringList paths;
  for (std::size_t t = 0; t < texts; ++t) {
    const auto seed = static_cast<unsigned>(t);
    paths << QString::fromStdString(test::WriteReportSet(
        folder.path().string(), "corpus/text-" + std::to_string(t) + "_100", kLag,
        Series(windows, kLag, seed), Series(windows, kLag / 4, seed + 7)));
  }

  SilentDialogs dialogs;
  TfrmResults window(nullptr, &dialogs);
  window.resize(1000, 720);
  window.show();
  QApplication::processEvents();
  DriftPlot& plot = window.Plot();
  const auto paintAndPoint = [&] {
    plot.repaint();
    const QRect area = DriftPlot::PlotArea(plot.rect());
    for (int x = area.left() + 5; x < area.right(); x += area.width() / 7) {
      QTest::mouseMove(&plot, QPoint(x, area.center().y()));
      QApplication::processEvents();
    }
  };
  paintAndPoint();
  const double baseMb = StatusMb("VmRSS");

  QElapsedTimer clock;
  clock.start();
  window.OpenReports(paths);
  while (window.Loading()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const double loadMs = static_cast<double>(clock.elapsed());
  window.findChild<QTableView*>("TextTable")->selectAll();
  QApplication::processEvents();
  clock.restart();
  paintAndPoint();
  const double paintMs = static_cast<double>(clock.elapsed());
  const double selectedMb = StatusMb("VmRSS");
  const double keptMb = static_cast<double>(SeriesSummary::KeptValueBytes()) / (1 << 20);
  const auto shown = plot.Texts().size();

  // The same texts at L = 50, opened (a run of their own), and both runs selected: the values
  // kept for the plot share the one budget however many runs are shown.
  QStringList second;
  for (std::size_t t = 0; t < texts; ++t) {
    const auto seed = static_cast<unsigned>(t);
    second << QString::fromStdString(test::WriteReportSet(
        folder.path().string(), "corpus/text-" + std::to_string(t) + "_50", kLag / 2,
        Series(windows, kLag / 2, seed + 1), Series(windows, kLag / 8, seed + 9)));
  }
  window.OpenReports(second);
  while (window.Loading()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  window.findChild<QTableView*>("TextTable")->selectAll();
  QApplication::processEvents();
  paintAndPoint();
  const double bothMb = StatusMb("VmRSS");
  const double keptBothMb = static_cast<double>(SeriesSummary::KeptValueBytes()) / (1 << 20);
  const auto shownBoth = plot.Texts().size();

  // Cleared, then a new run: one text, its reports not there (nothing to load).
  window.ClearRuns();
  TextResult text;
  text.path = QStringLiteral("new.txt");
  text.reportBase = folder.path().string() + "/new_100";
  std::vector<TextResult> run;
  run.push_back(std::move(text));
  AnalysisSettings settings;
  settings.measures = false;
  window.ShowRun(std::move(run), settings);
  while (window.Loading()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  paintAndPoint();
  const double replacedMb = StatusMb("VmRSS");
  const double keptAfterMb = static_cast<double>(SeriesSummary::KeptValueBytes()) / (1 << 20);

  std::printf(
      "%zu texts of %zu windows (L = %u), %zu selected and drawn; with a second run of them "
      "(L = %u), %zu\n",
      texts, windows, kLag, shown, kLag / 2, shownBoth);
  std::printf("loaded in %.0f ms; painted and pointed at 7 places in %.0f ms\n", loadMs, paintMs);
  std::printf(
      "base %.1f MB; all selected: +%.1f MB (values kept %.1f MB); two runs selected: +%.1f MB "
      "(values kept %.1f MB); after Clear and a new run: +%.1f MB (values kept %.1f MB); peak "
      "%.1f MB\n",
      baseMb, selectedMb - baseMb, keptMb, bothMb - baseMb, keptBothMb, replacedMb - baseMb,
      keptAfterMb, StatusMb("VmHWM"));
  return 0;
}
