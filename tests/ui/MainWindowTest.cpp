// The main window: its controls at start, its anchors, the open dialog and the processing run,
// end to end on real files in a temporary folder.

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "UiTestSupport.h"
#include "lexidrift/ProcessingRun.h"
#include "tests/support/CoresAtMost.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempDir.h"
#include "ui/InfoWindow.h"
#include "ui/LagSizeEdit.h"
#include "ui/MainWindow.h"
#include "ui/ProgressDisplay.h"
#include "ui/ResultsWindow.h"
#include "ui/Startup.h"
#include "ui/WindowFont.h"

namespace lexidrift {

namespace {

// Where each control lies at the design size, and the edges it keeps its distances to.
struct ControlPlace {
  // The object name that FindControl looks the control up by. It is UTF-8, as "Otevři2" needs.
  const char* name;
  // In pixels within the window at its design size of 533 by 388, the size that the anchor test
  // measures its distances from.
  QRect rect;
  // With both edges of a direction set, the control stretches in that direction. With one set, it
  // keeps its size and moves with that edge.
  Qt::Edges anchors;
};

constexpr Qt::Edges kAll = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kBottomLeft = Qt::LeftEdge | Qt::BottomEdge;
constexpr Qt::Edges kBottomRight = Qt::RightEdge | Qt::BottomEdge;

// The two geometry tests share this table. QRect counts its right and bottom edges inclusively, so
// the Open button ends at 450 + 75 - 1 = 524 and its right distance is 533 - 524 = 9. The same
// inclusive count applies at the other sizes, so the comparisons hold without a correction.
const ControlPlace kPlaces[] = {
    {"JmenoZpracovavany", {0, 0, 533, 257}, kAll},
    {"Otevři2", {450, 269, 75, 25}, kBottomRight},
    {"InputDruh", {8, 271, 307, 22}, kBottomLeft},
    {"ChCaseSensitive", {334, 273, 97, 17}, kBottomLeft},
    {"ChGrowth", {334, 312, 110, 17}, kBottomLeft},
    {"Process", {8, 355, 75, 25}, kBottomLeft},
    {"Results", {367, 355, 75, 25}, kBottomRight},
    {"Info", {450, 355, 75, 25}, kBottomRight},
    {"VelikostLagu", {81, 309, 80, 22}, kBottomLeft},
    {"VelikostLaguLab", {16, 312, 45, 13}, kBottomLeft},
};

// Latin-1 turns each byte into one character, so comparing two results compares the files byte for
// byte, and expected reports can spell out their CR LF breaks. Text outside ASCII would not come
// out readable.
QString ReadAll(const QString& path) {
  return QString::fromLatin1(test::ReadFile(path.toStdString()));
}

// The file is opened without QIODevice::Text, so line breaks reach the disk as given on Windows
// too. An existing file is truncated. QVERIFY returns from this helper alone: after a failure here
// the calling test goes on, though it is already recorded as failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Qt Test runs the private slots in their order here, with init() and cleanup() around each data
// row. A row thus starts with new windows, an empty record of dialogs and its own folder, and no
// test may count on what another left behind.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void startsWithItsDefaults();
  void controlsSitWhereDesigned();
  void focusStartsInTheListAndTabFollowsTheOrder();
  void anchorsKeepDistancesAndNoControlCoversAnother_data();
  void anchorsKeepDistancesAndNoControlCoversAnother();
  void noCaptionIsClipped_data();
  void noCaptionIsClipped();
  void windowFontIsTheTahomaOfFontsWine();

  void openAppendsPickedPaths_data();
  void openAppendsPickedPaths();
  void openDialogOffersTxtAndTheEncodings();
  void openWorksThroughTheRealDialog();
  void dropAppendsFilePaths_data();
  void dropAppendsFilePaths();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();

  void processCleansTheListAndReports_data();
  void processCleansTheListAndReports();
  void processReadsTheControls_data();
  void processReadsTheControls();
  void processShowsIoErrorsInTheErrorBox();
  void realMessageBoxesAreCentredAndCaptioned_data();
  void realMessageBoxesAreCentredAndCaptioned();
  void longRunKeepsTheWindowAliveAndCancelLeavesWholeReportSets();
  void closingDuringARunAndAnsweringYesStopsItAndCloses();
  void largeDistributionReportsAreAskedAboutFirst();
  void cancelStopsAHugeDistributionReportAtOnce();
  void progressDisplayComesBackInFrontOfTheResults();
  void timeLeftIsToldOnceItCanBe_data();
  void timeLeftIsToldOnceItCanBe();
  void windowsShowTheProgramIconAndTheDesktopEntryNamesTheirClass();

  void toolkitSettingsStayInTheGivenFolder();
  void toolkitSettingsOfASessionArePutBack();
  void programTitleFollowsTheExecutableName_data();
  void programTitleFollowsTheExecutableName();

 private:
  // Searches the main window alone. Controls of the info window or of the progress display need
  // FindControl with that window as its first argument.
  template <typename T>
  static T* Control(const char* name) {
    return FindControl<T>(HlavniForm, name);
  }
  static QPlainTextEdit* List() { return Control<QPlainTextEdit>("JmenoZpracovavany"); }
  QString Folder() const { return QString::fromStdString(folder_->path().string()); }
  QString Path(const QString& name) const {
    return QString::fromStdString(*folder_ / name.toStdString());
  }

