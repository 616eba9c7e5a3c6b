#include "MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "BackgroundRun.h"
#include "Dialogs.h"
#include "FileListEdit.h"
#include "InfoWindow.h"
#include "LagSizeEdit.h"
#include "ResultsWindow.h"
#include "ScreenFit.h"
#include "WindowFont.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextAnalysis.h"
#include "lexidrift/UsableCores.h"

namespace lexidrift {

THlavniForm* HlavniForm = nullptr;

namespace {

constexpr QChar kLineBreak = FileListEdit::kLineBreak;

Dialogs& RealDialogs() {
  static Dialogs dialogs;
  return dialogs;
}

// The list's lines, read as the list control counts them: a final empty line after the last
// line break is not counted, so an empty list has no line.
std::vector<std::string> ListLines(const QString& rawText) {
  QStringList lines = rawText.split(kLineBreak);
  if (lines.back().isEmpty()) lines.removeLast();
  std::vector<std::string> fileList;
  fileList.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) fileList.push_back(line.toStdString());
  return fileList;
}

// Leaves the reports of earlier runs out of the open dialog's list: any name ending with a
// report's suffix.
class ReportHidingModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QString name = sourceModel()->index(row, 0, parent).data().toString();
    const auto ends = [&](const ReportRow& report) {
      return name.endsWith(QLatin1String(report.suffix.data(), qsizetype(report.suffix.size())),
                           Qt::CaseInsensitive);
    };
    return std::none_of(kReports.begin(), kReports.end(), ends) && !ends(kGrowthReport);
  }
};

// The window's side of a processing run: each message shows the list as the run left it
// (cleaned by its check), then the message box.
class WindowMessages : public RunMessages {
 public:
  WindowMessages(THlavniForm& form, Dialogs& dialogs, const std::vector<std::string>& fileList,
                 bool endsWithBreak, const RunSettings& settings)
      : form_(form),
        dialogs_(dialogs),
        fileList_(fileList),
        endsWithBreak_(endsWithBreak),
        settings_(settings) {}

  // Each text's figures, for the results window, which computes the measures after the run.
  void TextFinished(const std::string& path, const TextSummary& summary) override {
    TextResult text;
    text.path = QString::fromStdString(path);
    text.reportBase = ReportBaseFor(path, settings_);
    text.lagSize = static_cast<std::uint32_t>(settings_.lagSize);
    text.file = path;
    text.counted = summary;
    texts.push_back(std::move(text));
  }

  std::vector<TextResult> texts;
  QString lastError;  // the error that ended the run, if one did

  void ShowMessage(const std::string& text) override {
    BeforeBox();
    // A missing file's line is selected, so that it is found in a long list.
    if (text == MissingFileMessage(FirstMissing())) form_.SelectListLine(FirstMissingLine());
    dialogs_.ShowMessage(&form_, QString::fromStdString(text));
  }

  void ShowError(const std::string& text) override {
    lastError = QString::fromStdString(text);
    BeforeBox();
    dialogs_.ShowError(&form_, QString::fromStdString(text));
  }

  bool GoOnWithLargeReports(const std::string& notice) override {
    BeforeBox();
    return dialogs_.Ask(
        &form_, QString::fromStdString(notice) + ShorterThanL() + QStringLiteral(" Go on?"));
  }

 private:
  // A text of B bytes has at most B + 1 words in any mode (a word, empty ones too, ends at a
  // separator of a byte at least, or at the end): with B + 1 < L it has no full window, and its
  // distributions hold zeros alone. Said where some texts are such.
  QString ShorterThanL() const {
    std::size_t shorter = 0;
    for (const std::string& path : fileList_) {
      const QFileInfo file(QString::fromStdString(path));
      if (file.isFile() && file.size() + 1 < settings_.lagSize) ++shorter;
    }
    if (shorter == 0) return {};
    const QString lag = QString::number(settings_.lagSize);
    if (shorter == fileList_.size()) {
      return fileList_.size() == 1
                 ? QStringLiteral(
                       " The text is shorter than L = %1 words: it has no full window, "
                       "and its distributions will hold zeros alone.")
                       .arg(lag)
                 : QStringLiteral(
                       " Every text is shorter than L = %1 words: none has a full "
                       "window, and their distributions will hold zeros alone.")
                       .arg(lag);
    }
    return QStringLiteral(
               " %1 of the texts are shorter than L = %2 words: they have no full "
               "window, and their distributions will hold zeros alone.")
        .arg(shorter)
        .arg(lag);
  }

