#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ResultsTable.h"
#include "RunComparison.h"
#include "lexidrift/SeriesSummary.h"
#include "lexidrift/TextAnalysis.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;
class QTabWidget;
class QThread;
class QMenu;
class QTimer;

namespace lexidrift {

class BackgroundMeasures;
class Dialogs;
class DistributionChart;
class DriftPlot;
class GroupsView;
class GrowthPlot;
struct MeasuresOutcome;
class WindowWordsView;

/// The results window: the table of texts of the runs made (and of report sets opened or dropped
/// onto it), each row naming its run, the drift plot of the selected texts, their
/// distributions, two runs compared text by text, and exports. A new run adds its rows to those
/// shown; Clear drops all of them or one run's. The values read back from the reports for the
/// plots share one budget however many runs are shown (SeriesSummary::kValuesBudget): once it is
/// spent a plot reads its values again from the reports at each view, and memory grows no more
/// by them; each set's summary (its blocks) stays until its rows are cleared. Owned by
/// the main window; closing it only hides it. The reports are read on a worker thread, one set
/// at a time, while the window stays alive; the reading and summing are the core's
/// (LoadReportSet), the window only draws. A run's measures are computed after it from its
/// texts (BackgroundMeasures), on as many threads as there are cores, each row filled in as its
/// text is done; closing the window or a new run stops them, and showing the window again goes
/// on with the texts not done; Cancel gives them up. Only the measures whose columns are shown
/// are computed; a column shown again is computed then.
class TfrmResults : public QWidget {
 public:
  enum class PlotFormat { Png, Svg, Pdf };

  TfrmResults(QWidget* owner, Dialogs* dialogs);
  ~TfrmResults() override;

  void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
  /// Blocks of this many windows in the series summaries (tests make them small).
  void SetBlockSize(std::uint32_t blockSize) { blockSize_ = blockSize; }

  /// Adds the texts of a run in list order after those shown, as a run of their own, loads their
  /// reports and computes their measures with `settings` (the run's input mode, L, case and code
  /// page). Its first text is selected, with the same text in the runs before, so that they are
  /// drawn over each other. `stopped`, when the run failed on a later text, says where and why,
  /// above the table.
  void ShowRun(std::vector<TextResult> texts, const AnalysisSettings& settings,
               const QString& stopped = {});
  /// The line above the table: why the run stopped early, and what is amiss in the current text.
  QString Notes() const;
  /// Stops computing the measures; the texts not done are measured when the window is shown
  /// again, or when MeasureRest is called.
  void StopMeasures();
  /// Goes on computing the measures of the run's texts not done yet, if there are any.
  void MeasureRest();
  /// True while measures are being computed.
  bool Measuring() const;
  /// The measures whose columns are shown: the only ones computed, exported and copied.
  MeasureSelection ShownMeasures() const;
  /// Shows or hides the column of `measure`; shown, it is computed for the run's texts that
  /// lack it.
  void ShowMeasure(Measure measure, bool shown);
  /// The base of the log-based measures' logarithms: their columns are renamed and their values
  /// computed again in it.
  void SetLogBase(LogBase base);
  /// Loads the report sets that `paths` belong to (any of a set's four reports names it) and
  /// adds them to the table; a set that is there already is loaded again.
  void OpenReports(const QStringList& paths);
  /// True while report sets are being loaded.
  bool Loading() const;

  /// Drops the rows of every run (`run` 0) or of the run numbered `run`, stopping their loads
  /// and measures.
  void ClearRuns(int run = 0);
  /// Compares runs `first` and `second` in column `column` of the results table (a count or a
  /// measure; a measure's column is shown, and so computed, if it was hidden).
  void Compare(int first, int second, int column);
  /// The texts of the two runs compared, as the comparison's table shows them.
  const RunComparison& Comparison() const { return comparison_; }

  /// Picks report files in a dialog and opens them.
  void OpenClick();
  /// Writes the tab shown (the drift plot, the distributions or the growth curves) as shown,
  /// `size` pixels (PNG) or its size at 96 dpi (SVG, PDF). Shows an
  /// error box and returns false when it cannot.
  bool ExportPlot(const QString& path, PlotFormat format, QSize size = {1200, 600});
  /// Writes the table as --measures writes it, separated by tabs; or by commas, with the columns
  /// L, mode and case after the measures.
  bool ExportTable(const QString& path, QChar separator);
  /// Writes the two runs compared as comma-separated values (RunComparison::Csv).
  bool ExportComparison(const QString& path);

