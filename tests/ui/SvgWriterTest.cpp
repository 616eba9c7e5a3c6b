// The SVG writer: what a painter draws comes out as elements with their pen, brush, transform
// and clip, in a document a reader accepts.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>

#include "ui/SvgWriter.h"

namespace lexidrift {

namespace {

// Draws with a QPainter into SvgWriter, then parses the bytes back with an XML reader and compares
// elements and attributes with values worked out from the drawing calls. ReadElements flattens the
// document into a list in start-tag order, and Find picks an entry by name and position, so the
// assertions depend on the order of drawing. Both tests finish painting in an inner block before
// they read the byte array, since the document has to be complete by then.
struct Element {
  QString name;
  QXmlStreamAttributes attributes;
  QString text;
  QString clip;  // the clip-path of the group around it, if any
};

// The document's elements in order, each with its text and the clip of its innermost group.
QList<Element> ReadElements(const QByteArray& svg, QString* error) {
  // One pass over the tokens. A syntax error also ends the loop, so the list may then be partial
  // and `error` has to be checked before the elements are trusted; on success `error` is left as
  // it was.
  QXmlStreamReader xml(svg);
  QList<Element> elements;
  QStringList clips;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      // The entry is made before a group's own clip is pushed, so a "g" carries only the clips
      // outside it. Clips of nested groups are joined with spaces.
      elements.append({xml.name().toString(), xml.attributes(), {}, clips.join(u' ')});
      // A group without a clip-path pushes an empty string, so that the pop at each "g" end tag
      // stays balanced.
      if (xml.name() == u"g") clips.append(xml.attributes().value("clip-path").toString());
    } else if (token == QXmlStreamReader::EndElement && xml.name() == u"g") {
      clips.removeLast();
    } else if (token == QXmlStreamReader::Characters && !xml.isWhitespace()) {
      // Text goes to the element started last. The reader has already resolved entities, so tests
      // compare plain characters such as "&" and "<".
      elements.last().text += xml.text();
    }
  }
  if (xml.hasError()) *error = xml.errorString();
  return elements;
}

// Counts `nth` down on name matches only, as the && skips the decrement for other names: with nth
// = 1 the second match is returned. Gives null when there are too few. The pointer refers into
// `elements`, which must outlive it unchanged.
const Element* Find(const QList<Element>& elements, const QString& name, int nth = 0) {
  for (const Element& element : elements) {
    if (element.name == name && nth-- == 0) return &element;
  }
  return nullptr;
}

}  // namespace

class SvgWriterTest : public QObject {
  Q_OBJECT

 private slots:
  void writesWhatThePainterDraws();
  void anEmptyDrawingIsAValidDocument();
};

