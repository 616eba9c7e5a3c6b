/*
 * Sorts the texts of a results table into groups by a rule, sums up each column of numbers by
 * group, and shows the sums as a table, a plot and CSV. A change of the rule or of the measures
 * runs Refresh at once; a change of the table only marks the view stale and starts a timer, or
 * waits until the tab is shown. Refresh reads the table into groups_, columns_ and values_, fills
 * the model from them and ends in ShowPlot. ShowPlot and Csv work from those members, so they show
 * the table as the last Refresh found it.
 */
#include "GroupsView.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <string>

#include "GroupBoxPlot.h"
#include "ResultsTable.h"
#include "lexidrift/MeasureList.h"

namespace lexidrift {

namespace {

// The table follows its texts this long after they change: values arrive a text at a time.
constexpr int kRefreshMs = 300;
// Between the run's number and the group's name in a group's key.
constexpr char kRunEnds = '\x1f';

}  // namespace

QString GroupRule::Problem() const {
  // The link between the two number fields prevents this when they are changed by hand, but
  // SetRule can still bring it in.
  if (by == By::Characters && from > to) {
    return QObject::tr("The characters' range ends before it starts (%1 to %2).").arg(from).arg(to);
  }
  if (by != By::Pattern) return {};
  const QRegularExpression expression(pattern);
  if (!expression.isValid()) {
    return QObject::tr("The pattern is not a regular expression: %1 (at character %2).")
        .arg(expression.errorString())
        .arg(expression.patternErrorOffset() + 1);
  }
  // Only capturing groups count: "^(?:c|d)([a-z])" has one and is accepted, "(c)([a-z])" has two
  // and is not.
  if (expression.captureCount() != 1) {
    return QObject::tr(
               "The pattern needs one capture group, ( ), around the part that names the group; "
               "it has %1.")
        .arg(expression.captureCount());
  }
  return {};
}

// The result has an entry for each path at the same index, and it stays empty where the text has
// no group. Refresh relies on that to pair keys with rows.
std::vector<std::optional<QString>> GroupRule::KeysOf(const QStringList& paths) const {
  std::vector<std::optional<QString>> keys(static_cast<std::size_t>(paths.size()));
  if (!Problem().isEmpty()) return keys;
  const QRegularExpression expression(by == By::Pattern ? pattern : QString());
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QFileInfo file(paths[i]);
    auto& key = keys[static_cast<std::size_t>(i)];
    switch (by) {
      case By::Folder:
        // The folder as the path gives it, not made absolute: "a/x.txt" and "/home/a/x.txt" come
        // into two groups.
        key = QDir::toNativeSeparators(file.path());
        break;
      case By::Characters: {
        // Characters, not UTF-16 units: a letter beyond the first plane counts once.
        const QList<uint> name = file.fileName().toUcs4();
        // From 2 to 2 of "ca01" runs c from 1 to 1 and gives "a". A name that ends before the
        // range does gets no group instead of a shorter key; the file's extension counts as part
        // of the name.
        if (to <= name.size()) {
          QString part;
          for (int c = from - 1; c < to; ++c) part += QChar::fromUcs4(name[c]);
          key = part;
        }
        break;
      }
      case By::Pattern: {
        const QRegularExpressionMatch match = expression.match(file.fileName());
        // A match alone is not enough. "^c(a)?" matches "cb01", but its group takes no part and
        // starts at -1, so the text is in no group; "^c(a?)" captures an empty text there, which
        // is a group's name like others.
        if (match.hasMatch() && match.capturedStart(1) >= 0) key = match.captured(1);
        break;
      }
    }
  }
  return keys;
}

// The group table: a row a group, its name and texts, then a mean and an SD a column summed up.
class GroupsView::Model : public QAbstractTableModel {
 public:
  struct Row {
    QString name;
    std::size_t texts = 0;
    std::vector<GroupSummary> summaries;  // a column each
  };

  using QAbstractTableModel::QAbstractTableModel;

