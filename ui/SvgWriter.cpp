/*
 * Turns QPainter calls into SVG elements, written to the output as they come. SvgWriter is the
 * device the painter opens; it reports the size and resolution and hands over its engine, which
 * does the writing. The engine copies pen, brush and transform when the painter reports a change,
 * and each shape then writes them as its own attributes. A clip instead becomes a group around the
 * shapes that follow, closed at the next clip change or at the end. The output must be set before
 * painting begins and must outlive it.
 */
#include "SvgWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QTransform>
#include <QXmlStreamWriter>
#include <utility>

namespace lexidrift {

namespace {

constexpr int kDotsPerInch = 96;

// Ten significant digits hide rounding noise (0.1 + 0.2 gives "0.3"), and QString::number writes a
// decimal point whatever the locale, as SVG needs.
QString Number(qreal value) { return QString::number(value, 'g', 10); }

QString Points(const QPointF* points, int count) {
  QString text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += u' ';
    text += Number(points[i].x()) + u',' + Number(points[i].y());
  }
  return text;
}

// Qt stores a cubic curve as one CurveTo element and two data elements. Only the first writes a
// letter, so a curve from the origin reads "M0,0C1,2 3,4 5,6".
QString PathData(const QPainterPath& path) {
  QString data;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    switch (element.type) {
      case QPainterPath::MoveToElement:
        data += u'M';
        break;
      case QPainterPath::LineToElement:
        data += u'L';
        break;
      case QPainterPath::CurveToElement:
        data += u'C';
        break;
      case QPainterPath::CurveToDataElement:
        data += u' ';
        break;
    }
    data += Number(element.x) + u',' + Number(element.y);
  }
  return data;
}

// A brush's colour: its own for solid and pattern brushes, the first stop of a gradient.
QColor BrushColor(const QBrush& brush) {
  const QGradient* gradient = brush.gradient();
  if (gradient != nullptr && !gradient->stops().isEmpty()) return gradient->stops().first().second;
  return brush.color();
}

// The colour is written as #rrggbb, which has no alpha, so a translucent one gets an opacity
// attribute beside it: alpha 128 under "fill" adds fill-opacity 0.5019607843.
void WriteColor(QXmlStreamWriter& xml, const QString& name, const QColor& color) {
  xml.writeAttribute(name, color.name(QColor::HexRgb));
  if (color.alpha() != 255)
    xml.writeAttribute(name + QStringLiteral("-opacity"), Number(color.alpha() / 255.0));
}

}  // namespace

class SvgPaintEngine : public QPaintEngine {
 public:
  // The features taken out of AllFeatures are those this engine does not claim to draw itself;
  // QPainter consults the set when it decides what to emulate.
  SvgPaintEngine(QSize size, QString title)
      : QPaintEngine(AllFeatures & ~(PatternBrush | PerspectiveTransform | ConicalGradientFill |
                                     PorterDuff | BlendModes | RasterOpModes)),
        size_(size),
        title_(std::move(title)) {}

  bool begin(QPaintDevice* /*device*/) override {
    xml_.setDevice(output_);
    xml_.setAutoFormatting(true);
    xml_.writeStartDocument();
    // Namespaces declared before the root element starts are written on it, so the xlink prefix
    // holds for every image in the document.
    xml_.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml_.writeNamespace(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("xlink"));
    xml_.writeStartElement(QStringLiteral("svg"));
    xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml_.writeAttribute(QStringLiteral("width"), QString::number(size_.width()));
    xml_.writeAttribute(QStringLiteral("height"), QString::number(size_.height()));
    xml_.writeAttribute(QStringLiteral("viewBox"),
                        QStringLiteral("0 0 %1 %2").arg(size_.width()).arg(size_.height()));
    if (!title_.isEmpty()) xml_.writeTextElement(QStringLiteral("title"), title_);
    clipped_ = false;
    // Clip ids need to be unique only within one document, so each starts again at "clip1".
    clips_ = 0;
    return true;
  }

  bool end() override {
    // A clip group still open must be closed first, or the next end tag would close it instead of
    // the svg element.
    if (clipped_) xml_.writeEndElement();
    clipped_ = false;
    xml_.writeEndElement();
    xml_.writeEndDocument();
    return !xml_.hasError();
  }

  // Only the parts flagged as changed are read; the rest keep their last values. A change of
  // transform alone leaves the clip group open, since its path is already in document coordinates.
  void updateState(const QPaintEngineState& changed) override {
    const DirtyFlags dirty = changed.state();
    if (dirty & DirtyPen) pen_ = changed.pen();
    if (dirty & DirtyBrush) brush_ = changed.brush();
    if (dirty & DirtyTransform) transform_ = changed.transform();
    if (dirty & (DirtyClipEnabled | DirtyClipPath | DirtyClipRegion)) UpdateClip();
  }