void SvgWriterTest::writesWhatThePainterDraws() {
  QByteArray svg;
  QBuffer buffer(&svg);
  QVERIFY(buffer.open(QIODevice::WriteOnly));
  {
    // The painter is declared after the writer, so it is destroyed first even when a failed check
    // leaves the block early.
    SvgWriter writer(&buffer, QSize(300, 200), QStringLiteral("Types & hapaxes"));
    QPainter painter(&writer);
    QPainterPath envelope;
    envelope.moveTo(10, 20);
    envelope.lineTo(50, 20);
    envelope.lineTo(30, 60);
    // Closing adds the line back to (10, 20), the fourth point expected in the path data below.
    envelope.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x72, 0xb2, 128));
    painter.drawPath(envelope);

    painter.setBrush(Qt::NoBrush);
    // Qt gives dash lengths in pen widths: the pattern 4,2 at width 2 becomes 8,4 in the document.
    QPen dashed(QColor(0xd5, 0x5e, 0x00), 2, Qt::DashLine);
    painter.setPen(dashed);
    const QPointF line[] = {{0, 0}, {100, 50}, {200, 25}};
    painter.drawPolyline(line, 3);

    painter.save();
    painter.translate(20, 180);
    // Rotation by -90 degrees gives the matrix part 0 -1 1 0; as the translation was set first, it
    // stays 20 180.
    painter.rotate(-90);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, 0), QStringLiteral("Wörter <&> 词"));
    // Drops the rotation as well as the pen, so the translation that follows starts from the
    // identity.
    painter.restore();

    // A clip set under a translation lies in the document's coordinates.
    painter.translate(100, 10);
    painter.setClipRect(QRect(0, 0, 50, 40));
    painter.setPen(QPen(Qt::black, 0));
    // Runs far past the 50 x 40 clip.
    painter.drawLine(0, 0, 500, 500);
    // Only the clip is lifted; the translation still applies to the image.
    painter.setClipping(false);
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    painter.drawImage(QPointF(5, 5), dot);
    // Ended by hand so that the result can be checked, which the destructor would discard.
    QVERIFY(painter.end());
  }

  QString error;
  const QList<Element> elements = ReadElements(svg, &error);
  // A failure prints the whole document beside the parser's message.
  QVERIFY2(error.isEmpty(), qPrintable(error + "\n" + QString::fromUtf8(svg)));
  QVERIFY(!elements.isEmpty());
  const Element& root = elements.first();
  QCOMPARE(root.name, QStringLiteral("svg"));
  QCOMPARE(root.attributes.value("width"), QStringLiteral("300"));
  QCOMPARE(root.attributes.value("height"), QStringLiteral("200"));
  QCOMPARE(root.attributes.value("viewBox"), QStringLiteral("0 0 300 200"));
  // The ampersand has to be escaped in the file; left bare, it would already have failed the parse
  // above.
  QCOMPARE(Find(elements, "title")->text, QStringLiteral("Types & hapaxes"));

  const Element* path = Find(elements, "path");
  QVERIFY(path != nullptr);
  QCOMPARE(path->attributes.value("d"), QStringLiteral("M10,20L50,20L30,60L10,20"));
  QCOMPARE(path->attributes.value("fill"), QStringLiteral("#0072b2"));
  QCOMPARE(path->attributes.value("fill-opacity"), QStringLiteral("0.5019607843"));  // 128 / 255
  QCOMPARE(path->attributes.value("stroke"), QStringLiteral("none"));

  const Element* polyline = Find(elements, "polyline");
  QVERIFY(polyline != nullptr);
  QCOMPARE(polyline->attributes.value("points"), QStringLiteral("0,0 100,50 200,25"));
  QCOMPARE(polyline->attributes.value("fill"), QStringLiteral("none"));
  QCOMPARE(polyline->attributes.value("stroke"), QStringLiteral("#d55e00"));
  QCOMPARE(polyline->attributes.value("stroke-width"), QStringLiteral("2"));
  QCOMPARE(polyline->attributes.value("stroke-dasharray"), QStringLiteral("8,4"));  // Qt's 4,2

  const Element* text = Find(elements, "text");
  QVERIFY(text != nullptr);
  // A run in fallback fonts is a text element of its own.
  QString written;
  // Joins the runs in document order, so the check does not depend on which fonts are installed.
  // The attribute checks after it look at the first run alone.
  for (const Element& element : elements) {
    if (element.name == u"text") written += element.text;
  }
  QCOMPARE(written, QStringLiteral("Wörter <&> 词"));
  QCOMPARE(text->attributes.value("transform"), QStringLiteral("matrix(0 -1 1 0 20 180)"));
  QCOMPARE(text->attributes.value("fill"), QStringLiteral("#000000"));
  QVERIFY(text->attributes.value("font-size").toDouble() > 0);

  // The clipped line: in a group whose clip is the rectangle moved by the translation.
  const Element* clipped = Find(elements, "polyline", 1);
  QVERIFY(clipped != nullptr);
  QCOMPARE(clipped->attributes.value("transform"), QStringLiteral("matrix(1 0 0 1 100 10)"));
  QVERIFY(clipped->clip.startsWith(QStringLiteral("url(#")));
  // Strips the five characters of "url(#" and the closing bracket: "url(#a)" gives "a".
  const QString id = clipped->clip.mid(5).chopped(1);
  const Element* clipPath = Find(elements, "clipPath");
  QVERIFY(clipPath != nullptr);
  QCOMPARE(clipPath->attributes.value("id"), id);
  // Elements keep no links to their children, but in start-tag order the entry after clipPath is
  // its first child. The search by address turns the pointer into an iterator that can be
  // advanced.
  const Element* clipShape = &*std::next(std::find_if(
      elements.begin(), elements.end(), [&](const Element& e) { return &e == clipPath; }));
  // The 50 x 40 rectangle at the origin, moved by (100, 10), spans x 100 to 150 and y 10 to 50.
  QCOMPARE(clipShape->attributes.value("d"), QStringLiteral("M100,10L150,10L150,50L100,50L100,10"));

  // Unclipped again: the image, as an embedded PNG that reads back.
  const Element* image = Find(elements, "image");
  QVERIFY(image != nullptr);
  QCOMPARE(image->clip, QString());
  // The reader resolves prefixes, so the attribute is looked up by its namespace and not as
  // "xlink:href".
  const QString href = image->attributes.value("http://www.w3.org/1999/xlink", "href").toString();
  QVERIFY(href.startsWith(QStringLiteral("data:image/png;base64,")));
  // 22 is the length of the data prefix checked above; what follows is the base64 text.
  const QImage back = QImage::fromData(QByteArray::fromBase64(href.mid(22).toLatin1()), "PNG");
  QCOMPARE(back.size(), QSize(2, 2));
  QCOMPARE(back.pixelColor(1, 1), QColor(Qt::red));
}

// Nothing is drawn, yet creating and destroying the painter must still yield a complete document.
void SvgWriterTest::anEmptyDrawingIsAValidDocument() {
  QByteArray svg;
  QBuffer buffer(&svg);
  QVERIFY(buffer.open(QIODevice::WriteOnly));
  {
    SvgWriter writer(&buffer, QSize(10, 10), QString());
    QPainter painter(&writer);
  }
  QString error;
  const QList<Element> elements = ReadElements(svg, &error);
  QVERIFY2(error.isEmpty(), qPrintable(error));
  // The root alone: an empty title leaves no title element, and no empty group is written.
  QCOMPARE(elements.size(), 1);
  QCOMPARE(elements.first().name, QStringLiteral("svg"));
}

}  // namespace lexidrift

// Creates the application object, which Qt needs before text can be drawn with fonts.
QTEST_MAIN(lexidrift::SvgWriterTest)
#include "SvgWriterTest.moc"
