/*
 * Keeps the results of text runs and of report sets opened from disk as rows of a Qt table model,
 * and serves them to views, comparisons and exports. Measures go through a cycle: WantMissing
 * marks the rows that lack some, SetMeasuring shows them as pending, and SetMeasures or
 * GiveUpMeasures ends the wait. Display, sorting, comparison and export all take their numbers
 * from Number, which chooses among a row's measures, run counts and reports and keeps unknown
 * (empty) apart from undefined (NaN). Sorting reorders the stored rows themselves, so a row number
 * holds only until the next sort or removal; text ids and report names find the row again.
 */
#include "ResultsTable.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "ReplacedBytes.h"
#include "lexidrift/TableColumns.h"
#include "lexidrift/TsvOutput.h"

namespace lexidrift {

namespace {

// The shortest form that reads back as the same double, as --measures writes it.
QString Shortest(double value) {
  // The shortest form of a double takes at most 24 characters (sign, 17 digits, point, exponent),
  // so the buffer suffices. to_chars writes no terminating zero, hence the explicit length.
  char text[32];
  return QString::fromLatin1(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

// Four significant digits, never an exponent for the sizes measures have.
QString Readable(double value) {
  // Zero has no logarithm: log10 would give minus infinity, which cannot be converted to int.
  if (value == 0) return QStringLiteral("0");
  // The power of ten of the first digit sets the decimals: 0.01234 gives -2, so 5 decimals;
  // 123.456 gives 2, so 1 decimal and "123.5". The clamp keeps whole digits of large values
  // (12345.6 becomes "12346") and stops at 8 decimals, so values under 0.00001 show fewer
  // significant digits.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
  return QString::number(value, 'f', std::clamp(3 - magnitude, 0, 8));
}

}  // namespace

QString ResultsTable::CsvField(const QString& field) {
  if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') &&
      !field.contains(u'\r')) {
    return field;
  }
  // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
  // too: a"b becomes "a""b".
  QString quoted = field;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QString ResultsTable::ShownValue(double value, int column) {
  // NaN is caught first because neither the integer conversion nor the logarithm in Readable can
  // take it.
  if (std::isnan(value)) return QStringLiteral("NA");
  return column < kFirstMeasure ? QString::number(static_cast<qlonglong>(value)) : Readable(value);
}

QString ResultsTable::ExactValue(double value) { return Shortest(value); }

QString ResultsTable::ReplacedNote(const TextResult& row) {
  return row.replacedBytes > 0 ? QString::fromStdString(ReplacedBytesNote(row.replacedBytes))
                               : QString();
}

void ResultsTable::AddRows(std::vector<TextResult> rows) {
  // With no rows the last index would be one less than the first, a range beginInsertRows does not
  // accept.
  if (rows.empty()) return;
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.reserve(rows_.size() + rows.size());
  for (TextResult& row : rows) rows_.push_back(std::move(row));
  endInsertRows();
}

void ResultsTable::SetRun(int row, int run) {
  // The new number is stored before the search below, so the moved row no longer counts for its
  // old run. If both numbers are equal, the row itself still matches and the run is kept.
  const int old = std::exchange(rows_[static_cast<std::size_t>(row)].run, run);
  RowChanged(row);
  // An opened run left without rows goes.
  const ShownRun* left = runs_.Find(old);
  if (left && left->opened && std::none_of(rows_.begin(), rows_.end(), [old](const TextResult& r) {
        return r.run == old;
      })) {
    runs_.Remove(old);
  }
}

void ResultsTable::RemoveRun(int run) {
  // Runs of rows at a time: a corpus's rows removed one by one would each move all after them.
  for (std::size_t end = rows_.size(); end > 0;) {
    // Going from the end keeps the indexes still to be visited valid. For runs 1, 2, 2, 1, 2 and
    // run 2 to remove, row 4 goes first, then rows 1 to 2 in one step.
    if (rows_[end - 1].run != run) {
      --end;
      continue;
    }
    std::size_t begin = end - 1;
    while (begin > 0 && rows_[begin - 1].run == run) --begin;
    // Qt takes an inclusive last row, while `end` is one past it.
    beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end) - 1);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(begin),
                rows_.begin() + static_cast<std::ptrdiff_t>(end));
    endRemoveRows();
    end = begin;
  }
  // The run goes after its rows, so that a view asking for a cell during the removal can still
  // find the label.
  runs_.Remove(run);
}

