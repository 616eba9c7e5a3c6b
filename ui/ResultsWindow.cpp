#include "ResultsWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#ifdef LEXIDRIFT_HAVE_QTSVG
#include <QSvgGenerator>
#endif
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BackgroundMeasures.h"
#include "Dialogs.h"
#include "DistributionChart.h"
#include "DriftPlot.h"
#include "GroupBoxPlot.h"
#include "GroupsView.h"
#include "GrowthPlot.h"
#include "RunComparison.h"
#include "ScreenFit.h"
#include "SvgWriter.h"
#include "TextTableView.h"
#include "WindowWordsView.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/ReportSet.h"
#include "lexidrift/UsableCores.h"

namespace lexidrift {

namespace {

constexpr int kProgressPollMs = 100;
constexpr int kResortMs = 250;
constexpr int kRecompareMs = 250;
// A plot of thousands of texts takes a tenth of a second to draw: drawn again once a second while
// their reports arrive, it leaves the loading most of the time.
constexpr int kReshowMs = 1000;

// Colours told apart also by those who confuse red and green (Okabe and Ito).
const QColor kPalette[] = {{0, 114, 178},  {213, 94, 0},  {0, 158, 115}, {204, 121, 167},
                           {86, 180, 233}, {230, 159, 0}, {0, 0, 0}};

// The lag text at the end of a report set's common name, when it is a number: its L as named.
std::optional<std::uint32_t> LagOfName(const std::string& base) {
  const std::size_t cut = base.rfind('_');
  if (cut == std::string::npos || cut + 1 == base.size() || base.size() - cut > 11) return {};
  std::uint64_t lag = 0;
  for (std::size_t i = cut + 1; i < base.size(); ++i) {
    if (base[i] < '0' || base[i] > '9') return {};
    lag = lag * 10 + static_cast<std::uint64_t>(base[i] - '0');
  }
  if (lag == 0 || lag > 2147483647) return {};
  return static_cast<std::uint32_t>(lag);
}

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// Writes `bytes` whole or not at all; the reason when it cannot.
std::optional<QString> WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target in commit(). The tests stop at
  // the first failure, so a short write never reaches commit() and an existing file keeps its old
  // contents.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString());
  }
  return {};
}

}  // namespace

TfrmResults::TfrmResults(QWidget* owner, Dialogs* dialogs)
    : QWidget(owner, Qt::Window), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmResults"));
  setWindowTitle(QStringLiteral("Results"));
  setAcceptDrops(true);
  resize(1000, 720);
  CreateControls();
  ShowSelection();  // what the empty window says
}

TfrmResults::~TfrmResults() {
  CancelLoads();
  if (measures_) measures_->Cancel();
  measures_.reset();
  stopping_.clear();
  if (worker_) worker_->wait();
}