  // Stands in for the file dialog, the message boxes and the questions. The main window holds its
  // address, so it is a member that outlives the window, and init() assigns to it in place instead
  // of making another one.
  RecordingDialogs dialogs_;
  // A new folder for each row, so reports written by one row can't be taken for those of the next.
  std::unique_ptr<test::TempDir> folder_;
};

// The recorder is emptied before the new window gets its address: boxes, questions, picked files
// and callbacks of the previous row would otherwise spill into this one. CreateWindows() sets the
// globals HlavniForm and frmInfo that the tests work on.
void MainWindowTest::init() {
  dialogs_ = RecordingDialogs();
  folder_ = std::make_unique<test::TempDir>();
  CreateWindows();
  HlavniForm->SetDialogs(&dialogs_);
  HlavniForm->show();
  // Geometry, focus and synthetic input are dependable only once the window system has really
  // shown the window.
  QVERIFY(QTest::qWaitForWindowExposed(HlavniForm));
}

// The window goes before the folder, so nothing of it is still at work there when the folder is
// given up. The check in between holds that HlavniForm turns null by itself on deletion, with no
// assignment here.
void MainWindowTest::cleanup() {
  delete HlavniForm;
  QVERIFY(!HlavniForm);
  folder_.reset();
}

void MainWindowTest::startsWithItsDefaults() {
  QCOMPARE(HlavniForm->windowTitle(), QStringLiteral("Lexidrift"));
  QCOMPARE(HlavniForm->size(), QSize(533, 388));
  QCOMPARE(List()->toPlainText(), QString());
  QCOMPARE(List()->lineWrapMode(), QPlainTextEdit::NoWrap);
  QCOMPARE(List()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(List()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(!List()->isReadOnly());

  const auto* modes = Control<QComboBox>("InputDruh");
  QVERIFY(!modes->isEditable());
  QStringList captions;
  for (int i = 0; i < modes->count(); ++i) captions << modes->itemText(i);
  // The order counts as much as the wording: processReadsTheControls picks a format by its index,
  // 0 for standard text and 2 for words delimited by new lines.
  QCOMPARE(
      captions,
      QStringList({"Standard text (UTF-8)", "Arabic text (UTF-8), vocalisation insensitive",
                   "Words delimited by new lines (UTF-8)",
                   "Words delimited by white spaces (UTF-8)", "Words delimited by tabs (UTF-8)"}));
  QCOMPARE(modes->currentIndex(), 0);
  QCOMPARE(modes->toolTip(), QStringLiteral("Input files format"));

  QCOMPARE(Control<QCheckBox>("ChCaseSensitive")->text(), QStringLiteral("Case sensitive"));
  QVERIFY(Control<QCheckBox>("ChCaseSensitive")->isChecked());
  QCOMPARE(Control<LagSizeEdit>("VelikostLagu")->text(), QStringLiteral("100"));
  // Text and number are checked apart because both are used: the number is the lag itself, while
  // the text goes into report names as typed, so "+02" gives x_+02_LXTYPE.txt.
  QCOMPARE(Control<LagSizeEdit>("VelikostLagu")->Value(), 100);
  QCOMPARE(Control<QLabel>("VelikostLaguLab")->text(), QStringLiteral("Lag size: "));
  QCOMPARE(Control<QPushButton>("Otevři2")->text(), QStringLiteral("Open"));
  QCOMPARE(Control<QPushButton>("Process")->text(), QStringLiteral("Process"));
  QCOMPARE(Control<QPushButton>("Results")->text(), QStringLiteral("Results"));
  QCOMPARE(Control<QPushButton>("Info")->text(), QStringLiteral("Info"));

  // The info window exists from the start, hidden.
  QVERIFY(frmInfo);
  QVERIFY(frmInfo->isHidden());
}

void MainWindowTest::controlsSitWhereDesigned() {
  for (const ControlPlace& place : kPlaces) {
    // geometry() is relative to the parent widget and leaves out the window frame, so the result
    // doesn't depend on the desktop's decorations.
    QCOMPARE(Control<QWidget>(place.name)->geometry(), place.rect);
  }
}

void MainWindowTest::focusStartsInTheListAndTabFollowsTheOrder() {
  // QApplication::focusWidget() is null while no window of the program is active, so the window
  // has to be activated before the focus can be asked about.
  HlavniForm->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(HlavniForm));
  QCOMPARE(QApplication::focusWidget(), List());

  // Starts with the control after the list and ends with the list, so nine presses go once round
  // the whole chain. The first Tab is typed in the list itself, which shows that it moves on there
  // instead of putting in a tab character.
  const QStringList order = {"Otevři2",  "InputDruh",    "ChCaseSensitive",
                             "ChGrowth", "Process",      "Results",
                             "Info",     "VelikostLagu", "JmenoZpracovavany"};
  for (const QString& expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus can sit on an unnamed widget inside a control. The loop climbs to the nearest
    // ancestor with a name, which is the control that the order lists.
    QWidget* focused = QApplication::focusWidget();
    while (focused && focused->objectName().isEmpty()) focused = focused->parentWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), expected);
  }
}

void MainWindowTest::anchorsKeepDistancesAndNoControlCoversAnother_data() {
  QTest::addColumn<QSize>("asked");
  QTest::addColumn<QSize>("expected");
  const QSize design(533, 388);
  const QSize minimum = THlavniForm::kMinimumClientSize;
  // 300 pixels wider and 200 taller. The list, anchored on all sides, grows from 533 by 257 to 833
  // by 457, while the Open button keeps its size and moves to x = 450 + 300 = 750.
  QTest::newRow("wider and taller") << QSize(833, 588) << QSize(833, 588);
  // Anchored to the top, the lag-size field would be covered at these two sizes.
  QTest::newRow("53 pixels taller") << design + QSize(0, 53) << design + QSize(0, 53);
  QTest::newRow("25 pixels lower") << design - QSize(0, 25) << design - QSize(0, 25);
  QTest::newRow("the minimum") << minimum << minimum;
  // Asking for less than the minimum must not fail or be ignored: the window takes its minimum
  // size, and the anchors have to hold there as well.
  QTest::newRow("below the minimum") << QSize(100, 50) << minimum;
}

void MainWindowTest::anchorsKeepDistancesAndNoControlCoversAnother() {
  QFETCH(QSize, asked);
  QFETCH(QSize, expected);
  HlavniForm->resize(asked);
  QCOMPARE(HlavniForm->size(), expected);
  const int width = HlavniForm->width();
  const int height = HlavniForm->height();
  for (const ControlPlace& place : kPlaces) {
    const QRect rect = Control<QWidget>(place.name)->geometry();
    const QRect& design = place.rect;
    if (place.anchors & Qt::LeftEdge) QCOMPARE(rect.left(), design.left());
    if (place.anchors & Qt::TopEdge) QCOMPARE(rect.top(), design.top());
    // At a width of 833 the Open button must end at 824, since 833 - 824 = 9 is its distance at
    // the design size too.
    if (place.anchors & Qt::RightEdge) QCOMPARE(width - rect.right(), 533 - design.right());
    if (place.anchors & Qt::BottomEdge) QCOMPARE(height - rect.bottom(), 388 - design.bottom());
    // A control tied to just one of the two sides has no reason to change its width. Without this
    // check, one that stretched away from its anchored edge would pass unnoticed.
    if ((place.anchors & (Qt::LeftEdge | Qt::RightEdge)) != (Qt::LeftEdge | Qt::RightEdge)) {
      QCOMPARE(rect.width(), design.width());
    }
    if ((place.anchors & (Qt::TopEdge | Qt::BottomEdge)) != (Qt::TopEdge | Qt::BottomEdge)) {
      QCOMPARE(rect.height(), design.height());
    }
  }
  // Right distances alone don't rule out overlap: two controls tied to opposite edges can each be
  // in place and still meet when the window gets small.
  QCOMPARE(CoveringControls(HlavniForm), QStringList());
}

// Fills the "font" column that the test fetches below. The info window's captions can be checked
// against the same rows.
void MainWindowTest::noCaptionIsClipped_data() { AddWindowFontRows(); }

void MainWindowTest::noCaptionIsClipped() {
  LEXIDRIFT_SKIP_CAPTION_CHECK_ON_WINDOWS();
  QFETCH(QFont, font);
  // Set on the window, from which the controls inherit it, so the captions are measured in the
  // font of the row.
  HlavniForm->setFont(font);
  QCOMPARE(ClippedCaptions(HlavniForm), QStringList());
}

void MainWindowTest::windowFontIsTheTahomaOfFontsWine() {
  if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
    QSKIP("fonts-wine is not installed");
  }
  // QFontInfo tells which font was really found, while QFont would just repeat the one asked for.
  // A substitute for a missing Tahoma therefore shows up here.
  const QFontInfo info(HlavniForm->font());
  QCOMPARE(info.family(), QStringLiteral("Tahoma"));
  QCOMPARE(info.pixelSize(), 11);
}

