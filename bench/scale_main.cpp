// lexidrift-scale-bench: times the results window on many texts and on one long text, as a user
// meets it, on the platform Qt is given (offscreen, or an X server).
//
//   lexidrift-scale-bench view [--repeats N] [--label NAME] REPORT...
//     Opens the report sets (any one of each set's reports) in the results window, as its Open
//     button does (sets of several lag sizes make a run each, side by side), and prints: the time
//     until the first set is drawn and until all are loaded and the window painted; the time to
//     select all of them and paint the plot of them all; then the plot's repaints (the widget's
//     own, so that on X11 each picture reaches the server) from the whole texts down to a few
//     windows, panning at each zoom, medians and the slowest. Its figures are named NAME-...
//     (corpus-...; not --name, which Qt takes for itself). Then the groups tab: the texts grouped
//     by the second character of their names (Brown's genre letter), the box plot of MATTR by
//     group drawn, then repainted.
//   lexidrift-scale-bench words [--positions N] [--mode M] [--ignore-case] TEXT REPORT
//     Opens windows of TEXT, whose reports REPORT names, in the view of a window's words, as a
//     click on the drift plot does: the first opening (the pass that notes where its words begin
//     and the check against the reports), then N windows evenly spread from the first to the
//     last, in a shuffled order, each read back, marked and painted; prints the median and the
//     slowest, and where the slowest was.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lexidrift/ReportSet.h"
#include "ui/Dialogs.h"
#include "ui/DriftPlot.h"
#include "ui/GroupBoxPlot.h"
#include "ui/GroupsView.h"
#include "ui/ResultsWindow.h"
#include "ui/WindowWordsView.h"

namespace {

using namespace lexidrift;

// Answers the windows' boxes by printing them: nothing may wait for a click.
class PrintedDialogs : public Dialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override { Print(text); }
  void ShowError(QWidget*, const QString& text) override { Print(text); }
  bool Ask(QWidget*, const QString& text) override {
    Print(text);
    return true;
  }

 private:
  static void Print(const QString& text) {
    std::fprintf(stderr, "lexidrift-scale-bench: a box says: %s\n", qPrintable(text));
  }
};

[[noreturn]] void Usage() {
  std::fputs(
      "usage: lexidrift-scale-bench view [--repeats N] [--label NAME] REPORT...\n"
      "       lexidrift-scale-bench words [--positions N] [--mode M] [--ignore-case] TEXT "
      "REPORT\n",
      stderr);
  std::exit(2);
}

// A figure for the script that gathers them: "figure NAME VALUE" (milliseconds).
void Figure(const std::string& name, double value) {
  std::printf("figure %s %.3f\n", name.c_str(), value);
}