void TfrmResults::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  // Two rows of controls, so that they keep their captions whole on a small screen at twice the
  // scale: what opens, exports and copies, and what is drawn.
  auto* bar = new QHBoxLayout;
  layout->addLayout(bar);
  auto* drawnBar = new QHBoxLayout;
  layout->addLayout(drawnBar);

  OpenButton = new QPushButton(tr("&Open..."), this);
  OpenButton->setObjectName(QStringLiteral("OpenButton"));
  OpenButton->setToolTip(tr("Load the reports of earlier runs (any of a text's four reports)"));
  connect(OpenButton, &QPushButton::clicked, this, &TfrmResults::OpenClick);
  bar->addWidget(OpenButton);

  ExportButton = new QPushButton(tr("&Export"), this);
  ExportButton->setObjectName(QStringLiteral("ExportButton"));
  auto* exportMenu = new QMenu(ExportButton);
  // The tab shown: the drift plot, the distributions or the growth curves.
  exportMenu->addAction(tr("Shown tab as &PNG..."), this,
                        [this] { ExportPlotClick(PlotFormat::Png); });
  exportMenu->addAction(tr("Shown tab as &SVG..."), this,
                        [this] { ExportPlotClick(PlotFormat::Svg); });
  exportMenu->addAction(tr("Shown tab as P&DF..."), this,
                        [this] { ExportPlotClick(PlotFormat::Pdf); });
  exportMenu->addSeparator();
  exportMenu->addAction(tr("Table as &CSV..."), this, [this] { ExportTableClick(u','); });
  exportMenu->addAction(tr("Table as &TSV..."), this, [this] { ExportTableClick(u'\t'); });
  exportMenu->addAction(tr("Runs co&mpared as CSV..."), this, [this] {
    const QString path = AskSavePath(tr("Export the runs compared"),
                                     tr("Comma-separated values (*.csv)"), QStringLiteral("csv"));
    if (!path.isEmpty()) ExportComparison(path);
  });
  exportMenu->addAction(tr("&Groups as CSV..."), this, [this] {
    const QString path = AskSavePath(tr("Export the groups"), tr("Comma-separated values (*.csv)"),
                                     QStringLiteral("csv"));
    if (!path.isEmpty()) ExportGroups(path);
  });
  ExportButton->setMenu(exportMenu);
  bar->addWidget(ExportButton);

  CopyButton = new QPushButton(tr("&Copy"), this);
  CopyButton->setObjectName(QStringLiteral("CopyButton"));
  auto* copyMenu = new QMenu(CopyButton);
  copyMenu->addAction(tr("&Table"), this, &TfrmResults::CopyTable);
  copyMenu->addAction(tr("&Shown tab"), this, &TfrmResults::CopyPlot);
  CopyButton->setMenu(copyMenu);
  bar->addWidget(CopyButton);

  // Rows stay from run to run until cleared: all of them, or one run's.
  ClearButton = new QPushButton(tr("C&lear"), this);
  ClearButton->setObjectName(QStringLiteral("ClearButton"));
  ClearButton->setToolTip(tr("Drop the rows of every run, or of one run"));
  clearMenu_ = new QMenu(ClearButton);
  clearMenu_->setObjectName(QStringLiteral("ClearMenu"));
  connect(clearMenu_, &QMenu::aboutToShow, this, &TfrmResults::FillClearMenu);
  ClearButton->setMenu(clearMenu_);
  bar->addWidget(ClearButton);
  bar->addStretch();

  ShowTypes = new QCheckBox(tr("&Types"), this);
  ShowTypes->setObjectName(QStringLiteral("ShowTypes"));
  ShowTypes->setChecked(true);
  drawnBar->addWidget(ShowTypes);
  ShowHapaxes = new QCheckBox(tr("&Hapaxes"), this);
  ShowHapaxes->setObjectName(QStringLiteral("ShowHapaxes"));
  ShowHapaxes->setChecked(true);
  drawnBar->addWidget(ShowHapaxes);
  drawnBar->addSpacing(16);

  // The log-based measures' base, as --log-base takes it.
  LogBaseChoice = new QComboBox(this);
  LogBaseChoice->setObjectName(QStringLiteral("LogBaseChoice"));
  for (const LogBase base : {LogBase::E, LogBase::Ten, LogBase::Two}) {
    LogBaseChoice->addItem(
        tr("log base %1")
            .arg(QString::fromLatin1(LogBaseName(base).data(),
                                     static_cast<qsizetype>(LogBaseName(base).size()))),
        static_cast<int>(base));
  }
  LogBaseChoice->setToolTip(
      tr("The base of the logarithms of SummerS, DugastU, MaasA2 and HonoreH (--log-base)"));
  connect(LogBaseChoice, &QComboBox::currentIndexChanged, this,
          [this] { SetLogBase(static_cast<LogBase>(LogBaseChoice->currentData().toInt())); });
  drawnBar->addWidget(LogBaseChoice);
  drawnBar->addSpacing(16);

  auto* rollingLabel = new QLabel(tr("&Rolling mean:"), this);
  drawnBar->addWidget(rollingLabel);
  RollingWidth = new QSpinBox(this);
  RollingWidth->setObjectName(QStringLiteral("RollingWidth"));
  RollingWidth->setRange(0, 1'000'000'000);
  RollingWidth->setSpecialValueText(tr("off"));
  RollingWidth->setSuffix(tr(" windows"));
  RollingWidth->setToolTip(tr("The mean of this many windows, ending with each one"));
  rollingLabel->setBuddy(RollingWidth);
  drawnBar->addWidget(RollingWidth);

  ShowAllButton = new QPushButton(tr("Show &all"), this);
  ShowAllButton->setObjectName(QStringLiteral("ShowAllButton"));
  ShowAllButton->setToolTip(tr("Zoom out to the whole of every text (or double-click the plot)"));
  drawnBar->addStretch();
  bar->addWidget(ShowAllButton);

  RunNotes = new QLabel(this);
  RunNotes->setObjectName(QStringLiteral("RunNotes"));
  RunNotes->setWordWrap(true);
  RunNotes->setTextInteractionFlags(Qt::TextSelectableByMouse);
  RunNotes->setTextFormat(Qt::PlainText);
  RunNotes->setStyleSheet(QStringLiteral("color: #b40000"));
  RunNotes->hide();
  layout->addWidget(RunNotes);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  TextTable = new TextTableView(splitter);
  TextTable->setObjectName(QStringLiteral("TextTable"));
  TextTable->setModel(&table_);
  TextTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  TextTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TextTable->setSortingEnabled(true);
  TextTable->sortByColumn(-1, Qt::AscendingOrder);  // list order until a header is clicked
  TextTable->horizontalHeader()->setSectionsMovable(true);
  TextTable->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  TextTable->verticalHeader()->setDefaultSectionSize(TextTable->fontMetrics().height() + 6);
  TextTable->setColumnWidth(ResultsTable::kPath, 260);
  TextTable->setColumnWidth(ResultsTable::kRun,
                            TextTable->fontMetrics().horizontalAdvance(
                                QStringLiteral("00: L 0000, mode 0, case-sensitive")) +
                                12);
  // Columns are hidden and shown again from the header's menu; the measures --measures gives
  // only by name start hidden.
  for (const MeasureRow& row : kMeasures) {
    if (!row.inDefault) {
      TextTable->setColumnHidden(ResultsTable::kFirstMeasure + static_cast<int>(row.measure), true);
    }
  }
  connect(TextTable->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& at) {
            QMenu menu;
            for (int column = 1; column < ResultsTable::kColumnCount; ++column) {
              QAction* action = menu.addAction(
                  table_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
              action->setCheckable(true);
              action->setChecked(!TextTable->isColumnHidden(column));
              connect(action, &QAction::toggled, this, [this, column](bool shown) {
                if (column >= ResultsTable::kFirstMeasure) {
                  ShowMeasure(static_cast<Measure>(column - ResultsTable::kFirstMeasure), shown);
                } else {
                  TextTable->setColumnHidden(column, !shown);
                }
              });
            }
            menu.exec(TextTable->horizontalHeader()->mapToGlobal(at));
          });
  connect(TextTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmResults::ShowSelection);
  connect(TextTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TfrmResults::ShowSelection);

  Views = new QTabWidget(splitter);
  Views->setObjectName(QStringLiteral("Views"));
  plot_ = new DriftPlot(Views);
  Views->addTab(plot_, tr("&Drift"));
  // A click on the plot (or Enter) opens the words of the window there.
  words_ = new WindowWordsView(this);
  plot_->SetWindowListener([this](const DriftPlot::TextWindow& window) {
    if (window.text >= plot_->Texts().size()) return;
    const auto& reports = plot_->Texts()[window.text].reports;
    for (int row = 0; row < table_.rowCount(); ++row) {
      if (table_.Row(row).reports == reports) {
        return words_->ShowWindow(table_.Row(row), SettingsOf(table_.Row(row).run).ansiCodepage,
                                  window.trial);
      }
    }
  });
  Distributions = new DistributionChart(Views);
  Views->addTab(Distributions, tr("D&istributions"));
  growth_ = new GrowthPlot(Views);
  Views->addTab(growth_, tr("&Growth"));
  // Two runs compared text by text.
  ComparisonPage = CreateComparison(Views);
  Views->addTab(ComparisonPage, tr("Co&mpare runs"));
  // The texts in groups, compared.
  groups_ = new GroupsView(table_, Views);
  groups_->SetMeasures(ShownMeasures());
  Views->addTab(groups_, tr("Gro&ups"));
  // The plot is what the window is for: a quarter of the height to the table, at first too (a
  // table's size hint asks for far more than a few rows need).
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({1, 3});
  layout->addWidget(splitter, 1);

  // The readout floats over the plot beside the pointer; below the plot, how to move it about.
  Hints = new QLabel(tr("Click: the window's words. Wheel: zoom. Drag: zoom into a box. "
                        "Right-drag: pan. Double-click: all."),
                     this);
  Hints->setObjectName(QStringLiteral("PlotHints"));
  Hints->setWordWrap(true);
  layout->addWidget(Hints);
  // The hints are the plot's; the distributions have none. Their room is kept, so that the
  // charts do not jump from one tab to the other.
  QSizePolicy keepRoom = Hints->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  Hints->setSizePolicy(keepRoom);
  connect(Views, &QTabWidget::currentChanged, this, [this] {
    Hints->setVisible(Views->currentWidget() == plot_ || Views->currentWidget() == growth_);
  });

  auto* status = new QHBoxLayout;
  LoadProgress = new QProgressBar(this);
  LoadProgress->setObjectName(QStringLiteral("LoadProgress"));
  LoadProgress->setRange(0, 1000);
  LoadProgress->hide();
  status->addWidget(LoadProgress, 1);
  CancelLoad = new QPushButton(tr("Cancel"), this);
  CancelLoad->setObjectName(QStringLiteral("CancelLoad"));
  CancelLoad->hide();
  connect(CancelLoad, &QPushButton::clicked, this, &TfrmResults::CancelClick);
  status->addWidget(CancelLoad);
  layout->addLayout(status);

  connect(ShowTypes, &QCheckBox::toggled, this,
          [this] { plot_->SetSeriesShown(ShowTypes->isChecked(), ShowHapaxes->isChecked()); });
  connect(ShowHapaxes, &QCheckBox::toggled, this,
          [this] { plot_->SetSeriesShown(ShowTypes->isChecked(), ShowHapaxes->isChecked()); });
  connect(RollingWidth, &QSpinBox::valueChanged, this,
          [this](int width) { plot_->SetRollingWidth(static_cast<std::uint64_t>(width)); });
  connect(ShowAllButton, &QPushButton::clicked, plot_, &DriftPlot::ShowAll);
  connect(ShowAllButton, &QPushButton::clicked, growth_, &GrowthPlot::ShowAll);

  progressPoll_ = new QTimer(this);
  progressPoll_->setInterval(kProgressPollMs);
  connect(progressPoll_, &QTimer::timeout, this, &TfrmResults::ShowStatus);
  // Arriving values are sorted in a few times a second, not one by one: a corpus of 20,000
  // texts would be sorted 20,000 times.
  resort_ = new QTimer(this);
  resort_->setSingleShot(true);
  resort_->setInterval(kResortMs);
  connect(resort_, &QTimer::timeout, this, &TfrmResults::SortAsShown);
  // So are the report sets that arrive drawn: a corpus selected whole would be drawn again, all
  // of it, as each of its texts arrives.
  reshow_ = new QTimer(this);
  reshow_->setSingleShot(true);
  reshow_->setInterval(kReshowMs);
  connect(reshow_, &QTimer::timeout, this, &TfrmResults::ShowSelection);
  // The comparison follows the table's values a few times a second, as they arrive.
  recompare_ = new QTimer(this);
  recompare_->setSingleShot(true);
  recompare_->setInterval(kRecompareMs);
  connect(recompare_, &QTimer::timeout, this, &TfrmResults::UpdateComparison);
  const auto recompare = [this] {
    if (!recompare_->isActive()) recompare_->start();
  };
  connect(&table_, &QAbstractItemModel::dataChanged, this, recompare);
  connect(&table_, &QAbstractItemModel::rowsInserted, this, recompare);
  connect(&table_, &QAbstractItemModel::rowsRemoved, this, recompare);
  connect(&table_, &QAbstractItemModel::modelReset, this, recompare);
}