void ResultsTable::Clear() {
  beginResetModel();
  rows_.clear();
  // clear() alone would keep the vector's memory after a large corpus.
  rows_.shrink_to_fit();
  runs_.Clear();
  endResetModel();
}

// One entry for each row, in the present row order; unknown and NA values are passed on as Number
// gives them, not left out.
std::vector<ComparedRow> ResultsTable::ComparedRows(int column) const {
  std::vector<ComparedRow> rows;
  rows.reserve(rows_.size());
  for (const TextResult& row : rows_) {
    rows.push_back({row.run, TextKey(row.reportBase), Number(row, column)});
  }
  return rows;
}

int ResultsTable::AddRow(TextResult row) {
  const int index = static_cast<int>(rows_.size());
  beginInsertRows({}, index, index);
  rows_.push_back(std::move(row));
  endInsertRows();
  return index;
}

// Searches in the present row order and returns the first match. With `readOnly` it passes over
// replaced rows, so it can find a later row of the same run and name whose reports are still good.
int ResultsTable::FindReports(const std::string& base, int run, bool readOnly) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].reportBase == base && rows_[i].run == run &&
        !(readOnly && rows_[i].reportsReplaced)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void ResultsTable::SetReports(int row, std::shared_ptr<const ReportSet> reports) {
  rows_[static_cast<std::size_t>(row)].reports = std::move(reports);
  // Reports that have arrived make an earlier loading problem obsolete, and with it the red path.
  rows_[static_cast<std::size_t>(row)].problem.clear();
  RowChanged(row);
}

void ResultsTable::DropReports(int row, const QString& why) {
  TextResult& text = rows_[static_cast<std::size_t>(row)];
  // Only this row's share of the reports is released; the run's counts and measures are separate
  // fields and stay.
  text.reports.reset();
  text.reportsReplaced = true;
  text.problem = why;
  RowChanged(row);
}

void ResultsTable::ReadAgain(int row) {
  TextResult& text = rows_[static_cast<std::size_t>(row)];
  // A row that was not replaced keeps its problem text, which may tell of a failed load rather
  // than of a replacement.
  if (!text.reportsReplaced) return;
  text.reportsReplaced = false;
  text.problem.clear();
  RowChanged(row);
}

void ResultsTable::SetProblem(int row, const QString& problem) {
  rows_[static_cast<std::size_t>(row)].problem = problem;
  RowChanged(row);
}

int ResultsTable::FindText(std::uint64_t id) const {
  // Sets loaded from disk all have id 0, so searching for 0 would return an unrelated row.
  if (id == 0) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void ResultsTable::SetMeasures(int row, std::optional<TextMeasures> measures,
                               const MeasureSelection& measured, const QString& problem,
                               std::uint64_t replacedBytes) {
  TextResult& text = rows_[static_cast<std::size_t>(row)];
  text.replacedBytes = replacedBytes;
  text.measures = std::move(measures);
  // Kept beside the values so that Number can tell a measure that was computed but is undefined
  // (NA) from one that was not asked for (unknown).
  text.measured = measured;
  text.measuresProblem = problem;
  text.measuresNote.clear();
  // Clearing both flags takes the row out of the waiting ones, whether it was measured or failed;
  // otherwise SetMeasuring and GiveUpMeasures would still act on it.
  text.measuresWanted = text.measuring = false;
  RowChanged(row);
}

void ResultsTable::SetLogBase(LogBase base) {
  if (base == logBase_) return;
  logBase_ = base;
  for (TextResult& text : rows_) {
    for (const MeasureRow& row : kMeasures) {
      if (!row.logBased) continue;
      // Taking the measure out of `measured` makes its cell unknown rather than NA, and makes
      // WantMissing see it as lacking. Nothing is asked for here: the caller has to do that.
      text.measured.Remove(row.measure);
      if (text.measures) text.measures->values[static_cast<std::size_t>(row.measure)].reset();
    }
  }
  emit headerDataChanged(Qt::Horizontal, kFirstMeasure, kColumnCount - 1);
  // An empty table has no last row: index(-1, ...) would be invalid.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void ResultsTable::SetMeasuring(bool measuring) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    TextResult& text = rows_[i];
    // Rows already in the asked state are skipped, so that views are told only of real changes.
    if (!text.measuresWanted || text.measuring == measuring) continue;
    text.measuring = measuring;
    RowChanged(static_cast<int>(i));
  }
}

