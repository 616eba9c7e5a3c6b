// The words of a window, opened from the drift plot: the words shown are the words the run
// counted in every input mode and with case folding, marked as repeated or once in the window;
// the steps to other windows; reports opened from disk finding their text or saying they cannot.

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "tests/support/Batch.h"
#include "tests/support/TempDir.h"
#include "ui/DriftPlot.h"
#include "ui/ResultsWindow.h"
#include "ui/WindowWordsView.h"

namespace lexidrift {

namespace {

constexpr int kLag = 8;

// A text that drifts: varied words in both cases, then a low stretch of a few words repeated,
// then varied again. Words are separated by one space or one tab and lines end in LF or CR LF,
// so that no mode makes an empty word (each word then shows as a piece of the text).
std::string DriftingText() {
  const char* const varied[] = {"Alpha",
                                "beta",
                                "Gamma",
                                "delta",
                                "Stra\xC3\x9F"
                                "e",
                                "zeta",
                                "eta",
                                "THETA",
                                "iota",
                                "kappa",
                                "lambda",
                                "Mu",
                                "nu",
                                "xi",
                                "omicron",
                                "pi",
                                "rho",
                                "sigma"};
  const char* const low[] = {"the", "The", "cat", "THE", "sat"};
  std::string text;
  int n = 0;
  const auto add = [&](const char* word) {
    text += word;
    ++n;
    text += n % 9 == 0 ? (n % 2 == 0 ? "\r\n" : "\n") : (n % 3 == 0 ? "\t" : " ");
  };
  for (int i = 0; i < 90; ++i) add(varied[(i * 7) % std::size(varied)]);
  for (int i = 0; i < 60; ++i) add(low[(i * 3) % std::size(low)]);
  for (int i = 0; i < 90; ++i) add(varied[(i * 5 + 3) % std::size(varied)]);
  return text;
}

std::vector<std::uint32_t> SeriesLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::uint32_t> values;
  for (std::uint32_t value = 0; in >> value;) values.push_back(value);
  return values;
}

// The window's words as the view marks them: how many once in it (underlined), how many of its
// words repeated in it (bold); a word may be in several pieces (a line break inside it).
WindowCounts MarkedWords(const QTextEdit& text, int& repeated) {
  std::set<int> once, more;
  for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.hasProperty(WindowWordsView::kWordProperty)) continue;
      const int word = format.intProperty(WindowWordsView::kWordProperty);
      if (format.fontUnderline()) once.insert(word);
      if (format.fontWeight() == QFont::Bold) more.insert(word);
    }
  }
  repeated = static_cast<int>(more.size());
  WindowCounts marked;
  marked.hapaxes = static_cast<std::uint32_t>(once.size());
  return marked;
}

}  // namespace

class WindowWordsViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void viewCountsTheWordsTheRunCounted_data();
  void viewCountsTheWordsTheRunCounted();
  void stepsToTheNextLocalMinimumOfTypes();
  void reportsFromDiskFindTheirTextOrSaySo();

 private:
  // Writes the text, runs the batch command on it and returns the type series' path.
  std::string RunOn(const std::string& name, const std::vector<std::string>& options);
  // Shows `path`'s reports as a run with these settings shows them.
  void ShowAsRun(const std::string& text, const std::string& series, int mode, bool caseSensitive);
  // Clicks the plot where window `trial` of the only text ends (or points there and presses
  // Enter) and waits for the view.
  WindowWordsView& ClickWindow(std::uint64_t trial, bool byEnter = false);
  void ExpectViewMatchesSeries(const std::string& series);

  RecordingDialogs dialogs_;
  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<TfrmResults> window_;
};

void WindowWordsViewTest::init() {
  dialogs_ = RecordingDialogs();
  folder_ = std::make_unique<test::TempDir>();
  window_ = std::make_unique<TfrmResults>(nullptr, &dialogs_);
  window_->resize(900, 700);
}

void WindowWordsViewTest::cleanup() {
  window_.reset();
  folder_.reset();
}