QWidget* TfrmResults::CreateComparison(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("ComparisonPage"));
  auto* layout = new QVBoxLayout(page);
  auto* choices = new QHBoxLayout;
  layout->addLayout(choices);
  const auto combo = [&](const QString& name, const QString& caption) {
    auto* box = new QComboBox(page);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* label = new QLabel(caption, page);
    label->setBuddy(box);
    choices->addWidget(label);
    choices->addWidget(box);
    return box;
  };
  CompareColumn = combo(QStringLiteral("CompareColumn"), tr("&Value:"));
  for (int column = ResultsTable::kTrials; column < ResultsTable::kColumnCount; ++column) {
    CompareColumn->addItem(table_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                           column);
  }
  CompareColumn->setCurrentIndex(
      CompareColumn->findData(ResultsTable::kFirstMeasure + static_cast<int>(Measure::MATTR)));
  CompareFirst = combo(QStringLiteral("CompareFirst"), tr("o&f run"));
  CompareSecond = combo(QStringLiteral("CompareSecond"), tr("agai&nst run"));
  choices->addStretch();
  ComparisonTable = new QTableView(page);
  ComparisonTable->setObjectName(QStringLiteral("ComparisonTable"));
  ComparisonTable->setModel(&comparison_);
  ComparisonTable->setSortingEnabled(true);
  ComparisonTable->sortByColumn(-1, Qt::AscendingOrder);
  ComparisonTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  ComparisonTable->verticalHeader()->setDefaultSectionSize(ComparisonTable->fontMetrics().height() +
                                                           6);
  ComparisonTable->setColumnWidth(RunComparison::kText, 260);
  for (const int column : {RunComparison::kFirst, RunComparison::kSecond}) {
    ComparisonTable->setColumnWidth(column, 160);
  }
  ComparisonTable->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(ComparisonTable, 1);
  for (QComboBox* box : {CompareColumn, CompareFirst, CompareSecond}) {
    connect(box, &QComboBox::activated, this, [this] {
      Compare(CompareFirst->currentData().toInt(), CompareSecond->currentData().toInt(),
              CompareColumn->currentData().toInt());
    });
  }
  return page;
}