bool ResultsTable::WantMissing(const MeasureSelection& shown) {
  bool any = false;
  for (TextResult& text : rows_) {
    // Loaded sets have no `counted`, and a text whose file failed or changed has a problem;
    // neither is asked for again.
    if (!text.counted || !text.measuresProblem.isEmpty()) continue;
    // One missing measure is enough to want the whole text again: a row holding two of three shown
    // measures is marked, and SetMeasures later replaces all it held.
    if (!text.measuresWanted && (!text.measures || !text.measured.Includes(shown))) {
      text.measuresWanted = true;
      text.measuresNote.clear();
    }
    // Rows still waiting from an earlier call count too, so the result can be true though this
    // call marked none.
    any |= text.measuresWanted;
  }
  return any;
}

void ResultsTable::GiveUpMeasures(const QString& why) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    TextResult& text = rows_[i];
    if (!text.measuresWanted) continue;
    text.measuresWanted = text.measuring = false;
    // The reason goes into the note, not into `measuresProblem`: the path does not turn red, and
    // WantMissing may ask for this text again.
    text.measuresNote = why;
    RowChanged(static_cast<int>(i));
  }
}

void ResultsTable::RowChanged(int row) {
  // The whole row is announced, since one change can alter the path's colour and icon as well as
  // several numbers.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// Empty means unknown and NaN means known to be undefined; callers rely on the difference. The
// order of the sources matters: L and trials come from the reports first, tokens from the measures
// first, then the run's counts, then the reports.
std::optional<double> ResultsTable::Number(const TextResult& row, int column) const {
  const ReportSet* reports = row.reports.get();
  switch (column) {
    case kPath:
    case kRun:
      return {};
    case kLag:
      if (reports) return reports->lagSize;
      if (row.lagSize) return *row.lagSize;
      return {};
    case kTrials:
      if (reports) return static_cast<double>(reports->Trials());
      if (row.counted) return static_cast<double>(row.counted->trials);
      return {};
    case kTokens:
      if (row.measures) return static_cast<double>(row.measures->tokens);
      if (row.counted) return static_cast<double>(row.counted->words);
      if (reports) {
        if (const auto tokens = reports->Tokens()) return static_cast<double>(*tokens);
      }
      return {};
    case kTypes:
      if (row.measures) return static_cast<double>(row.measures->types);
      return {};
    default:
      break;
  }
  // The measures' columns follow the order of the Measure values, so a column less kFirstMeasure
  // is the measure. Text and the headers rely on the same order.
  const auto measure = static_cast<Measure>(column - kFirstMeasure);
  constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
  // A measure that was computed but has no value becomes NaN, shown as NA. One not in `measured`
  // goes on to the sources below and may end as unknown.
  if (row.measures && row.measured.Has(measure)) return (*row.measures)[measure].value_or(kNA);
  // The run's window sums give these two as --measures computes them.
  if (row.counted && measure == Measure::MATTR) return row.counted->Mattr().value_or(kNA);
  if (row.counted && measure == Measure::MHR) return row.counted->HapaxRatio().value_or(kNA);
  // Without reports nothing else can tell; with them, only the two series measures below can be
  // given.
  if (!reports) return {};
  if (measure == Measure::MATTR) return reports->Mattr().value_or(kNA);
  if (measure == Measure::MHR) return reports->HapaxRatio().value_or(kNA);
  return {};
}

int ResultsTable::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TextResult& row = Row(index.row());
  const int column = index.column();
  if (column == kPath) {
    switch (role) {
      case Qt::DisplayRole:
      case kSortRole:
        return row.path;
      case Qt::ToolTipRole: {
        QStringList lines{row.path};
        for (const QString* line : {&row.problem, &row.measuresProblem, &row.measuresNote}) {
          if (!line->isEmpty()) lines << *line;
        }
        if (row.replacedBytes > 0) lines << ReplacedNote(row);
        return lines.join(u'\n');
      }
      case Qt::DecorationRole:
        return row.replacedBytes > 0
                   ? QVariant(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
                   : QVariant();
      case Qt::ForegroundRole:
        // Red stands for a problem only; measures given up leave just a line in the tool tip.
        return row.problem.isEmpty() && row.measuresProblem.isEmpty() ? QVariant()
                                                                      : QVariant(QColor(180, 0, 0));
      default:
        return {};
    }
  }
  if (column == kRun) {
    const ShownRun* run = runs_.Find(row.run);
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        // A row whose run is not in the list shows an empty cell.
        return run ? run->Label() : QVariant();
      case kSortRole:
        // Sorting by the number, not the label, puts run 10 after run 9.
        return row.run;
      default:
        return {};
    }
  }
  const std::optional<double> value = Number(row, column);
  // Unknown: "..." while the measures are computed.
  if (role == Qt::DisplayRole && !value && row.measuring && column >= kTypes) {
    return QString::fromLatin1(kPending);
  }
  return NumberData(value, column, role);
}