  // The first listed path that is no file, and its line; none: an empty path and -1.
  std::string FirstMissing() {
    const int line = FirstMissingLine();
    return line < 0 ? std::string() : fileList_[static_cast<std::size_t>(line)];
  }
  int FirstMissingLine() {
    for (std::size_t i = 0; i < fileList_.size(); ++i) {
      if (!QFileInfo(QString::fromStdString(fileList_[i])).isFile()) return static_cast<int>(i);
    }
    return -1;
  }

  void BeforeBox() {
    form_.ShowFileList(fileList_, endsWithBreak_);
    form_.Unminimise();
  }

  THlavniForm& form_;
  Dialogs& dialogs_;
  const std::vector<std::string>& fileList_;
  bool endsWithBreak_;
  const RunSettings& settings_;
};

}  // namespace

THlavniForm::THlavniForm(QWidget* parent) : QWidget(parent), dialogs_(&RealDialogs()) {
  setObjectName(QStringLiteral("HlavniForm"));
  setWindowTitle(QStringLiteral("Lexidrift"));
  setFont(WindowFont());
  resize(kClientSize);
  setMinimumSize(kMinimumClientSize);
  CreateControls();
}

THlavniForm::~THlavniForm() {
  if (HlavniForm == this) HlavniForm = nullptr;
}

void THlavniForm::SetDialogs(Dialogs* dialogs) {
  dialogs_ = dialogs ? dialogs : &RealDialogs();
  if (frmResults_) frmResults_->SetDialogs(dialogs_);
}

void THlavniForm::SetProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

void THlavniForm::CreateControls() {
  constexpr Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  constexpr Qt::Edges kBottomLeft = Qt::LeftEdge | Qt::BottomEdge;
  constexpr Qt::Edges kBottomRight = Qt::RightEdge | Qt::BottomEdge;

  JmenoZpracovavany = new FileListEdit(this);
  JmenoZpracovavany->setObjectName(QStringLiteral("JmenoZpracovavany"));
  JmenoZpracovavany->setLineWrapMode(QPlainTextEdit::NoWrap);  // a long path scrolls sideways
  JmenoZpracovavany->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  JmenoZpracovavany->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  JmenoZpracovavany->setTabChangesFocus(true);
  JmenoZpracovavany->SetLeftOutHandler(
      [this](const QString& leftOut) { dialogs_->ShowMessage(this, leftOut); });
  anchors_.Place(JmenoZpracovavany, {0, 0, 533, 257}, kAllEdges);

  Otevři2 = new QPushButton(QStringLiteral("Open"), this);
  Otevři2->setObjectName(QStringLiteral("Otevři2"));
  Otevři2->setAutoDefault(true);  // Enter presses the focused button
  anchors_.Place(Otevři2, {450, 269, 75, 25}, kBottomRight);
  connect(Otevři2, &QPushButton::clicked, this, &THlavniForm::Otevři2Click);

  InputDruh = new QComboBox(this);
  InputDruh->setObjectName(QStringLiteral("InputDruh"));
  for (const InputModeRow& row : kInputModes) {
    InputDruh->addItem(
        QString::fromUtf8(row.caption.data(), static_cast<qsizetype>(row.caption.size())));
  }
  InputDruh->setCurrentIndex(0);
  InputDruh->setToolTip(QStringLiteral("Input files format"));
  anchors_.Place(InputDruh, {8, 271, 307, 22}, kBottomLeft);

  ChCaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), this);
  ChCaseSensitive->setObjectName(QStringLiteral("ChCaseSensitive"));
  ChCaseSensitive->setChecked(true);
  anchors_.Place(ChCaseSensitive, {334, 273, 97, 17}, kBottomLeft);

  // Off, as it starts: the run writes the four reports alone.
  ChGrowth = new QCheckBox(QStringLiteral("Growth curve"), this);
  ChGrowth->setObjectName(QStringLiteral("ChGrowth"));
  ChGrowth->setToolTip(
      QStringLiteral("Also writes NAME_L_LXGROWTH.txt: the types after each token (the Growth "
                     "tab of the results)"));
  anchors_.Place(ChGrowth, {334, 312, 110, 17}, kBottomLeft);

  Process = new QPushButton(QStringLiteral("Process"), this);
  Process->setObjectName(QStringLiteral("Process"));
  Process->setAutoDefault(true);
  anchors_.Place(Process, {8, 355, 75, 25}, kBottomLeft);
  connect(Process, &QPushButton::clicked, this, &THlavniForm::ProcessClick);

  Results = new QPushButton(QStringLiteral("Results"), this);
  Results->setObjectName(QStringLiteral("Results"));
  Results->setAutoDefault(true);
  anchors_.Place(Results, {367, 355, 75, 25}, kBottomRight);
  connect(Results, &QPushButton::clicked, this, &THlavniForm::ResultsClick);

  Info = new QPushButton(QStringLiteral("Info"), this);
  Info->setObjectName(QStringLiteral("Info"));
  Info->setAutoDefault(true);
  anchors_.Place(Info, {450, 355, 75, 25}, kBottomRight);
  connect(Info, &QPushButton::clicked, this, &THlavniForm::InfoClick);

  // The lag-size field and its label follow the bottom edge like the controls around them:
  // anchored to the top, the drop-down list or the Process button would cover them.
  VelikostLagu = new LagSizeEdit(this);
  VelikostLagu->setObjectName(QStringLiteral("VelikostLagu"));
  VelikostLagu->SetText(QStringLiteral("100"));
  anchors_.Place(VelikostLagu, {81, 309, 80, 22}, kBottomLeft);

  VelikostLaguLab = new QLabel(QStringLiteral("Lag size: "), this);
  VelikostLaguLab->setObjectName(QStringLiteral("VelikostLaguLab"));
  anchors_.Place(VelikostLaguLab, {16, 312, 45, 13}, kBottomLeft);

  setTabOrder(JmenoZpracovavany, Otevři2);
  setTabOrder(Otevři2, InputDruh);
  setTabOrder(InputDruh, ChCaseSensitive);
  setTabOrder(ChCaseSensitive, ChGrowth);
  setTabOrder(ChGrowth, Process);
  setTabOrder(Process, Results);
  setTabOrder(Results, Info);
  setTabOrder(Info, VelikostLagu);
  JmenoZpracovavany->setFocus();  // takes the focus when the window is first activated
}