void TfrmResults::ListRuns() {
  // A run added: the one before against it. Else the runs chosen while they are there, or the
  // two last.
  const std::vector<ShownRun>& runs = table_.Runs().Runs();
  const int last = runs.empty() ? 0 : runs.back().number;
  const bool added = last > lastListedRun_;
  lastListedRun_ = std::max(last, lastListedRun_);
  const int first = CompareFirst->currentData().toInt();
  const int second = CompareSecond->currentData().toInt();
  for (QComboBox* box : {CompareFirst, CompareSecond}) {
    box->clear();
    for (const ShownRun& run : runs) box->addItem(run.Label(), run.number);
  }
  const auto pick = [added](QComboBox* box, int number, int fallback) {
    const int at = added ? -1 : box->findData(number);
    box->setCurrentIndex(at >= 0 ? at : fallback);
  };
  const int count = static_cast<int>(runs.size());
  pick(CompareFirst, first, std::max(count - 2, 0));
  pick(CompareSecond, second, count - 1);
  UpdateComparison();
}

void TfrmResults::Compare(int first, int second, int column) {
  for (const auto& [box, value] :
       {std::pair{CompareFirst, first}, {CompareSecond, second}, {CompareColumn, column}}) {
    if (const int at = box->findData(value); at >= 0) box->setCurrentIndex(at);
  }
  if (column >= ResultsTable::kFirstMeasure && column < ResultsTable::kColumnCount &&
      TextTable->isColumnHidden(column)) {
    ShowMeasure(static_cast<Measure>(column - ResultsTable::kFirstMeasure), true);
  }
  UpdateComparison();
}

void TfrmResults::UpdateComparison() {
  recompare_->stop();
  const int first = CompareFirst->currentData().toInt();
  const int second = CompareSecond->currentData().toInt();
  const int column = CompareColumn->currentData().toInt();
  const ShownRun* a = table_.Runs().Find(first);
  const ShownRun* b = table_.Runs().Find(second);
  if (!a || !b) {
    comparison_.Reset();
    return;
  }
  std::vector<ComparedText> texts = CompareRuns(table_.ComparedRows(column), first, second);
  std::vector<QString> names;
  names.reserve(texts.size());
  for (const ComparedText& text : texts) {
    names.push_back(table_.Row(text.firstRow >= 0 ? text.firstRow : text.secondRow).path);
  }
  comparison_.Set(std::move(texts), std::move(names), column,
                  table_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), *a, *b);
}

void TfrmResults::FillClearMenu() {
  clearMenu_->clear();
  clearMenu_->addAction(tr("&Every run"), this, [this] { ClearRuns(); })
      ->setEnabled(table_.rowCount() > 0);
  clearMenu_->addSeparator();
  for (const ShownRun& run : table_.Runs().Runs()) {
    const int number = run.number;
    clearMenu_->addAction(tr("Run %1").arg(run.Label()), this,
                          [this, number] { ClearRuns(number); });
  }
}

void TfrmResults::ClearRuns(int run) {
  if (run == 0) {
    CancelLoads();
    StopMeasures();
    table_.Clear();
    stopped_.clear();
  } else {
    // The loads of that run go; the one going on is cancelled.
    std::erase_if(queue_, [run](const Load& load) { return load.run == run; });
    if (worker_ && current_.run == run && progress_) progress_->cancel = true;
    if (measuredRun_ == run) StopMeasures();
    table_.RemoveRun(run);
    if (isVisible()) MeasureRest();
  }
  ListRuns();
  ShowSelection();
  ShowStatus();
  GiveBackMemory();
}

void TfrmResults::ShowRun(std::vector<TextResult> texts, const AnalysisSettings& settings,
                          const QString& stopped) {
  stopped_ = stopped;
  // The measures of the runs before wait: this one's come first.
  StopMeasures();
  const int run = table_.Runs().AddRun(settings);
  const std::uint64_t firstId = lastTextId_ + 1;
  // The rows of earlier runs whose reports this run wrote again (the same text and lag text, in
  // another mode or case, or again): their figures stay, their plots go, since their values
  // would now be read back from this run's reports. Their loads waiting are dropped, and one
  // going on is cancelled.
  std::set<std::string> written;
  for (const TextResult& text : texts) written.insert(text.reportBase);
  for (int row = 0; row < table_.rowCount(); ++row) {
    const TextResult& text = table_.Row(row);
    if (!text.reportsReplaced && written.count(text.reportBase) > 0) {
      table_.DropReports(row, tr("Its reports were written again by run %1 (the same names): "
                                 "its drift is run %1's now.")
                                  .arg(run));
    }
  }
  std::erase_if(queue_, [&](const Load& load) { return written.count(load.base) > 0; });
  if (worker_ && progress_ && written.count(current_.base) > 0) progress_->cancel = true;
  // Texts of this run whose paths differ only in their last four characters have the same
  // reports, the last one's: the others keep their figures, not a drift.
  std::map<std::string, const TextResult*> lastWriter;
  for (const TextResult& text : texts) lastWriter[text.reportBase] = &text;
  for (TextResult& text : texts) {
    const TextResult& last = *lastWriter[text.reportBase];
    if (&last == &text || last.file == text.file) continue;
    text.reportsReplaced = true;
    text.problem =
        tr("Its reports were replaced by those of %1 in this run (the same names).").arg(last.path);
  }
  for (TextResult& text : texts) {
    text.modeIndex = settings.modeIndex;
    text.caseSensitive = settings.caseSensitive;
    text.id = ++lastTextId_;
    text.measuresWanted = true;
    text.run = run;
    if (text.reportsReplaced) continue;
    queue_.push_back({text.reportBase, ReportName(text.reportBase, ReportKind::TypeSeries), run});
  }
  const std::string firstKey = texts.empty() ? std::string() : TextKey(texts.front().reportBase);
  table_.AddRows(std::move(texts));
  SortAsShown();
  // The run's first text, and the same text in the runs before.
  QItemSelection selection;
  for (int row = 0; row < table_.rowCount(); ++row) {
    const TextResult& text = table_.Row(row);
    if (text.id == firstId ||
        (text.run != run && !text.reportsReplaced && TextKey(text.reportBase) == firstKey)) {
      selection.select(table_.index(row, 0), table_.index(row, 0));
    }
  }
  if (!selection.isEmpty()) {
    TextTable->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int row = table_.FindText(firstId);
    TextTable->selectionModel()->setCurrentIndex(table_.index(row, 0),
                                                 QItemSelectionModel::NoUpdate);
    TextTable->scrollTo(table_.index(row, 0));
  }
  ListRuns();
  StartNextLoad();
  MeasureRest();
  ShowSelection();
}

