// lexidrift-plot-bench: times the results window's drift plot on one report set. It loads the set
// as the window does (the distributions, then one streamed pass over each series that sums it
// up), paints the plot offscreen from the whole text down to single windows, panning at each
// zoom, and prints the times and the memory taken beyond the program's base; the growth tab's
// curve too, where the set has one.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lexidrift/ReportSet.h"
#include "ui/DriftPlot.h"
#include "ui/GrowthPlot.h"

namespace {

using namespace lexidrift;

[[noreturn]] void Usage() {
  std::fputs(
      "usage: lexidrift-plot-bench [--repeats N] [--width W] [--height H] REPORT\n"
      "REPORT is any one of a text's four reports.\n",
      stderr);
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MsSince(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  int repeats = 9;
  int width = 1200;
  int height = 600;
  std::string report;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--repeats" || arg == "--width" || arg == "--height") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value < 1) Usage();
      (arg == "--repeats" ? repeats : arg == "--width" ? width : height) = value;
    } else if (report.empty() && !arg.starts_with("--")) {
      report = arg;
    } else {
      Usage();
    }
  }
  if (report.empty()) Usage();

  // The base: the application, an empty plot painted once.
  DriftPlot plot;
  plot.resize(width, height);
  QImage image(width, height, QImage::Format_RGB32);
  const auto paint = [&] {
    QPainter painter(&image);
    plot.Paint(painter, image.rect());
  };
  paint();
  const double baseMb = StatusMb("VmRSS");

  QElapsedTimer clock;
  clock.start();
  auto reports = std::make_shared<const ReportSet>(LoadReportSet(report));
  const double loadMs = MsSince(clock);
  plot.SetTexts(
      {{QString::fromStdString(report), reports, QColor(0, 114, 178), QColor(213, 94, 0)}});
  clock.restart();
  paint();
  const double firstPaintMs = MsSince(clock);
  const double loadedMb = StatusMb("VmRSS");
  const std::uint64_t trials = reports->Trials();
  std::printf("%s: %llu windows (L = %u), %.0f MB of series reports\n", report.c_str(),
              static_cast<unsigned long long>(trials), reports->lagSize,
              static_cast<double>(ReportSetBytes(report)) / 1e6);
  std::printf("load %.0f ms, first paint %.1f ms: the plot in %.2f s; summaries %.1f MB\n", loadMs,
              firstPaintMs, (loadMs + firstPaintMs) / 1e3, loadedMb - baseMb);

  // From the whole text down to single windows, a factor of 8 at a time; at each zoom the view
  // moves on by a fifth of its width before each paint, half of them back and forth over the
  // same place, half into new stretches.
  std::printf("%14s %12s %12s %12s  (%d x %d pixels, %d paints a zoom)\n", "windows shown",
              "first ms", "median ms", "max ms", width, height, repeats);
  const DriftPlot::View full = plot.CurrentView();
  std::vector<double> spans;
  for (double span = full.x1 - full.x0; span > 8; span /= 8) spans.push_back(span);
  spans.push_back(8);
  double worstMedian = 0;
  for (const double span : spans) {
    const double middle = (full.x0 + full.x1) / 2;
    std::vector<double> times;
    double first = 0;
    for (int r = 0; r <= repeats; ++r) {
      const double shift = span / 5 * (r % 2 ? r : -r / 2);
      plot.SetView({middle - span / 2 + shift, middle + span / 2 + shift, 0, 1});
      clock.restart();
      paint();
      if (r == 0) {
        first = MsSince(clock);
      } else {
        times.push_back(MsSince(clock));
      }
    }
    const double median = Median(times);
    worstMedian = std::max(worstMedian, median);
    std::printf("%14.0f %12.1f %12.1f %12.1f\n", span, first, median,
                *std::max_element(times.begin(), times.end()));
  }
  std::printf(
      "slowest median repaint %.1f ms; peak memory beyond the base %.1f MB (base %.1f MB)\n",
      worstMedian, StatusMb("VmHWM") - baseMb, baseMb);

  // The growth tab, where the set has a growth curve (read with the series, in the load above):
  // the same zooms over its tokens.
  if (reports->growth) {
    GrowthPlot growth;
    growth.resize(width, height);
    growth.SetTexts(
        {{QString::fromStdString(report), reports, QColor(0, 114, 178), QColor(213, 94, 0)}});
    const auto paintGrowth = [&] {
      QPainter painter(&image);
      growth.Paint(painter, image.rect());
    };
    clock.restart();
    paintGrowth();
    std::printf("growth curve: %llu lines, first paint %.1f ms\n",
                static_cast<unsigned long long>(reports->growth->series.Count()), MsSince(clock));
    const GrowthPlot::View whole = growth.CurrentView();
    double worstGrowth = 0;
    for (double span = whole.x1 - whole.x0; span > 8; span /= 8) {
      const double middle = (whole.x0 + whole.x1) / 2;
      std::vector<double> times;
      for (int r = 1; r <= repeats; ++r) {
        const double shift = span / 5 * (r % 2 ? r : -r / 2);
        growth.SetView({middle - span / 2 + shift, middle + span / 2 + shift, whole.y0, whole.y1});
        clock.restart();
        paintGrowth();
        times.push_back(MsSince(clock));
      }
      worstGrowth = std::max(worstGrowth, Median(times));
    }
    std::printf("growth curve: slowest median repaint %.1f ms; peak beyond the base %.1f MB\n",
                worstGrowth, StatusMb("VmHWM") - baseMb);
  }
  return 0;
}