// NA is shown as a word but has neither tool tip nor sort key, so to a sort it is the same as
// unknown.
QVariant ResultsTable::NumberData(const std::optional<double>& value, int column, int role) {
  switch (role) {
    case Qt::DisplayRole:
      return value ? ShownValue(*value, column) : QVariant();
    case Qt::ToolTipRole:
      return value && !std::isnan(*value) ? ExactValue(*value) : QVariant();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case kSortRole:
      return value && !std::isnan(*value) ? QVariant(*value) : QVariant();
    default:
      return {};
  }
}

QVariant ResultsTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::ToolTipRole) return HeaderToolTip(section);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case kPath:
      return QStringLiteral("path");
    case kRun:
      return QStringLiteral("run");
    case kLag:
      return QStringLiteral("L");
    case kTrials:
      return QStringLiteral("trials");
    case kTokens:
      return QStringLiteral("tokens");
    case kTypes:
      return QStringLiteral("types");
    default: {
      // The name depends on the log base, which is why SetLogBase announces the measure headers as
      // changed. `section` must be below kColumnCount here.
      const std::string_view name =
          MeasureColumnName(kMeasures[static_cast<std::size_t>(section - kFirstMeasure)], logBase_);
      return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
  }
}

QString ResultsTable::HeaderToolTip(int section) {
  const auto text = [](std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
  };
  switch (section) {
    case kPath:
      return tr("The text: its path as listed, or the common name of the reports opened");
    case kRun:
      return tr(
          "The run the text's values are of: its number and settings (L, input mode, "
          "case), or the L of the reports opened");
    case kLag:
      return tr("L, the lag size: the words in each window");
    case kTrials:
      return tr("Trials: the full windows, one for each word from the L-th on");
    case kTokens:
      return tr("Tokens: the words of the text");
    case kTypes:
      return tr("Types: the different words of the text");
    default:
      break;
  }
  // The switch also lets negative sections and those past the last column through; they would
  // index outside kMeasures.
  if (section < kFirstMeasure || section >= kColumnCount) return {};
  const MeasureRow& row = kMeasures[static_cast<std::size_t>(section - kFirstMeasure)];
  QStringList lines{text(row.name) + QStringLiteral(" = ") + text(row.formula)};
  if (!row.source.empty()) lines << text(row.source);
  if (row.logBased) lines << tr("Its value depends on the base of the logarithm.");
  lines << tr(
      "N tokens, V types, V(i) the types occurring i times, f(t) the frequency of type t, "
      "L the lag size, ln the natural logarithm.");
  return lines.join(u'\n');
}

