#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace lexidrift {

/// Places controls at fixed client positions and, when the window is resized, keeps each
/// control's distances to the edges it is anchored to: anchored to both left and right it
/// stretches, to the right only it moves with the right edge; likewise top and bottom.
class Anchors {
 public:
  /// `designSize` is the client size the design positions are given for.
  explicit Anchors(QSize designSize);

  /// Adds `control` at `designRect` (client pixels at the design size) and places it now.
  void Place(QWidget* control, QRect designRect, Qt::Edges anchors);

  /// Places every control for the client size `clientSize`; called on every resize.
  void Apply(QSize clientSize) const;

 private:
  struct Entry {
    QWidget* control;
    QRect designRect;
    Qt::Edges anchors;
  };

  QRect RectFor(const Entry& entry, QSize clientSize) const;

  QSize designSize_;
  std::vector<Entry> entries_;
};

}  // namespace lexidrift