  void Set(std::vector<QString> columns, std::vector<Row> rows) {
    beginResetModel();
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : 2 + 2 * static_cast<int>(columns_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    if (column == 0) {
      return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(row.name) : QVariant();
    }
    if (role == Qt::TextAlignmentRole)
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (column == 1) {
      return role == Qt::DisplayRole ? QVariant(QString::number(row.texts)) : QVariant();
    }
    // Columns 2 and 3 are the first entry's mean and SD, 4 and 5 the second's: for column 5, 3 / 2
    // is entry 1 and 3 % 2 makes it the SD.
    const GroupSummary& summary = row.summaries[static_cast<std::size_t>((column - 2) / 2)];
    const bool sd = (column - 2) % 2 == 1;
    const std::optional<double> value = sd ? summary.sd : summary.mean;
    switch (role) {
      case Qt::DisplayRole:
        // Each cell is written as a value of the first measure's column is, for tokens and types
        // too, as a mean of counts may have a fraction.
        return value ? QVariant(ResultsTable::ShownValue(*value, ResultsTable::kFirstMeasure))
                     : QVariant();
      case Qt::ToolTipRole: {
        QString tip = value ? ResultsTable::ExactValue(*value) : QString();
        if (summary.count < row.texts) {
          if (!tip.isEmpty()) tip += u'\n';
          tip += QObject::tr("Of the %1 of its %2 texts with a value")
                     .arg(summary.count)
                     .arg(row.texts);
        }
        return tip.isEmpty() ? QVariant() : QVariant(tip);
      }
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
      if (section == 0) return QObject::tr("group");
      if (section == 1) return QObject::tr("texts");
      const QString& name = columns_[static_cast<std::size_t>((section - 2) / 2)];
      return (section - 2) % 2 == 0 ? QObject::tr("%1 mean").arg(name)
                                    : QObject::tr("%1 SD").arg(name);
    }
    if (role != Qt::ToolTipRole) return {};
    if (section == 0) {
      return QObject::tr(
          "The group: the folder, or the part of the name chosen; with several runs, each run's "
          "texts are grouped apart, after its number");
    }
    if (section == 1) return QObject::tr("The texts in the group");
    return (section - 2) % 2 == 0
               ? QObject::tr("The mean of the group's values (NA and unknown values left out)")
               : QObject::tr(
                     "The sample standard deviation of the group's values (divided by n - 1); "
                     "empty for a group of one value");
  }

 private:
  std::vector<QString> columns_;
  std::vector<Row> rows_;
};

GroupsView::GroupsView(const ResultsTable& table, QWidget* parent)
    : QWidget(parent), table_(table) {
  setObjectName(QStringLiteral("GroupsView"));
  // Made before the controls, because CreateControls ends in a Refresh, which stops this timer.
  refresh_ = new QTimer(this);
  refresh_->setSingleShot(true);
  refresh_->setInterval(kRefreshMs);
  connect(refresh_, &QTimer::timeout, this, &GroupsView::Refresh);
  CreateControls();
  connect(&table_, &QAbstractItemModel::dataChanged, this, &GroupsView::TableChanged);
  connect(&table_, &QAbstractItemModel::modelReset, this, &GroupsView::TableChanged);
  connect(&table_, &QAbstractItemModel::rowsInserted, this, &GroupsView::TableChanged);
  connect(&table_, &QAbstractItemModel::rowsRemoved, this, &GroupsView::TableChanged);
  connect(&table_, &QAbstractItemModel::layoutChanged, this, &GroupsView::TableChanged);
  connect(&table_, &QAbstractItemModel::headerDataChanged, this, &GroupsView::TableChanged);
}

void GroupsView::CreateControls() {
  // In a scroll area: on a small screen the tab asks no more room of the window than the other
  // tabs do, and what does not fit is scrolled to.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("GroupsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  auto* layout = new QVBoxLayout(page);
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  auto* byLabel = new QLabel(tr("Group &by:"), this);
  bar->addWidget(byLabel);
  GroupBy = new QComboBox(this);
  GroupBy->setObjectName(QStringLiteral("GroupBy"));
  // The kind of rule is stored as the item's data, and Rule and SetRule go by that, so the items'
  // order and words are free to change.
  GroupBy->addItem(tr("folder"), static_cast<int>(GroupRule::By::Folder));
  GroupBy->addItem(tr("characters of the name"), static_cast<int>(GroupRule::By::Characters));
  GroupBy->addItem(tr("a pattern in the name"), static_cast<int>(GroupRule::By::Pattern));
  byLabel->setBuddy(GroupBy);
  bar->addWidget(GroupBy);

  GroupFrom = new QSpinBox(this);
  GroupFrom->setObjectName(QStringLiteral("GroupFrom"));
  GroupFrom->setRange(1, 999);
  GroupFrom->setPrefix(tr("from "));
  GroupFrom->setToolTip(tr("The first character of the file name that names the group"));
  bar->addWidget(GroupFrom);
  GroupTo = new QSpinBox(this);
  GroupTo->setObjectName(QStringLiteral("GroupTo"));
  GroupTo->setRange(1, 999);
  GroupTo->setPrefix(tr("to "));
  GroupTo->setToolTip(
      tr("The last character of the file name that names the group (for Brown's \"ca01\", "
         "2 to 2: the genre)"));
  bar->addWidget(GroupTo);
  GroupPattern = new QLineEdit(this);
  GroupPattern->setObjectName(QStringLiteral("GroupPattern"));
  GroupPattern->setPlaceholderText(QStringLiteral("^c([a-r])"));
  GroupPattern->setToolTip(
      tr("A regular expression with one capture group, ( ), matched in the file name: what it "
         "captures names the group"));
  bar->addWidget(GroupPattern, 1);
  bar->addStretch();

  auto* measureLabel = new QLabel(tr("Measure &plotted:"), this);
  bar->addWidget(measureLabel);
  PlottedMeasure = new QComboBox(this);
  PlottedMeasure->setObjectName(QStringLiteral("PlottedMeasure"));
  PlottedMeasure->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  PlottedMeasure->setToolTip(tr("The column drawn by group"));
  measureLabel->setBuddy(PlottedMeasure);
  bar->addWidget(PlottedMeasure);

  GroupNotes = new QLabel(this);
  GroupNotes->setObjectName(QStringLiteral("GroupNotes"));
  GroupNotes->setWordWrap(true);
  GroupNotes->setTextFormat(Qt::PlainText);
  layout->addWidget(GroupNotes);

  splitter_ = new QSplitter(Qt::Vertical, this);
  QSplitter* splitter = splitter_;
  // Children of a splitter join it in the order they are made: the table is 0 and the plot 1,
  // which the stretch factors here and the sizes in showEvent go by.
  GroupTableView = new QTableView(splitter);
  GroupTableView->setObjectName(QStringLiteral("GroupTableView"));
  model_ = new Model(this);
  GroupTableView->setModel(model_);
  GroupTableView->verticalHeader()->hide();
  GroupTableView->verticalHeader()->setDefaultSectionSize(GroupTableView->fontMetrics().height() +
                                                          6);
  GroupTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  plot_ = new GroupBoxPlot(splitter);
  // A third of the height to the table, also when first shown (its size hint asks for far
  // more).
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);
  scroll->setWidget(page);