void MainWindowTest::openAppendsPickedPaths_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<bool>("confirmed");
  QTest::addColumn<QString>("after");
  // One path to a line with a break after the last, which is the form that appending leaves. The
  // middle path holds a space, to show that it needs no quoting.
  const QString picked = "/texts/a.txt\n/texts/b b.txt\n/texts/c.txt\n";
  QTest::newRow("empty list") << "" << true << picked;
  QTest::newRow("list ending in a line break") << "x.txt\n" << true << "x.txt\n" + picked;
  // The list's last line has no break, so one goes in before the first path. Otherwise the result
  // would begin with "x.txt/texts/a.txt", a single wrong path.
  QTest::newRow("list without a final break") << "x.txt" << true << "x.txt\n" + picked;
  // The paths already in the list are in the system's form, as an earlier use of the dialog would
  // have left them. Duplicates are kept.
  QTest::newRow("picked twice, listed twice")
      << QDir::toNativeSeparators(picked) << true << picked + picked;
  QTest::newRow("cancelled") << "x.txt" << false << "x.txt";
}

void MainWindowTest::openAppendsPickedPaths() {
  QFETCH(QString, before);
  QFETCH(bool, confirmed);
  QFETCH(QString, after);
  List()->setPlainText(before);
  // With no files set, the recorder acts as a dialog that was cancelled. The dialog still ran
  // once, which the count below checks for both cases.
  if (confirmed) dialogs_.nextFiles = {"/texts/a.txt", "/texts/b b.txt", "/texts/c.txt"};
  QTest::mouseClick(Control<QPushButton>("Otevři2"), Qt::LeftButton);
  QCOMPARE(dialogs_.fileDialogRuns, 1);
  QCOMPARE(List()->toPlainText(), QDir::toNativeSeparators(after));  // C:\texts\a.txt on Windows
}

void MainWindowTest::openDialogOffersTxtAndTheEncodings() {
  // A failed QVERIFY in the callback returns from the callback alone, and a callback that is never
  // called fails nothing. The flag, checked at the end, makes sure that the inspection took place.
  bool inspected = false;
  dialogs_.inspectFileDialog = [&inspected](QFileDialog& dialog) {
    inspected = true;
    QCOMPARE(dialog.objectName(), QStringLiteral("OpenTextFileDialog"));
    QCOMPARE(dialog.nameFilters(), (QStringList{"txt (*.txt)", "All files (*)"}));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QVERIFY(dialog.isSizeGripEnabled());
    // The encoding list is a widget added to the dialog, which is possible in Qt's own dialog but
    // not in the system's.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));

    auto* encodings = dialog.findChild<QComboBox*>(QStringLiteral("EncodingList"));
    QVERIFY(encodings);
    QStringList items;
    for (int i = 0; i < encodings->count(); ++i) items.push_back(encodings->itemText(i));
    QCOMPARE(items,
             QStringList({"UTF-8", "UTF-7", "ANSI", "ASCII", "Unicode", "Big Endian Unicode", ""}));
    QCOMPARE(encodings->currentText(), QStringLiteral("UTF-8"));
    bool labelled = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      labelled = labelled || (label->text() == "Encoding:" && label->buddy() == encodings);
    }
    QVERIFY(labelled);
    // The reports of earlier runs are left out; texts and folders are not.
    QAbstractProxyModel* proxy = dialog.proxyModel();
    QVERIFY(proxy);
    QStandardItemModel names;
    // A report is named by a stem, a lag size and a suffix, as in a_100_LXTYPE.txt. Letter case
    // doesn't matter, so b_100_lxtype.TXT is left out too. "LXTYPE.txt" has neither stem nor lag
    // and stays, as does "notes", which stands for a folder.
    for (const char* name : {"a.txt", "a_100_LXTYPE.txt", "a_100_LXHAPXDist.txt",
                             "a_1_LXGROWTH.txt", "b_100_lxtype.TXT", "notes", "LXTYPE.txt"}) {
      names.appendRow(new QStandardItem(QString::fromUtf8(name)));
    }
    proxy->setSourceModel(&names);
    QStringList offered;
    for (int row = 0; row < proxy->rowCount(); ++row)
      offered << proxy->index(row, 0).data().toString();
    // Sorted by character code, so capitals come before small letters and "LXTYPE.txt" stands
    // first in the expected list.
    offered.sort();
    QCOMPARE(offered, (QStringList{"LXTYPE.txt", "a.txt", "notes"}));
    // The model is a local of this callback, while the dialog and its proxy live on after it. The
    // proxy has to let go of the model first.
    proxy->setSourceModel(nullptr);
  };
  QTest::mouseClick(Control<QPushButton>("Otevři2"), Qt::LeftButton);
  QVERIFY(inspected);
}

void MainWindowTest::openWorksThroughTheRealDialog() {
  // With no recorder set, the window uses the real dialogs.
  HlavniForm->SetDialogs(nullptr);
  WriteFile(Path("a.txt"), "a");
  WriteFile(Path("b.txt"), "b");
  // The click on Open doesn't return while the dialog is up, so the answer has to be in place
  // beforehand. It is given from within the dialog's own event loop.
  ModalAnswerer answerer([this](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    dialog->setDirectory(Folder());
    // Qt's file dialog reads several quoted names in this field as several files of the current
    // folder, which is why the folder is set first.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("\"a.txt\" \"b.txt\"");
    // accept() is protected in QFileDialog but public in QDialog. The call through the base class
    // is still virtual, so the file dialog's own version runs and checks the names.
    static_cast<QDialog*>(dialog)->accept();
  });
  List()->setPlainText(QStringLiteral("first"));
  QTest::mouseClick(Control<QPushButton>("Otevři2"), Qt::LeftButton);
  QVERIFY(!answerer.timedOut);
  QCOMPARE(List()->toPlainText(), "first\n" + Path("a.txt") + "\n" + Path("b.txt") + "\n");
  // Kept after use, the dialog would go on watching the folder: with many files selected there,
  // each change in it cost seconds.
  QCOMPARE(HlavniForm->findChildren<QFileDialog*>().size(), 0);
}

void MainWindowTest::dropAppendsFilePaths_data() {
  // <F> stands for the test's folder, which holds the folders "corpus" and "empty". The paths
  // added are in the system's form (with backslashes on Windows).
  QTest::addColumn<QString>("before");
  QTest::addColumn<QByteArray>("format");
  QTest::addColumn<QByteArray>("data");
  QTest::addColumn<QString>("after");    // empty: as a plain text control takes the drop
  QTest::addColumn<QString>("leftOut");  // the message saying what was left out; none: empty
  // As a file manager offers them: percent-encoded, CR LF after each.
  const QByteArray files =
      "file:///texts/P%C5%99%C3%ADli%C5%A1%20%C5%BElu%C5%A5ou%C4%8Dk%C3%BD.txt\r\n"
      "file:///texts/two%20words.txt\r\n";
  const QString paths = "/texts/Příliš žluťoučký.txt\n/texts/two words.txt\n";
  const QByteArray uriList("text/uri-list");
  QTest::newRow("files onto an empty list") << "" << uriList << files << paths << "";
  QTest::newRow("files after a line without a break")
      << "x.txt" << uriList << files << "x.txt\n" + paths << "";
  QTest::newRow("files after a final break") << "x.txt\ny.txt\n"
                                             << uriList << files << "x.txt\ny.txt\n" + paths << "";
  // Percent signs are decoded for reading: the dropped a%20b.txt is named "a b.txt" in the
  // message. The list stays as it was.
  QTest::newRow("a web address")
      << "x.txt\n"
      << uriList << QByteArray("https://example.org/a%20b.txt\r\n") << "x.txt\n"
      << "Left out of the list:\nhttps://example.org/a b.txt (not a local file)";
  QTest::newRow("a file and a web address")
      << "x.txt\n"
      << uriList << QByteArray("file:///texts/a.txt\r\nhttps://example.org/b.txt\r\n")
      << "x.txt\n/texts/a.txt\n"
      << "Left out of the list:\nhttps://example.org/b.txt (not a local file)";
  // a2 comes before a10, since numbers sort by value, and the extension counts in any case, hence
  // b.TXT. The folder's files take its place in the drop, ahead of z.txt. The two reports are
  // counted in the message, while notes.md and the hidden file are passed over without a word.
  QTest::newRow("a folder: its .txt files at any depth, by name, numbers by value")
      << "x.txt" << uriList << QByteArray("file://<F>/corpus\r\nfile:///texts/z.txt\r\n")
      << "x.txt\n<F>/corpus/a2.txt\n<F>/corpus/a10.txt\n<F>/corpus/b.TXT\n"
         "<F>/corpus/sub/c.txt\n/texts/z.txt\n"
      << "Left out of the list:\n2 reports of earlier runs (in the folders)";
  // The folder is dropped with a slash at its end, as file managers may give it, and named without
  // one.
  QTest::newRow("a folder without texts")
      << "" << uriList << QByteArray("file://<F>/empty/\r\n") << ""
      << "Left out of the list:\n<F>/empty (a folder without .txt files)";
  // Both expectations are empty, which tells the test to compare with an ordinary text control
  // instead of a fixed result.
  QTest::newRow("plain text") << "x.txt\n"
                              << QByteArray("text/plain") << QByteArray("some words") << QString()
                              << "";
}