void TfrmResults::GiveBackMemory() {
  // The reports of the table replaced are gone now; the C library keeps their memory for the
  // next allocations unless asked to hand it back.
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void TfrmResults::SetLogBase(LogBase base) {
  if (base == table_.GetLogBase()) return;
  // The values of the other base go; those of this one are computed for the columns shown.
  StopMeasures();
  table_.SetLogBase(base);
  if (table_.WantMissing(ShownMeasures()) && isVisible()) MeasureRest();
  ShowStatus();
}

void TfrmResults::StopMeasures() {
  if (!measures_) return;
  measures_->Cancel();
  stopping_.push_back(std::move(measures_));
  table_.SetMeasuring(false);
  ShowStatus();
}

AnalysisSettings TfrmResults::SettingsOf(int run) const {
  const ShownRun* shown = table_.Runs().Find(run);
  if (!shown || shown->opened) shown = table_.Runs().LastWindowRun();
  AnalysisSettings settings = shown ? shown->settings : AnalysisSettings();
  settings.logBase = table_.GetLogBase();  // the base chosen here
  return settings;
}

void TfrmResults::MeasureRest() {
  if (measures_) return;
  // One run at a time, each with its own settings: the latest run's texts first, each run's in
  // list order, whichever way the table is sorted.
  int run = 0;
  for (int row = 0; row < table_.rowCount(); ++row) {
    const TextResult& text = table_.Row(row);
    if (text.measuresWanted && text.counted) run = std::max(run, text.run);
  }
  if (run == 0) return;
  std::vector<MeasuredText> texts;
  for (int row = 0; row < table_.rowCount(); ++row) {
    const TextResult& text = table_.Row(row);
    if (text.measuresWanted && text.counted && text.run == run) {
      texts.push_back({text.id, text.file, *text.counted});
    }
  }
  std::sort(texts.begin(), texts.end(),
            [](const MeasuredText& a, const MeasuredText& b) { return a.id < b.id; });
  AnalysisSettings settings = SettingsOf(run);
  settings.measureSelection = ShownMeasures();
  measuredRun_ = run;
  measures_ = std::make_unique<BackgroundMeasures>(
      this, settings, std::move(texts), UsableCores(),
      [this](const MeasuresOutcome& outcome) { MeasuresDone(outcome); },
      [this](const BackgroundMeasures* pass) { MeasuresEnded(pass); });
  table_.SetMeasuring(true);
  ShowStatus();
}

bool TfrmResults::Measuring() const { return measures_ != nullptr; }

MeasureSelection TfrmResults::ShownMeasures() const {
  MeasureSelection shown;
  for (const MeasureRow& row : kMeasures) {
    if (!TextTable->isColumnHidden(ResultsTable::kFirstMeasure + static_cast<int>(row.measure)))
      shown.Add(row.measure);
  }
  return shown;
}

void TfrmResults::ShowMeasure(Measure measure, bool shown) {
  TextTable->setColumnHidden(ResultsTable::kFirstMeasure + static_cast<int>(measure), !shown);
  groups_->SetMeasures(ShownMeasures());
  // A pass going on computes the measures shown when it began: it starts again with the new one.
  if (shown && table_.WantMissing(ShownMeasures()) && (measures_ || isVisible())) {
    StopMeasures();
    MeasureRest();
  }
}

void TfrmResults::MeasuresDone(const MeasuresOutcome& outcome) {
  const int row = table_.FindText(outcome.id);
  if (row >= 0) {
    table_.SetMeasures(row, outcome.measures, outcome.measured, outcome.problem,
                       outcome.replacedBytes);
  }
  KeepSorted();
  ShowStatus();
  if (outcome.replacedBytes > 0) ShowSelection();  // the note above the table
}

void TfrmResults::KeepSorted() {
  if (!resort_->isActive()) resort_->start();
}

void TfrmResults::SortAsShown() {
  // Values that arrive take their places in the order the table was sorted in, as they would
  // in a spreadsheet; the selection moves with its texts.
  resort_->stop();
  const QHeaderView* header = TextTable->horizontalHeader();
  if (header->sortIndicatorSection() >= 0) {
    table_.sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
  }
}

void TfrmResults::MeasuresEnded(const BackgroundMeasures* pass) {
  if (measures_.get() == pass) {
    measures_.reset();
    table_.SetMeasuring(false);
    // Every text of the pass has its outcome: the next run's texts, if any wait.
    const int done = measuredRun_;
    measuredRun_ = 0;
    bool more = false;
    for (int row = 0; row < table_.rowCount() && !more; ++row) {
      const TextResult& text = table_.Row(row);
      more = text.measuresWanted && text.counted && text.run != done;
    }
    if (more && isVisible()) MeasureRest();
    ShowStatus();
    return;
  }
  std::erase_if(stopping_, [pass](const auto& stopped) { return stopped.get() == pass; });
}

void TfrmResults::CancelClick() {
  // Cancel stops what the status line shows: the measures while there are any.
  if (measures_) {
    StopMeasures();
    table_.GiveUpMeasures(tr("Measures cancelled."));
  } else {
    CancelLoads();
  }
}

// The status line: the measures' progress while they are computed, else the loading's.
void TfrmResults::ShowStatus() {
  double share = 0;
  if (measures_) {
    LoadProgress->setFormat(tr("Measuring: %1 of %2 texts done, %p%")
                                .arg(measures_->TextsDone())
                                .arg(measures_->Texts()));
    share = measures_->Share();
  } else if (worker_) {
    // The text the reports are of, as its row names it.
    const int row = table_.FindReports(current_.base, current_.run);
    const QString name =
        QFileInfo(row >= 0 ? table_.Row(row).path : FromStd(current_.base)).fileName();
    LoadProgress->setFormat(tr("Reading the reports of %1: %p%").arg(name));
    if (progress_ && loadBytes_ > 0) {
      share = static_cast<double>(progress_->bytes.load()) / static_cast<double>(loadBytes_);
    }
  } else {
    progressPoll_->stop();
    LoadProgress->hide();
    CancelLoad->hide();
    return;
  }
  LoadProgress->setValue(static_cast<int>(std::min(1.0, share) * 1000));
  LoadProgress->show();
  CancelLoad->show();
  if (!progressPoll_->isActive()) progressPoll_->start();
}

void TfrmResults::OpenReports(const QStringList& paths) {
  QStringList refused;
  std::set<std::string> bases;
  std::vector<int> rows;
  for (const QString& given : paths) {
    // One form for a set however it came (C:\texts\a on Windows, where dialogs say C:/texts/a).
    const QString path = QDir::toNativeSeparators(given);
    const std::string file = path.toStdString();
    const auto base = ReportSetBase(file);
    if (!base) {
      refused << path;
      continue;
    }
    if (!bases.insert(*base).second) continue;
    // Sets opened join the opened run of their L, as their names give it until they are read.
    const int run = table_.Runs().OpenedRun(LagOfName(*base));
    int row = table_.FindReports(*base, run);
    if (row >= 0) table_.ReadAgain(row);
    if (row < 0) {
      TextResult loaded;
      loaded.path = FromStd(*base);
      loaded.reportBase = *base;
      loaded.run = run;
      row = table_.AddRow(std::move(loaded));
    }
    rows.push_back(row);
    queue_.push_back({*base, file, run});
  }
  if (!rows.empty()) {
    // One selection of runs of rows: selected one by one, a corpus's rows would each be merged
    // into all those before them.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t end = i + 1;
      while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
      selection.select(table_.index(rows[i], 0), table_.index(rows[end - 1], 0));
      i = end;
    }
    TextTable->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  ListRuns();
  StartNextLoad();
  ShowSelection();
  if (!refused.isEmpty()) {
    dialogs_->ShowError(this,
                        tr("Not a report (its name ends with none of %1):\n%2")
                            .arg(QString::fromStdString(ReportSuffixes()), refused.join(u'\n')));
  }
}

// LoadEnded is what clears worker_, so this stays true after the thread has finished until its
// result is in the table, and after a cancel until the worker has stopped.
bool TfrmResults::Loading() const { return worker_ != nullptr || !queue_.empty(); }

void TfrmResults::StartNextLoad() {
  if (worker_ || queue_.empty()) {
    ShowStatus();
    return;
  }
  current_ = queue_.front();
  queue_.pop_front();
  progress_ = std::make_unique<ReadProgress>();
  loaded_.reset();
  loadFault_.clear();
  loadBytes_ = ReportSetBytes(current_.path);
  worker_.reset(QThread::create(
      [this, path = current_.path, blockSize = blockSize_, progress = progress_.get()] {
        try {
          loaded_ = std::make_shared<ReportSet>(LoadReportSet(path, blockSize, progress));
        } catch (const ReadCancelled&) {
        } catch (const std::exception& error) {
          loadFault_ = QString::fromStdString(error.what());
        }
      }));
  connect(worker_.get(), &QThread::finished, this, &TfrmResults::LoadEnded, Qt::QueuedConnection);
  worker_->start();
  ShowStatus();
}

void TfrmResults::LoadEnded() {
  if (!worker_) return;
  worker_->wait();
  worker_.reset();
  progress_.reset();
  const int row = table_.FindReports(current_.base, current_.run, true);
  // Read from reports a later run wrote again: neither the set nor its fault is this row's.
  const bool replaced = row < 0 && table_.FindReports(current_.base, current_.run) >= 0;
  const QString fault = replaced ? QString() : loadFault_;
  if (row >= 0 && !replaced) {
    if (loaded_) {
      // An opened set whose L is not the one its name gives joins the run of its L.
      const ShownRun* run = table_.Runs().Find(current_.run);
      if (run && run->opened && run->lagSize != loaded_->lagSize) {
        table_.SetRun(row, table_.Runs().OpenedRun(loaded_->lagSize));
        ListRuns();
      }
      table_.SetReports(row, std::move(loaded_));
    } else {
      table_.SetProblem(row, fault.isEmpty() ? NotReadNote() : fault);
    }
    KeepSorted();
  }
  loaded_.reset();
  StartNextLoad();
  // The first set at once, the others a few times a second, and the last as it arrives.
  if (!worker_ || plot_->Texts().empty()) {
    ShowSelection();
  } else if (!reshow_->isActive()) {
    reshow_->start();
  }
  if (!fault.isEmpty()) {
    dialogs_->ShowError(
        this, tr("The reports %1 cannot be shown.\n%2").arg(FromStd(current_.base), fault));
  }
}

QString TfrmResults::NotReadNote() { return tr("The reports were not read: cancelled."); }

void TfrmResults::CancelLoads() {
  // The sets waiting say why they show nothing; Open reads one again.
  for (const Load& load : queue_) {
    const int row = table_.FindReports(load.base, load.run);
    if (row >= 0 && !table_.Row(row).reports && !table_.Row(row).reportsReplaced)
      table_.SetProblem(row, NotReadNote());
  }
  queue_.clear();
  if (progress_) progress_->cancel = true;
}

void TfrmResults::ShowSelection() {
  reshow_->stop();
  std::vector<int> rows;
  for (const QModelIndex& index : TextTable->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  // A colour a text, the same in every run (texts matched as the comparison matches them); a
  // line style a run, where the rows drawn are of several.
  // (Looked up by hash: a corpus selected whole has thousands of texts.)
  std::unordered_map<std::string, std::size_t> keys;  // a text's place among those drawn
  std::vector<int> runs;
  for (const int row : rows) {
    const TextResult& text = table_.Row(row);
    if (!text.reports) continue;
    keys.try_emplace(TextKey(text.reportBase), keys.size());
    if (std::find(runs.begin(), runs.end(), text.run) == runs.end()) runs.push_back(text.run);
  }
  std::sort(runs.begin(), runs.end());
  std::vector<PlottedText> texts;
  QString message;
  for (const int row : rows) {
    const TextResult& text = table_.Row(row);
    if (text.reports) {
      const std::size_t n = keys.at(TextKey(text.reportBase));
      const QColor color = kPalette[n % std::size(kPalette)];
      // One text: types and hapaxes in two colours; several: a colour a text.
      const bool one = keys.size() == 1;
      PlottedText plotted{text.path, text.reports, one ? kPalette[0] : color,
                          one ? kPalette[1] : color.lighter(160)};
      if (runs.size() > 1) {
        const ShownRun* run = table_.Runs().Find(text.run);
        plotted.run = run ? run->Label() : QString();
        plotted.runStyle =
            static_cast<int>(std::find(runs.begin(), runs.end(), text.run) - runs.begin());
      }
      texts.push_back(std::move(plotted));
    } else if (!text.problem.isEmpty()) {
      message = text.problem;
    } else {
      message = tr("Reading the reports...");
    }
  }
  const bool same = texts.size() == plot_->Texts().size() &&
                    std::equal(texts.begin(), texts.end(), plot_->Texts().begin(),
                               [](const PlottedText& a, const PlottedText& b) {
                                 return a.reports == b.reports && a.name == b.name &&
                                        a.run == b.run && a.runStyle == b.runStyle &&
                                        a.typeColor == b.typeColor;
                               });
  if (!same) {
    growth_->SetTexts(texts);
    Distributions->SetTexts(texts);
    plot_->SetTexts(std::move(texts));
  }
  if (table_.rowCount() == 0) {
    message =
        tr("No texts yet: process texts in the main window, or open or drop the reports of "
           "earlier runs here.");
  }
  plot_->SetMessage(plot_->Texts().empty() ? message : QString());
  growth_->SetMessage(plot_->Texts().empty() ? message : QString());
  Distributions->SetMessage(plot_->Texts().empty() ? message : QString());
  const QModelIndex current = TextTable->selectionModel()->currentIndex();
  const int currentRow =
      current.isValid() && TextTable->selectionModel()->isRowSelected(current.row(), {})
          ? current.row()
          : (rows.empty() ? -1 : rows.front());
  ShowNotes(currentRow);
}

void TfrmResults::ShowNotes(int currentRow) {
  QStringList notes;
  if (!stopped_.isEmpty()) notes << stopped_;
  if (currentRow >= 0 && table_.Row(currentRow).replacedBytes > 0) {
    notes << QFileInfo(table_.Row(currentRow).path).fileName() + QStringLiteral(": ") +
                 ResultsTable::ReplacedNote(table_.Row(currentRow));
  }
  RunNotes->setText(notes.join(u'\n'));
  RunNotes->setVisible(!notes.isEmpty());
}

QString TfrmResults::Notes() const { return RunNotes->text(); }

void TfrmResults::OpenClick() {
  QFileDialog dialog(this, tr("Open reports"));
  dialog.setObjectName(QStringLiteral("OpenReportsDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  QStringList patterns;
  for (const ReportRow& report : kReports) {
    // The suffix is passed with its length, so it need not end in a null character.
    patterns << u'*' + QString::fromLatin1(report.suffix.data(),
                                           static_cast<qsizetype>(report.suffix.size()));
  }
  dialog.setNameFilters(
      {tr("Lexidrift reports (%1)").arg(patterns.join(u' ')), tr("All files (*)")});
  // No value means the dialog was cancelled. "All files" lets other files be picked too;
  // OpenReports sorts those out.
  if (const auto files = dialogs_->RunFileDialog(dialog)) OpenReports(*files);
}

QString TfrmResults::AskSavePath(const QString& title, const QString& filter, const QString& suffix,
                                 QSize* size) {
  QFileDialog dialog(this, title);
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(suffix);
  // A picture's size, below the file name: pixels of a PNG, or the drawing's size at 96 dpi.
  QSpinBox* width = nullptr;
  QSpinBox* height = nullptr;
  if (size) {
    auto* row = new QWidget(&dialog);
    auto* fields = new QHBoxLayout(row);
    fields->setContentsMargins(0, 0, 0, 0);
    const auto field = [&](const QString& name, int value) {
      auto* box = new QSpinBox(row);
      box->setObjectName(name);
      box->setRange(100, 20000);
      box->setValue(value);
      box->setSuffix(tr(" px"));
      return box;
    };
    width = field(QStringLiteral("ExportWidth"), size->width());
    height = field(QStringLiteral("ExportHeight"), size->height());
    auto* widthLabel = new QLabel(tr("&Width:"), row);
    widthLabel->setBuddy(width);
    auto* heightLabel = new QLabel(tr("H&eight:"), row);
    heightLabel->setBuddy(height);
    fields->addWidget(widthLabel);
    fields->addWidget(width);
    fields->addWidget(heightLabel);
    fields->addWidget(height);
    fields->addStretch();
    auto* sizeLabel = new QLabel(tr("Size:"), &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      const int at = grid->rowCount();
      grid->addWidget(sizeLabel, at, 0);
      grid->addWidget(row, at, 1, 1, -1);
    }
  }
  const auto files = dialogs_->RunFileDialog(dialog);
  if (!files || files->isEmpty()) return QString();
  if (size) *size = QSize(width->value(), height->value());
  return files->front();
}

void TfrmResults::ExportPlotClick(PlotFormat format) {
  static const char* const kFilters[] = {"PNG image (*.png)", "SVG drawing (*.svg)",
                                         "PDF document (*.pdf)"};
  static const char* const kSuffixes[] = {"png", "svg", "pdf"};
  const auto i = static_cast<std::size_t>(format);
  QSize size = ShownPlot().size();
  const QString path = AskSavePath(tr("Export the shown tab"), QString::fromLatin1(kFilters[i]),
                                   QString::fromLatin1(kSuffixes[i]), &size);
  if (!path.isEmpty()) ExportPlot(path, format, size);
}

void TfrmResults::ExportTableClick(QChar separator) {
  const bool tabs = separator == u'\t';
  const QString path = AskSavePath(
      tr("Export the table"),
      tabs ? tr("Tab-separated values (*.tsv *.txt)") : tr("Comma-separated values (*.csv)"),
      tabs ? QStringLiteral("tsv") : QStringLiteral("csv"));
  if (!path.isEmpty()) ExportTable(path, separator);
}

bool TfrmResults::ExportPlot(const QString& path, PlotFormat format, QSize size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QRect area({0, 0}, size);
  switch (format) {
    case PlotFormat::Png: {
      QImage image(size, QImage::Format_RGB32);
      QPainter painter(&image);
      painter.setFont(font());
      PaintShownPlot(painter, area);
      painter.end();
      image.save(&buffer, "PNG");
      break;
    }
    case PlotFormat::Svg: {
#ifdef LEXIDRIFT_HAVE_QTSVG
      QSvgGenerator generator;
      generator.setOutputDevice(&buffer);
      generator.setSize(size);
      generator.setViewBox(area);
      generator.setResolution(96);
      generator.setTitle(ShownPlotTitle());
#else
      SvgWriter generator(&buffer, size, ShownPlotTitle());
#endif
      QPainter painter(&generator);
      painter.setFont(font());
      PaintShownPlot(painter, area);
      break;
    }
    case PlotFormat::Pdf: {
      QPdfWriter writer(&buffer);
      writer.setResolution(96);
      writer.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point));
      writer.setPageMargins({});
      writer.setTitle(ShownPlotTitle());
      QPainter painter(&writer);
      painter.setFont(font());
      PaintShownPlot(painter, area);
      break;
    }
  }
  buffer.close();
  if (const auto fault = WriteWhole(path, bytes)) {
    dialogs_->ShowError(this, *fault);
    return false;
  }
  return true;
}

bool TfrmResults::ExportTable(const QString& path, QChar separator) {
  // Comma-separated, for spreadsheets, the table says what it was counted with; tab-separated,
  // it is what --measures writes.
  const bool settings = separator == u',';
  if (const auto fault =
          WriteWhole(path, table_.Text(separator, ShownMeasures(), settings).toUtf8())) {
    dialogs_->ShowError(this, *fault);
    return false;
  }
  return true;
}

bool TfrmResults::ExportComparison(const QString& path) {
  UpdateComparison();  // with the values that came since it was last drawn
  if (const auto fault = WriteWhole(path, comparison_.Csv().toUtf8())) {
    dialogs_->ShowError(this, *fault);
    return false;
  }
  return true;
}

bool TfrmResults::ExportGroups(const QString& path) {
  groups_->Refresh();  // as the table is now
  if (const auto fault = WriteWhole(path, groups_->Csv().toUtf8())) {
    dialogs_->ShowError(this, *fault);
    return false;
  }
  return true;
}

void TfrmResults::CopyTable() {
  QApplication::clipboard()->setText(table_.Text(u'\t', ShownMeasures()));
}

void TfrmResults::PaintShownPlot(QPainter& painter, const QRect& area) const {
  if (Views->currentWidget() == ComparisonPage) {
    // The comparison as shown, at its size on the screen, in the picture's top left corner.
    painter.fillRect(area, Qt::white);
    ComparisonPage->render(&painter, area.topLeft(), QRegion(QRect({0, 0}, area.size())),
                           QWidget::DrawChildren);
  } else if (Views->currentWidget() == Distributions) {
    Distributions->Paint(painter, area);
  } else if (Views->currentWidget() == growth_) {
    growth_->Paint(painter, area);
  } else if (Views->currentWidget() == groups_) {
    groups_->Plot().Paint(painter, area);
  } else {
    plot_->Paint(painter, area);
  }
}

QString TfrmResults::ShownPlotTitle() const {
  if (Views->currentWidget() == Distributions) {
    return tr("Lexidrift: windows with k types and with k hapaxes");
  }
  if (Views->currentWidget() == ComparisonPage) return tr("Lexidrift: two runs compared");
  if (Views->currentWidget() == groups_) {
    return tr("Lexidrift: %1 by group").arg(groups_->Plot().Measure());
  }
  return Views->currentWidget() == growth_ ? tr("Lexidrift: the vocabulary growth curve")
                                           : tr("Lexidrift: types and hapaxes per window");
}

const QWidget& TfrmResults::ShownPlot() const {
  if (Views->currentWidget() == groups_) return groups_->Plot();
  return *Views->currentWidget();
}

void TfrmResults::CopyPlot() {
  QImage image(ShownPlot().size(), QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setFont(font());
  PaintShownPlot(painter, image.rect());
  painter.end();
  QApplication::clipboard()->setImage(image);
}

void TfrmResults::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FitToScreen(*this);
  QWidget::showEvent(event);
  MeasureRest();
}

void TfrmResults::closeEvent(QCloseEvent* event) {
  StopMeasures();
  QWidget::closeEvent(event);
}

void TfrmResults::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  const QList<QUrl> urls = mime->urls();
  // One local file among the dragged items is enough; dropEvent leaves out the others.
  if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
    event->acceptProposedAction();
  }
}

void TfrmResults::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  // Accepted before the reports are opened, as OpenReports may stop to show an error.
  event->acceptProposedAction();
  OpenReports(paths);
}

}  // namespace lexidrift