std::string WindowWordsViewTest::RunOn(const std::string& name,
                                       const std::vector<std::string>& options) {
  const std::string path = folder_->Write(name, DriftingText());
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"--lag", std::to_string(kLag), path});
  const test::ProgramResult result = test::Batch(arguments);
  if (result.exitStatus != 0) qWarning("%s", result.err.c_str());
  return path.substr(0, path.size() - 4) + "_" + std::to_string(kLag) + "_LXTYPE.txt";
}

void WindowWordsViewTest::ShowAsRun(const std::string& text, const std::string& series, int mode,
                                    bool caseSensitive) {
  TextResult row;
  row.path = QString::fromStdString(text);
  row.file = text;
  row.reportBase = series.substr(0, series.size() - std::string("_LXTYPE.txt").size());
  row.lagSize = kLag;
  row.modeIndex = mode;
  row.caseSensitive = caseSensitive;
  AnalysisSettings settings;
  settings.modeIndex = mode;
  settings.lagSize = kLag;
  settings.caseSensitive = caseSensitive;
  window_->ShowRun({row}, settings);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  QTRY_VERIFY(!window_->Loading());
  QTRY_VERIFY(!window_->Measuring());
  QCOMPARE(window_->Plot().Texts().size(), std::size_t{1});
}

WindowWordsView& WindowWordsViewTest::ClickWindow(std::uint64_t trial, bool byEnter) {
  DriftPlot& plot = window_->Plot();
  const double word = static_cast<double>(trial + kLag);  // the window's last word
  plot.SetView({word - 10.5, word + 9.5, 0, 1});
  const QRect area = DriftPlot::PlotArea(plot.rect());
  const QPoint at(area.left() + area.width() / 2 + area.width() / 40, area.center().y());
  const auto window = plot.WindowAt(at);
  [&] { QVERIFY(window && window->trial == trial); }();
  if (byEnter) {
    QTest::mouseMove(&plot, at);
    QTest::keyClick(&plot, Qt::Key_Return);
  } else {
    QTest::mouseClick(&plot, Qt::LeftButton, {}, at);
  }
  WindowWordsView& view = window_->WordsView();
  [&] {
    QTRY_VERIFY(view.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!view.Reading(), 60000);
  }();
  return view;
}

void WindowWordsViewTest::ExpectViewMatchesSeries(const std::string& series) {
  const std::vector<std::uint32_t> types = SeriesLines(series);
  std::string hapaxPath = series;
  hapaxPath.replace(hapaxPath.size() - 10, 10, "LXHAPX.txt");
  const std::vector<std::uint32_t> hapaxes = SeriesLines(hapaxPath);
  WindowWordsView& view = window_->WordsView();
  QVERIFY2(view.Note().isEmpty(), qPrintable(view.Note()));
  const std::uint64_t trial = view.Trial();
  QVERIFY(trial < types.size());
  QCOMPARE(view.ShownCounts().types, types[trial]);
  QCOMPARE(view.ShownCounts().hapaxes, hapaxes[trial]);
  QCOMPARE(view.SeriesCounts().types, types[trial]);
  // Every word of the window is marked: once in it underlined, repeated in bold.
  int repeated = 0;
  const WindowCounts marked = MarkedWords(*FindControl<QTextEdit>(&view, "WordsText"), repeated);
  QCOMPARE(marked.hapaxes, hapaxes[trial]);
  QCOMPARE(static_cast<std::uint32_t>(repeated), kLag - hapaxes[trial]);
}

void WindowWordsViewTest::viewCountsTheWordsTheRunCounted_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("caseSensitive");
  for (int mode = 0; mode <= 4; ++mode) {
    for (const bool caseSensitive : {true, false}) {
      const QByteArray name =
          "mode " + QByteArray::number(mode) + (caseSensitive ? ", exact" : ", case folded");
      QTest::newRow(name.constData()) << mode << caseSensitive;
    }
  }
}