std::unique_ptr<QFileDialog> THlavniForm::CreateOpenDialog() {
  auto dialog = std::make_unique<QFileDialog>(this);
  dialog->setObjectName(QStringLiteral("OpenTextFileDialog"));
  // Qt's own dialog, not the desktop's: only it can hold the encoding list.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFiles);  // existing paths and files only
  dialog->setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("All files (*)")});
  // The reports of earlier runs are no texts (a run refuses them): they are not offered.
  dialog->setProxyModel(new ReportHidingModel(dialog.get()));
  dialog->setSizeGripEnabled(true);

  // Offered, not used: input files are decoded by their byte-order mark or as UTF-8.
  auto* encodingLabel = new QLabel(QStringLiteral("Encoding:"), dialog.get());
  auto* encodings = new QComboBox(dialog.get());
  encodings->setObjectName(QStringLiteral("EncodingList"));
  encodings->addItems({QStringLiteral("UTF-8"), QStringLiteral("UTF-7"), QStringLiteral("ANSI"),
                       QStringLiteral("ASCII"), QStringLiteral("Unicode"),
                       QStringLiteral("Big Endian Unicode"), QString()});
  encodingLabel->setBuddy(encodings);
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  const int row = grid->rowCount();
  grid->addWidget(encodingLabel, row, 0);
  grid->addWidget(encodings, row, 1);
  return dialog;
}

void THlavniForm::Otevři2Click() {
  // A dialog for each use: one kept hidden would go on watching its last folder, and with many
  // files selected there every change in that folder costs seconds. Qt remembers the folder.
  const std::unique_ptr<QFileDialog> OpenTextFileDialog = CreateOpenDialog();
  const std::optional<QStringList> files = dialogs_->RunFileDialog(*OpenTextFileDialog);
  if (files) JmenoZpracovavany->AppendPaths(*files);
}