void MainWindowTest::dropAppendsFilePaths() {
  QFETCH(QString, before);
  QFETCH(QByteArray, format);
  QFETCH(QByteArray, data);
  QFETCH(QString, after);
  QFETCH(QString, leftOut);
  QDir folder(Folder());
  QVERIFY(folder.mkpath("corpus/sub") && folder.mkpath("empty"));
  for (const char* name :
       {"corpus/a10.txt", "corpus/a2.txt", "corpus/b.TXT", "corpus/sub/c.txt", "corpus/notes.md",
        "corpus/.hidden.txt", "corpus/a_100_LXTYPE.txt", "corpus/a_100_LXGROWTH.txt"}) {
    WriteFile(Path(name), "words");
  }
  // The paths the list shows, and those a message names (beside web addresses).
  const auto inFolder = [this](QString text) {
    return QDir::toNativeSeparators(text.replace("<F>", Folder()));
  };
  // Web addresses keep their slashes. On Windows the conversion to native separators would turn
  // them into backslashes, so it is applied just to texts that name the test's folder.
  const auto inMessage = [&](const QString& text) {
    return text.contains("<F>") ? inFolder(text) : text;
  };
  // Plays a whole drag in the order Qt delivers it: enter, move, drop. The events go to the
  // viewport, the part of a scrolling text control that receives them.
  const auto drop = [&](QPlainTextEdit* edit) {
    edit->setPlainText(before);
    QMimeData mime;
    // QByteArray::replace changes "data" itself, so the first drop puts the folder in and the
    // second finds no <F> left. Both controls thus get the same bytes.
    mime.setData(QString::fromLatin1(format),
                 data.replace("<F>", QUrl::fromLocalFile(Folder()).path().toUtf8()));
    QWidget* target = edit->viewport();
    // Paths still go to the end of the list, as the row with x.txt and y.txt shows, wherever the
    // mouse is let go.
    const QPoint at(5, 5);  // on the first line
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return edit->toPlainText();
  };
  // A control without any drop handling of its own, used as the model for plain text. It has the
  // list's size, so that the same point falls on the same place in both.
  QPlainTextEdit plain;
  plain.resize(List()->size());
  const QString asPlainText = drop(&plain);
  const QString dropped = drop(List());
  if (after.isEmpty() && leftOut.isEmpty()) {
    // If the ordinary control had refused the drop, the comparison below would prove nothing.
    QVERIFY(asPlainText != before);  // the drop went in somewhere
    QCOMPARE(dropped, asPlainText);
  } else {
    QCOMPARE(dropped, inFolder(after));
  }
  // Said after the drop, once.
  QCoreApplication::processEvents();
  std::vector<QString> said;
  for (const RecordingDialogs::Box& box : dialogs_.boxes) said.push_back(box.text);
  // The whole record is compared, so a second message, or one where nothing was left out, fails
  // the row.
  QCOMPARE(said, leftOut.isEmpty() ? std::vector<QString>() : std::vector{inMessage(leftOut)});
}

void MainWindowTest::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("key");
  // Return and the keypad's Enter have different key codes, so a handler for one doesn't take the
  // other.
  QTest::newRow("Open, Return") << "Otevři2" << int(Qt::Key_Return);
  QTest::newRow("Open, keypad Enter") << "Otevři2" << int(Qt::Key_Enter);
  QTest::newRow("Process, Return") << "Process" << int(Qt::Key_Return);
  QTest::newRow("Info, Return") << "Info" << int(Qt::Key_Return);
  QTest::newRow("Documentation, Return") << "Button2" << int(Qt::Key_Return);
  QTest::newRow("Close, keypad Enter") << "BtnClose" << int(Qt::Key_Enter);
}

void MainWindowTest::enterPressesTheFocusedButton() {
  QFETCH(QString, button);
  QFETCH(int, key);
  const QByteArray name = button.toUtf8();
  // These two buttons belong to the info window, which starts hidden and has to be opened before
  // one of them can take the focus.
  const bool inInfo = button == "Button2" || button == "BtnClose";
  QWidget* window = inInfo ? static_cast<QWidget*>(frmInfo) : HlavniForm;
  if (inInfo) HlavniForm->InfoClick();
  window->activateWindow();
  QTRY_COMPARE(QApplication::activeWindow(), window);
  auto* pushButton = FindControl<QPushButton>(window, name.constData());
  pushButton->setFocus();
  QCOMPARE(QApplication::focusWidget(), pushButton);
  int clicks = 0;
  // The counter is a local, yet the connection lasts until cleanup() deletes the button. Nothing
  // clicks it after this test has returned.
  connect(pushButton, &QPushButton::clicked, [&clicks] { ++clicks; });

  QTest::keyClick(pushButton, Qt::Key(key));

  // Exactly one: a count of two would mean that the key was handled twice, say by the button and
  // by its window.
  QCOMPARE(clicks, 1);
}

void MainWindowTest::processCleansTheListAndReports_data() {
  // In the lists, <A> and <B> stand for existing files, <M> for a missing one, <F> for a folder.
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QString>("missing");  // the line the missing-file message names; none: "Done!"
  QTest::addColumn<bool>("reported");
  // A run with nothing to do still ends with "Done!" and writes no report.
  QTest::newRow("empty list") << ""
                              << "" << QString() << false;
  QTest::newRow("only empty lines") << "\n\n\n"
                                    << "" << QString() << false;
  // Empty lines go wherever they stand, the first line included, but the break after the last path
  // is kept.
  QTest::newRow("empty lines between and after") << "\n<A>\n\n\n<B>\n\n\n"
                                                 << "<A>\n<B>\n"
                                                 << QString() << true;
  QTest::newRow("no final break") << "<A>\n\n<B>"
                                  << "<A>\n<B>" << QString() << true;
  // Cleaning and checking go line by line together and stop at the missing file. The gap before it
  // is already closed, the one after it is still there.
  QTest::newRow("missing file: lines after it untouched") << "<A>\n\n<B>\n<M>\n\n<A>\n\n"
                                                          << "<A>\n<B>\n<M>\n\n<A>\n\n"
                                                          << "<M>" << false;
  // Lines are not trimmed: two spaces are the name of a file that doesn't exist, not an empty
  // line.
  QTest::newRow("a line of spaces is a path") << "<A>\n  \n"
                                              << "<A>\n  \n"
                                              << "  " << false;
  QTest::newRow("a folder is no file") << "<A>\n<F>\n"
                                       << "<A>\n<F>\n"
                                       << "<F>" << false;
}