void ResultsTable::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount) return;  // -1: no order asked for
  // This must come before any row moves, as views save their selection and scroll position in
  // persistent indexes on this signal.
  emit layoutAboutToBeChanged();
  // The rows' indexes in their new order; unknown and NA last in either order.
  std::vector<int> sortedRows(rows_.size());
  for (std::size_t i = 0; i < sortedRows.size(); ++i) sortedRows[i] = static_cast<int>(i);
  // A stable sort keeps the former order among equals: sorting by tokens and then by run leaves
  // each run's texts in token order.
  std::stable_sort(sortedRows.begin(), sortedRows.end(), [&](int i, int j) {
    const TextResult& a = Row(i);
    const TextResult& b = Row(j);
    // Descending swaps the operands instead of negating the result, so equal rows compare false
    // both ways, as std::stable_sort requires.
    if (column == kPath) return order == Qt::AscendingOrder ? a.path < b.path : b.path < a.path;
    if (column == kRun) return order == Qt::AscendingOrder ? a.run < b.run : b.run < a.run;
    const std::optional<double> x = Number(a, column);
    const std::optional<double> y = Number(b, column);
    const bool xKnown = x && !std::isnan(*x);
    const bool yKnown = y && !std::isnan(*y);
    // Decided before the order is looked at: 3, NA, 1 gives 1, 3, NA ascending and 3, 1, NA
    // descending.
    if (xKnown != yKnown) return xKnown;
    // Two values without a number count as equal; comparing NaN itself would not give a consistent
    // order.
    if (!xKnown) return false;
    return order == Qt::AscendingOrder ? *x < *y : *y < *x;
  });
  std::vector<TextResult> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> newRow(rows_.size());
  for (const int i : sortedRows) {
    // The inverse of sortedRows: if that is 2, 0, 1, then newRow is 1, 2, 0, so old row 0 is now
    // row 1. Rows are moved only here, after the comparisons, which read them in place.
    newRow[static_cast<std::size_t>(i)] = static_cast<int>(sorted.size());
    sorted.push_back(std::move(rows_[static_cast<std::size_t>(i)]));
  }
  rows_ = std::move(sorted);
  // The selection and the current row stay with their texts.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before) {
    after.push_back(index.isValid()
                        ? this->index(newRow[static_cast<std::size_t>(index.row())], index.column())
                        : index);
  }
  // The mapping is handed over once rows_ has its new order, and before layoutChanged makes the
  // views read it again.
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

// Writes the rows in their present order, so a sorted table is exported sorted. Any separator but
// a tab gets the quoted form of the path.
QString ResultsTable::Text(QChar separator, const MeasureSelection& selection,
                           bool settingsColumns) const {
  const bool tabs = separator == u'\t';
  QString text = QString::fromStdString(MeasuresHeader(selection, logBase_));
  if (!tabs) text.replace(u'\t', separator);
  // The empty first element makes join start with a separator, which sets "run" apart from the
  // last measure's name.
  if (settingsColumns) text += QStringList{{}, "run", "L", "mode", "case"}.join(separator);
  text += u'\n';
  for (const TextResult& row : rows_) {
    QStringList fields;
    fields << (tabs ? QString::fromStdString(TsvField(row.path.toStdString()))
                    : CsvField(row.path));
    // Starting at the tokens leaves L and trials out; tokens and types are written whatever the
    // selection.
    for (int column = kTokens; column < kColumnCount; ++column) {
      if (column >= kFirstMeasure && !selection.Has(static_cast<Measure>(column - kFirstMeasure)))
        continue;
      const std::optional<double> value = Number(row, column);
      if (!value) {
        // An empty field still takes its place, or the later values would slip under the wrong
        // headers.
        fields << QString();
      } else if (std::isnan(*value)) {
        fields << QStringLiteral("NA");
      } else if (column < kFirstMeasure) {
        fields << QString::number(static_cast<qulonglong>(*value));
      } else {
        // Full precision and not the four digits of the cells, with a point as decimal mark
        // whatever the locale, so numbers never need quoting in a comma-separated line.
        fields << Shortest(*value);
      }
    }
    if (settingsColumns) {
      // The same preference as in Number: the L of loaded reports, else the one known from the
      // run.
      const std::optional<std::uint32_t> lag =
          row.reports ? std::optional(row.reports->lagSize) : row.lagSize;
      fields << QString::number(row.run) << (lag ? QString::number(*lag) : QString())
             << (row.modeIndex ? QString::number(*row.modeIndex) : QString())
             << (row.caseSensitive ? (*row.caseSensitive ? QStringLiteral("sensitive")
                                                         : QStringLiteral("insensitive"))
                                   : QString());
    }
    text += fields.join(separator) + u'\n';
  }
  return text;
}

}  // namespace lexidrift
