#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "lexidrift/ReportSet.h"

namespace lexidrift {

/// The two distributions of one text as bar charts side by side: how many windows had k types,
/// and k hapaxes, over the values of k that occur. Where more values share a pixel column than
/// it can show, the column's bar is the greatest of theirs.
class DistributionChart : public QWidget {
 public:
  explicit DistributionChart(QWidget* parent = nullptr);

  /// Shows the distributions of `reports` (none: a hint instead).
  void SetText(const QString& name, std::shared_ptr<const ReportSet> reports);

  /// Paints the charts into `area` of `painter`'s device.
  void Paint(QPainter& painter, const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  std::shared_ptr<const ReportSet> reports_;
};

}  // namespace lexidrift