void MainWindowTest::processCleansTheListAndReports() {
  QFETCH(QString, list);
  QFETCH(QString, shown);
  QFETCH(QString, missing);
  QFETCH(bool, reported);
  WriteFile(Path("a.txt"), "one two one three");
  WriteFile(Path("b.txt"), "four");
  // A folder with a text file's name, so that the row can't pass merely because of a different
  // extension.
  QVERIFY(QDir(Folder()).mkdir("f.txt"));
  const auto withPaths = [this](QString text) {
    return text.replace("<A>", Path("a.txt"))
        .replace("<B>", Path("b.txt"))
        .replace("<M>", Path("m.txt"))
        .replace("<F>", Path("f.txt"));
  };
  List()->setPlainText(withPaths(list));
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("2"));

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QCOMPARE(List()->toPlainText(), withPaths(shown));
  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  // A missing file is told in a plain box. The error box is for failures such as a report that
  // can't be created.
  QVERIFY(!dialogs_.boxes[0].error);
  // Widgets may be used on the main thread alone, so the closing message has to be raised there,
  // whichever thread does the run's work.
  QVERIFY(dialogs_.boxes[0].onUiThread);
  const QString expected =
      missing.isEmpty()
          ? QStringLiteral("Done!")
          : QString::fromStdString(MissingFileMessage(withPaths(missing).toStdString()));
  QCOMPARE(dialogs_.boxes[0].text, expected);
  // The missing file's line is selected; after "Done!" nothing is.
  QCOMPARE(List()->textCursor().selectedText(), missing.isEmpty() ? QString() : withPaths(missing));
  // The files are checked before the first report is written: in the rows with a missing file,
  // a.txt itself exists and stands first, yet gets no report.
  QCOMPARE(QFile::exists(Path("a_2_LXTYPE.txt")), reported);
  if (reported) {
    for (const char* suffix : {"_2_LXTYPEDist.txt", "_2_LXHAPXDist.txt", "_2_LXHAPX.txt"}) {
      QVERIFY(QFile::exists(Path("a" + QString::fromLatin1(suffix))));
    }
    // With lag 2, "one two one three" has three windows: "one two", "two one" and "one three".
    // Each holds two different words, hence three lines of 2.
    QCOMPARE(ReadAll(Path("a_2_LXTYPE.txt")), QStringLiteral("2\r\n2\r\n2\r\n"));
    QCOMPARE(ReadAll(Path("b_2_LXTYPE.txt")), QString());  // one word: no full window
  }
}

void MainWindowTest::processReadsTheControls_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("lagText");
  QTest::addColumn<bool>("caseSensitive");
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("report");
  QTest::addColumn<QString>("types");
  // "The" and "the" differ here, so both windows of the three words hold two types. In the next
  // row they are the same word and the first window holds one.
  QTest::newRow("exact words") << 0 << "2" << true << QByteArray("The the cat") << "x_2_LXTYPE.txt"
                               << "2\r\n2\r\n";
  QTest::newRow("unchecked: case-insensitive words")
      << 0 << "2" << false << QByteArray("The the cat") << "x_2_LXTYPE.txt"
      << "1\r\n2\r\n";
  // Line breaks just separate words here, giving a, a, b, b and the windows "a a", "a b" and "b b"
  // with 1, 2 and 1 types. Read as one word per line, the same text has two words and a single
  // window of 2.
  QTest::newRow("standard text") << 0 << "2" << true << QByteArray("a a\nb b\n") << "x_2_LXTYPE.txt"
                                 << "1\r\n2\r\n1\r\n";
  QTest::newRow("one word per line")
      << 2 << "2" << true << QByteArray("a a\nb b\n") << "x_2_LXTYPE.txt"
      << "2\r\n";
  QTest::newRow("lag text kept verbatim in report names")
      << 0 << "+02" << true << QByteArray("a b a") << "x_+02_LXTYPE.txt"
      << "2\r\n2\r\n";
}

void MainWindowTest::processReadsTheControls() {
  QFETCH(int, mode);
  QFETCH(QString, lagText);
  QFETCH(bool, caseSensitive);
  QFETCH(QByteArray, text);
  QFETCH(QString, report);
  QFETCH(QString, types);
  WriteFile(Path("x.txt"), text);
  List()->setPlainText(Path("x.txt"));
  Control<QComboBox>("InputDruh")->setCurrentIndex(mode);
  Control<LagSizeEdit>("VelikostLagu")->SetText(lagText);
  Control<QCheckBox>("ChCaseSensitive")->setChecked(caseSensitive);

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QCOMPARE(dialogs_.boxes[0].text, QStringLiteral("Done!"));
  QCOMPARE(ReadAll(Path(report)), types);
}

void MainWindowTest::processShowsIoErrorsInTheErrorBox() {
  WriteFile(Path("a.txt"), "a b");
  // A folder where the last report of the file should go.
  QVERIFY(QDir(Folder()).mkdir("a_1_LXHAPX.txt"));
  List()->setPlainText(Path("a.txt") + "\n\n");
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("1"));

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QVERIFY(dialogs_.boxes[0].error);
  // The system's own wording for EISDIR is put into the expected text, so the test doesn't depend
  // on how the C library phrases it.
  QCOMPARE(dialogs_.boxes[0].text, QStringLiteral("Cannot create file \"%1\". %2.")
                                       .arg(Path("a_1_LXHAPX.txt"), std::strerror(EISDIR)));
  QVERIFY(QFile::exists(Path("a_1_LXTYPE.txt")));  // written before the failure, kept
  // The list was cleaned before the failure and stays so: one of the two final breaks is gone.
  QCOMPARE(List()->toPlainText(), Path("a.txt") + "\n");
}

void MainWindowTest::realMessageBoxesAreCentredAndCaptioned_data() {
  // <A> stands for an existing file, <LONG> for a missing path of 1,036 characters.
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("lagText");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("icon");
  QTest::newRow("Done!") << "<A>"
                         << "100"
                         << "Done!" << int(QMessageBox::NoIcon);
  QTest::newRow("refused lag size")
      << "<A>"
      << "0" << QString::fromUtf8(kLagRefusedMessage.data()) << int(QMessageBox::NoIcon);
  // The value can't be held in a 32-bit int, so it must be refused by what was typed and not cut
  // to some other number.
  QTest::newRow("lag size beyond 32 bits")
      << "<A>"
      << "99999999999"
      << "The lag size 99999999999 is too large: it can be at most 2147483647"
      << int(QMessageBox::NoIcon);
  QTest::newRow("error") << "<A>"
                         << "1"
                         << "Cannot create file" << int(QMessageBox::Critical);
  QTest::newRow("a long path wraps") << "<LONG>"
                                     << "100"
                                     << "The file \"" << int(QMessageBox::NoIcon);
}

