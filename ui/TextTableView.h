#pragma once

#include <QTableView>

namespace lexidrift {

/// The results window's table of texts: its first column (the path) stays in view while the
/// others are scrolled across, the path elided in its middle so that both its folder's start and
/// its file name show; Tab leaves the table for the next control instead of walking its cells
/// (the arrow keys move between them).
class TextTableView : public QTableView {
 public:
  explicit TextTableView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  /// The view over the first column that stays in place (kept in step with this one).
  QTableView& FrozenColumn() { return *frozen_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;

 private:
  void PlaceFrozen();

  QTableView* frozen_;
};

}  // namespace lexidrift