  // The signals are connected last, as filling the list above would otherwise set off RuleChanged
  // before the model and the plot exist.
  connect(GroupBy, &QComboBox::currentIndexChanged, this, &GroupsView::RuleChanged);
  // The range never ends before it starts.
  connect(GroupFrom, &QSpinBox::valueChanged, GroupTo, &QSpinBox::setMinimum);
  // Comes after the link to GroupTo's minimum, as slots run in the order connected. Moving the
  // start from 2 to 5 with the end at 3 first lifts the end to 5, so the rule read here is 5 to 5,
  // not 5 to 3.
  connect(GroupFrom, &QSpinBox::valueChanged, this, &GroupsView::RuleChanged);
  connect(GroupTo, &QSpinBox::valueChanged, this, &GroupsView::RuleChanged);
  connect(GroupPattern, &QLineEdit::textChanged, this, &GroupsView::RuleChanged);
  connect(PlottedMeasure, &QComboBox::currentIndexChanged, this, &GroupsView::ShowPlot);
  RuleChanged();
}

GroupRule GroupsView::Rule() const {
  GroupRule rule;
  rule.by = static_cast<GroupRule::By>(GroupBy->currentData().toInt());
  rule.from = GroupFrom->value();
  rule.to = GroupTo->value();
  rule.pattern = GroupPattern->text();
  return rule;
}

void GroupsView::SetRule(const GroupRule& rule) {
  // Blocked so that the four changes make one Refresh, by the call at the end, and no half-set
  // rule is read on the way.
  const QSignalBlocker blockBy(GroupBy);
  const QSignalBlocker blockFrom(GroupFrom);
  const QSignalBlocker blockTo(GroupTo);
  const QSignalBlocker blockPattern(GroupPattern);
  GroupBy->setCurrentIndex(GroupBy->findData(static_cast<int>(rule.by)));
  GroupFrom->setValue(rule.from);
  // With its signal blocked GroupFrom does not move this minimum. One left at 5 by an earlier rule
  // would turn an end of 2 into 5.
  GroupTo->setMinimum(1);
  GroupTo->setValue(rule.to);
  GroupPattern->setText(rule.pattern);
  RuleChanged();
}

