/*
 * Holds two runs compared text by text as a Qt table model: the text's name, its value in each run
 * and the difference. Set takes rows already worked out, and nothing is calculated here. Number
 * picks the value of a cell for display, sorting and export alike, so the three agree. The rows
 * live in two parallel vectors, texts and names, which sort rearranges themselves, so Csv writes
 * the rows in the order shown.
 */
#include "RunComparison.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ResultsTable.h"

namespace lexidrift {

// Sort column and order are left as they are, so the next Set sorts its rows the same way.
void RunComparison::Reset() {
  beginResetModel();
  texts_.clear();
  names_.clear();
  columnName_.clear();
  first_ = second_ = ShownRun();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

// Replaces the whole comparison. The sort comes after endResetModel because it emits layout
// signals of its own, which must not fall inside a reset.
void RunComparison::Set(std::vector<ComparedText> texts, std::vector<QString> names,
                        int tableColumn, const QString& columnName, const ShownRun& first,
                        const ShownRun& second) {
  beginResetModel();
  texts_ = std::move(texts);
  names_ = std::move(names);
  // One name for each text: data, Csv and sort index both vectors with the same row. Missing names
  // become empty, surplus ones are dropped.
  names_.resize(texts_.size());
  tableColumn_ = tableColumn;
  columnName_ = columnName;
  first_ = first;
  second_ = second;
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  // Values that change keep the order asked for, as the results table's do.
  if (sortColumn_ >= 0) sort(sortColumn_, sortOrder_);
}

// With column name "x" and runs 1 and 2 the heading line is path,x_run1,x_run2,difference.
QString RunComparison::Csv() const {
  QString text = QStringList{QStringLiteral("path"),
                             QStringLiteral("%1_run%2").arg(columnName_).arg(first_.number),
                             QStringLiteral("%1_run%2").arg(columnName_).arg(second_.number),
                             QStringLiteral("difference")}
                     .join(u',') +
                 u'\n';
  for (std::size_t row = 0; row < texts_.size(); ++row) {
    QStringList fields{ResultsTable::CsvField(names_[row])};
    for (const int column : {kFirst, kSecond, kDifference}) {
      const std::optional<double> value = Number(row, column);
      // A value that is absent leaves the field empty, while one that is there but not a number is
      // written as NA.
      fields << (!value               ? QString()
                 : std::isnan(*value) ? QStringLiteral("NA")
                                      : ResultsTable::ExactValue(*value));
    }
    text += fields.join(u',') + u'\n';
  }
  return text;
}

int RunComparison::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

int RunComparison::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// Empty for the text column as well as for a missing value. The row is not checked, so it must be
// below the number of texts.
std::optional<double> RunComparison::Number(std::size_t row, int column) const {
  const ComparedText& text = texts_[row];
  switch (column) {
    case kFirst:
      return text.first;
    case kSecond:
      return text.second;
    case kDifference:
      return text.difference;
    default:
      return {};
  }
}

QVariant RunComparison::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (index.column() == kText) {
    if (role == Qt::DisplayRole || role == kSortRole || role == Qt::ToolTipRole) {
      return names_[row];
    }
    return {};
  }
  // The difference is formatted by the same results table column as the two values it comes from.
  return ResultsTable::NumberData(Number(row, index.column()), tableColumn_, role);
}

QVariant RunComparison::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case kText:
        return QStringLiteral("text");
      case kFirst:
        return QStringLiteral("%1 (run %2)").arg(columnName_).arg(first_.number);
      case kSecond:
        return QStringLiteral("%1 (run %2)").arg(columnName_).arg(second_.number);
      case kDifference:
        // The second run comes first, as in "difference (2 - 1)" for runs 1 and 2.
        return QStringLiteral("difference (%1 - %2)").arg(second_.number).arg(first_.number);
      default:
        return {};
    }
  }
  if (role == Qt::ToolTipRole) {
    switch (section) {
      case kText:
        return tr("The text, in both runs when its reports' common name less L is the same");
      case kFirst:
        return tr("%1 of run %2").arg(columnName_, first_.Label());
      case kSecond:
        return tr("%1 of run %2").arg(columnName_, second_.Label());
      case kDifference:
        return tr("%1 of run %2 less that of run %3")
            .arg(columnName_, second_.Label(), first_.Label());
      default:
        return {};
    }
  }
  return {};
}

// Sorts row numbers first, then moves the rows. A column out of range changes nothing, so the
// order remembered for Set stays valid.
void RunComparison::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;
  sortColumn_ = column;
  sortOrder_ = order;
  emit layoutAboutToBeChanged();
  std::vector<std::size_t> order_(texts_.size());
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  const bool ascending = order == Qt::AscendingOrder;
  // Stable, so rows with equal values keep their present order in both directions.
  std::stable_sort(order_.begin(), order_.end(), [&](std::size_t i, std::size_t j) {
    if (column == kText) return ascending ? names_[i] < names_[j] : names_[j] < names_[i];
    const std::optional<double> x = Number(i, column);
    const std::optional<double> y = Number(j, column);
    const bool xKnown = x && !std::isnan(*x);
    const bool yKnown = y && !std::isnan(*y);
    // Missing and NaN values go last whether ascending or descending: 3, none, 1 becomes 1, 3,
    // none or 3, 1, none. Keeping NaN out of the comparison below also gives the sort the
    // consistent ordering it requires.
    if (xKnown != yKnown) return xKnown;
    if (!xKnown) return false;
    return ascending ? *x < *y : *y < *x;
  });
  std::vector<ComparedText> texts;
  std::vector<QString> names;
  texts.reserve(texts_.size());
  names.reserve(names_.size());
  for (const std::size_t i : order_) {
    // Each row number occurs once in the order, so no element is moved from twice.
    texts.push_back(std::move(texts_[i]));
    names.push_back(std::move(names_[i]));
  }
  texts_ = std::move(texts);
  names_ = std::move(names);
  emit layoutChanged();
}

}  // namespace lexidrift