void MainWindowTest::realMessageBoxesAreCentredAndCaptioned() {
  QFETCH(QString, list);
  QFETCH(QString, lagText);
  QFETCH(QString, text);
  QFETCH(int, icon);
  HlavniForm->SetDialogs(nullptr);
  // Puts the window in the corner, so that a box centred on the window would be clearly off the
  // centre of the screen, which is what the test measures.
  HlavniForm->move(0, 0);
  WriteFile(Path("a.txt"), "a b");
  QVERIFY(QDir(Folder()).mkdir("a_1_LXTYPEDist.txt"));  // fails the run with lag 1
  QString longPath = "/" + QString(1035, u'p');
  // A slash at each 40th position leaves names of 39 letters. A single name of 1,035 letters would
  // be longer than common file systems allow, and the path would then fail for another reason than
  // being missing.
  for (qsizetype i = 40; i < longPath.size(); i += 40) longPath[i] = u'/';
  List()->setPlainText(list.replace("<A>", Path("a.txt")).replace("<LONG>", longPath) + "\n\n");
  Control<LagSizeEdit>("VelikostLagu")->SetText(lagText);

  QMessageBox shown;  // what the box showed, copied before it is closed
  QRect geometry;
  QRect screen;
  QStringList overflowing;  // lines of the text wider than the box shows
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    shown.setWindowTitle(box->windowTitle());
    shown.setText(box->text());
    shown.setIcon(box->icon());
    shown.setStandardButtons(box->standardButtons());
    geometry = box->frameGeometry();
    screen = box->screen()->availableGeometry();
    // The text laid out as the box's label lays it out, word-wrapped at its width.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // "qt_msgbox_label" is the name Qt itself gives the label inside the box. The layout is
    // repeated here because the label doesn't tell where its lines break or how wide they are.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(label->contentsRect().width());
      // Even with word wrap, a piece of text that can't be broken may be wider than the label and
      // get cut off. The natural width shows that, as it isn't limited by the width set for the
      // line.
      if (line.naturalTextWidth() > label->contentsRect().width()) {
        overflowing.push_back(label->text().mid(line.textStart(), line.textLength()));
      }
    }
    layout.endLayout();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QVERIFY(!answerer.timedOut);
  // One box and no more: with the box closed, the run must not follow up with a second message.
  QCOMPARE(answerer.answered, 1);
  // Just the beginning is compared, since the rest can hold paths and system messages that differ
  // from run to run.
  QVERIFY2(shown.text().startsWith(text), qPrintable(shown.text()));
  QCOMPARE(int(shown.icon()), icon);
  QCOMPARE(shown.standardButtons(), QMessageBox::Ok);
  QCOMPARE(shown.windowTitle(), ProgramTitle(QCoreApplication::applicationFilePath()));
  QVERIFY(!shown.windowTitle().isEmpty());
  // A box with an odd width or height has no exact centre pixel, so a difference of two pixels in
  // all is allowed.
  QVERIFY2((geometry.center() - screen.center()).manhattanLength() <= 2,
           qPrintable(QStringLiteral("box centre %1,%2")
                          .arg(geometry.center().x())
                          .arg(geometry.center().y())));
  QVERIFY(screen.contains(geometry));
  QCOMPARE(overflowing, QStringList());
}

void MainWindowTest::longRunKeepsTheWindowAliveAndCancelLeavesWholeReportSets() {
  // Sixty texts of 8 MB on at most two cores, a run of a second or more: still going when the
  // progress display comes up and is cancelled a tenth of a second in, the window taking events
  // all the while. The run takes a job for each core it may use, and on many it would be over
  // before the display came.
  const test::CoresAtMost twoCores(2);
  constexpr int kTexts = 60;
  QByteArray text;
  // The loop goes on to well over a million words. The product passes the range of a 32-bit int
  // from about i = 271,000 on, so it is worked out in 64 bits. The remainders give at most 5,003
  // different words, which come round again and again.
  for (int i = 0; text.size() < (8 << 20); ++i)
    text += "w" + QByteArray::number(static_cast<qint64>(i) * 7919 % 5003) + ' ';
  QStringList list;
  for (int i = 0; i < kTexts; ++i) {
    const QString name = QStringLiteral("t%1").arg(i, 2, 10, QChar(u'0'));
    WriteFile(Path(name + ".txt"), text);
    list.push_back(Path(name + ".txt"));
  }
  WriteFile(Path("reference.txt"), text);
  const QStringList suffixes = {"_100_LXTYPEDist.txt", "_100_LXHAPXDist.txt", "_100_LXTYPE.txt",
                                "_100_LXHAPX.txt"};
  {
    // One text run to the end by itself gives the reports that the others are held to.
    // RunSettings() must agree with the window's defaults, lag 100 among them, or the names and
    // contents read below would not match.
    std::vector<std::string> reference{Path("reference.txt").toStdString()};
    test::RecordingMessages recorded;
    QCOMPARE(int(ProcessingRun(reference, RunSettings(), recorded)), int(RunOutcome::Done));
  }
  List()->setPlainText(list.join(QStringLiteral("\n\n")));  // the run's check drops empty lines
  HlavniForm->SetProgressDelay(std::chrono::milliseconds(0));

  // While the run goes, before its display is up: the window takes no input, and closing it
  // asks whether to stop the run; answered No, it stays open.
  bool triedDuringTheRun = false;
  // The timer fires when events are next handled, which is inside the click on Process further
  // down. That click returns only after the run has ended, so what happens during the run has to
  // be set up before it.
  QTimer::singleShot(0, HlavniForm, [&] {
    triedDuringTheRun = QApplication::overrideCursor() != nullptr;
    QTest::keyClicks(List(), QStringLiteral("typed"));
    QTest::mouseClick(Control<QPushButton>("Info"), Qt::LeftButton);
    // close() gives false when the window refuses. No answer is set in this test, and the recorder
    // then answers No.
    QVERIFY(!HlavniForm->close());
  });
  // Once the display is up: the whole run's progress, then Cancel.
  QString fileShown;
  QString runShown;
  QTimer poll;
  connect(&poll, &QTimer::timeout, [&] {
    auto* display = HlavniForm->findChild<QWidget*>(QStringLiteral("ProgressDisplay"));
    // A text already stored in fileShown means that Cancel was pressed in an earlier tick. Without
    // this, the poll would press it again while the run is winding down.
    if (!display || !display->isVisible() || !fileShown.isEmpty()) return;
    fileShown = FindControl<QLabel>(display, "FileCount")->text();
    runShown = FindControl<QLabel>(display, "RunCount")->text();
    FindControl<QPushButton>(display, "Cancel")->click();
  });
  poll.start(20);
  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);
  poll.stop();

  QVERIFY(triedDuringTheRun);
  // Exactly one question: the clicks and keys tried during the run asked nothing, and neither did
  // the Cancel button.
  QCOMPARE(dialogs_.questions, std::vector<QString>{THlavniForm::kCloseQuestion});
  QVERIFY2(fileShown.startsWith("File ") && fileShown.endsWith(" of 60"), qPrintable(fileShown));
  // The total covers the whole run and not the current file: 60 texts of just over 8,388,608 bytes
  // make 503.3 MB, counted in millions of bytes.
  const QString allMegabytes = QString::number(double(kTexts) * double(text.size()) / 1e6, 'f', 1);
  QVERIFY2(QRegularExpression("^[0-9]+ of 60 texts done, [0-9.]+ of " +
                              QRegularExpression::escape(allMegabytes) + " MB read$")
               .match(runShown)
               .hasMatch(),
           qPrintable(runShown));
  QCOMPARE(dialogs_.boxes.size(), std::size_t{0});  // cancelled: no "Done!"
  int whole = 0;
  for (const QString& path : list) {
    // Takes off ".txt", so that t00.txt leads to t00_100_LXTYPE.txt and its three companions.
    const QString stem = path.chopped(4);
    int present = 0;
    for (const QString& suffix : suffixes) {
      if (!QFile::exists(stem + suffix)) continue;
      ++present;
      QCOMPARE(ReadAll(stem + suffix), ReadAll(Path("reference") + suffix));
    }
    // The four reports of a text belong together: a text cancelled halfway leaves none of them,
    // and those that are left equal the reference byte for byte.
    QVERIFY2(present == 0 || present == 4, qPrintable(stem));
    whole += present / 4;
  }
  // Had all sixty texts been finished, Cancel would have come too late and the checks above would
  // have said nothing about it.
  QVERIFY2(whole < kTexts, "the run ended before Cancel");

  // Idle again: the input during the run went nowhere, and the window takes input now.
  QCOMPARE(List()->toPlainText(), list.join(u'\n'));  // cleaned, without the text typed
  QVERIFY(frmInfo->isHidden());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QTest::mouseClick(Control<QPushButton>("Info"), Qt::LeftButton);
  QVERIFY(frmInfo->isVisible());
}