void GroupsView::RuleChanged() {
  const GroupRule::By by = Rule().by;
  GroupFrom->setVisible(by == GroupRule::By::Characters);
  GroupTo->setVisible(by == GroupRule::By::Characters);
  GroupPattern->setVisible(by == GroupRule::By::Pattern);
  Refresh();
}

void GroupsView::SetMeasures(const MeasureSelection& shown) {
  if (shown == shown_) return;
  shown_ = shown;
  Refresh();
}

void GroupsView::TableChanged() {
  stale_ = true;
  // A running timer is left alone: starting it again at each value would put the refresh off for
  // as long as values keep coming. A hidden tab does no work and catches up in showEvent.
  if (isVisible() && !refresh_->isActive()) refresh_->start();
}

void GroupsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!sized_) {
    sized_ = true;
    // Taken when the tab is shown, as the splitter has no real height before: 600 gives 200 and
    // 400. Doing it at each showing would undo a division the user has dragged.
    const int height = splitter_->height();
    splitter_->setSizes({height / 3, height - height / 3});
  }
  if (stale_) Refresh();
}

void GroupsView::Refresh() {
  refresh_->stop();
  stale_ = false;
  const int texts = table_.rowCount();
  QStringList paths;
  paths.reserve(texts);
  for (int row = 0; row < texts; ++row) paths << table_.Row(row).path;
  const GroupRule rule = Rule();
  // Each run's texts in groups of their own: the rows of two runs are the same texts measured
  // twice, at another L or by other rules. The key is the run's number, ten digits so that the
  // runs go in their order, then the group's name.
  const std::vector<std::optional<QString>> found = rule.KeysOf(paths);
  std::vector<std::optional<std::string>> keys;
  keys.reserve(static_cast<std::size_t>(texts));
  std::set<int> runs;
  for (int row = 0; row < texts; ++row) {
    const auto& name = found[static_cast<std::size_t>(row)];
    const int run = table_.Row(row).run;
    // Counted also for a text without a group, so the labels carry run numbers whenever the table
    // holds several runs.
    runs.insert(run);
    // Run 2 and the name "a" make "0000000002", the separator and "a". Without the zeros "10"
    // would come before "2" as text.
    keys.push_back(
        name ? std::optional(QStringLiteral("%1").arg(run, 10, 10, QChar(u'0')).toStdString() +
                             kRunEnds + name->toStdString())
             : std::nullopt);
  }
  groups_ = TextGroups(keys);
  severalRuns_ = runs.size() > 1;
  runOf_.clear();
  nameOf_.clear();
  for (std::size_t g = 0; g < groups_.Count(); ++g) {
    const std::string& key = groups_.Key(g);
    // The first separator is the right one even if the group's name holds another, as the digits
    // before it cannot.
    const std::size_t end = key.find(kRunEnds);
    runOf_.push_back(std::stoi(key.substr(0, end)));
    nameOf_.push_back(QString::fromStdString(key.substr(end + 1)));
  }

  // Tokens and types come first whatever is chosen, then the measures shown, in the order of
  // kMeasures. values_, the names and each row's summaries follow this order by index.
  columns_ = {ResultsTable::kTokens, ResultsTable::kTypes};
  for (const MeasureRow& row : kMeasures) {
    if (shown_.Has(row.measure)) {
      columns_.push_back(ResultsTable::kFirstMeasure + static_cast<int>(row.measure));
    }
  }
  values_.assign(columns_.size(), {});
  std::vector<QString> names;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    names.push_back(table_.headerData(columns_[c], Qt::Horizontal, Qt::DisplayRole).toString());
    values_[c].reserve(static_cast<std::size_t>(texts));
    for (int row = 0; row < texts; ++row) {
      // Nothing where unknown, NaN where NA: left out of the group's values either way.
      values_[c].push_back(table_.Value(row, columns_[c]));
    }
  }
  std::vector<Model::Row> rows;
  // Label reads runOf_, nameOf_ and severalRuns_, so these have to be set by now.
  for (std::size_t g = 0; g < groups_.Count(); ++g) {
    Model::Row row{Label(g), groups_.Members(g).size(), {}};
    for (const auto& values : values_)
      row.summaries.push_back(Summarize(groups_.ValuesOf(g, values)));
    rows.push_back(std::move(row));
  }
  // The names are copied in, not moved, as the list of measures below still needs them.
  model_->Set(names, std::move(rows));
  GroupTableView->resizeColumnsToContents();

  // The measure drawn stays, if it is still summed up; MATTR at first.
  const int drawn = PlottedMeasure->currentIndex() >= 0
                        ? PlottedMeasure->currentData().toInt()
                        : ResultsTable::kFirstMeasure + static_cast<int>(Measure::MATTR);
  {
    // Clearing and filling the list would call ShowPlot when the current item changes, with the
    // list half made; the call at the end does it once.
    const QSignalBlocker block(PlottedMeasure);
    PlottedMeasure->clear();
    for (std::size_t c = 0; c < columns_.size(); ++c)
      PlottedMeasure->addItem(names[c], columns_[c]);
    // Found by its column and not by its place, which shifts as measures are shown or hidden. One
    // that is gone gives way to the first, tokens.
    const int at = PlottedMeasure->findData(drawn);
    PlottedMeasure->setCurrentIndex(at >= 0 ? at : 0);
  }

  const QString problem = rule.Problem();
  // With a problem KeysOf has placed no text, so the table is empty and this line says why.
  if (!problem.isEmpty()) {
    GroupNotes->setText(problem);
    GroupNotes->setStyleSheet(QStringLiteral("color: #b40000"));
  } else {
    QString notes = tr("%1 texts in %2 groups.")
                        .arg(texts - static_cast<int>(groups_.Ungrouped()))
                        .arg(groups_.Count());
    if (groups_.Ungrouped() > 0) {
      notes += u' ' + tr("%1 texts are in none: their names are too short or do not match.")
                          .arg(groups_.Ungrouped());
    }
    notes += u' ' + tr("SD: the sample standard deviation (n - 1).");
    GroupNotes->setText(notes);
    GroupNotes->setStyleSheet(QString());
  }
  ShowPlot();
}