  void drawPath(const QPainterPath& path) override {
    xml_.writeStartElement(QStringLiteral("path"));
    xml_.writeAttribute(QStringLiteral("d"), PathData(path));
    WriteFill(path.fillRule() == Qt::OddEvenFill);
    WriteStroke();
    WriteTransform();
    xml_.writeEndElement();
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    const bool open = mode == PolylineMode;
    xml_.writeStartElement(open ? QStringLiteral("polyline") : QStringLiteral("polygon"));
    xml_.writeAttribute(QStringLiteral("points"), Points(points, count));
    if (open) {
      xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    } else {
      // Winding and convex polygons both get the nonzero rule.
      WriteFill(mode == OddEvenMode);
    }
    WriteStroke();
    WriteTransform();
    xml_.writeEndElement();
  }

  void drawTextItem(const QPointF& point, const QTextItem& item) override {
    const QFont font = item.font();
    xml_.writeStartElement(QStringLiteral("text"));
    xml_.writeAttribute(QStringLiteral("x"), Number(point.x()));
    xml_.writeAttribute(QStringLiteral("y"), Number(point.y()));
    xml_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    // The family the font resolved to (not an alias such as "MS Shell Dlg 2"), then the generic
    // one.
    xml_.writeAttribute(QStringLiteral("font-family"),
                        QFontInfo(font).family() + QStringLiteral(", sans-serif"));
    // A font set in points has no pixel size (-1), so its points are converted: 12 pt gives 12 *
    // 96 / 72 = 16 pixels.
    const qreal pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * kDotsPerInch / 72.0;
    xml_.writeAttribute(QStringLiteral("font-size"), Number(pixels));
    xml_.writeAttribute(QStringLiteral("font-weight"), QString::number(font.weight()));
    if (font.italic()) xml_.writeAttribute(QStringLiteral("font-style"), QStringLiteral("italic"));
    // QPainter draws text in the pen's colour, while SVG paints glyphs with their fill; the brush
    // plays no part here.
    WriteColor(xml_, QStringLiteral("fill"), pen_.color());
    WriteTransform();
    // Writing the characters closes the start tag, so all attributes must come before. The writer
    // escapes characters such as "&" and "<".
    xml_.writeCharacters(item.text());
    xml_.writeEndElement();
  }