  ResultsTable& Table() { return table_; }
  const ResultsTable& Table() const { return table_; }
  DriftPlot& Plot() { return *plot_; }
  GrowthPlot& GrowthCurves() { return *growth_; }
  /// The groups tab: the texts in groups, their statistics and box plot.
  GroupsView& Groups() { return *groups_; }
  /// Writes the group table (GroupsView::Csv); an error box and false when it cannot.
  bool ExportGroups(const QString& path);
  /// The view of a window's words that a click on the drift plot opens.
  WindowWordsView& WordsView() { return *words_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Load {
    std::string base;
    std::string path;
    int run = 0;
  };

  void CreateControls();
  QWidget* CreateComparison(QWidget* parent);
  // The run choices of the comparison, after runs came or went.
  void ListRuns();
  // The comparison again, with the values the table holds now.
  void UpdateComparison();
  void FillClearMenu();
  void ShowSelection();
  void ShowNotes(int currentRow);
  // Hands the memory of the rows just dropped back to the system.
  static void GiveBackMemory();
  void StartNextLoad();
  void LoadEnded();
  void CancelLoads();
  // What a row whose reports were not read because of Cancel says.
  static QString NotReadNote();
  void CancelClick();
  void MeasuresDone(const MeasuresOutcome& outcome);
  void MeasuresEnded(const BackgroundMeasures* pass);
  // The settings a run's measures are computed with; the last window run's for opened sets.
  AnalysisSettings SettingsOf(int run) const;
  // Sorts the table again by the column it is sorted by, if any, soon after values arrived.
  void KeepSorted();
  void SortAsShown();
  void ShowStatus();
  void ExportPlotClick(PlotFormat format);
  void ExportTableClick(QChar separator);
  void CopyTable();
  void CopyPlot();
  // Paints the plot of the tab shown (the growth curves on their tab, else the drift plot).
  void PaintShownPlot(QPainter& painter, const QRect& area) const;
  QString ShownPlotTitle() const;
  // The widget of the picture the tab shown draws (its size is the picture's at first).
  const QWidget& ShownPlot() const;
  // The path to save to, or empty; with `size`, also a picture's size (shown first, then taken).
  QString AskSavePath(const QString& title, const QString& filter, const QString& suffix,
                      QSize* size = nullptr);

  Dialogs* dialogs_;
  std::uint32_t blockSize_ = SeriesSummary::kDefaultBlockSize;
  ResultsTable table_;

  QPushButton* OpenButton;
  QPushButton* ExportButton;
  QPushButton* CopyButton;
  QPushButton* ClearButton;
  QMenu* clearMenu_;
  QCheckBox* ShowTypes;
  QCheckBox* ShowHapaxes;
  QSpinBox* RollingWidth;
  QComboBox* LogBaseChoice;
  QPushButton* ShowAllButton;
  QTableView* TextTable;
  QComboBox* CompareFirst;
  QComboBox* CompareSecond;
  QComboBox* CompareColumn;
  QTableView* ComparisonTable;
  RunComparison comparison_;
  int lastListedRun_ = 0;  // the number of the last run the comparison's choices had
  QTimer* recompare_;
  QTabWidget* Views;
  DriftPlot* plot_;
  WindowWordsView* words_;
  DistributionChart* Distributions;
  GrowthPlot* growth_;
  QWidget* ComparisonPage;
  GroupsView* groups_;
  QLabel* Hints;
  QLabel* RunNotes;
  QString stopped_;  // why the run shown stopped early
  QProgressBar* LoadProgress;
  QPushButton* CancelLoad;

  // Report sets waiting to be loaded, and the one being loaded.
  std::deque<Load> queue_;
  std::unique_ptr<QThread> worker_;
  std::unique_ptr<ReadProgress> progress_;
  std::shared_ptr<ReportSet> loaded_;
  QString loadFault_;
  Load current_;
  std::uint64_t loadBytes_ = 0;
  QTimer* progressPoll_;
  QTimer* resort_;
  QTimer* reshow_;  // draws the selection again soon after report sets arrived

  // The measures: the pass going on (of one run), and the passes stopped whose workers have not
  // ended yet.
  int measuredRun_ = 0;
  std::uint64_t lastTextId_ = 0;
  std::unique_ptr<BackgroundMeasures> measures_;
  std::vector<std::unique_ptr<BackgroundMeasures>> stopping_;
};

}  // namespace lexidrift
