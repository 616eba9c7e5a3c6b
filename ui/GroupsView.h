#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "lexidrift/MeasureSelection.h"
#include "lexidrift/TextGroups.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QTableView;
class QTimer;

namespace lexidrift {

class GroupBoxPlot;
class ResultsTable;

/// How texts are put into groups: by the folder they are in, by a range of the characters of
/// their file names (Brown's "ca01": the second is the genre), or by what the one capture group
/// of a regular expression matches in the file name.
struct GroupRule {
  enum class By { Folder, Characters, Pattern };
  By by = By::Folder;
  int from = 1;  // the first character (counted from 1) and the last, of Characters
  int to = 1;
  QString pattern;  // of Pattern

  /// Why the rule cannot group: a pattern that is not a regular expression, or whose capture
  /// groups are not one; empty when it can.
  QString Problem() const;
  /// The groups of the texts at `paths`: none for a text the rule does not place (a name too
  /// short for the characters, a pattern that does not match), and for all when it has a
  /// Problem.
  std::vector<std::optional<QString>> KeysOf(const QStringList& paths) const;
};

/// The results window's groups tab: the texts of the table in groups, each group's count and the
/// mean and sample standard deviation of every column of numbers shown (tokens, types and the
/// measures), and a box plot of one of them by group. Each run's texts are grouped apart. It
/// follows the table, a moment after it changes.
class GroupsView : public QWidget {
 public:
  GroupsView(const ResultsTable& table, QWidget* parent = nullptr);

  void SetRule(const GroupRule& rule);
  GroupRule Rule() const;
  /// The measures whose columns the table shows: the ones summed up here.
  void SetMeasures(const MeasureSelection& shown);
  /// Puts the table's texts into groups again now (it is done a moment after the table changes).
  void Refresh();

  const TextGroups& Groups() const { return groups_; }
  /// The group table's model: a row a group; its name, texts, then a mean and an SD a column.
  const QAbstractTableModel& GroupTable() const;
  GroupBoxPlot& Plot() { return *plot_; }
  const GroupBoxPlot& Plot() const { return *plot_; }
  /// The group table as a file for other programs: comma-separated, a line a group and column
  /// (run, group, texts, measure, n, mean, sd, min, q1, median, q3, max; run the number the
  /// table's run column gives), empty where there is no value.
  QString Csv() const;
  /// The line above the table: how many texts are in how many groups, or why there are none.
  QString Notes() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class Model;

  void CreateControls();
  void RuleChanged();
  void TableChanged();
  void ShowPlot();
  // A group as the table and the plot name it: with several runs, after its run's number.
  QString Label(std::size_t group) const;

  const ResultsTable& table_;
  MeasureSelection shown_ = MeasureSelection::Default();
  TextGroups groups_{{}};
  // Each group's run and name; several runs in the table.
  std::vector<int> runOf_;
  std::vector<QString> nameOf_;
  bool severalRuns_ = false;
  std::vector<int> columns_;  // the table's columns summed up
  // Each column's values, a text each, in the table's row order.
  std::vector<std::vector<std::optional<double>>> values_;
  bool stale_ = true;
  bool sized_ = false;  // the splitter's first sizes set

  QComboBox* GroupBy;
  QSpinBox* GroupFrom;
  QSpinBox* GroupTo;
  QLineEdit* GroupPattern;
  QComboBox* PlottedMeasure;
  QLabel* GroupNotes;
  QTableView* GroupTableView;
  GroupBoxPlot* plot_;
  QSplitter* splitter_;
  Model* model_;
  QTimer* refresh_;
};

}  // namespace lexidrift
