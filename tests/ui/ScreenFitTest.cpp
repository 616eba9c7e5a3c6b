// The windows on a screen smaller than their design sizes (640 x 360, as 1280 x 720 shows at
// twice the scale; the test runs on an offscreen screen of that size): each stays within it,
// its buttons reachable.

#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/InfoWindow.h"
#include "ui/MainWindow.h"
#include "ui/ResultsWindow.h"
#include "ui/Startup.h"

namespace lexidrift {

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { CreateWindows(); }
  void cleanup() { delete HlavniForm; }

  void windowsStayWithinASmallScreen_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("main window") << QStringLiteral("main");
    QTest::newRow("info window") << QStringLiteral("info");
    QTest::newRow("results window") << QStringLiteral("results");
  }

  void windowsStayWithinASmallScreen() {
    QFETCH(QString, which);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The small screen of the offscreen platform, or what scripts/screenshots.sh says a real
    // one at twice the scale leaves (LEXIDRIFT_FIT_AREA=WxH, in units of the scale).
    QSize expected(640, 360);
    if (const QString given = qEnvironmentVariable("LEXIDRIFT_FIT_AREA"); !given.isEmpty()) {
      const QStringList parts = given.split(u'x');
      QCOMPARE(parts.size(), 2);
      expected = QSize(parts[0].toInt(), parts[1].toInt());
    }
    QCOMPARE(area.size(), expected);
    HlavniForm->show();
    QWidget* window = HlavniForm;
    if (which == u"info") {
      HlavniForm->InfoClick();
      window = frmInfo;
    } else if (which == u"results") {
      HlavniForm->ResultsClick();
      window = &HlavniForm->ResultsWindow();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())));
    QVERIFY(window->minimumWidth() <= window->width());
    QVERIFY(window->minimumHeight() <= window->height());
    // Nor is its layout squeezed below what its controls need, which would cut them off.
    if (window->layout()) {
      const QSize needed = window->layout()->minimumSize();
      QVERIFY2(needed.width() <= window->width() && needed.height() <= window->height(),
               qPrintable(QStringLiteral("needs %1 x %2 in %3 x %4")
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(window->width())
                              .arg(window->height())));
    }
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->window() != window) continue;  // another window's, within the main window's
      const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
      QVERIFY2(area.contains(onScreen), qPrintable(button->objectName()));
    }
    QCOMPARE(CoveringControls(window), QStringList());
    if (kCaptionsMeasuredAsShown) {
      QVERIFY2(ClippedCaptions(window).isEmpty(), qPrintable(ClippedCaptions(window).join(u'\n')));
    }
  }
};

}  // namespace lexidrift

QTEST_MAIN(lexidrift::ScreenFitTest)
#include "ScreenFitTest.moc"
