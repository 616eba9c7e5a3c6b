/*
 * Shows a table whose first column stays in place while the others scroll sideways. A second table
 * view, laid over the left edge, shows only that column, with the same model and selection. Row
 * heights, the column's width, vertical scrolling and the sort indicator are passed between the
 * two by signals, and clicks and menu requests on the overlay's header are handed to the main
 * view. PlaceFrozen fits the overlay to the main view and runs again whenever the geometry
 * changes.
 */
#include "TextTableView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace lexidrift {

TextTableView::TextTableView(QWidget* parent) : QTableView(parent), frozen_(new QTableView(this)) {
  setTextElideMode(Qt::ElideMiddle);
  setTabKeyNavigation(false);
  // moveCursor adds pixel distances to the scroll bar's value, which is right only in this mode.
  setHorizontalScrollMode(ScrollPerPixel);
  frozen_->setObjectName(QStringLiteral("FrozenPath"));
  frozen_->setTextElideMode(Qt::ElideMiddle);
  frozen_->setTabKeyNavigation(false);
  // Keyboard focus stays with the main view, so keys are handled in one place.
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->verticalHeader()->hide();
  frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bars exchange raw values, which mean the same row only if both views scroll by the
  // same unit.
  frozen_->setVerticalScrollMode(verticalScrollMode());
  frozen_->setSelectionBehavior(SelectRows);
  frozen_->setFrameShape(QFrame::NoFrame);
  viewport()->stackUnder(frozen_);
  // The first column's width and the rows' heights follow this view; so does scrolling down.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int size) {
            if (section != 0) return;
            frozen_->setColumnWidth(0, size);
            PlaceFrozen();
          });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int size) { frozen_->setRowHeight(section, size); });
  // The two bars drive each other without looping, because setting a bar to the value it already
  // has emits nothing.
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
          &QAbstractSlider::setValue);
}

// The base class goes first, as it creates the selection model that the frozen view then shares.
// `model` must not be null: its columns are counted here.
void TextTableView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  frozen_->setModel(model);
  frozen_->setSelectionModel(selectionModel());
  for (int column = 1; column < model->columnCount(); ++column)
    frozen_->setColumnHidden(column, true);
  // A column added later stays out of the frozen view.
  connect(model, &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            for (int column = std::max(first, 1); column <= last; ++column)
              frozen_->setColumnHidden(column, true);
          });
  // The header's menu (the columns to show) opens over the frozen header too.
  frozen_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(frozen_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            QHeaderView* header = horizontalHeader();
            // The policy is read at the time of the click, so it may be set after the model.
            if (header->contextMenuPolicy() != Qt::CustomContextMenu) return;
            // The request is sent out as this view's own header signal, with the point translated
            // through screen coordinates, so one handler serves both headers.
            emit header->customContextMenuRequested(
                header->mapFromGlobal(frozen_->horizontalHeader()->mapToGlobal(at)));
          });
  // Sorting by the path from the frozen header sorts this view.
  frozen_->horizontalHeader()->setSectionsClickable(true);
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section != 0 || !isSortingEnabled()) return;
    const QHeaderView* header = horizontalHeader();
    // A click turns the order round only if the path is already sorted ascending; in any other
    // case it sorts ascending.
    const Qt::SortOrder order =
        header->sortIndicatorSection() == 0 && header->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    sortByColumn(0, order);
  });
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, frozen_->horizontalHeader(),
          [this](int section, Qt::SortOrder order) {
            frozen_->horizontalHeader()->setSortIndicatorShown(section == 0);
            frozen_->horizontalHeader()->setSortIndicator(section, order);
          });
  frozen_->setColumnWidth(0, columnWidth(0));
  PlaceFrozen();
}

void TextTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozen();
}

QModelIndex TextTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = QTableView::moveCursor(action, modifiers);
  // A cell that moves under the frozen column is scrolled out from under it.
  if (action == MoveLeft && current.column() > 0 &&
      visualRect(current).topLeft().x() < frozen_->columnWidth(0)) {
    // With the bar at 300, a cell starting at 40 and a frozen column 100 wide, the new value is
    // 300 + 40 - 100 = 240, which puts the cell's left edge right at 100.
    const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x() -
                         frozen_->columnWidth(0);
    horizontalScrollBar()->setValue(newValue);
  }
  return current;
}

void TextTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // The first column is always in view: going to one of its cells scrolls down or up only.
  const int across = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  // The base class may have scrolled sideways to reach the real first column beneath the overlay,
  // so the old position is put back.
  if (index.column() == 0) horizontalScrollBar()->setValue(across);
}

void TextTableView::updateGeometries() {
  QTableView::updateGeometries();
  PlaceFrozen();
}

void TextTableView::PlaceFrozen() {
  if (!frozen_ || !model()) return;
  // Only while the path is the first column shown (the columns can be moved about).
  const bool shown =
      model()->columnCount() > 0 && !isColumnHidden(0) && horizontalHeader()->visualIndex(0) == 0;
  frozen_->setVisible(shown);
  if (!shown) return;
  frozen_->setColumnWidth(0, columnWidth(0));
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  // The overlay starts right of the row numbers and inside the frame, and it is as tall as header
  // and viewport together, so its header and rows line up with those beneath.
  frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                       viewport()->height() + horizontalHeader()->height());
}

}  // namespace lexidrift
