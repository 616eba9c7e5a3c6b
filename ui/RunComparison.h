#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "RunList.h"

namespace lexidrift {

/// The texts of two runs side by side: a row a text (matched by CompareRuns), its value of one
/// column of the results table in the first run and in the second, and their difference, second
/// minus first. Numbers are shown as the results table shows them, in full in their tool tips.
class RunComparison : public QAbstractTableModel {
 public:
  enum Column { kText, kFirst, kSecond, kDifference, kColumnCount };
  /// The sort key of a cell: the text's name, or a number; unknown and NA sort last.
  static constexpr int kSortRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  /// Shows `texts`, named by `names` (one a text), of the results table's column
  /// `tableColumn` (named `columnName`), the runs `first` and `second`: the headers name them by
  /// their numbers, their tool tips by their labels.
  void Set(std::vector<ComparedText> texts, std::vector<QString> names, int tableColumn,
           const QString& columnName, const ShownRun& first, const ShownRun& second);
  /// Shows nothing.
  void Reset();
  const std::vector<ComparedText>& Texts() const { return texts_; }
  const QString& Name(int row) const { return names_[static_cast<std::size_t>(row)]; }

  /// The comparison as comma-separated lines: a header (path, the column's name with each run's
  /// number, difference), then a line a text, values in full, NA where a value is NA, empty
  /// where unknown.
  QString Csv() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  std::optional<double> Number(std::size_t row, int column) const;

  std::vector<ComparedText> texts_;
  std::vector<QString> names_;
  int tableColumn_ = 0;
  QString columnName_;
  ShownRun first_, second_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace lexidrift