  void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
  }

  void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                 Qt::ImageConversionFlags /*flags*/) override {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Only the part of the image that is drawn gets embedded. Its rectangle is widened to whole
    // pixels: one from x = 0.5 to 2.5 becomes 0 to 3.
    image.copy(source.toAlignedRect()).save(&buffer, "PNG");
    xml_.writeStartElement(QStringLiteral("image"));
    xml_.writeAttribute(QStringLiteral("x"), Number(target.x()));
    xml_.writeAttribute(QStringLiteral("y"), Number(target.y()));
    xml_.writeAttribute(QStringLiteral("width"), Number(target.width()));
    xml_.writeAttribute(QStringLiteral("height"), Number(target.height()));
    // QPainter stretches an image to fill its target; without this, SVG would keep the proportions
    // and leave bands.
    xml_.writeAttribute(QStringLiteral("preserveAspectRatio"), QStringLiteral("none"));
    xml_.writeAttribute(
        QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href"),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    WriteTransform();
    xml_.writeEndElement();
  }

  Type type() const override { return User; }

  // Call this before a painter begins, as begin() passes the pointer on to the XML writer. The
  // engine does not own the device.
  void SetOutput(QIODevice* output) { output_ = output; }

 private:
  // "none" has to be spelled out for an empty brush, because SVG fills a shape black when it has
  // no fill attribute.
  void WriteFill(bool oddEven) {
    if (brush_.style() == Qt::NoBrush) {
      xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
      return;
    }
    WriteColor(xml_, QStringLiteral("fill"), BrushColor(brush_));
    xml_.writeAttribute(QStringLiteral("fill-rule"),
                        oddEven ? QStringLiteral("evenodd") : QStringLiteral("nonzero"));
  }

  void WriteStroke() {
    if (pen_.style() == Qt::NoPen || pen_.brush().style() == Qt::NoBrush) {
      xml_.writeAttribute(QStringLiteral("stroke"), QStringLiteral("none"));
      return;
    }
    WriteColor(xml_, QStringLiteral("stroke"), BrushColor(pen_.brush()));
    // A pen of width 0 is Qt's one-pixel line, but an SVG stroke of width 0 is not drawn at all.
    const qreal width = pen_.widthF() > 0 ? pen_.widthF() : 1.0;
    xml_.writeAttribute(QStringLiteral("stroke-width"), Number(width));
    // A cosmetic pen keeps its width in pixels whatever the transform.
    if (pen_.isCosmetic() && !transform_.isIdentity()) {
      xml_.writeAttribute(QStringLiteral("vector-effect"), QStringLiteral("non-scaling-stroke"));
    }
    switch (pen_.capStyle()) {
      case Qt::SquareCap:
        xml_.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("square"));
        break;
      case Qt::RoundCap:
        xml_.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("round"));
        break;
      default:
        xml_.writeAttribute(QStringLiteral("stroke-linecap"), QStringLiteral("butt"));
        break;
    }
    switch (pen_.joinStyle()) {
      case Qt::BevelJoin:
        xml_.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("bevel"));
        break;
      case Qt::RoundJoin:
        xml_.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        break;
      default:
        xml_.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("miter"));
        xml_.writeAttribute(QStringLiteral("stroke-miterlimit"), Number(pen_.miterLimit()));
        break;
    }
    if (pen_.style() != Qt::SolidLine) {
      QStringList dashes;
      // Qt counts dashes in pen widths, SVG in user units: the pattern 4, 2 with a width of 1.5
      // becomes "6,3". The offset below is scaled likewise.
      for (const qreal dash : pen_.dashPattern()) dashes << Number(dash * width);
      xml_.writeAttribute(QStringLiteral("stroke-dasharray"), dashes.join(u','));
      if (pen_.dashOffset() != 0) {
        xml_.writeAttribute(QStringLiteral("stroke-dashoffset"), Number(pen_.dashOffset() * width));
      }
    }
  }

  void WriteTransform() {
    if (transform_.isIdentity()) return;
    // SVG's matrix(a b c d e f) gives x' = a*x + c*y + e, and Qt gives x' = m11*x + m21*y + dx, so
    // the values go out in this order. Perspective has no place in it, which is why the
    // constructor leaves that feature out.
    const QTransform& t = transform_;
    xml_.writeAttribute(QStringLiteral("transform"),
                        QStringLiteral("matrix(%1 %2 %3 %4 %5 %6)")
                            .arg(Number(t.m11()), Number(t.m12()), Number(t.m21()), Number(t.m22()),
                                 Number(t.dx()), Number(t.dy())));
  }

  // What follows is drawn in a group clipped to the painter's clip, in the document's own
  // coordinates (the group has no transform of its own).
  void UpdateClip() {
    // The old group ends before a new one starts, so groups never nest and a new clip replaces the
    // last instead of narrowing it.
    if (clipped_) xml_.writeEndElement();
    clipped_ = painter()->hasClipping();
    if (!clipped_) return;
    // The painter gives the clip in its logical coordinates. Mapping it here fixes its place: with
    // a shift of 5 to the right, a clip from x = 0 to 10 is written as 5 to 15.
    const QPainterPath clip = painter()->transform().map(painter()->clipPath());
    const QString id = QStringLiteral("clip%1").arg(++clips_);
    xml_.writeStartElement(QStringLiteral("defs"));
    xml_.writeStartElement(QStringLiteral("clipPath"));
    xml_.writeAttribute(QStringLiteral("id"), id);
    xml_.writeStartElement(QStringLiteral("path"));
    xml_.writeAttribute(QStringLiteral("d"), PathData(clip));
    xml_.writeAttribute(QStringLiteral("clip-rule"), clip.fillRule() == Qt::OddEvenFill
                                                         ? QStringLiteral("evenodd")
                                                         : QStringLiteral("nonzero"));
    // These three close the path, clipPath and defs elements. The group started next stays open on
    // purpose, to hold what is drawn under this clip.
    xml_.writeEndElement();
    xml_.writeEndElement();
    xml_.writeEndElement();
    xml_.writeStartElement(QStringLiteral("g"));
    xml_.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#%1)").arg(id));
  }

  QSize size_;
  QString title_;
  QIODevice* output_ = nullptr;
  QXmlStreamWriter xml_;
  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  // True exactly while a clip group is open in the document; UpdateClip and end() rely on it to
  // balance the tags.
  bool clipped_ = false;
  int clips_ = 0;
};

SvgWriter::SvgWriter(QIODevice* output, QSize size, QString title)
    : size_(size), engine_(std::make_unique<SvgPaintEngine>(size, std::move(title))) {
  engine_->SetOutput(output);
}

// Defined here, where SvgPaintEngine is complete: the unique_ptr cannot delete a type that is only
// declared, as it is in the header.
SvgWriter::~SvgWriter() = default;

// The device keeps ownership, and every painter on it gets this same engine.
QPaintEngine* SvgWriter::paintEngine() const { return engine_.get(); }

int SvgWriter::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth:
      return size_.width();
    case PdmHeight:
      return size_.height();
    case PdmWidthMM:
      // Pixels to millimetres: 960 pixels at 96 per inch are 10 inches, or 254 mm.
      return qRound(size_.width() * 25.4 / kDotsPerInch);
    case PdmHeightMM:
      return qRound(size_.height() * 25.4 / kDotsPerInch);
    case PdmNumColors:
      return 0x7fffffff;
    case PdmDepth:
      return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
      // This must stay the value drawTextItem converts points with, or text would be written at
      // another size than Qt laid it out for.
      return kDotsPerInch;
    case PdmDevicePixelRatio:
      return 1;
    case PdmDevicePixelRatioScaled:
      return qRound(devicePixelRatioFScale());
    default:
      return QPaintDevice::metric(metric);
  }
}

}  // namespace lexidrift
