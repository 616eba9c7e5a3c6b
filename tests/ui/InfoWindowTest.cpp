// The info window: its texts, the switch between them, and its state across hiding and showing.

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "LicenseText.h"
#include "UiTestSupport.h"
#include "lexidrift/ProcessingRun.h"
#include "lexidrift/ReportNames.h"
#include "ui/InfoWindow.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

namespace lexidrift {

class InfoWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void startsHiddenShowingTheAboutText();
  void documentationHoldsItsLinesExactly();
  void documentationNamesTheReportsARunWrites();
  void button2SwitchesBetweenTheTexts();
  void infoShowsTheWindowInFrontOfTheMainWindow();
  void hidingKeepsPlaceSizeAndText_data();
  void hidingKeepsPlaceSizeAndText();
  void resizingStretchesTextsAndKeepsButtonsBottomRight();
  void noCaptionIsClipped_data();
  void noCaptionIsClipped();

 private:
  template <typename T>
  static T* Control(const char* name) {
    return FindControl<T>(frmInfo, name);
  }
  // The text's lines as a list control counts them: no final empty line after the last break.
  static QStringList Lines(const QPlainTextEdit* text) {
    QStringList lines = text->toPlainText().split(u'\n');
    if (lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
  void ShowThroughInfoButton() {
    QTest::mouseClick(HlavniForm->findChild<QPushButton*>(QStringLiteral("Info")), Qt::LeftButton);
  }
};

void InfoWindowTest::init() {
  CreateWindows();
  HlavniForm->show();
  QVERIFY(QTest::qWaitForWindowExposed(HlavniForm));
}

void InfoWindowTest::cleanup() {
  delete HlavniForm;
  QVERIFY(!frmInfo);  // the info window goes with the main window
}

void InfoWindowTest::startsHiddenShowingTheAboutText() {
  QVERIFY(frmInfo->isHidden());
  QCOMPARE(frmInfo->windowTitle(), QStringLiteral("Info"));
  QCOMPARE(frmInfo->size(), QSize(537, 507));
  QCOMPARE(Control<QWidget>("terms")->geometry(), QRect(0, 0, 537, 476));
  QCOMPARE(Control<QWidget>("Doc")->geometry(), QRect(0, 0, 537, 476));
  QCOMPARE(Control<QWidget>("BtnClose")->geometry(), QRect(480, 482, 57, 25));
  QCOMPARE(Control<QWidget>("Button2")->geometry(), QRect(384, 482, 96, 25));
  QCOMPARE(Control<QPushButton>("BtnClose")->text(), QStringLiteral("Close"));
  QCOMPARE(Control<QPushButton>("Button2")->text(), QStringLiteral("Documentation"));
  QVERIFY(!Control<QWidget>("terms")->isHidden());
  QVERIFY(Control<QWidget>("Doc")->isHidden());

  for (const char* name : {"terms", "Doc"}) {
    const auto* text = Control<QPlainTextEdit>(name);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }
  const QStringList about = Lines(Control<QPlainTextEdit>("terms"));
  QCOMPARE(about.first(), QStringLiteral("Lexidrift"));
  QCOMPARE(about.at(1), QString());
  QVERIFY(about.at(2).startsWith(QStringLiteral("Version " LEXIDRIFT_VERSION ", ")));
  const qsizetype heading = about.indexOf(QStringLiteral("Terms of Use"));
  QVERIFY(heading > 1);
  QCOMPARE(about.at(heading + 1), QString());
  QVERIFY(about.at(heading + 2).contains(QStringLiteral("not responsible")));
  // The terms of use are LICENSE's, word for word (the package's copyright file states them
  // from it).
  QString terms = about.mid(heading).join(u'\n');
  while (terms.endsWith(u'\n')) terms.chop(1);
  QCOMPARE(terms, QString::fromUtf8(kLicenseText).trimmed());
}

void InfoWindowTest::documentationHoldsItsLinesExactly() {
  // 33 numbered lines; the credit, the third, takes two.
  const QStringList lines = Lines(Control<QPlainTextEdit>("Doc"));
  QCOMPARE(lines.size(), 34);
  QCOMPARE(lines[0], QStringLiteral("Documentation"));
  QVERIFY(lines[2].contains(QStringLiteral("Covington")) && lines[2].contains("McFall") &&
          lines[2].contains("Cutting the Gordian Knot"));
  QVERIFY(lines[3].contains(QStringLiteral("Journal of Quantitative Linguistics")) &&
          lines[3].contains("2010"));
  // The input steps and the output's lines as they were, but what the program now contradicts:
  // the lag size is a step, the progress shows, the reports' names hold L.
  const QStringList fixed = {
      "A) Input",
      "",
      "1) Choose the text(s) you want to explore. Use multiple selection if you want to add more "
      "than one text.",
      "2) Specify the lag size: the number of words in each window.",
      "3) Specify the type of the text(s) in the combobox.",
      "4) Specify the case sensitivity.",
      "5) Press the \"Process\" button.",
      "",
      "",
      "B) Processing",
      "Please be patient when exploring long texts (a progress window shows the file being read "
      "and the whole run; Cancel stops it, leaving every text's reports whole or untouched).",
      "",
      "",
      "C) Output",
      "",
      "Output files are created and saved in the same folder as the input files. It contains "
      "LXTYPE ",
      "(YourInput_100_LXTYPE.txt), and LXTYPED (YourInput_100_LXTYPEDist.txt) in ",
      "the format suitable for further processing, for example MATTR can be computed easily.  "
      "Hapax-token ratio is ",
      "being computed as well (YourInput_100_LXHAPX.txt and YourInput_100_LXHAPXDist.txt).",
  };
  QCOMPARE(lines.mid(6, fixed.size()), fixed);
  QCOMPARE(lines[1] + lines[4] + lines[5], QString());
  QVERIFY(lines.contains(QStringLiteral("D) Results")));
  QCOMPARE(lines.back(), QString());
}

// The names the documentation gives are those a run writes.
void InfoWindowTest::documentationNamesTheReportsARunWrites() {
  const QString text = Control<QPlainTextEdit>("Doc")->toPlainText();
  for (const ReportRow& report : kReports) {
    const QString name = QStringLiteral("YourInput_100") +
                         QString::fromLatin1(report.suffix.data(), qsizetype(report.suffix.size()));
    QVERIFY2(text.contains(name), qPrintable(name));
    QCOMPARE(QString::fromStdString(ReportName(ReportBaseFor("YourInput.txt",
                                                             [] {
                                                               RunSettings settings;
                                                               settings.lagText = "100";
                                                               return settings;
                                                             }()),
                                               report.kind)),
             name);
  }
  QVERIFY(!text.contains(QStringLiteral("not visible")));
}

void InfoWindowTest::button2SwitchesBetweenTheTexts() {
  ShowThroughInfoButton();
  auto* button = Control<QPushButton>("Button2");
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(Control<QWidget>("Doc")->isVisible());
  QCOMPARE(button->text(), QStringLiteral("Terms Of Use"));
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(Control<QWidget>("Doc")->isHidden());
  QVERIFY(Control<QWidget>("terms")->isVisible());
  QCOMPARE(button->text(), QStringLiteral("Documentation"));
}

void InfoWindowTest::infoShowsTheWindowInFrontOfTheMainWindow() {
  ShowThroughInfoButton();
  // An owned window counts as active with its owner, so ask which window is.
  QTRY_COMPARE(QApplication::activeWindow(), frmInfo);
  // Owned by the main window: no taskbar button of its own, kept in front of it, minimised
  // with it.
  QVERIFY(frmInfo->isWindow());
  QCOMPARE(frmInfo->parentWidget(), HlavniForm);
  QCOMPARE(frmInfo->windowHandle()->transientParent(), HlavniForm->windowHandle());
  // On X11 only a dialog-typed window gets the transient-for hint the window manager goes by.
  QCOMPARE(frmInfo->windowType(), Qt::Dialog);
  QVERIFY(!frmInfo->isModal());

  // Pressing Info again while the window is open brings it back to the front.
  HlavniForm->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), HlavniForm);
  ShowThroughInfoButton();
  QTRY_COMPARE(QApplication::activeWindow(), frmInfo);
}

