#include "WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace lexidrift {

namespace {

// fonts-wine installs its fonts where fontconfig does not look.
constexpr char kTahomaPath[] = "/usr/share/wine/fonts/tahoma.ttf";
constexpr int kPixelSize = 11;  // Tahoma 8 pt at 96 dots per inch

// The family of the registered Tahoma-compatible font, or an empty string without it.
QString TahomaFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kTahomaPath));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

}  // namespace

QFont WindowFont() {
  const QString tahoma = TahomaFamily();
  if (tahoma.isEmpty()) return FallbackWindowFont();
  QFont font(tahoma);
  font.setPixelSize(kPixelSize);
  return font;
}

QFont FallbackWindowFont() {
  // DejaVu Sans, the usual sans-serif here, is about 15% wider than Tahoma: at 11 pixels
  // "Case sensitive" and "Lag size:" would be clipped.
  constexpr int kFallbackPixelSize = 10;
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kFallbackPixelSize);
  return font;
}

}  // namespace lexidrift