void MainWindowTest::closingDuringARunAndAnsweringYesStopsItAndCloses() {
  // The run waits for an answer about its large reports: the user closes the window meanwhile.
  WriteFile(Path("a.txt"), "one two three");
  List()->setPlainText(Path("a.txt"));
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("200000000"));
  // The run's notice, and what the window adds of a text shorter than L.
  const QString largeReports = QString::fromStdString(*LargeReportsNotice(1, 200'000'000)) +
                               " The text is shorter than L = 200000000 words: it has no full "
                               "window, and its distributions will hold zeros alone. Go on?";
  bool openUntilTheRunStopped = false;
  // The answer is called while the first question is still open. Closing the window there raises
  // the second question within the first, and both are answered Yes. Any other question gets No.
  dialogs_.answer = [&](const QString& question) {
    if (question == largeReports) {
      HlavniForm->close();
      // Yes to closing doesn't close the window at once: it stays until the run has stopped, since
      // the run is still waiting for the answer being given here.
      openUntilTheRunStopped = HlavniForm->isVisible();
      return true;
    }
    return question == THlavniForm::kCloseQuestion;
  };

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QCOMPARE(dialogs_.questions, (std::vector<QString>{largeReports, THlavniForm::kCloseQuestion}));
  QVERIFY(openUntilTheRunStopped);
  QVERIFY(HlavniForm->isHidden());
  QCOMPARE(dialogs_.boxes.size(), std::size_t{0});  // stopped: no "Done!"
  // QDir::Hidden makes sure that a leftover temporary file with a leading dot would be seen too.
  QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

void MainWindowTest::largeDistributionReportsAreAskedAboutFirst() {
  WriteFile(Path("a.txt"), "one two three");
  List()->setPlainText(Path("a.txt") + "\n\n");
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("200000000"));

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);  // answered No

  // The size follows from the lag: two reports of 200,000,001 lines, each a 0 with CR LF and so
  // three bytes long, make about 1.2 GB.
  QCOMPARE(dialogs_.questions,
           std::vector<QString>{"The distribution reports will take 1.2 GB: two for the text, of "
                                "L + 1 = 200000001 lines each. The text is shorter than L = "
                                "200000000 words: it has no full window, and its distributions "
                                "will hold zeros alone. Go on?"});
  QCOMPARE(List()->toPlainText(), Path("a.txt") + "\n");  // checked before
  QCOMPARE(dialogs_.boxes.size(), std::size_t{0});
  QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
  QVERIFY(HlavniForm->isVisible());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void MainWindowTest::cancelStopsAHugeDistributionReportAtOnce() {
  // L = 150,000,000: 900 MB of distributions for a text of three words, cancelled as soon as
  // the display is up. No report is left, and no temporary.
  WriteFile(Path("a.txt"), "one two three");
  List()->setPlainText(Path("a.txt"));
  // Large enough to be still writing when Cancel comes, yet small enough to start without a
  // question. If the run asked, the recorder would answer No, the display would never come up and
  // the check for the cancel would fail.
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("150000000"));
  HlavniForm->SetProgressDelay(std::chrono::milliseconds(0));
  // Made before the click, which doesn't return until the run has ended.
  const ProgressCanceller canceller(HlavniForm);

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QVERIFY(canceller.cancelled);
  QCOMPARE(dialogs_.boxes.size(), std::size_t{0});
  QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

// The results window brought to the front during a run (clicked, say) does not hide the progress
// display, the only window that takes input then: it comes back in front.
void MainWindowTest::progressDisplayComesBackInFrontOfTheResults() {
  WriteFile(Path("a.txt"), "one two three");
  List()->setPlainText(Path("a.txt"));
  Control<LagSizeEdit>("VelikostLagu")->SetText(QStringLiteral("150000000"));
  HlavniForm->SetProgressDelay(std::chrono::milliseconds(0));
  TfrmResults& results = HlavniForm->ResultsWindow();
  results.show();
  QVERIFY(QTest::qWaitForWindowExposed(&results));
  // The poll does one step per tick: it activates the results window first and then leaves it to
  // the event loop to bring the display back. Cancel is pressed only after that has been seen.
  enum class Step { Waiting, ResultsActivated, Done } step = Step::Waiting;
  bool cameBack = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* display = HlavniForm->findChild<QWidget*>(QStringLiteral("ProgressDisplay"));
    if (!display || !display->isVisible() || step == Step::Done) return;
    if (step == Step::Waiting) {
      results.raise();
      results.activateWindow();
      step = Step::ResultsActivated;
      return;
    }
    if (QApplication::activeWindow() == display) {
      cameBack = true;
    } else {
      return;
    }
    FindControl<QPushButton>(display, "Cancel")->click();
    step = Step::Done;
  });
  poll.start(50);
  // If the display never came back, nothing would press Cancel. After ten seconds this does, so
  // that the click on Process returns and the test fails on cameBack instead of waiting out the
  // run.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    if (auto* display = HlavniForm->findChild<QWidget*>(QStringLiteral("ProgressDisplay"))) {
      if (display->isVisible()) FindControl<QPushButton>(display, "Cancel")->click();
    }
  });
  deadline.start(10000);

  QTest::mouseClick(Control<QPushButton>("Process"), Qt::LeftButton);

  QVERIFY(step != Step::Waiting);
  QVERIFY(cameBack);
}

