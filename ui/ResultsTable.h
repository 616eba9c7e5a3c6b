#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/Measures.h"
#include "core/ReportSet.h"

namespace lexidrift {

/// One text of the results: measured by a run in the window, or a report set loaded from disk.
struct TextResult {
  /// The input path as listed (a run), or the reports' common name (loaded).
  QString path;
  /// Where its reports are: their common name (ReportBase).
  std::string reportBase;
  std::optional<TextMeasures> measures;  // a run's; loaded sets have none
  std::optional<std::uint32_t> lagSize;  // known before the reports are loaded, from a run
  std::optional<std::uint64_t> trials;
  std::shared_ptr<const ReportSet> reports;  // once loaded
  QString problem;                           // why they could not be
};

/// The table of texts: path, L, trials, tokens, types and the measures of the batch command's
/// --measures, each number shown in four significant digits with its full value in the tool
/// tip, NA where a measure is undefined and nothing where it is unknown (a loaded set knows only
/// its series: no types and no measure but MATTR and the moving hapax ratio).
class ResultsTable : public QAbstractTableModel {
 public:
  enum Column { kPath, kLag, kTrials, kTokens, kTypes, kFirstMeasure };
  static constexpr int kColumnCount = kFirstMeasure + static_cast<int>(kMeasureCount);
  /// The sort key of a cell: a number, or the path; unknown and NA sort last.
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  void SetRows(std::vector<TextResult> rows);
  /// Adds a row at the end and returns its index.
  int AddRow(TextResult row);
  const TextResult& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  /// The row whose reports have the common name `base`, or -1.
  int FindReports(const std::string& base) const;
  void SetReports(int row, std::shared_ptr<const ReportSet> reports);
  void SetProblem(int row, const QString& problem);

  /// The whole table in --measures' columns and number format: a header line, then a line a
  /// text, fields separated by tabs (paths escaped as the batch command does) or commas (fields
  /// quoted where they need it). Unknown values are empty fields.
  QString Text(QChar separator) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  // The value of a numeric cell: none when unknown; NaN when NA.
  std::optional<double> Number(const TextResult& row, int column) const;

  std::vector<TextResult> rows_;
};

}  // namespace lexidrift