double MsSince(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Spread {
  double median = 0;
  double max = 0;
};
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return {};
  return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

// Lets the window's queued work run until `done` holds.
template <class Done>
void WaitUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

int View(int repeats, const std::string& name, const QStringList& reports) {
  PrintedDialogs dialogs;
  TfrmResults results(nullptr, &dialogs);
  results.resize(1280, 800);
  results.show();
  WaitUntil([] { return true; });
  QCoreApplication::processEvents();
  DriftPlot& plot = results.Plot();

  QElapsedTimer clock;
  clock.start();
  results.OpenReports(reports);
  WaitUntil([&] { return !plot.Texts().empty() || !results.Loading(); });
  plot.repaint();
  const double firstMs = MsSince(clock);
  WaitUntil([&] { return !results.Loading(); });
  results.repaint();
  const double allMs = MsSince(clock);
  int loaded = 0;
  for (int row = 0; row < results.Table().rowCount(); ++row) {
    loaded += results.Table().Row(row).reports ? 1 : 0;
  }
  std::printf(
      "%d report sets, %d loaded (%zu runs): the first drawn in %.0f ms, all loaded and shown in "
      "%.0f ms\n",
      static_cast<int>(reports.size()), loaded, results.Table().Runs().Runs().size(), firstMs,
      allMs);
  Figure(name + "-first", firstMs);
  Figure(name + "-all", allMs);

  auto* table = results.findChild<QTableView*>(QStringLiteral("TextTable"));
  clock.restart();
  table->selectAll();
  QCoreApplication::processEvents();
  plot.repaint();
  const double selectedMs = MsSince(clock);
  std::printf("all %d selected and drawn in %.0f ms\n", static_cast<int>(plot.Texts().size()),
              selectedMs);
  Figure(name + "-selected", selectedMs);

  // From the longest text's windows down to 8, a factor of 8 at a time; at each zoom the view
  // moves on by a fifth of its width before each paint, back and forth.
  const DriftPlot::View full = plot.CurrentView();
  std::vector<double> spans;
  for (double span = full.x1 - full.x0; span > 8; span /= 8) spans.push_back(span);
  spans.push_back(8);
  std::printf("%14s %12s %12s  (the plot %d x %d pixels, %d paints a zoom)\n", "windows shown",
              "median ms", "max ms", plot.width(), plot.height(), repeats);
  double worst = 0;
  double slowest = 0;
  for (const double span : spans) {
    const double middle = (full.x0 + full.x1) / 2;
    std::vector<double> times;
    for (int r = 1; r <= repeats; ++r) {
      const double shift = span / 5 * (r % 2 ? r : -r / 2);
      plot.SetView({middle - span / 2 + shift, middle + span / 2 + shift, full.y0, full.y1});
      clock.restart();
      plot.repaint();
      times.push_back(MsSince(clock));
    }
    const Spread spread = SpreadOf(times);
    worst = std::max(worst, spread.median);
    slowest = std::max(slowest, spread.max);
    std::printf("%14.0f %12.1f %12.1f\n", span, spread.median, spread.max);
  }
  std::printf("slowest median repaint %.1f ms (slowest single %.1f ms)\n", worst, slowest);
  Figure(name + "-repaint", worst);

  // The groups tab: the texts grouped by the second character of their names (Brown's genre
  // letter), and the box plot of MATTR by group repainted.
  GroupsView& groups = results.Groups();
  results.findChild<QTabWidget*>(QStringLiteral("Views"))->setCurrentWidget(&groups);
  QCoreApplication::processEvents();
  GroupRule rule;
  rule.by = GroupRule::By::Characters;
  rule.from = 2;
  rule.to = 2;
  clock.restart();
  groups.SetRule(rule);
  groups.Refresh();
  auto* measure = groups.findChild<QComboBox*>(QStringLiteral("PlottedMeasure"));
  if (const int mattr = measure->findText(QStringLiteral("MATTR"), Qt::MatchContains); mattr >= 0) {
    measure->setCurrentIndex(mattr);
  }
  QCoreApplication::processEvents();
  groups.Plot().repaint();
  const double groupedMs = MsSince(clock);
  std::vector<double> boxes;
  for (int r = 0; r < repeats; ++r) {
    clock.restart();
    groups.Plot().repaint();
    boxes.push_back(MsSince(clock));
  }
  std::printf(
      "grouped by the second character: %zu groups (%zu texts in none), the box plot of %s drawn "
      "in %.0f ms; repainted in %.1f ms (median)\n",
      groups.Groups().Count(), groups.Groups().Ungrouped(), qPrintable(measure->currentText()),
      groupedMs, SpreadOf(boxes).median);
  Figure(name + "-grouped", groupedMs);
  Figure(name + "-boxes", SpreadOf(boxes).median);
  return loaded == static_cast<int>(reports.size()) ? 0 : 1;
}

int Words(int positions, int mode, bool ignoreCase, const std::string& text,
          const std::string& report) {
  PrintedDialogs dialogs;
  TextResult result;
  result.path = QString::fromStdString(text);
  result.file = text;
  result.modeIndex = mode;
  result.caseSensitive = !ignoreCase;
  QElapsedTimer clock;
  clock.start();
  result.reports = std::make_shared<const ReportSet>(LoadReportSet(report));
  result.reportBase = result.reports->base;
  result.lagSize = result.reports->lagSize;
  const double loadMs = MsSince(clock);
  const std::uint64_t trials = result.reports->Trials();
  if (trials == 0) {
    std::fputs("lexidrift-scale-bench: the text has no window\n", stderr);
    return 1;
  }

  WindowWordsView view;
  view.resize(760, 520);
  const AnsiCodepage ansi;
  clock.restart();
  view.ShowWindow(result, ansi, trials / 2);
  WaitUntil([&] { return !view.Reading(); });
  view.repaint();
  const double firstMs = MsSince(clock);
  if (!view.Note().isEmpty()) {
    std::fprintf(stderr, "lexidrift-scale-bench: %s\n", qPrintable(view.Note()));
    return 1;
  }
  std::printf("%s: %llu windows (L = %u), reports loaded in %.0f ms; first opening %.0f ms\n",
              text.c_str(), static_cast<unsigned long long>(trials), result.reports->lagSize,
              loadMs, firstMs);
  Figure("words-first", firstMs);

  // Windows from the first to the last, evenly, visited in a shuffled order so that no read
  // finds the file's pages of the one before.
  std::vector<std::uint64_t> trialsShown;
  const auto count = static_cast<std::uint64_t>(std::max(positions, 2));
  for (std::uint64_t k = 0; k < count; ++k) trialsShown.push_back(k * (trials - 1) / (count - 1));
  std::shuffle(trialsShown.begin(), trialsShown.end(), std::mt19937_64(1));
  std::vector<double> times;
  double slowest = 0;
  std::uint64_t slowestTrial = 0;
  int differ = 0;
  for (const std::uint64_t trial : trialsShown) {
    clock.restart();
    view.ShowWindow(result, ansi, trial);
    view.repaint();
    const double ms = MsSince(clock);
    times.push_back(ms);
    if (ms > slowest) slowest = ms, slowestTrial = trial;
    const WindowCounts shown = view.ShownCounts();
    const WindowCounts series = view.SeriesCounts();
    differ += shown.types != series.types || shown.hapaxes != series.hapaxes ? 1 : 0;
  }
  const Spread spread = SpreadOf(times);
  std::printf(
      "%zu windows shown (read back, marked, painted): median %.2f ms, slowest %.2f ms (window "
      "%llu of %llu); %d differ from the reports\n",
      times.size(), spread.median, spread.max, static_cast<unsigned long long>(slowestTrial + 1),
      static_cast<unsigned long long>(trials), differ);
  Figure("words-median", spread.median);
  Figure("words-slowest", spread.max);
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's word on every raise() of a window is not news here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.startsWith(QStringLiteral("This plugin does not support"))) {
      std::fprintf(stderr, "%s\n", qPrintable(message));
    }
  });
  QApplication application(argc, argv);
  if (argc < 2) Usage();
  const std::string command = argv[1];
  int repeats = 9;
  int positions = 200;
  int mode = 0;
  bool ignoreCase = false;
  std::string name = "corpus";
  std::vector<std::string> paths;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--repeats" || arg == "--positions" || arg == "--mode") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value < (arg == "--mode" ? 0 : 1) || (arg == "--mode" && value > 4)) Usage();
      (arg == "--repeats" ? repeats : arg == "--positions" ? positions : mode) = value;
    } else if (arg == "--label" && i + 1 < argc) {
      name = argv[++i];
    } else if (arg == "--ignore-case") {
      ignoreCase = true;
    } else if (arg.starts_with("--")) {
      Usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (command == "view" && !paths.empty()) {
    QStringList reports;
    for (const std::string& path : paths) reports.push_back(QString::fromStdString(path));
    return View(repeats, name, reports);
  }
  if (command == "words" && paths.size() == 2) {
    return Words(positions, mode, ignoreCase, paths[0], paths[1]);
  }
  Usage();
}