void MainWindowTest::timeLeftIsToldOnceItCanBe_data() {
  QTest::addColumn<int>("elapsedMs");
  QTest::addColumn<double>("share");
  QTest::addColumn<QString>("told");
  // An estimate needs some time and some progress behind it. Half done after 2 s would give 2 s
  // left, and half a percent after 10 s would give 1,990 s, both from too little to go by, so
  // nothing is told.
  QTest::newRow("too early") << 2000 << 0.5 << "";
  QTest::newRow("too little done") << 10000 << 0.005 << "";
  QTest::newRow("all done") << 10000 << 1.0 << "";
  // The time left is the time used, times the share still to do over the share done: 10 s × 0.5 /
  // 0.5 = 10 s.
  QTest::newRow("seconds, in fives") << 10000 << 0.5 << "About 10 s left";
  QTest::newRow("a moment, said as such") << 4000 << 0.99 << "A few seconds left";
  // The estimate is 9 s, just under the smallest figure given, so words take its place. In the row
  // above it is 4 s × 0.01 / 0.99, a small part of a second, and reads the same.
  QTest::newRow("nine seconds, no figure") << 9000 << 0.5 << "A few seconds left";
  // 30 s × 0.75 / 0.25 = 90 s, which is a minute and a half and is told as 2 min. The row below
  // gives 600 s × 0.9 / 0.1 = 5,400 s, or 1 h 30 min.
  QTest::newRow("minutes, rounded up") << 30000 << 0.25 << "About 2 min left";
  QTest::newRow("hours and minutes") << 600000 << 0.1 << "About 1 h 30 min left";
}

void MainWindowTest::timeLeftIsToldOnceItCanBe() {
  QFETCH(int, elapsedMs);
  QFETCH(double, share);
  QFETCH(QString, told);
  QCOMPARE(TimeLeft(std::chrono::milliseconds(elapsedMs), share), told);
}

void MainWindowTest::windowsShowTheProgramIconAndTheDesktopEntryNamesTheirClass() {
  // Sets the application's name and its desktop file name, which the checks below compare with the
  // desktop entry.
  IdentifyApplication();
  const QImage installed(QFINDTESTDATA("../../data/icons/lexidrift-256.png"));
  QVERIFY(!installed.isNull());
  for (QWidget* window : {static_cast<QWidget*>(HlavniForm), static_cast<QWidget*>(frmInfo)}) {
    const QIcon icon = window->windowIcon();
    QVERIFY(!icon.isNull());
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;  // as pixmaps keep it
    // Equal pictures compare as different while their pixel formats differ, so both are brought to
    // the same one first.
    QCOMPARE(icon.pixmap(QSize(256, 256)).toImage().convertToFormat(kFormat),
             installed.convertToFormat(kFormat));
  }
  // The window class Qt gives X11 windows is the application's name; the desktop entry names it
  // so that desktops match the windows to the entry and its icon.
  QSettings entry(QFINDTESTDATA("../../data/io.github.lexidrift.Lexidrift.desktop"),
                  QSettings::IniFormat);
  QCOMPARE(entry.value("Desktop Entry/StartupWMClass").toString(),
           QCoreApplication::applicationName());
  // Qt takes the desktop file's name without its suffix, so the suffix is added before comparing
  // with the file on disk.
  QCOMPARE(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry.fileName()).fileName());
}

void MainWindowTest::toolkitSettingsStayInTheGivenFolder() {
#ifdef Q_OS_WIN
  QSKIP("On Windows the toolkit keeps its settings in the registry, which no folder redirects");
#endif
  // Where the open dialog keeps its last folder and history.
  KeepToolkitSettingsIn(Folder());
  // "QtProject" in the user's scope is where Qt's own file dialog keeps its state, so the place of
  // this file tells where the dialog will write.
  const QString settingsFile = QSettings(QSettings::UserScope, "QtProject").fileName();
  // The slash is part of the check: without it, a folder beside this one whose name merely starts
  // the same would pass.
  QVERIFY2(settingsFile.startsWith(Folder() + "/"), qPrintable(settingsFile));
}

void MainWindowTest::toolkitSettingsOfASessionArePutBack() {
  // What Windows keeps in the registry: here in the test's folder.
  KeepToolkitSettingsIn(Folder());
  {
    // The inner block matters: QSettings writes its changes out at the latest when it is
    // destroyed, so the earlier state is stored before the session begins.
    QSettings before(QSettings::UserScope, "QtProject");
    before.remove("FileDialog");
    before.setValue("FileDialog/history", QStringList{"C:/before"});
    before.setValue("Other/kept", 1);
  }
  {
    // Declared before "during" and so destroyed after it: the changes are written first, and the
    // session then puts the old state back over them.
    const ToolkitSettingsOfThisSession session;
    QSettings during(QSettings::UserScope, "QtProject");
    during.setValue("FileDialog/history", QStringList{"C:/during"});
    // A key that didn't exist before. Putting back old values isn't enough for it: it has to be
    // removed.
    during.setValue("FileDialog/lastVisited", "file:///C:/during");
  }
  QSettings after(QSettings::UserScope, "QtProject");
  QCOMPARE(after.value("FileDialog/history").toStringList(), QStringList{"C:/before"});
  QVERIFY(!after.contains("FileDialog/lastVisited"));
  // Settings outside the file dialog's group come through the session unchanged.
  QCOMPARE(after.value("Other/kept").toInt(), 1);
  // Through the real dialog: what it saves when it closes is gone when the session ends.
  {
    const ToolkitSettingsOfThisSession session;
    {
      // The dialog is never shown. Qt saves its folder and history when it is destroyed, which is
      // why it has a block of its own within the session.
      QFileDialog dialog(nullptr, QString(), Folder());
      dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    // Shows that the dialog really saved something. Otherwise the checks after the session would
    // pass even if nothing were put back.
    QVERIFY(QSettings(QSettings::UserScope, "QtProject").contains("FileDialog/lastVisited"));
  }
  QSettings afterDialog(QSettings::UserScope, "QtProject");
  QCOMPARE(afterDialog.value("FileDialog/history").toStringList(), QStringList{"C:/before"});
  QVERIFY(!afterDialog.contains("FileDialog/lastVisited"));
}

void MainWindowTest::programTitleFollowsTheExecutableName_data() {
  QTest::addColumn<QString>("executable");
  QTest::addColumn<QString>("title");
  QTest::newRow("lexidrift") << "/usr/local/bin/lexidrift"
                             << "Lexidrift";
  // The folder and the extension go, the first letter is made a capital and the rest small:
  // ANALYSE.EXE becomes "Analyse".
  QTest::newRow("upper case with extension") << "/opt/ANALYSE.EXE"
                                             << "Analyse";
  QTest::newRow("cut at the first dot") << "build/lexidrift.bin.old"
                                        << "Lexidrift";
  QTest::newRow("mixed case") << "lEXI-Drift"
                              << "Lexi-drift";
  // Letter case follows Unicode and not just ASCII: ř becomes Ř, and the capitals after it become
  // small.
  QTest::newRow("non-ASCII letters") << "/x/řEZ"
                                     << "Řez";
  // The name is cut at its first dot, which here is its first character, so nothing is left and
  // the title is empty.
  QTest::newRow("name starting with a dot") << "/x/.hidden"
                                            << "";
}

void MainWindowTest::programTitleFollowsTheExecutableName() {
  QFETCH(QString, executable);
  QFETCH(QString, title);
  QCOMPARE(ProgramTitle(executable), title);
}

}  // namespace lexidrift

// Makes the application object and runs the slots of the class. As the class is declared in a
// source file and not in a header, the output of moc has to be included after it, or its slots
// would have no definitions to link to.
QTEST_MAIN(lexidrift::MainWindowTest)
#include "MainWindowTest.moc"