void THlavniForm::ProcessClick() {
  const QString rawText = JmenoZpracovavany->document()->toRawText();
  std::vector<std::string> fileList = ListLines(rawText);
  RunSettings settings;
  settings.modeIndex = InputDruh->currentIndex();
  settings.lagSize = VelikostLagu->Value();
  // A whole number too large for a lag size is not refused as no whole number at all.
  if (const QString lag = VelikostLagu->text().trimmed();
      settings.lagSize < 1 && !lag.isEmpty() &&
      std::all_of(lag.begin() + (lag.front() == u'+' ? 1 : 0), lag.end(),
                  [](QChar c) { return c >= u'0' && c <= u'9'; }) &&
      lag.size() > (lag.front() == u'+' ? 1 : 0) && lag.toDouble() > 2147483647.0) {
    dialogs_->ShowMessage(this, tr("The lag size %1 is too large: it can be at most "
                                   "2147483647 words.")
                                    .arg(lag));
    return;
  }
  settings.lagText = VelikostLagu->text().toStdString();
  settings.caseSensitive = ChCaseSensitive->isChecked();
  settings.growthStep = ChGrowth->isChecked() ? 1 : 0;
  settings.jobs = UsableCores();
  // The run computes no measure: the results window does, after "Done!". Those of an earlier
  // run stop, so that this one has the cores to itself.
  if (frmResults_) frmResults_->StopMeasures();
  // The run ends every failure of its own in the error box.
  const bool endsWithBreak = rawText.endsWith(kLineBreak);
  WindowMessages messages(*this, *dialogs_, fileList, endsWithBreak, settings);
  BackgroundRun run(this, progressDelay_);
  run_ = &run;
  const RunOutcome outcome = run.Run(fileList, settings, messages);
  run_ = nullptr;
  // Cancelled, the run shows no message, and so not the list its check cleaned either.
  if (outcome == RunOutcome::Cancelled) ShowFileList(fileList, endsWithBreak);
  if (std::exchange(closeAfterRun_, false)) {
    close();
    return;
  }
  // After "Done!" is closed, what was measured, and the measures of the texts.
  // A run that failed on a later text shows the texts done before, and where and why it stopped.
  const bool failedAfterSome = outcome == RunOutcome::Failed && !messages.texts.empty();
  if ((outcome == RunOutcome::Done && !messages.texts.empty()) || failedAfterSome) {
    AnalysisSettings measureSettings;
    measureSettings.modeIndex = settings.modeIndex;
    measureSettings.lagSize = settings.lagSize;
    measureSettings.caseSensitive = settings.caseSensitive;
    measureSettings.ansiCodepage = settings.ansiCodepage;
    const QString stopped = failedAfterSome ? tr("The run stopped after %n text(s), shown here: %1",
                                                 nullptr, static_cast<int>(messages.texts.size()))
                                                  .arg(messages.lastError)
                                            : QString();
    ResultsWindow().ShowRun(std::move(messages.texts), measureSettings, stopped);
    ResultsClick();
  } else if (frmResults_ && frmResults_->isVisible()) {
    frmResults_->MeasureRest();  // the earlier run's table stays: its measures go on
  }
}

TfrmResults& THlavniForm::ResultsWindow() {
  if (!frmResults_) frmResults_ = new TfrmResults(this, dialogs_);
  return *frmResults_;
}

void THlavniForm::ResultsClick() {
  TfrmResults& window = ResultsWindow();
  window.show();
  window.raise();
  window.activateWindow();
}

void THlavniForm::closeEvent(QCloseEvent* event) {
  if (!run_) {
    QWidget::closeEvent(event);
    return;
  }
  // The run stops where it leaves no report half-written; the window closes once it has.
  event->ignore();
  if (closeAfterRun_) return;
  if (dialogs_->Ask(this, QString::fromLatin1(kCloseQuestion))) {
    closeAfterRun_ = true;
    run_->Cancel();
  }
}

void THlavniForm::Unminimise() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void THlavniForm::InfoClick() {
  if (!frmInfo) return;
  frmInfo->show();
  frmInfo->raise();
  frmInfo->activateWindow();
}

void THlavniForm::SelectListLine(int line) {
  const QTextBlock block = JmenoZpracovavany->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  JmenoZpracovavany->setTextCursor(cursor);
  JmenoZpracovavany->ensureCursorVisible();
}

void THlavniForm::ShowFileList(const std::vector<std::string>& fileList, bool endsWithBreak) {
  QStringList lines;
  for (const std::string& line : fileList) lines.push_back(QString::fromStdString(line));
  QString rawText = lines.join(kLineBreak);
  if (endsWithBreak && !fileList.empty()) rawText += kLineBreak;
  if (rawText == JmenoZpracovavany->document()->toRawText()) return;
  // One edit the user can undo, as the deleted lines may have been typed by hand.
  QTextCursor cursor(JmenoZpracovavany->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(rawText);
}

void THlavniForm::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FitToScreen(*this);
  QWidget::showEvent(event);
}

void THlavniForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(size());
}

}  // namespace lexidrift
