#include "ui/ProgressDisplay.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/Dialogs.h"

namespace lexidrift {

ProgressDisplay::ProgressDisplay(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("ProgressDisplay"));
  setWindowTitle(ProgramTitle(QCoreApplication::applicationFilePath()));
  setModal(true);

  fileCount_ = new QLabel(this);
  fileCount_->setObjectName(QStringLiteral("FileCount"));
  fileName_ = new QLabel(this);
  fileName_->setObjectName(QStringLiteral("FileName"));
  fileName_->setMinimumWidth(360);
  bytesBar_ = new QProgressBar(this);
  bytesBar_->setObjectName(QStringLiteral("BytesRead"));
  bytesBar_->setRange(0, 1000);
  bytesBar_->setValue(0);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  connect(cancel_, &QPushButton::clicked, this, &ProgressDisplay::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileCount_);
  layout->addWidget(fileName_);
  layout->addWidget(bytesBar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  setFixedSize(sizeHint());
}

void ProgressDisplay::ShowFile(const QString& path, std::size_t index, std::size_t count,
                               std::uint64_t bytesRead, std::uint64_t bytes) {
  if (!CancelRequested()) {
    fileCount_->setText(QStringLiteral("File %1 of %2").arg(index + 1).arg(count));
  }
  // The end of a long path names the file: keep it.
  fileName_->setText(fileName_->fontMetrics().elidedText(path, Qt::ElideLeft, fileName_->width()));
  fileName_->setToolTip(path);
  const double share = bytes == 0 ? 0.0 : double(std::min(bytesRead, bytes)) / double(bytes);
  bytesBar_->setValue(int(share * bytesBar_->maximum()));
}

void ProgressDisplay::reject() {
  // The run decides when it can stop; the display goes when the run has ended.
  if (cancelRequested_.exchange(true)) return;
  cancel_->setEnabled(false);
  fileCount_->setText(QStringLiteral("Cancelling..."));
}

}  // namespace lexidrift