void GroupsView::ShowPlot() {
  const auto at =
      std::find(columns_.begin(), columns_.end(), PlottedMeasure->currentData().toInt());
  std::vector<PlottedGroup> plotted;
  if (at != columns_.end()) {
    const auto& values = values_[static_cast<std::size_t>(at - columns_.begin())];
    for (std::size_t g = 0; g < groups_.Count(); ++g) {
      plotted.push_back({Label(g), groups_.ValuesOf(g, values)});
    }
  }
  const QString problem = Rule().Problem();
  // The order matters: a rule with a problem and an empty table both leave nothing plotted, so
  // they are asked about before the general case.
  plot_->SetMessage(!problem.isEmpty()       ? problem
                    : table_.rowCount() == 0 ? tr("No texts yet.")
                    : plotted.empty()        ? tr("No text is in a group.")
                                             : QString());
  plot_->SetGroups(std::move(plotted), PlottedMeasure->currentText());
}

const QAbstractTableModel& GroupsView::GroupTable() const { return *model_; }

QString GroupsView::Label(std::size_t group) const {
  // The name goes in last, so a "%1" in a folder's name is not taken for a place to fill.
  return severalRuns_ ? tr("%1: %2").arg(runOf_[group]).arg(nameOf_[group]) : nameOf_[group];
}

QString GroupsView::Notes() const { return GroupNotes->text(); }

QString GroupsView::Csv() const {
  // Values that changed in the table since the last Refresh are not in the text yet. Three groups
  // and 4 columns make 12 lines after this one.
  QString text = QStringLiteral("run,group,texts,measure,n,mean,sd,min,q1,median,q3,max\n");
  for (std::size_t g = 0; g < groups_.Count(); ++g) {
    const QString group = QString::number(runOf_[g]) + u',' + ResultsTable::CsvField(nameOf_[g]);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const std::vector<double> values = groups_.ValuesOf(g, values_[c]);
      const GroupSummary summary = Summarize(values);
      const auto box = Box(values);
      const auto number = [](const std::optional<double>& value) {
        return value ? ResultsTable::ExactValue(*value) : QString();
      };
      // The first entry holds two fields already, run and group, with their comma.
      QStringList fields{
          group,
          QString::number(groups_.Members(g).size()),
          ResultsTable::CsvField(
              table_.headerData(columns_[c], Qt::Horizontal, Qt::DisplayRole).toString()),
          QString::number(summary.count),
          number(summary.mean),
          number(summary.sd)};
      // Pointers to the members, in the header's order. Without a box five empty fields keep the
      // line at its 12.
      for (const double BoxSummary::*part : {&BoxSummary::min, &BoxSummary::q1, &BoxSummary::median,
                                             &BoxSummary::q3, &BoxSummary::max}) {
        fields << (box ? ResultsTable::ExactValue((*box).*part) : QString());
      }
      text += fields.join(u',') + u'\n';
    }
  }
  return text;
}

}  // namespace lexidrift
