#include "ProgressDisplay.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Dialogs.h"

namespace lexidrift {

namespace {

QProgressBar* AddBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 1000);
  bar->setValue(0);
  return bar;
}

int Permille(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  return int(1000.0 * double(std::min(part, whole)) / double(whole));
}

QString Megabytes(std::uint64_t bytes) { return QString::number(double(bytes) / 1e6, 'f', 1); }

}  // namespace

QString TimeLeft(std::chrono::milliseconds elapsed, double share) {
  // Before this, a run's first moments (opening, the first pieces) say little about its pace.
  constexpr std::chrono::seconds kFirstAfter{3};
  if (elapsed < kFirstAfter || share < 0.01 || share >= 1.0) return {};
  const double seconds = std::chrono::duration<double>(elapsed).count() * (1.0 - share) / share;
  // Under ten seconds a figure would be guessed: the last moments of a run go at their own pace.
  if (seconds < 10) return QStringLiteral("A few seconds left");
  if (seconds < 60) return QStringLiteral("About %1 s left").arg(int(std::ceil(seconds / 5)) * 5);
  const int minutes = int(std::ceil(seconds / 60));
  if (minutes < 60) return QStringLiteral("About %1 min left").arg(minutes);
  return QStringLiteral("About %1 h %2 min left").arg(minutes / 60).arg(minutes % 60);
}

ProgressDisplay::ProgressDisplay(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("ProgressDisplay"));
  setWindowTitle(ProgramTitle(QCoreApplication::applicationFilePath()));
  // Not modal: the run keeps the other windows from input itself, and a modal window would keep
  // the main window from being closed, which is the user's way to stop the run and leave.

  fileCount_ = new QLabel(this);
  fileCount_->setObjectName(QStringLiteral("FileCount"));
  fileName_ = new QLabel(this);
  fileName_->setObjectName(QStringLiteral("FileName"));
  fileName_->setMinimumWidth(360);
  bytesBar_ = AddBar(this, "BytesRead");
  runCount_ = new QLabel(this);
  runCount_->setObjectName(QStringLiteral("RunCount"));
  runBar_ = AddBar(this, "RunBytesRead");
  timeLeft_ = new QLabel(this);
  timeLeft_->setObjectName(QStringLiteral("TimeLeft"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  connect(cancel_, &QPushButton::clicked, this, &ProgressDisplay::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileCount_);
  layout->addWidget(fileName_);
  layout->addWidget(bytesBar_);
  layout->addSpacing(layout->spacing());
  layout->addWidget(runCount_);
  layout->addWidget(runBar_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(timeLeft_, 1);
  bottom->addWidget(cancel_);
  layout->addLayout(bottom);
  // Room for the longest lines it shows, so that it never changes size while shown.
  runCount_->setText(QStringLiteral("9999 of 9999 texts done, 999999.9 of 999999.9 MB read"));
  timeLeft_->setText(QStringLiteral("About 99 h 59 min left"));
  setFixedSize(sizeHint());
  runCount_->clear();
  timeLeft_->clear();
}

void ProgressDisplay::Show(const RunProgress& progress) {
  if (!CancelRequested()) {
    fileCount_->setText(
        QStringLiteral("File %1 of %2").arg(progress.index + 1).arg(progress.count));
  }
  // The end of a long path names the file: keep it.
  fileName_->setText(
      fileName_->fontMetrics().elidedText(progress.path, Qt::ElideLeft, fileName_->width()));
  fileName_->setToolTip(progress.path);
  bytesBar_->setValue(Permille(progress.fileRead, progress.fileBytes));

  const std::uint64_t runBytes = std::max(progress.runBytes, progress.runRead);
  runCount_->setText(QStringLiteral("%1 of %2 texts done, %3 of %4 MB read")
                         .arg(progress.index)
                         .arg(progress.count)
                         .arg(Megabytes(progress.runRead), Megabytes(runBytes)));
  // Texts of no bytes at all: their count is the only measure.
  const double share = runBytes > 0         ? double(progress.runRead) / double(runBytes)
                       : progress.count > 0 ? double(progress.index) / double(progress.count)
                                            : 0.0;
  runBar_->setValue(int(share * runBar_->maximum()));
  timeLeft_->setText(CancelRequested() ? QString() : TimeLeft(progress.elapsed, share));
}

void ProgressDisplay::reject() {
  // The run decides when it can stop; the display goes when the run has ended.
  if (cancelRequested_.exchange(true)) return;
  cancel_->setEnabled(false);
  fileCount_->setText(QStringLiteral("Cancelling..."));
  timeLeft_->clear();
}

}  // namespace lexidrift
