/*
 * Keeps each control's design rectangle and derives its geometry from that rectangle on each
 * resize, not from the control's current geometry, so repeated resizes add up no drift.
 */
#include "Anchors.h"

#include <QWidget>

namespace lexidrift {

Anchors::Anchors(QSize designSize) : designSize_(designSize) {}

void Anchors::Place(QWidget* control, QRect designRect, Qt::Edges anchors) {
  entries_.push_back({control, designRect, anchors});
  control->setGeometry(designRect);
}

void Anchors::Apply(QSize clientSize) const {
  for (const Entry& entry : entries_) entry.control->setGeometry(RectFor(entry, clientSize));
}

QRect Anchors::RectFor(const Entry& entry, QSize clientSize) const {
  // Negative when the client is smaller than designed. Designed 400 wide and now 500, this is 100:
  // a control 200 wide at x 150 becomes 300 wide if anchored left and right, or moves to x 250 if
  // right only.
  const int grownWidth = clientSize.width() - designSize_.width();
  const int grownHeight = clientSize.height() - designSize_.height();
  QRect rect = entry.designRect;
  if (entry.anchors.testFlag(Qt::RightEdge)) {
    if (entry.anchors.testFlag(Qt::LeftEdge)) {
      rect.setWidth(rect.width() + grownWidth);
    } else {
      rect.translate(grownWidth, 0);
    }
  }
  if (entry.anchors.testFlag(Qt::BottomEdge)) {
    if (entry.anchors.testFlag(Qt::TopEdge)) {
      rect.setHeight(rect.height() + grownHeight);
    } else {
      rect.translate(0, grownHeight);
    }
  }
  return rect;
}

}  // namespace lexidrift
