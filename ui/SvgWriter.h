#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class QIODevice;

namespace lexidrift {

class SvgPaintEngine;

/// A paint device that writes what a QPainter draws on it as an SVG 1.1 document to `output`:
/// paths, polygons and lines with their pen and brush (solid colours), text as text, images as
/// embedded PNGs, the painter's transform and clip. The document is `size` pixels at 96 per
/// inch, its view box the same rectangle. The writing starts when a painter begins on the device
/// and is done when the painter ends; a write that fails shows in `output`'s own state.
/// Used where the toolkit's SVG module is not available (the Windows build).
class SvgWriter : public QPaintDevice {
 public:
  SvgWriter(QIODevice* output, QSize size, QString title);
  ~SvgWriter() override;

  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSize size_;
  std::unique_ptr<SvgPaintEngine> engine_;
};

}  // namespace lexidrift