void InfoWindowTest::hidingKeepsPlaceSizeAndText_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Close button") << "Close";
  QTest::newRow("title bar close box") << "close box";
  QTest::newRow("Escape in the text") << "Escape";
}

void InfoWindowTest::hidingKeepsPlaceSizeAndText() {
  QFETCH(QString, how);
  ShowThroughInfoButton();
  QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton);
  frmInfo->resize(600, 550);
  // The user drags the window: the window system moves it and tells the widget where it went.
  const QPoint dragged(571, 210);
  frmInfo->windowHandle()->setFramePosition(dragged);
  QTRY_COMPARE(frmInfo->pos(), dragged);
  const QRect geometry = frmInfo->geometry();

  if (how == "Close") {
    QTest::mouseClick(Control<QPushButton>("BtnClose"), Qt::LeftButton);
  } else if (how == "Escape") {
    QTRY_COMPARE(QApplication::activeWindow(), frmInfo);
    auto* text = Control<QPlainTextEdit>("Doc");
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Escape);
  } else {
    QVERIFY(frmInfo->close());
  }
  QVERIFY(frmInfo && frmInfo->isHidden());
  QVERIFY(HlavniForm->isVisible());

  // Offscreen nothing places a window anew, so this holds without the window asking for its
  // place too; under a window manager it needs that (see scripts/screenshots.sh).
  ShowThroughInfoButton();
  QVERIFY(frmInfo->isVisible());
  QCOMPARE(frmInfo->geometry(), geometry);
  QVERIFY(Control<QWidget>("Doc")->isVisible());
  QCOMPARE(Control<QPushButton>("Button2")->text(), QStringLiteral("Terms Of Use"));
}

void InfoWindowTest::resizingStretchesTextsAndKeepsButtonsBottomRight() {
  ShowThroughInfoButton();
  frmInfo->resize(737, 607);
  for (const char* name : {"terms", "Doc"}) {
    QCOMPARE(Control<QWidget>(name)->geometry(), QRect(0, 0, 737, 576));
  }
  QCOMPARE(Control<QWidget>("BtnClose")->geometry(), QRect(680, 582, 57, 25));
  QCOMPARE(Control<QWidget>("Button2")->geometry(), QRect(584, 582, 96, 25));
}

void InfoWindowTest::noCaptionIsClipped_data() { AddWindowFontRows(); }

void InfoWindowTest::noCaptionIsClipped() {
  LEXIDRIFT_SKIP_CAPTION_CHECK_ON_WINDOWS();
  QFETCH(QFont, font);
  frmInfo->setFont(font);
  QCOMPARE(ClippedCaptions(frmInfo), QStringList());
  Control<QPushButton>("Button2")->click();  // the other caption
  QCOMPARE(ClippedCaptions(frmInfo), QStringList());
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::InfoWindowTest)
#include "InfoWindowTest.moc"