// A click on the low stretch, then steps back and forth: each window's words counted in the
// view are the report's line for it.
void WindowWordsViewTest::viewCountsTheWordsTheRunCounted() {
  QFETCH(int, mode);
  QFETCH(bool, caseSensitive);
  std::vector<std::string> options = {"--mode", std::to_string(mode)};
  if (!caseSensitive) options.push_back("--ignore-case");
  const std::string series = RunOn("drift.txt", options);
  ShowAsRun(folder_->operator/("drift.txt"), series, mode, caseSensitive);
  const std::vector<std::uint32_t> types = SeriesLines(series);
  QVERIFY(types.size() > 10);
  const std::uint64_t trial = types.size() / 2;  // in the low stretch (modes 0, 1 and 3)
  WindowWordsView& view = ClickWindow(trial);
  QCOMPARE(view.Trial(), trial);
  ExpectViewMatchesSeries(series);
  for (int step = 0; step < 3; ++step) {
    view.NextWindowClick();
    QCOMPARE(view.Trial(), trial + step + 1);
    ExpectViewMatchesSeries(series);
  }
  view.PreviousWindowClick();
  QCOMPARE(view.Trial(), trial + 2);
  ExpectViewMatchesSeries(series);
}

void WindowWordsViewTest::stepsToTheNextLocalMinimumOfTypes() {
  const std::string series = RunOn("drift.txt", {});
  ShowAsRun(folder_->operator/("drift.txt"), series, 0, true);
  const std::vector<std::uint32_t> types = SeriesLines(series);
  WindowWordsView& view = ClickWindow(15, true);
  std::uint64_t from = 15;
  for (int step = 0; step < 5 && view.Note().isEmpty(); ++step) {
    view.NextMinimumClick();
    if (!view.Note().isEmpty()) break;
    const std::uint64_t at = view.Trial();
    QVERIFY(at > from);
    // Lower than the window before it, no higher than the rest of its run of equal values, and
    // no minimum skipped between.
    QVERIFY(types[at] < types[at - 1]);
    std::uint64_t end = at;
    while (end + 1 < types.size() && types[end + 1] == types[at]) ++end;
    QVERIFY(end + 1 == types.size() || types[end + 1] > types[at]);
    for (std::uint64_t t = from + 1; t < at; ++t) {
      std::uint64_t runEnd = t;
      while (runEnd + 1 < types.size() && types[runEnd + 1] == types[t]) ++runEnd;
      QVERIFY2(!(types[t] < types[t - 1] &&
                 (runEnd + 1 == types.size() || types[runEnd + 1] > types[t])),
               qPrintable(QString::number(t)));
    }
    ExpectViewMatchesSeries(series);
    from = at;
  }
  QVERIFY(from > 15);
}

void WindowWordsViewTest::reportsFromDiskFindTheirTextOrSaySo() {
  const std::string series = RunOn("drift.txt", {"--mode", "3", "--ignore-case"});
  window_->OpenReports({QString::fromStdString(series)});
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  QTRY_VERIFY(!window_->Loading());
  QCOMPARE(window_->Plot().Texts().size(), std::size_t{1});
  WindowWordsView& view = ClickWindow(120);
  ExpectViewMatchesSeries(series);
  view.hide();

  // Rewritten after the reports, the text is no longer theirs; the view says so.
  const std::string text = folder_->operator/("drift.txt");
  std::filesystem::last_write_time(
      text, std::filesystem::last_write_time(series) + std::chrono::seconds(10));
  window_.reset();
  window_ = std::make_unique<TfrmResults>(nullptr, &dialogs_);
  window_->resize(900, 700);
  window_->OpenReports({QString::fromStdString(series)});
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  QTRY_VERIFY(!window_->Loading());
  QCOMPARE(window_->Table().rowCount(), 1);
  WindowWordsView& again = window_->WordsView();
  again.ShowWindow(window_->Table().Row(0), AnsiCodepage(), 120);
  QTRY_VERIFY(!again.Reading());
  QCOMPARE(again.Trial(), std::uint64_t{120});
  QVERIFY2(again.Note().contains(QStringLiteral("is not beside them")), qPrintable(again.Note()));
  QVERIFY(FindControl<QTextEdit>(&again, "WordsText")->toPlainText().isEmpty());
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::WindowWordsViewTest)
#include "WindowWordsViewTest.moc"
