#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "RunList.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSelection.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/ReportSet.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

/// One text of the results: measured by a run in the window, or a report set loaded from disk.
struct TextResult {
  /// The input path as listed (a run), or the reports' common name (loaded).
  QString path;
  /// Where its reports are: their common name (ReportBase).
  std::string reportBase;
  std::optional<std::uint32_t> lagSize;      // known before the reports are loaded, from a run
  std::optional<int> modeIndex;              // a run's input mode (--mode N)
  std::optional<bool> caseSensitive;         // a run's case rule (false: --ignore-case)
  std::string file;                          // a run's: the input as listed
  std::optional<TextSummary> counted;        // a run's: its words, trials and window sums
  std::shared_ptr<const ReportSet> reports;  // once loaded
  QString problem;                           // why they could not be
  /// A run's text, named for its measures, which are computed after the run; 0 for loaded sets.
  std::uint64_t id = 0;
  std::optional<TextMeasures> measures;  // once computed
  MeasureSelection measured;             // the measures it holds (the others were not asked for)
  bool measuresWanted = false;           // not computed yet, and not given up
  bool measuring = false;                // being computed
  QString measuresProblem;               // why they are not shown: the file failed or changed
  QString measuresNote;                  // why they were given up
  std::uint64_t replacedBytes = 0;       // of ill-formed UTF-8, replaced by U+FFFD in the run
  int run = 0;                           // the number of its run (RunList)
  /// Its reports were written again by a later run, or by a later text of its run (the same
  /// names): they are not read back.
  bool reportsReplaced = false;
};

/// The table of texts: path, run, L, trials, tokens, types and the measures of the batch command's
/// --measures, each number shown in four significant digits with its full value in the tool
/// tip, NA where a measure is undefined and nothing where it is unknown (a loaded set knows only
/// its series: no types and no measure but MATTR and the moving hapax ratio; a run's text knows
/// as much until its measures are computed, and shows "..." for the others meanwhile).
class ResultsTable : public QAbstractTableModel {
 public:
  enum Column { kPath, kRun, kLag, kTrials, kTokens, kTypes, kFirstMeasure };
  static constexpr int kColumnCount = kFirstMeasure + static_cast<int>(kMeasureCount);
  /// The sort key of a cell: a number, or the path; unknown and NA sort last.
  static constexpr int kSortRole = Qt::UserRole;
  /// Shown in the cells of measures being computed.
  static constexpr char kPending[] = "...";

  using QAbstractTableModel::QAbstractTableModel;

  /// Adds rows at the end.
  void AddRows(std::vector<TextResult> rows);
  /// Adds a row at the end and returns its index.
  int AddRow(TextResult row);
  const TextResult& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  /// The row of run `run` whose reports have the common name `base`, or -1; with `readOnly`,
  /// only a row whose reports are read back (not replaced).
  int FindReports(const std::string& base, int run, bool readOnly = false) const;
  /// The runs the rows are of.
  RunList& Runs() { return runs_; }
  const RunList& Runs() const { return runs_; }
  /// Moves a row to another run (a set opened from disk whose L is known once it is read).
  void SetRun(int row, int run);
  /// Drops the rows of run `run`, and the run.
  void RemoveRun(int run);
  /// Drops every row and every run.
  void Clear();
  /// The value of a numeric cell: nothing when unknown, NaN when NA.
  std::optional<double> Value(int row, int column) const { return Number(Row(row), column); }
  /// Every row's run, text key (TextKey) and value in `column`, for CompareRuns.
  std::vector<ComparedRow> ComparedRows(int column) const;
  void SetReports(int row, std::shared_ptr<const ReportSet> reports);
  void SetProblem(int row, const QString& problem);
  /// Forgets a row's reports, which a later run wrote again, saying so; its figures stay.
  void DropReports(int row, const QString& why);
  /// A row whose reports are to be read again (opened again): no longer replaced.
  void ReadAgain(int row);
  /// The row of the run's text named `id`, or -1.
  int FindText(std::uint64_t id) const;
  /// A run's text measured: its measures (those of `measured`), or why they are not shown.
  void SetMeasures(int row, std::optional<TextMeasures> measures, const MeasureSelection& measured,
                   const QString& problem, std::uint64_t replacedBytes = 0);
  /// Asks again for the measures of the run's texts that lack any of `shown`, unless their files
  /// failed or changed; true if any text is then wanted.
  bool WantMissing(const MeasureSelection& shown);
  /// Marks the rows whose measures are wanted as being computed (or no longer).
  void SetMeasuring(bool measuring);
  /// Gives up the measures not computed yet, saying so in their rows.
  void GiveUpMeasures(const QString& why);

  /// The whole table in the columns and number format of --measures=NAMES for the measures of
  /// `selection`: a header line, then a line a text, fields separated by tabs (paths escaped as
  /// the batch command does) or commas (fields quoted where they need it). Unknown values are
  /// empty fields.
  /// With `settingsColumns`, four more at the end: run (its number, as the run column starts),
  /// L, mode (the input mode's number, as --mode takes it) and case ("sensitive", or
  /// "insensitive" as with --ignore-case), empty where unknown (reports opened from disk know
  /// only L).
  QString Text(QChar separator, const MeasureSelection& selection = MeasureSelection::Default(),
               bool settingsColumns = false) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;
  /// A column header's tool tip: what the column holds; for a measure, its formula and where it
  /// is defined, from the table of measures.
  static QString HeaderToolTip(int section);
  /// A value as the cells of `column` show it: a whole number for the counts, four
  /// significant digits for a measure, NA for NaN.
  static QString ShownValue(double value, int column);
  /// A number cell's data in `role` (shown, tool tip, alignment, sort key) as this table gives
  /// it for `column`; nothing for an unknown value.
  static QVariant NumberData(const std::optional<double>& value, int column, int role);
  /// A value in full, as the cells' tool tips and the exports give it.
  static QString ExactValue(double value);
  /// A field of a comma-separated line: quoted where it holds a comma, a quote or a line break.
  static QString CsvField(const QString& field);
  /// What a row says of its text's bytes replaced as ill-formed UTF-8; empty for none.
  static QString ReplacedNote(const TextResult& row);

  /// The base of the log-based measures: their columns are named with it (as --log-base names
  /// them), and their values, of another base, are forgotten, to be asked for again
  /// (WantMissing).
  void SetLogBase(LogBase base);
  LogBase GetLogBase() const { return logBase_; }

 private:
  // The value of a numeric cell: none when unknown; NaN when NA.
  std::optional<double> Number(const TextResult& row, int column) const;
  void RowChanged(int row);

  std::vector<TextResult> rows_;
  RunList runs_;
  LogBase logBase_ = LogBase::E;
};

}  // namespace lexidrift
