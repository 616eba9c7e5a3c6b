// The results window: what the drift plot draws (read from its pixels), the readout at the finest
// zoom, report sets opened, dropped and refused, the exports read back, when the main window
// opens it, and the measures it computes after a run: equal to --measures, refused for a text
// changed since, cancelled.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "core/Measures.h"
#include "lexidrift/TsvOutput.h"
#include "tests/support/Batch.h"
#include "tests/support/Reports.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/DistributionChart.h"
#include "ui/DriftPlot.h"
#include "ui/GrowthPlot.h"
#include "ui/LagSizeEdit.h"
#include "ui/MainWindow.h"
#include "ui/PlotDrawing.h"
#include "ui/ReplacedBytes.h"
#include "ui/ResultsWindow.h"
#include "ui/RunComparison.h"
#include "ui/Startup.h"
#include "ui/WindowWordsView.h"

namespace lexidrift {

namespace {

constexpr std::uint32_t kLag = 100;
constexpr std::size_t kTrials = 20'000;
constexpr std::size_t kSpike = 7'777;  // the one window of L types
constexpr std::size_t kDip = 12'345;   // the one window of no type

// Types: L / 2 in every window but a spike to L and a dip to 0. Hapaxes: a ramp.
std::vector<std::uint32_t> SpikedTypes() {
  std::vector<std::uint32_t> types(kTrials, kLag / 2);
  types[kSpike] = kLag;
  types[kDip] = 0;
  return types;
}

std::vector<std::uint32_t> Ramp() {
  std::vector<std::uint32_t> hapaxes(kTrials);
  for (std::size_t i = 0; i < kTrials; ++i) hapaxes[i] = static_cast<std::uint32_t>(i % 41);
  return hapaxes;
}

// A pixel of a series: coloured, where the grid, the frame and the text are grey.
bool Coloured(QRgb pixel) {
  const QColor color(pixel);
  return color.hsvSaturation() > 40 && color != Qt::white;
}

// The highest and lowest coloured rows of column x within `plot`; {-1, -1} when none.
std::pair<int, int> ColouredRows(const QImage& image, const QRect& plot, int x) {
  int top = -1;
  int bottom = -1;
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    if (!Coloured(image.pixel(x, y))) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return {top, bottom};
}

// A text that drifts: 3,000 words of a varied vocabulary, 2,000 of twelve words, then 3,000
// varied again; the same words every time, letters alone (a word in every mode).
std::string DriftingText() {
  std::vector<std::string> vocabulary;
  for (int k = 0; k < 2000; ++k) {
    std::string word;
    for (int n = k + 1; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
    vocabulary.push_back(word + "x");
  }
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string text;
  const auto add = [&](int count, std::size_t words) {
    for (int i = 0; i < count; ++i) {
      // Rank r drawn about as often as 1 / r: the smaller of two uniform draws, squared.
      const double u = static_cast<double>(next() % 65536) / 65536;
      const auto r = static_cast<std::size_t>(u * u * static_cast<double>(words));
      text += vocabulary[std::min(r, words - 1)];
      text += i % 12 == 11 ? '\n' : ' ';
    }
  };
  add(3000, vocabulary.size());
  add(2000, 12);
  add(3000, vocabulary.size());
  return text;
}

QImage Render(const DriftPlot& plot, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  plot.Paint(painter, image.rect());
  return image;
}

}  // namespace

class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void envelopeShowsEveryPeakInItsColumn_data();
  void envelopeShowsEveryPeakInItsColumn();
  void finestZoomShowsTheReportsValues();
  void opensDroppedReportsAndRefusesABrokenSet();
  void exportsReadBack();
  void opensAfterDoneOnly();
  void refusesTheMeasuresOfATextChangedSince_data();
  void refusesTheMeasuresOfATextChangedSince();
  void cancelledMeasuresLeaveTheWindowUsable();
  void computesAndExportsTheMeasuresShownOnly();
  void sortingKeepsTheSelectionWithItsText();
  void growthTabDrawsEachTextsCurve();
  void logBaseRenamesAndRecomputesItsMeasures();
  void manyTextsKeepThePlotsSizeAndAllAreNamed();
  void rowsAreToldApartAndTabLeavesTheTable();
  void aFailedRunShowsTheTextsDoneAndWhy();
  void replacedBytesAreNamedInTheirRow();
  void replacedBytesCountMaximalSubparts_data();
  void replacedBytesCountMaximalSubparts();
  void distributionsOfAllSelectedAreOverlaidAndRead();
  void exportSavesTheShownTabAtTheSizeChosen();
  void saysWhyThereIsNothingToDraw();
  void runsAreAddedAndCleared();
  void reportsWrittenAgainAreNotReadBack();
  void reportsReplacedWithinARunAreNotDrawnForTheEarlierText();
  void plotsZoomAndPanAlike_data();
  void plotsZoomAndPanAlike();
  void twoRunsOfADriftingTextSideBySide();

 private:
  QString Folder() const { return QString::fromStdString(folder_->path().string()); }
  // A report set of the spiked types and the ramp, opened and loaded.
  void OpenSpikedSet();
  // Makes the windows and runs `paths` in the main window with L = `lag` to "Done!"; the results
  // window then shows them.
  void RunToDone(const QStringList& paths, const QString& lag);
  QString Cell(int row, int column) const {
    const ResultsTable& table = Results()->Table();
    return table.data(table.index(row, column), Qt::DisplayRole).toString();
  }
  static TfrmResults* Results() { return HlavniForm->findChild<TfrmResults*>("frmResults"); }

  RecordingDialogs dialogs_;
  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<TfrmResults> window_;
};

void ResultsWindowTest::init() {
  dialogs_ = RecordingDialogs();
  folder_ = std::make_unique<test::TempDir>();
  window_ = std::make_unique<TfrmResults>(nullptr, &dialogs_);
  window_->SetBlockSize(16);  // small blocks, so that 20,000 windows are summed from them
}

void ResultsWindowTest::cleanup() {
  window_.reset();
  delete HlavniForm;
  folder_.reset();
}

void ResultsWindowTest::RunToDone(const QStringList& paths, const QString& lag) {
  if (!HlavniForm) {
    CreateWindows();
    HlavniForm->SetDialogs(&dialogs_);
    HlavniForm->show();
  }
  FindControl<QPlainTextEdit>(HlavniForm, "JmenoZpracovavany")->setPlainText(paths.join(u'\n'));
  FindControl<LagSizeEdit>(HlavniForm, "VelikostLagu")->SetText(lag);
  const std::size_t boxes = dialogs_.boxes.size();
  HlavniForm->ProcessClick();
  QCOMPARE(dialogs_.boxes.size(), boxes + 1);
  QCOMPARE(dialogs_.boxes.back().text, QStringLiteral("Done!"));
  QVERIFY(Results() && Results()->isVisible());
}

void ResultsWindowTest::OpenSpikedSet() {
  const std::string path =
      test::WriteReportSet(folder_->path().string(), "spiked_100", kLag, SpikedTypes(), Ramp());
  window_->OpenReports({QString::fromStdString(path)});
  QTRY_VERIFY(!window_->Loading());
  QCOMPARE(window_->Table().rowCount(), 1);
  QVERIFY(window_->Table().Row(0).reports);
  QCOMPARE(window_->Plot().Texts().size(), std::size_t{1});
}

void ResultsWindowTest::envelopeShowsEveryPeakInItsColumn_data() {
  QTest::addColumn<double>("x0");
  QTest::addColumn<double>("x1");
  QTest::addColumn<int>("slack");  // columns a peak may move by: a block's rounding
  // Window t ends with word t + 100. All 20,000 windows: 38 a column, summed from blocks.
  QTest::newRow("from blocks") << 99.5 << 20'099.5 << 1;
  // 1,000 windows around both peaks' middle: under 2 a column, from the exact values.
  QTest::newRow("exact values") << 7'600.0 << 12'600.0 << 0;
}

// Every pixel column draws from its windows' greatest to their least value: the spike and the
// dip reach the plot's top and bottom rows in their columns, and nowhere else is drawn beyond
// the level of the other windows.
void ResultsWindowTest::envelopeShowsEveryPeakInItsColumn() {
  QFETCH(double, x0);
  QFETCH(double, x1);
  QFETCH(int, slack);
  OpenSpikedSet();
  FindControl<QCheckBox>(window_.get(), "ShowHapaxes")->setChecked(false);
  DriftPlot& plot = window_->Plot();
  plot.SetView({x0, x1, 0, 1});
  const QSize size(600, 300);
  const QImage image = Render(plot, size);
  const QRect area = DriftPlot::PlotArea(image.rect());
  const double perColumn = (x1 - x0) / area.width();
  const auto columnOf = [&](std::size_t trial) {
    return area.left() + static_cast<int>((static_cast<double>(trial + kLag) - x0) / perColumn);
  };
  const int spike = columnOf(kSpike);
  const int dip = columnOf(kDip);
  const int middle = area.top() + area.height() / 2;
  int spikeColumns = 0;
  int dipColumns = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    const auto [top, bottom] = ColouredRows(image, area, x);
    QVERIFY2(top >= 0, qPrintable(QStringLiteral("column %1 is empty").arg(x)));
    // The line through the columns' means may cross into a peak's neighbours.
    const bool nearSpike = std::abs(x - spike) <= slack;
    const bool nearDip = std::abs(x - dip) <= slack;
    const bool besidePeak = std::abs(x - spike) <= slack + 1 || std::abs(x - dip) <= slack + 1;
    if (top == area.top()) {
      QVERIFY2(nearSpike, qPrintable(QStringLiteral("column %1 reaches the top").arg(x)));
      ++spikeColumns;
    } else if (!besidePeak) {
      QVERIFY2(top >= middle - 3, qPrintable(QStringLiteral("column %1: top %2").arg(x).arg(top)));
    }
    if (bottom == area.bottom()) {
      QVERIFY2(nearDip, qPrintable(QStringLiteral("column %1 reaches the bottom").arg(x)));
      ++dipColumns;
    } else if (!besidePeak) {
      QVERIFY2(bottom <= middle + 3,
               qPrintable(QStringLiteral("column %1: bottom %2").arg(x).arg(bottom)));
    }
  }
  QCOMPARE(spikeColumns, 1);
  QCOMPARE(dipColumns, 1);
}

// Zoomed in to a few windows, the readout under the pointer gives the windows' own values, the
// report's lines, and a marked point sits at the top of the plot above the spike.
void ResultsWindowTest::finestZoomShowsTheReportsValues() {
  OpenSpikedSet();
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  DriftPlot& plot = window_->Plot();
  const double spikeWord = kSpike + kLag;  // the position of the spike window's last word
  plot.SetView({spikeWord - 5.5, spikeWord + 4.5, 0, 1});
  plot.repaint();
  const QRect area = DriftPlot::PlotArea(plot.rect());
  const auto pixelOf = [&](double word) {
    return area.left() + static_cast<int>((word - (spikeWord - 5.5)) / 10 * area.width());
  };
  const auto* readout = FindControl<QLabel>(window_.get(), "Readout");
  for (const std::size_t trial : {kSpike - 1, kSpike, kSpike + 3}) {
    QTest::mouseMove(&plot, QPoint(pixelOf(static_cast<double>(trial + kLag)), area.center().y()));
    const QString window = QStringLiteral("window %1 of 20,000")
                               .arg(QLocale(QLocale::English).toString(qulonglong{trial + 1}));
    QTRY_VERIFY2(readout->text().contains(window), qPrintable(readout->text()));
    const QString expected = QStringLiteral("types %1 (%2); hapaxes %3")
                                 .arg(SpikedTypes()[trial])
                                 .arg(SpikedTypes()[trial] / 100.0, 0, 'f', 4)
                                 .arg(Ramp()[trial]);
    QVERIFY2(readout->text().contains(expected), qPrintable(readout->text()));
  }
  FindControl<QCheckBox>(window_.get(), "ShowHapaxes")->setChecked(false);
  const QImage image = Render(plot, plot.size());
  const int x = pixelOf(spikeWord);
  QCOMPARE(ColouredRows(image, area, x).first, area.top());
  QVERIFY(ColouredRows(image, area, pixelOf(spikeWord - 3)).first > area.top() + 10);
}

void ResultsWindowTest::opensDroppedReportsAndRefusesABrokenSet() {
  const std::string folder = folder_->path().string();
  const std::string good = test::WriteReportSet(folder, "good_100", kLag, SpikedTypes(), Ramp());
  test::WriteReportSet(folder, "broken_100", kLag, SpikedTypes(), Ramp());
  folder_->Write("broken_100_LXHAPX.txt", "3\r\n4\r\nfour\r\n");
  folder_->Write("notes.txt", "1\r\n");

  // Dropped: any report of a set loads the whole set, once; the broken set is refused with the
  // file and line of its fault; a file of no set is named.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(good)),
                QUrl::fromLocalFile(Folder() + "/good_100_LXHAPXDist.txt"),
                QUrl::fromLocalFile(Folder() + "/broken_100_LXTYPEDist.txt"),
                QUrl::fromLocalFile(Folder() + "/notes.txt")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  QTRY_VERIFY(!window_->Loading());

  QCOMPARE(window_->Table().rowCount(), 2);
  QVERIFY(window_->Table().Row(0).reports);
  QCOMPARE(window_->Table().Row(0).path, QDir::toNativeSeparators(Folder() + "/good_100"));
  QVERIFY(!window_->Table().Row(1).reports);
  QCOMPARE(dialogs_.boxes.size(), std::size_t{2});
  QVERIFY(dialogs_.boxes[0].error);
  QVERIFY2(dialogs_.boxes[0].text.contains(QDir::toNativeSeparators(Folder() + "/notes.txt")),
           qPrintable(dialogs_.boxes[0].text));
  const QString fault = QStringLiteral("File \"%1\", line 3: not a number")
                            .arg(QDir::toNativeSeparators(Folder() + "/broken_100_LXHAPX.txt"));
  QVERIFY2(dialogs_.boxes[1].text.contains(fault), qPrintable(dialogs_.boxes[1].text));
  QVERIFY(window_->Table().Row(1).problem.contains(fault));

  // The loaded set's table row: L, trials, tokens and the two measures its reports give.
  const ResultsTable& table = window_->Table();
  const auto cell = [&](int column) {
    return table.data(table.index(0, column), Qt::DisplayRole).toString();
  };
  QCOMPARE(cell(ResultsTable::kLag), QStringLiteral("100"));
  QCOMPARE(cell(ResultsTable::kTrials), QStringLiteral("20000"));
  QCOMPARE(cell(ResultsTable::kTokens), QStringLiteral("20099"));
  QCOMPARE(cell(ResultsTable::kTypes), QString());
  const int mattr = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MATTR);
  QCOMPARE(cell(mattr), QStringLiteral("0.5000"));
  QCOMPARE(table.data(table.index(0, mattr), Qt::ToolTipRole).toString(), QStringLiteral("0.5"));

  // Opened again through the dialog: the same row, loaded anew.
  dialogs_.nextFiles = QStringList{QString::fromStdString(good)};
  window_->OpenClick();
  QTRY_VERIFY(!window_->Loading());
  QCOMPARE(window_->Table().rowCount(), 2);
  QVERIFY(window_->Table().Row(0).reports);

  // Cancelled while sets wait to be read: they say so, and are read when opened again.
  const std::string other = test::WriteReportSet(folder, "other_100", kLag, SpikedTypes(), Ramp());
  const std::string third = test::WriteReportSet(folder, "third_100", kLag, SpikedTypes(), Ramp());
  window_->OpenReports({QString::fromStdString(other), QString::fromStdString(third)});
  QVERIFY(window_->Loading());
  FindControl<QPushButton>(window_.get(), "CancelLoad")->click();
  QTRY_VERIFY(!window_->Loading());
  QCOMPARE(window_->Table().rowCount(), 4);
  for (const int row : {2, 3}) {
    const TextResult& text = window_->Table().Row(row);
    QVERIFY(text.reports ||
            text.problem == QStringLiteral("The reports were not read: cancelled."));
  }
  QVERIFY(!window_->Table().Row(3).reports);  // still waiting when Cancel came
  window_->OpenReports({QString::fromStdString(third)});
  QTRY_VERIFY(!window_->Loading());
  QVERIFY(window_->Table().Row(3).reports);
  QVERIFY(window_->Table().Row(3).problem.isEmpty());
}

void ResultsWindowTest::exportsReadBack() {
  OpenSpikedSet();
  const QSize size(800, 400);

  const QString png = Folder() + "/plot.png";
  QVERIFY(window_->ExportPlot(png, TfrmResults::PlotFormat::Png, size));
  const QImage image(png);
  QCOMPARE(image.size(), size);
  const QRect area = DriftPlot::PlotArea(image.rect());
  QVERIFY(ColouredRows(image, area, area.center().x()).first >= 0);

  // The SVG is well-formed XML whose paths include each series' envelope, filled in its colour.
  const QString svg = Folder() + "/plot.svg";
  QVERIFY(window_->ExportPlot(svg, TfrmResults::PlotFormat::Svg, size));
  QFile svgFile(svg);
  QVERIFY(svgFile.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svgFile);
  QStringList fills;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"path") {
      // QSvgGenerator puts the fill on the path or on the group around it.
      fills << xml.attributes().value("fill").toString();
    } else if (xml.name() == u"g") {
      fills << QStringLiteral("g:") + xml.attributes().value("fill").toString();
    }
  }
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
  QVERIFY2(fills.join(u' ').contains(QStringLiteral("#0072b2")), qPrintable(fills.join(u' ')));
  QVERIFY2(fills.join(u' ').contains(QStringLiteral("#d55e00")), qPrintable(fills.join(u' ')));

  const QString pdf = Folder() + "/plot.pdf";
  QVERIFY(window_->ExportPlot(pdf, TfrmResults::PlotFormat::Pdf, size));
  QFile pdfFile(pdf);
  QVERIFY(pdfFile.open(QIODevice::ReadOnly));
  const QByteArray pdfBytes = pdfFile.readAll();
  QVERIFY(pdfBytes.startsWith("%PDF-"));
  QVERIFY(pdfBytes.trimmed().endsWith("%%EOF"));

  // Into a folder that is not there: an error box, and nothing written.
  QVERIFY(!window_->ExportPlot(Folder() + "/none/plot.png", TfrmResults::PlotFormat::Png, size));
  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QVERIFY(dialogs_.boxes[0].text.contains(Folder() + "/none/plot.png"));
}

// After "Done!" the results window opens with the run's texts, their measures and their drift;
// its table exported is what the batch command's --measures prints. After an error or a
// cancelled run it does not open.
void ResultsWindowTest::opensAfterDoneOnly() {
  window_.reset();
  CreateWindows();
  HlavniForm->SetDialogs(&dialogs_);
  HlavniForm->show();
  auto* list = FindControl<QPlainTextEdit>(HlavniForm, "JmenoZpracovavany");
  const auto results = [] { return HlavniForm->findChild<TfrmResults*>("frmResults"); };

  // An error: a listed file that is not there.
  list->setPlainText(Folder() + "/missing.txt");
  HlavniForm->ProcessClick();
  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QVERIFY(!results() || results()->isHidden());

  // A run of two texts that ends with "Done!".
  const QString a = QString::fromStdString(
      folder_->Write("a.txt", "the cat saw the dog and the cat ran off, the end of the story\n"));
  QByteArray longer;
  for (int i = 0; i < 3000; ++i) longer += "w" + QByteArray::number(i * 7 % 211) + ' ';
  const QString b = QString::fromStdString(folder_->Write("b,text.txt", longer.toStdString()));
  list->setPlainText(a + "\n" + b);
  FindControl<LagSizeEdit>(HlavniForm, "VelikostLagu")->SetText(QStringLiteral("5"));
  HlavniForm->ProcessClick();
  QCOMPARE(dialogs_.boxes.size(), std::size_t{2});
  QCOMPARE(dialogs_.boxes[1].text, QStringLiteral("Done!"));
  TfrmResults* window = results();
  QVERIFY(window);
  QVERIFY(window->isVisible());

  // At "Done!" the run has computed no measure: the table shows what the run counted (tokens,
  // trials, MATTR and MHR from its window sums), "..." for the rest, and the window computes them.
  const int mattr = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MATTR);
  const int mtld = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MTLD);
  QVERIFY(window->Measuring());
  QVERIFY(!window->Table().Row(1).measures);
  QCOMPARE(Cell(1, ResultsTable::kTokens), QStringLiteral("3000"));
  QCOMPARE(Cell(1, ResultsTable::kTrials), QStringLiteral("2996"));
  QVERIFY(!Cell(1, mattr).isEmpty() && Cell(1, mattr) != QLatin1String(ResultsTable::kPending));
  QCOMPARE(Cell(1, ResultsTable::kTypes), QLatin1String(ResultsTable::kPending));
  QCOMPARE(Cell(1, mtld), QLatin1String(ResultsTable::kPending));
  QCOMPARE(FindControl<QPushButton>(window, "CancelLoad")->isVisible(), true);
  QTRY_VERIFY(!window->Measuring());
  QVERIFY(window->Table().Row(0).measures && window->Table().Row(1).measures);
  QTRY_VERIFY(!window->Loading());
  QCOMPARE(window->Table().rowCount(), 2);
  QCOMPARE(window->Table().Row(0).path, a);
  QVERIFY(window->Table().Row(0).reports && window->Table().Row(1).reports);
  QCOMPARE(window->Plot().Texts().size(), std::size_t{1});  // the first is selected

  const QString tsv = Folder() + "/table.tsv";
  QVERIFY(window->ExportTable(tsv, u'\t'));
  const test::ProgramResult batch =
      test::Batch({"--quiet", "--measures", "--lag", "5", a.toStdString(), b.toStdString()});
  QCOMPARE(batch.exitStatus, 0);
  const QString expected = QString::fromStdString(batch.out).remove(QStringLiteral("Done!\n"));
  QFile tsvFile(tsv);
  QVERIFY(tsvFile.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(tsvFile.readAll()), expected);
  // Comma-separated, the path with a comma is quoted.
  const QString csv = Folder() + "/table.csv";
  QVERIFY(window->ExportTable(csv, u','));
  QFile csvFile(csv);
  QVERIFY(csvFile.open(QIODevice::ReadOnly));
  QString commas = expected;
  // A backslash (of a Windows path) is doubled in a tab-separated field, not in a CSV one.
  commas.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
  commas.replace(u'\t', u',').replace(b + ',', '"' + b + "\",");
  // Then the run (the window's first), its L, mode and case.
  QStringList commaLines = commas.split(u'\n');
  for (qsizetype i = 0; i + 1 < commaLines.size(); ++i) {
    commaLines[i] +=
        i == 0 ? QStringLiteral(",run,L,mode,case") : QStringLiteral(",1,5,0,sensitive");
  }
  QCOMPARE(QString::fromUtf8(csvFile.readAll()), commaLines.join(u'\n'));

  // Closed, it comes back with Results.
  window->close();
  QVERIFY(window->isHidden());
  QTest::mouseClick(FindControl<QPushButton>(HlavniForm, "Results"), Qt::LeftButton);
  QVERIFY(window->isVisible());
  QCOMPARE(window->Table().rowCount(), 2);

  // A cancelled run leaves it as it was: one whose distribution reports (L = 150,000,000: 900 MB)
  // go on long enough for the progress display to show.
  window->hide();
  list->setPlainText(a);
  FindControl<LagSizeEdit>(HlavniForm, "VelikostLagu")->SetText(QStringLiteral("150000000"));
  HlavniForm->SetProgressDelay(std::chrono::milliseconds(0));
  const ProgressCanceller canceller(HlavniForm);
  HlavniForm->ProcessClick();
  QVERIFY(canceller.cancelled);
  QCOMPARE(dialogs_.boxes.size(), std::size_t{2});
  QVERIFY(window->isHidden());
  QCOMPARE(window->Table().rowCount(), 2);
}

// A text changed or removed after its run gets no measures; its row says why. The others are
// measured. Closing the results window stops the measures, and showing it goes on with them.
void ResultsWindowTest::refusesTheMeasuresOfATextChangedSince_data() {
  QTest::addColumn<QByteArray>("now");  // the text after the run; empty: removed
  QTest::addColumn<QString>("why");
  QTest::newRow("grown") << QByteArray("a b a c d e f") << QStringLiteral("7 tokens now, 5 then");
  QTest::newRow("other words, as many")
      << QByteArray("a b c d e") << QStringLiteral("its windows count differently now");
  QTest::newRow("removed") << QByteArray() << QStringLiteral("No measures: ");
}

void ResultsWindowTest::refusesTheMeasuresOfATextChangedSince() {
  QFETCH(QByteArray, now);
  QFETCH(QString, why);
  window_.reset();
  const QString kept = QString::fromStdString(folder_->Write("kept.txt", "x y x z"));
  const QString changed = QString::fromStdString(folder_->Write("changed.txt", "a b a a b"));
  RunToDone({kept, changed}, QStringLiteral("2"));
  TfrmResults* window = Results();
  window->close();
  QVERIFY(!window->Measuring());
  if (now.isEmpty()) {
    QVERIFY(QFile::remove(changed));
  } else {
    folder_->Write("changed.txt", now.toStdString());
  }
  QTest::mouseClick(FindControl<QPushButton>(HlavniForm, "Results"), Qt::LeftButton);
  QVERIFY(window->Measuring());
  QTRY_VERIFY(!window->Measuring());
  QTRY_VERIFY(!window->Loading());

  const ResultsTable& table = window->Table();
  QVERIFY(table.Row(0).measures);
  QCOMPARE(table.Row(0).measures->types, std::uint64_t{3});
  QVERIFY(!table.Row(1).measures);
  QVERIFY2(table.Row(1).measuresProblem.contains(why), qPrintable(table.Row(1).measuresProblem));
  const QString tip = table.data(table.index(1, 0), Qt::ToolTipRole).toString();
  QVERIFY2(tip.contains(why), qPrintable(tip));
  QVERIFY(table.data(table.index(1, 0), Qt::ForegroundRole).isValid());
  // The cells show nothing (not the run's figures mixed with none), and the export has them empty.
  QCOMPARE(Cell(1, ResultsTable::kTypes), QString());
  QCOMPARE(Cell(1, ResultsTable::kFirstMeasure + static_cast<int>(Measure::TTR)), QString());
  const QStringList lines = table.Text(u'\t').split(u'\n');
  QCOMPARE(lines.size(), 4);
  const QStringList fields = lines[2].split(u'\t');
  QCOMPARE(fields[0], QString::fromStdString(TsvField(changed.toStdString())));
  QCOMPARE(fields[1], QStringLiteral("5"));  // the run's tokens
  QCOMPARE(fields[2], QString());
}

// Cancel stops the measures at once: nothing fills in after, the rows say so, the reports go on
// loading, the table sorts and exports what is known, and a later run is measured.
void ResultsWindowTest::cancelledMeasuresLeaveTheWindowUsable() {
  window_.reset();
  std::string words;
  for (int i = 0; words.size() < (1 << 20); ++i)
    words += "w" + std::to_string(std::int64_t{i} * 7919 % 5003) + ' ';
  QStringList texts;
  for (int i = 0; i < 4; ++i) {
    texts << QString::fromStdString(folder_->Write("t" + std::to_string(i) + ".txt", words));
  }
  RunToDone(texts, QStringLiteral("100"));
  TfrmResults* window = Results();
  auto* progress = FindControl<QProgressBar>(window, "LoadProgress");
  auto* cancel = FindControl<QPushButton>(window, "CancelLoad");
  QVERIFY(window->Measuring());
  QVERIFY(cancel->isVisible());
  QVERIFY2(progress->format().startsWith(QStringLiteral("Measuring")),
           qPrintable(progress->format()));
  cancel->click();
  QVERIFY(!window->Measuring());

  // The reports still load; no measure comes in after the Cancel, and the status line goes.
  QTRY_VERIFY(!window->Loading());
  QTRY_VERIFY(progress->isHidden());
  const ResultsTable& table = window->Table();
  const int mattr = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MATTR);
  for (int row = 0; row < table.rowCount(); ++row) {
    QVERIFY(!table.Row(row).measures);
    QVERIFY(table.Row(row).reports);
    QCOMPARE(Cell(row, ResultsTable::kTypes), QString());  // no "..." left
    QVERIFY(!Cell(row, mattr).isEmpty());
    QVERIFY(table.data(table.index(row, 0), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("Measures cancelled.")));
  }
  QCOMPARE(window->Plot().Texts().size(), std::size_t{1});
  auto* view = FindControl<QTableView>(window, "TextTable");
  view->sortByColumn(ResultsTable::kTokens, Qt::DescendingOrder);
  QCOMPARE(table.rowCount(), 4);
  const QString tsv = Folder() + "/cancelled.tsv";
  QVERIFY(window->ExportTable(tsv, u'\t'));
  QFile tsvFile(tsv);
  QVERIFY(tsvFile.open(QIODevice::ReadOnly));
  const QStringList fields = QString::fromUtf8(tsvFile.readAll()).split(u'\n')[1].split(u'\t');
  // The measures shown at first: those --measures gives without names.
  const auto shownAtFirst = std::count_if(kMeasures.begin(), kMeasures.end(),
                                          [](const MeasureRow& row) { return row.inDefault; });
  QCOMPARE(fields.size(), 3 + static_cast<int>(shownAtFirst));
  QVERIFY(!fields[1].isEmpty() && fields[2].isEmpty());

  // Shown again, the window does not take up what was cancelled; a new run is measured, its row
  // added after the four cancelled, which stay without.
  window->close();
  QTest::mouseClick(FindControl<QPushButton>(HlavniForm, "Results"), Qt::LeftButton);
  QVERIFY(!window->Measuring());
  view->sortByColumn(-1, Qt::AscendingOrder);
  RunToDone(texts.mid(0, 1), QStringLiteral("100"));
  QTRY_VERIFY(!window->Measuring());
  QCOMPARE(table.rowCount(), 5);
  for (int row = 0; row < table.rowCount(); ++row) {
    QCOMPARE(table.Row(row).measures.has_value(), table.Row(row).run == 2);
  }
}

// Only the measures whose columns are shown are computed, exported and copied, as
// --measures=NAMES gives them; a column shown again, during the pass or after it, is computed then.
void ResultsWindowTest::computesAndExportsTheMeasuresShownOnly() {
  window_.reset();
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "w" + std::to_string(i * 7919 % 1201) + ' ';
  const QString text = QString::fromStdString(folder_->Write("shown.txt", words));
  RunToDone({text}, QStringLiteral("10"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Measuring());
  for (const MeasureRow& row : kMeasures) {
    window->ShowMeasure(row.measure, row.measure == Measure::MTLD || row.measure == Measure::HDD);
  }
  const auto exported = [&] {
    const QString tsv = Folder() + "/shown.tsv";
    if (!window->ExportTable(tsv, u'\t')) return QString();
    QFile file(tsv);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  const auto batch = [&](const std::string& names) {
    const test::ProgramResult run =
        test::Batch({"--quiet", "--measures=" + names, "--lag", "10", text.toStdString()});
    return QString::fromStdString(run.out).remove(QStringLiteral("Done!\n"));
  };
  const auto measured = [&](std::initializer_list<Measure> measures) {
    MeasureSelection selection;
    for (const Measure measure : measures) selection.Add(measure);
    return window->Table().Row(0).measured == selection;
  };
  const int bid = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MTLD_MA_Bid);

  // A new run (the one before cleared): MTLD and HD-D only; TTR shown while they are computed
  // starts the pass again.
  window->ClearRuns();
  RunToDone({text}, QStringLiteral("10"));
  QVERIFY(window->Measuring());
  window->ShowMeasure(Measure::TTR, true);
  QVERIFY(window->Measuring());
  QTRY_VERIFY(!window->Measuring());
  QVERIFY(measured({Measure::TTR, Measure::MTLD, Measure::HDD}));
  QCOMPARE(Cell(0, bid), QString());  // not computed, not pending
  QCOMPARE(exported(), batch("TTR,MTLD,HDD"));
  // Hidden, a measure is no longer exported, and nothing is computed for it.
  window->ShowMeasure(Measure::HDD, false);
  QVERIFY(!window->Measuring());
  QCOMPARE(exported(), batch("TTR,MTLD"));
  // Shown after the pass from the header's menu, a measure is computed then, next to the others.
  auto* header = FindControl<QTableView>(window, "TextTable")->horizontalHeader();
  QTimer::singleShot(0, window, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    for (QAction* action : menu->actions()) {
      if (action->text() == QLatin1String("MTLD_MA_Bid")) action->trigger();
    }
    menu->close();
  });
  emit header->customContextMenuRequested(QPoint(10, 5));
  QVERIFY(window->Measuring());
  QCOMPARE(Cell(0, bid), QLatin1String(ResultsTable::kPending));
  QVERIFY(!Cell(0, ResultsTable::kFirstMeasure + static_cast<int>(Measure::MTLD)).isEmpty());
  QTRY_VERIFY(!window->Measuring());
  QVERIFY(measured({Measure::TTR, Measure::MTLD, Measure::MTLD_MA_Bid}));
  QCOMPARE(exported(), batch("TTR,MTLD,MTLD_MA_Bid"));
}

// Sorted by a header, the rows move and the selection and the current row move with their texts:
// the row highlighted is still the text drawn. Sorted before its values are known, the table
// takes them into that order as they arrive.
void ResultsWindowTest::sortingKeepsTheSelectionWithItsText() {
  window_.reset();
  const QString few = QString::fromStdString(folder_->Write("few.txt", "a b c a b c d"));
  const QString many = QString::fromStdString(folder_->Write("many.txt", "a b c d e f g h i j"));
  const QString most =
      QString::fromStdString(folder_->Write("most.txt", "x y x y x y x y x y x y"));
  RunToDone({few, many, most}, QStringLiteral("2"));
  TfrmResults* window = Results();
  QVERIFY(window->Measuring());
  auto* view = FindControl<QTableView>(window, "TextTable");
  const ResultsTable& table = window->Table();
  const auto selectedPaths = [&] {
    QStringList paths;
    for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
      paths << table.Row(index.row()).path;
    }
    paths.sort();
    return paths;
  };
  view->selectRow(0);
  view->selectionModel()->select(table.index(1, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QCOMPARE(selectedPaths(), (QStringList{few, many}));
  QCOMPARE(table.Row(view->currentIndex().row()).path, few);

  // By types, none known yet: the measures then order the rows (10, 4 and 2 types).
  view->sortByColumn(ResultsTable::kTypes, Qt::DescendingOrder);
  QCOMPARE(table.Row(0).path, few);
  QTRY_VERIFY(!window->Measuring());
  QTRY_VERIFY(!window->Loading());
  QTRY_COMPARE((QStringList{table.Row(0).path, table.Row(1).path, table.Row(2).path}),
               (QStringList{many, few, most}));
  QCOMPARE(selectedPaths(), (QStringList{few, many}));
  QCOMPARE(table.Row(view->currentIndex().row()).path, few);

  for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
    view->sortByColumn(ResultsTable::kTokens, order);
    QCOMPARE(table.Row(0).path, order == Qt::DescendingOrder ? most : few);
    QCOMPARE(selectedPaths(), (QStringList{few, many}));
    QCOMPARE(table.Row(view->currentIndex().row()).path, few);
  }
  QCOMPARE(window->Plot().Texts().size(), std::size_t{2});
}

// A run with "Growth curve" checked: the Growth tab draws each selected text's curve where its
// types after each token put it (a text of all different words on the diagonal, one of 50
// words flat at 50 from its 50th token on), several in one picture, and exports what it shows;
// without the curve's report it says how to get one.
void ResultsWindowTest::growthTabDrawsEachTextsCurve() {
  // Words of letters alone (digits are no word characters in mode 0).
  const auto word = [](int k) {
    return QString(QChar(u'a' + k % 26)) + QChar(u'a' + k / 26 % 26) + QChar(u'a' + k / 676);
  };
  QString different;
  QString repeating;
  for (int k = 0; k < 2000; ++k) {
    different += word(k) + u' ';
    repeating += word(k % 50) + u' ';
  }
  const QString a =
      QString::fromStdString(folder_->Write("different.txt", different.toStdString()));
  const QString b =
      QString::fromStdString(folder_->Write("repeating.txt", repeating.toStdString()));
  CreateWindows();
  HlavniForm->SetDialogs(&dialogs_);
  HlavniForm->show();
  FindControl<QCheckBox>(HlavniForm, "ChGrowth")->setChecked(true);
  RunToDone({a, b}, QStringLiteral("10"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Loading());
  FindControl<QTableView>(window, "TextTable")->selectAll();
  GrowthPlot& growth = window->GrowthCurves();
  QCOMPARE(growth.Texts().size(), std::size_t{2});
  QVERIFY(growth.Message().isEmpty());
  const QSize size(600, 300);
  QImage image(size, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    growth.Paint(painter, image.rect());
  }
  const QRect area = GrowthPlot::PlotArea(image.rect());
  const GrowthPlot::View view = growth.CurrentView();
  const auto rowOf = [&](double types) {
    return area.top() + static_cast<int>((view.y1 - types) / (view.y1 - view.y0) * area.height());
  };
  const auto columnOf = [&](double token) {
    return area.left() + static_cast<int>((token - view.x0) / (view.x1 - view.x0) * area.width());
  };
  const auto colouredNear = [&](int x, int row) {
    for (int y = std::max(area.top(), row - 2); y <= std::min(area.bottom(), row + 2); ++y) {
      if (Coloured(image.pixel(x, y))) return true;
    }
    return false;
  };
  for (const double token : {300.0, 1000.0, 1700.0}) {
    const int x = columnOf(token);
    QVERIFY2(colouredNear(x, rowOf(token)),
             qPrintable(QStringLiteral("diagonal at %1").arg(token)));
    QVERIFY2(colouredNear(x, rowOf(50)), qPrintable(QStringLiteral("flat at %1").arg(token)));
    // Between the two curves, nothing.
    const auto [top, bottom] =
        ColouredRows(image, QRect(x, rowOf(token) + 4, 1, rowOf(50) - rowOf(token) - 8), x);
    QCOMPARE(top, -1);
  }
  // Exported while its tab is shown: the same picture.
  FindControl<QTabWidget>(window, "Views")->setCurrentWidget(&growth);
  const QString png = Folder() + "/growth.png";
  QVERIFY(window->ExportPlot(png, TfrmResults::PlotFormat::Png, size));
  QImage exported(png);
  QCOMPARE(exported.size(), size);
  QVERIFY(Coloured(exported.pixel(columnOf(1000), rowOf(1000))) ||
          colouredNear(columnOf(1000), rowOf(1000)));
  QCOMPARE(exported.convertToFormat(QImage::Format_RGB32), image);

  // A run without the curve: the tab says how to have one.
  FindControl<QCheckBox>(HlavniForm, "ChGrowth")->setChecked(false);
  QFile::remove(Folder() + "/different_10_LXGROWTH.txt");
  QFile::remove(Folder() + "/repeating_10_LXGROWTH.txt");
  window->ClearRuns();
  RunToDone({a}, QStringLiteral("10"));
  QTRY_VERIFY(!window->Loading());
  FindControl<QTableView>(window, "TextTable")->selectAll();
  QVERIFY(!QFile::exists(Folder() + "/different_10_LXGROWTH.txt"));
  QVERIFY2(growth.Message().startsWith(QStringLiteral("No growth curve")),
           qPrintable(growth.Message()));
}

// Another log base renames the log-based columns as --log-base does and computes their values
// again in it; the table exported then is the batch command's with that base, and a later run
// keeps the base chosen.
void ResultsWindowTest::logBaseRenamesAndRecomputesItsMeasures() {
  window_.reset();
  std::string words;
  for (int i = 0; i < 3000; ++i) words += std::string(1 + i * 7919 % 23, 'a' + i % 26) + ' ';
  const QString text = QString::fromStdString(folder_->Write("based.txt", words));
  RunToDone({text}, QStringLiteral("10"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Measuring());
  const auto exported = [&] {
    const QString tsv = Folder() + "/based.tsv";
    if (!window->ExportTable(tsv, u'\t')) return QString();
    QFile file(tsv);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  const auto batch = [&](const char* base) {
    const test::ProgramResult run = test::Batch(
        {"--quiet", "--measures", "--log-base", base, "--lag", "10", text.toStdString()});
    return QString::fromStdString(run.out).remove(QStringLiteral("Done!\n"));
  };
  QCOMPARE(exported(), batch("e"));
  const int maas = ResultsTable::kFirstMeasure + static_cast<int>(Measure::MaasA2);
  auto* choice = FindControl<QComboBox>(window, "LogBaseChoice");
  choice->setCurrentIndex(choice->findData(static_cast<int>(LogBase::Ten)));
  QCOMPARE(window->Table().headerData(maas, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("MaasA2_log10"));
  QTRY_VERIFY(!window->Measuring());
  QCOMPARE(exported(), batch("10"));
  window->ClearRuns();
  RunToDone({text}, QStringLiteral("10"));
  QTRY_VERIFY(!window->Measuring());
  QCOMPARE(exported(), batch("10"));
}

}  // namespace lexidrift

namespace lexidrift {

// Twelve texts selected: the readout beside the pointer names each of them without moving the
// layout (the plot keeps its height), stays within the plot, and the legend's tool tip names
// every text even where its line has room for a few.
void ResultsWindowTest::manyTextsKeepThePlotsSizeAndAllAreNamed() {
  const std::string folder = folder_->path().string();
  std::filesystem::create_directory(folder_->path() / "part1");
  QStringList paths;
  for (int i = 0; i < 12; ++i) {
    paths << QString::fromStdString(
        test::WriteReportSet(folder, "part1/chapter-with-a-long-name-" + std::to_string(i) + "_100",
                             kLag, SpikedTypes(), Ramp()));
  }
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  window_->OpenReports(paths);
  QTRY_VERIFY(!window_->Loading());
  DriftPlot& plot = window_->Plot();
  QCOMPARE(plot.Texts().size(), std::size_t{12});
  plot.repaint();
  const int height = plot.height();
  const QRect area = DriftPlot::PlotArea(plot.rect());
  const QLabel& box = plot.ReadoutBox();
  for (const QPoint& at : {area.center(), area.bottomRight() - QPoint(3, 3), area.topLeft()}) {
    QTest::mouseMove(&plot, at);
    QTRY_VERIFY(box.isVisible());
    QApplication::processEvents();
    QCOMPARE(plot.height(), height);
    QCOMPARE(plot.Readout().count(u'\n'), 11);
    QCOMPARE(box.text().count(u'\n'), 11);
    QVERIFY2(plot.rect().contains(box.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(box.x())
                                                                  .arg(box.y())
                                                                  .arg(box.width())
                                                                  .arg(box.height())));
    QVERIFY(!box.geometry().contains(at));
  }
  const QString tip = plot.ToolTipAt(QPoint(area.left() + 20, area.top() - 12));
  for (const QString& path : paths) {
    const QString base = path.left(path.size() - QStringLiteral("_LXTYPE.txt").size());
    QVERIFY2(tip.contains(QDir::toNativeSeparators(base)), qPrintable(tip));
  }
  QVERIFY(plot.ToolTipAt(area.center()).isEmpty());
  QTest::mouseMove(window_->findChild<QWidget*>("PlotHints"));
  QTRY_VERIFY(!box.isVisible());
}

}  // namespace lexidrift

namespace lexidrift {

// Scrolled right, the path column stays in view over the others, naming each row; every header
// says what its column holds, a measure's its formula and source; Tab moves on from the table
// instead of walking its cells; every button and check box has a mnemonic of its own.
void ResultsWindowTest::rowsAreToldApartAndTabLeavesTheTable() {
  const std::string folder = folder_->path().string();
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    paths << QString::fromStdString(test::WriteReportSet(
        folder, "text" + std::to_string(i) + "_100", kLag, SpikedTypes(), Ramp()));
  }
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  window_->OpenReports(paths);
  QTRY_VERIFY(!window_->Loading());
  auto* table = FindControl<QTableView>(window_.get(), "TextTable");
  auto* frozen = FindControl<QTableView>(window_.get(), "FrozenPath");
  table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  QVERIFY(table->horizontalScrollBar()->value() > table->columnWidth(ResultsTable::kPath));
  QVERIFY(frozen->isVisible());
  QCOMPARE(frozen->geometry().left(), table->verticalHeader()->width() + table->frameWidth());
  for (int row = 0; row < 3; ++row) {
    const QRect cell = frozen->visualRect(window_->Table().index(row, ResultsTable::kPath));
    QVERIFY(frozen->viewport()->rect().intersects(cell));
    const QModelIndex shown = frozen->indexAt(cell.center());
    QCOMPARE(shown.column(), int{ResultsTable::kPath});
    QCOMPARE(shown.data(Qt::ToolTipRole).toString(), window_->Table().Row(row).path);
  }
  QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
  for (const MeasureRow& row : kMeasures) {
    const QString tip = window_->Table()
                            .headerData(ResultsTable::kFirstMeasure + static_cast<int>(row.measure),
                                        Qt::Horizontal, Qt::ToolTipRole)
                            .toString();
    QVERIFY2(tip.contains(QString::fromUtf8(row.formula.data(), qsizetype(row.formula.size()))) &&
                 tip.contains(QString::fromUtf8(row.source.data(), qsizetype(row.source.size()))),
             qPrintable(tip));
  }
  table->setFocus();
  QTRY_VERIFY(table->hasFocus());
  QTest::keyClick(table, Qt::Key_Tab);
  QTRY_VERIFY(!table->hasFocus());
  QVERIFY(QApplication::focusWidget() != frozen);
  QString letters;
  for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    const qsizetype amp = button->text().indexOf(u'&');
    QVERIFY2(amp >= 0 && amp + 1 < button->text().size(), qPrintable(button->text()));
    const QChar letter = button->text()[amp + 1].toLower();
    QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
    letters += letter;
  }
}

}  // namespace lexidrift

namespace lexidrift {

// A run that fails on its second text shows the first in the results window, with the error
// that stopped it above the table.
void ResultsWindowTest::aFailedRunShowsTheTextsDoneAndWhy() {
  const QString a =
      QString::fromStdString(folder_->Write("a.txt", "one two three four five six\n"));
  const QString b = QString::fromStdString(folder_->Write("b.txt", "seven eight nine ten\n"));
  // A folder where the second text's last report should go.
  std::filesystem::create_directory(folder_->path() / "b_2_LXHAPX.txt");
  CreateWindows();
  HlavniForm->SetDialogs(&dialogs_);
  HlavniForm->show();
  FindControl<QPlainTextEdit>(HlavniForm, "JmenoZpracovavany")->setPlainText(a + "\n" + b);
  FindControl<LagSizeEdit>(HlavniForm, "VelikostLagu")->SetText(QStringLiteral("2"));
  HlavniForm->ProcessClick();
  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QVERIFY(dialogs_.boxes[0].error);
  const QString error = dialogs_.boxes[0].text;
  QVERIFY2(error.contains("b_2_LXHAPX.txt"), qPrintable(error));
  TfrmResults* results = Results();
  QVERIFY(results && results->isVisible());
  QCOMPARE(results->Table().rowCount(), 1);
  QCOMPARE(results->Table().Row(0).path, a);
  QVERIFY2(results->Notes().contains(error) && results->Notes().contains("after 1 text"),
           qPrintable(results->Notes()));
  QVERIFY(FindControl<QLabel>(results, "RunNotes")->isVisible());
  QTRY_VERIFY(results->Table().Row(0).reports);
  QCOMPARE(results->Plot().Texts().size(), std::size_t{1});
}

// A text read as UTF-8 whose bytes are windows-1252 says, in its row and above the table, how
// many bytes were replaced and that --ansi-codepage reads it; a well-formed text says nothing.
void ResultsWindowTest::replacedBytesAreNamedInTheirRow() {
  // "café naïve déjà" in windows-1252: four bytes that are no UTF-8, each alone.
  std::string legacy;
  for (int i = 0; i < 20; ++i) legacy += "caf\xE9 na\xEFve d\xE9j\xE0 vu\n";
  const QString old = QString::fromStdString(folder_->Write("old.txt", legacy));
  const QString good = QString::fromStdString(
      folder_->Write("good.txt", "caf\xC3\xA9 na\xC3\xAFve d\xC3\xA9j\xC3\xA0 vu\n"));
  RunToDone({old, good}, QStringLiteral("2"));
  TfrmResults* results = Results();
  QTRY_VERIFY(!results->Measuring());
  const ResultsTable& table = results->Table();
  QCOMPARE(table.Row(0).replacedBytes, std::uint64_t{80});
  QCOMPARE(table.Row(1).replacedBytes, std::uint64_t{0});
  const QString tip = table.data(table.index(0, ResultsTable::kPath), Qt::ToolTipRole).toString();
  QVERIFY2(tip.contains("80 bytes of ill-formed UTF-8") && tip.contains("--ansi-codepage"),
           qPrintable(tip));
  QVERIFY(!table.data(table.index(1, ResultsTable::kPath), Qt::ToolTipRole)
               .toString()
               .contains("ill-formed"));
  QVERIFY(!table.data(table.index(0, ResultsTable::kPath), Qt::DecorationRole).isNull());
  auto* view = FindControl<QTableView>(results, "TextTable");
  view->selectRow(0);
  QTRY_VERIFY2(results->Notes().contains("old.txt: 80 bytes"), qPrintable(results->Notes()));
  view->selectRow(1);
  QTRY_VERIFY(results->Notes().isEmpty());
}

void ResultsWindowTest::replacedBytesCountMaximalSubparts_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<qulonglong>("replaced");
  QTest::newRow("well-formed") << QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << 0ULL;
  QTest::newRow("lone high bytes") << QByteArray("caf\xE9 \xFF\xC0") << 3ULL;
  QTest::newRow("a cut sequence") << QByteArray("\xE2\x82 x") << 2ULL;
  QTest::newRow("cut by the end") << QByteArray("x\xF0\x9F\x98") << 3ULL;
  QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << 3ULL;
  QTest::newRow("overlong") << QByteArray("\xE0\x80\xAF") << 3ULL;
  QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xE9") << 0ULL;
  QTest::newRow("UTF-16 mark") << QByteArray(
                                      "\xFF\xFE"
                                      "a\0\xE9\0",
                                      6)
                               << 0ULL;
}

// Each maximal ill-formed subpart is one replacement of its bytes, in memory and in a file, also
// where a sequence straddles two of the pieces the file is read in.
void ResultsWindowTest::replacedBytesCountMaximalSubparts() {
  QFETCH(QByteArray, bytes);
  QFETCH(qulonglong, replaced);
  QCOMPARE(ReplacedUtf8Bytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
           std::uint64_t{replaced});
  if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE")) return;
  for (const qsizetype before : {0, (1 << 20) - 1, (1 << 20) - 2}) {
    const std::string path = folder_->Write(
        "t.txt", std::string(std::size_t(before), 'a') + bytes.toStdString() + "\xE9");
    QCOMPARE(ReplacedUtf8Bytes(path), std::optional<std::uint64_t>(replaced + 1));
  }
  QCOMPARE(ReplacedUtf8Bytes(folder_->path().string() + "/missing.txt"), std::nullopt);
}

// Three texts selected: their distributions are all drawn, each as a line in its colour, and
// the box under the pointer gives k and each text's windows with it.
void ResultsWindowTest::distributionsOfAllSelectedAreOverlaidAndRead() {
  QStringList paths;
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Text i: 40 + i types in every window but the spike, 30 + 2 i in a thousand of them.
    std::vector<std::uint32_t> types(kTrials, 40 + i);
    std::fill(types.begin(), types.begin() + 1000, 30 + 2 * i);
    paths << QString::fromStdString(test::WriteReportSet(
        folder_->path().string(), "d" + std::to_string(i) + "_100", kLag, types, Ramp()));
  }
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  window_->OpenReports(paths);
  QTRY_VERIFY(!window_->Loading());
  auto* views = FindControl<QTabWidget>(window_.get(), "Views");
  auto* chart = FindControl<DistributionChart>(window_.get(), "DistributionChart");
  views->setCurrentWidget(chart);
  QTRY_COMPARE(chart->Texts().size(), std::size_t{3});
  const QImage image = chart->grab().toImage();
  for (const PlottedText& text : chart->Texts()) {
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
      for (int x = 0; x < image.width() / 2 && !found; ++x) {
        found = QColor(image.pixel(x, y)) == text.typeColor;
      }
    }
    QVERIFY2(found, qPrintable(text.name));
  }
  // Across the types' chart until the pointer is over k = 41: text 1's value, and text 0's 40
  // types are not there.
  QStringList lines;
  for (int x = 0; x < chart->width() / 2; ++x) {
    const QString readout = chart->ReadoutAt(QPoint(x, chart->height() / 2));
    if (readout.startsWith(QStringLiteral("k = 41 types"))) {
      lines = readout.split(u'\n');
      break;
    }
  }
  QCOMPARE(lines.size(), 4);
  QVERIFY2(lines[1].startsWith("d0_100: 0 of 20,000"), qPrintable(lines[1]));
  QVERIFY2(lines[2].contains(": 19,000 of 20,000 windows (95.00%)"), qPrintable(lines[2]));
  QVERIFY2(lines[3].contains(": 0 of 20,000"), qPrintable(lines[3]));
  QVERIFY(chart->ReadoutAt(QPoint(2, 2)).isEmpty());
}

// Export saves the tab shown, at the size given in the save dialog: the distributions' PNG is
// the chart painted at that size, and an SVG of the drift plot has it too.
void ResultsWindowTest::exportSavesTheShownTabAtTheSizeChosen() {
  OpenSpikedSet();
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  auto* views = FindControl<QTabWidget>(window_.get(), "Views");
  auto* chart = FindControl<DistributionChart>(window_.get(), "DistributionChart");
  views->setCurrentWidget(chart);
  const auto exportAs = [&](const QString& name, const QString& action, QSize size) {
    dialogs_.nextFiles = QStringList{Folder() + "/" + name};
    dialogs_.inspectFileDialog = [size](QFileDialog& dialog) {
      auto* width = dialog.findChild<QSpinBox*>("ExportWidth");
      auto* height = dialog.findChild<QSpinBox*>("ExportHeight");
      QVERIFY(width && height);
      QVERIFY(width->value() > 100 && height->value() > 100);  // the tab's size at first
      width->setValue(size.width());
      height->setValue(size.height());
    };
    QMenu* menu = FindControl<QPushButton>(window_.get(), "ExportButton")->menu();
    for (QAction* item : menu->actions()) {
      if (item->text() == action) item->trigger();
    }
  };
  exportAs("chart.png", "Shown tab as &PNG...", QSize(640, 360));
  const QImage saved(Folder() + "/chart.png");
  QCOMPARE(saved.size(), QSize(640, 360));
  QImage expected(QSize(640, 360), QImage::Format_RGB32);
  {
    QPainter painter(&expected);
    painter.setFont(window_->font());
    chart->Paint(painter, expected.rect());
  }
  QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), expected);

  views->setCurrentWidget(&window_->Plot());
  exportAs("plot.svg", "Shown tab as &SVG...", QSize(1500, 500));
  QFile svg(Folder() + "/plot.svg");
  QVERIFY(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  while (!xml.atEnd() &&
         !(xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"svg")) {
  }
  QVERIFY2(xml.attributes().value("viewBox").toString().contains("1500 500"),
           qPrintable(xml.attributes().value("viewBox").toString()));
}

// The empty window says how to get texts; a text shorter than L says why it has no plot.
void ResultsWindowTest::saysWhyThereIsNothingToDraw() {
  DriftPlot& plot = window_->Plot();
  QVERIFY2(plot.Instead().startsWith("No texts yet"), qPrintable(plot.Instead()));
  const std::string path =
      test::WriteReportSet(folder_->path().string(), "short_100", kLag, {}, {});
  window_->OpenReports({QString::fromStdString(path)});
  QTRY_VERIFY(!window_->Loading());
  QVERIFY(window_->Table().Row(0).reports);
  QVERIFY2(plot.Instead().contains("fewer words than L = 100"), qPrintable(plot.Instead()));
}

}  // namespace lexidrift

namespace lexidrift {

// Each run adds its rows, named by the run column; sets opened join the opened run of their L,
// that of their reports where the name says otherwise. Clear drops one run's rows or all, with
// the values the plots kept of them.
void ResultsWindowTest::runsAreAddedAndCleared() {
  window_.reset();
  const std::string folder = folder_->path().string();
  const QString text = QString::fromStdString(folder_->Write("run.txt", DriftingText()));
  RunToDone({text}, QStringLiteral("50"));
  TfrmResults* window = Results();
  // Named _200 but of L = 7: it joins the opened run of L = 7 once read.
  const std::vector<std::uint32_t> sevens(300, 5);
  const QStringList opened = {
      QString::fromStdString(
          test::WriteReportSet(folder, "spiked_100", kLag, SpikedTypes(), Ramp())),
      QString::fromStdString(test::WriteReportSet(folder, "misnamed_200", 7, sevens, sevens))};
  window->OpenReports(opened);
  QTRY_VERIFY(!window->Loading());
  RunToDone({text}, QStringLiteral("60"));
  QTRY_VERIFY(!window->Loading());
  const ResultsTable& table = window->Table();
  const QStringList expected = {"1: L 50, mode 0, case-sensitive", "2: opened, L 100",
                                "4: opened, L 7", "5: L 60, mode 0, case-sensitive"};
  QCOMPARE(table.rowCount(), 4);
  for (int row = 0; row < table.rowCount(); ++row) {
    QCOMPARE(Cell(row, ResultsTable::kRun), expected[row]);
    QVERIFY(table.Row(row).reports);
  }
  // Run 3 (opened, L 200 as named) went when its one set turned out to be of L = 7.
  QStringList listed;
  for (const ShownRun& run : table.Runs().Runs()) listed << run.Label();
  QCOMPARE(listed, expected);
  QCOMPARE(table.headerData(ResultsTable::kRun, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("run"));

  // The Clear menu names every run; one run's entry drops its rows alone.
  auto* menu = window->findChild<QMenu*>("ClearMenu");
  QVERIFY(menu);
  const auto trigger = [&](const QString& entry) {
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
      if (action->text().remove(u'&') == entry) return action->trigger(), true;
    }
    return false;
  };
  QVERIFY(trigger(QStringLiteral("Run 2: opened, L 100")));
  QCOMPARE(table.rowCount(), 3);
  QCOMPARE(Cell(1, ResultsTable::kRun), expected[2]);
  QTRY_VERIFY(!window->Measuring());

  // Every run: no row, no plot, nothing kept of the reports' values, and numbers go on.
  auto* tableView = FindControl<QTableView>(window, "TextTable");
  tableView->selectAll();
  DriftPlot& plot = window->Plot();
  QCOMPARE(plot.Texts().size(), std::size_t{3});
  plot.SetView({1000, 1100, 0, 1});  // single windows: their values read back and kept
  (void)Render(plot, QSize(600, 300));
  QVERIFY(SeriesSummary::KeptValueBytes() > 0);
  QVERIFY(SeriesSummary::KeptValueBytes() <= SeriesSummary::kValuesBudget);
  QVERIFY(trigger(QStringLiteral("Every run")));
  QCOMPARE(table.rowCount(), 0);
  QVERIFY(table.Runs().Runs().empty());
  QVERIFY(plot.Texts().empty());
  QCOMPARE(SeriesSummary::KeptValueBytes(), std::uint64_t{0});
  QVERIFY(plot.Instead().startsWith(QStringLiteral("No texts yet")));
  RunToDone({text}, QStringLiteral("50"));
  QCOMPARE(Cell(0, ResultsTable::kRun), QStringLiteral("6: L 50, mode 0, case-sensitive"));
  QCOMPARE(table.rowCount(), 1);

  // Cleared while its reports load and its measures are computed: nothing of it comes back.
  window->OpenReports(opened);
  RunToDone({text}, QStringLiteral("70"));
  window->ClearRuns();
  QTRY_VERIFY(!window->Loading() && !window->Measuring());
  QTest::qWait(100);
  QCOMPARE(table.rowCount(), 0);
}

// The drifting text at L = 50 and at L = 100: two rows, drawn over each other in the text's
// colour, the first run's line solid and the second's dotted, the legend and the readout naming
// the runs; the comparison gives each run's MATTR and MTLD as the batch command computes them,
// and their difference (none for MTLD, which L does not change); the CSV export names the run of
// each row.
void ResultsWindowTest::twoRunsOfADriftingTextSideBySide() {
  window_.reset();
  const QString text = QString::fromStdString(folder_->Write("drift.txt", DriftingText()));
  RunToDone({text}, QStringLiteral("50"));
  RunToDone({text}, QStringLiteral("100"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Loading());
  QTRY_VERIFY(!window->Measuring());
  const ResultsTable& table = window->Table();
  QCOMPARE(table.rowCount(), 2);
  QCOMPARE(Cell(0, ResultsTable::kRun), QStringLiteral("1: L 50, mode 0, case-sensitive"));
  QCOMPARE(Cell(1, ResultsTable::kRun), QStringLiteral("2: L 100, mode 0, case-sensitive"));
  QCOMPARE(Cell(0, ResultsTable::kTrials), QStringLiteral("7951"));
  // The comparison has the run before against the new one, in MATTR.
  QCOMPARE(FindControl<QComboBox>(window, "CompareFirst")->currentData().toInt(), 1);
  QCOMPARE(FindControl<QComboBox>(window, "CompareSecond")->currentData().toInt(), 2);
  QCOMPARE(FindControl<QComboBox>(window, "CompareColumn")->currentText(), QStringLiteral("MATTR"));
  QCOMPARE(Cell(1, ResultsTable::kTrials), QStringLiteral("7901"));

  // The new run's text is drawn with the same text of the run before.
  DriftPlot& plot = window->Plot();
  QCOMPARE(plot.Texts().size(), std::size_t{2});
  const PlottedText& first = plot.Texts()[0];
  const PlottedText& second = plot.Texts()[1];
  QCOMPARE(first.reports->lagSize, 50u);
  QCOMPARE(second.reports->lagSize, 100u);
  QCOMPARE(first.typeColor, second.typeColor);
  QVERIFY(first.runStyle != second.runStyle);

  // By pixels: in each column the line of a run's means lies at the row of its mean, solid for
  // the first run, dotted (a pixel of every three along it) for the second.
  FindControl<QCheckBox>(window, "ShowHapaxes")->setChecked(false);
  const QImage image = Render(plot, QSize(700, 320));
  const QRect area = DriftPlot::PlotArea(image.rect());
  const DriftPlot::View view = plot.CurrentView();
  const plot::ValueScale y{area, view.y0, view.y1};
  const QRgb line = first.typeColor.darker(125).rgb();
  const auto meanRows = [&](const PlottedText& drawn) {
    const double lag = drawn.reports->lagSize;
    const SeriesColumns columns =
        drawn.reports->typeSeries.Columns(view.x0 - lag, view.x1 - lag, area.width());
    std::vector<int> rows;
    for (const SeriesColumn& column : columns.columns) {
      rows.push_back(column.Empty() ? -1 : static_cast<int>(std::floor(y(column.mean / lag))));
    }
    return rows;
  };
  const std::vector<int> rows50 = meanRows(first);
  const std::vector<int> rows100 = meanRows(second);
  const int mattr50 = static_cast<int>(std::floor(y(*first.reports->Mattr())));
  const int mattr100 = static_cast<int>(std::floor(y(*second.reports->Mattr())));
  const auto lineNear = [&](int x, int row) {
    for (int r = std::max(row - 1, area.top()); r <= std::min(row + 1, area.bottom()); ++r) {
      if (image.pixel(x, r) == line) return true;
    }
    return false;
  };
  int columns = 0;
  int hits50 = 0;
  int hits100 = 0;
  for (int c = 0; c < area.width(); ++c) {
    const int a = rows50[static_cast<std::size_t>(c)];
    const int b = rows100[static_cast<std::size_t>(c)];
    // Columns where the two lines, or a line and a mean's, come near each other tell nothing.
    if (a < 0 || b < 0 || std::abs(a - b) < 4) continue;
    if (std::min({std::abs(a - mattr50), std::abs(a - mattr100), std::abs(b - mattr50),
                  std::abs(b - mattr100)}) < 3) {
      continue;
    }
    ++columns;
    hits50 += lineNear(area.left() + c, a) ? 1 : 0;
    hits100 += lineNear(area.left() + c, b) ? 1 : 0;
  }
  QVERIFY2(columns > area.width() / 2, qPrintable(QString::number(columns)));
  QVERIFY2(hits50 * 100 >= columns * 95,
           qPrintable(QStringLiteral("%1 of %2").arg(hits50).arg(columns)));
  QVERIFY2(hits100 * 100 <= columns * 80 && hits100 * 100 >= columns * 15,
           qPrintable(QStringLiteral("%1 of %2").arg(hits100).arg(columns)));
  // The low stretch: L = 50 sees about twice the share of types L = 100 does.
  const int low =
      area.left() + static_cast<int>((4000 - view.x0) / (view.x1 - view.x0) * area.width());
  QVERIFY(rows50[static_cast<std::size_t>(low - area.left())] <
          rows100[static_cast<std::size_t>(low - area.left())] - 20);

  // The legend's tool tip and the readout name each run.
  const QString label50 = QStringLiteral("[1: L 50, mode 0, case-sensitive]");
  const QString label100 = QStringLiteral("[2: L 100, mode 0, case-sensitive]");
  plot.repaint();
  const QRect shown = DriftPlot::PlotArea(plot.rect());
  const QString tip = plot.ToolTipAt(QPoint(shown.left() + 20, shown.top() - 12));
  QVERIFY2(tip.contains(label50) && tip.contains(label100), qPrintable(tip));
  // The move sent to the plot itself (Qt Test's pointer may be where it was).
  QMouseEvent move(QEvent::MouseMove, QPointF(shown.center()),
                   QPointF(plot.mapToGlobal(shown.center())), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&plot, &move);
  QVERIFY2(plot.Readout().contains(label50) && plot.Readout().contains(label100),
           qPrintable(plot.Readout()));
  // The distributions overlay the two runs' lines the same way, their readout naming the runs.
  auto* distributions = window->findChild<DistributionChart*>("DistributionChart");
  QVERIFY(distributions);
  FindControl<QTabWidget>(window, "Views")->setCurrentWidget(distributions);
  QCOMPARE(distributions->Texts().size(), std::size_t{2});
  QVERIFY(distributions->Texts()[0].runStyle != distributions->Texts()[1].runStyle);
  const QString counts =
      distributions->ReadoutAt(QPoint(distributions->width() / 4, distributions->height() / 2));
  QVERIFY2(counts.contains(label50) && counts.contains(label100), qPrintable(counts));

  // The comparison: a row for the text, each run's value as the batch command gives it at its
  // L, and the second less the first.
  const auto batchValue = [&](const char* lag, const char* name) {
    const test::ProgramResult run = test::Batch(
        {"--quiet", std::string("--measures=") + name, "--lag", lag, text.toStdString()});
    const QStringList lines = QString::fromStdString(run.out).split(u'\n');
    return lines.size() > 1 ? lines[1].split(u'\t').last().toDouble() : -1.0;
  };
  for (const auto& [measure, name] :
       {std::pair{Measure::MATTR, "MATTR"}, std::pair{Measure::MTLD, "MTLD"}}) {
    const int column = ResultsTable::kFirstMeasure + static_cast<int>(measure);
    window->Compare(1, 2, column);
    QTRY_VERIFY(!window->Measuring());
    const RunComparison& comparison = window->Comparison();
    QTRY_COMPARE(comparison.rowCount(), 1);
    QTRY_VERIFY(comparison.Texts()[0].difference.has_value());
    const ComparedText& compared = comparison.Texts()[0];
    QCOMPARE(comparison.Name(0), text);
    const double at50 = batchValue("50", name);
    const double at100 = batchValue("100", name);
    QCOMPARE(*compared.first, at50);
    QCOMPARE(*compared.second, at100);
    QCOMPARE(*compared.difference, at100 - at50);
    // MATTR depends on L; MTLD, of the whole text, does not.
    QCOMPARE(*compared.difference != 0, measure == Measure::MATTR);
    const auto header = [&](int section, int role) {
      return comparison.headerData(section, Qt::Horizontal, role).toString();
    };
    QCOMPARE(header(RunComparison::kFirst, Qt::DisplayRole),
             QStringLiteral("%1 (run 1)").arg(QLatin1String(name)));
    QCOMPARE(header(RunComparison::kDifference, Qt::DisplayRole),
             QStringLiteral("difference (2 - 1)"));
    QCOMPARE(header(RunComparison::kSecond, Qt::ToolTipRole),
             QStringLiteral("%1 of run 2: L 100, mode 0, case-sensitive").arg(QLatin1String(name)));
    QCOMPARE(comparison.data(comparison.index(0, RunComparison::kDifference), Qt::ToolTipRole)
                 .toString(),
             ResultsTable::ExactValue(at100 - at50));
    // Exported, the comparison gives the values in full.
    const QString comparedCsv = Folder() + "/compared.csv";
    QVERIFY(window->ExportComparison(comparedCsv));
    QFile exported(comparedCsv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(exported.readAll()),
        QStringLiteral("path,%1_run1,%1_run2,difference\n%2,%3,%4,%5\n")
            .arg(QLatin1String(name), ResultsTable::CsvField(text), ResultsTable::ExactValue(at50),
                 ResultsTable::ExactValue(at100), ResultsTable::ExactValue(at100 - at50)));
  }

  // Its tab exported as a picture: the comparison as shown, its text drawn.
  auto* page = window->findChild<QWidget*>("ComparisonPage");
  QVERIFY(page);
  FindControl<QTabWidget>(window, "Views")->setCurrentWidget(page);
  const QString png = Folder() + "/compared.png";
  QVERIFY(window->ExportPlot(png, TfrmResults::PlotFormat::Png, page->size()));
  const QImage picture(png);
  QCOMPARE(picture.size(), page->size());
  int dark = 0;
  for (int py = 0; py < picture.height(); ++py) {
    for (int px = 0; px < picture.width(); ++px) dark += qGray(picture.pixel(px, py)) < 80 ? 1 : 0;
  }
  QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
  QVERIFY(picture.convertToFormat(QImage::Format_RGB32) != Render(plot, page->size()));

  // Exported as CSV, each row says its run and the run's settings.
  const QString csv = Folder() + "/runs.csv";
  QVERIFY(window->ExportTable(csv, u','));
  QFile file(csv);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  QVERIFY(lines[0].endsWith(QStringLiteral(",run,L,mode,case")));
  QVERIFY2(lines[1].endsWith(QStringLiteral(",1,50,0,sensitive")), qPrintable(lines[1]));
  QVERIFY2(lines[2].endsWith(QStringLiteral(",2,100,0,sensitive")), qPrintable(lines[2]));
}

}  // namespace lexidrift

namespace lexidrift {

void ResultsWindowTest::plotsZoomAndPanAlike_data() {
  QTest::addColumn<bool>("growth");
  QTest::newRow("drift plot") << false;
  QTest::newRow("growth curves") << true;
}

// The drift plot and the growth tab move alike: the wheel zooms across around the word under the
// pointer, a box dragged with the left button becomes the view, the right button drags the view
// along, a double click shows all again.
void ResultsWindowTest::plotsZoomAndPanAlike() {
  QFETCH(bool, growth);
  // The spiked set with a growth curve beside it: a type more every other token.
  std::string curve;
  for (std::uint64_t token = 1; token <= kTrials + kLag - 1; ++token) {
    curve += std::to_string((token + 1) / 2) + "\r\n";
  }
  folder_->Write("spiked_100_LXGROWTH.txt", curve);
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  OpenSpikedSet();
  QWidget* widget = growth ? static_cast<QWidget*>(&window_->GrowthCurves()) : &window_->Plot();
  FindControl<QTabWidget>(window_.get(), "Views")->setCurrentWidget(widget);
  QCOMPARE(window_->GrowthCurves().Texts().size(), std::size_t{1});
  const auto view = [&] {
    return growth ? window_->GrowthCurves().CurrentView() : window_->Plot().CurrentView();
  };
  const QRect area = DriftPlot::PlotArea(widget->rect());
  const auto xAt = [&](const PlotView& v, int pixel) {
    return v.x0 + (pixel - area.left()) * (v.x1 - v.x0) / area.width();
  };
  const auto yAt = [&](const PlotView& v, int pixel) {
    return v.y1 - (pixel - area.top()) * (v.y1 - v.y0) / area.height();
  };
  const auto near = [](double a, double b, double span) { return std::abs(a - b) <= span * 1e-9; };
  const PlotView full = view();

  // A notch of the wheel: the span over 1.25, the word under the pointer where it was.
  const QPoint at(area.left() + area.width() / 3, area.center().y());
  const double under = xAt(full, at.x());
  QWheelEvent wheel(at, widget->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  const PlotView zoomed = view();
  const double span = full.x1 - full.x0;
  QVERIFY(near(zoomed.x1 - zoomed.x0, span / 1.25, span));
  QVERIFY(near(xAt(zoomed, at.x()), under, span));

  // The mouse's events sent to the plot itself (Qt Test keeps a pointer state across tests).
  const auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint point) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  // A box from a third to a half of the plot across, a quarter to three quarters up.
  const QPoint from(area.left() + area.width() / 3, area.top() + area.height() / 4);
  const QPoint to(area.left() + area.width() / 2, area.top() + area.height() * 3 / 4);
  send(QEvent::MouseButtonPress, Qt::LeftButton, from);
  send(QEvent::MouseMove, Qt::LeftButton, to);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, to);
  const PlotView boxed = view();
  QVERIFY(near(boxed.x0, xAt(zoomed, from.x()), span));
  QVERIFY(near(boxed.x1, xAt(zoomed, to.x() + 1), span));
  QVERIFY(near(boxed.y0, yAt(zoomed, to.y() + 1), zoomed.y1 - zoomed.y0));
  QVERIFY(near(boxed.y1, yAt(zoomed, from.y()), zoomed.y1 - zoomed.y0));

  // Dragged 40 pixels to the right with the right button: the view goes 40 pixels' worth left.
  const QPoint grab = area.center();
  send(QEvent::MouseButtonPress, Qt::RightButton, grab);
  send(QEvent::MouseMove, Qt::RightButton, grab + QPoint(40, 0));
  send(QEvent::MouseButtonRelease, Qt::RightButton, grab + QPoint(40, 0));
  const PlotView panned = view();
  const double boxSpan = boxed.x1 - boxed.x0;
  QVERIFY(near(panned.x0, boxed.x0 - 40 * boxSpan / area.width(), boxSpan));
  QVERIFY(near(panned.x1 - panned.x0, boxSpan, boxSpan));
  QVERIFY(near(panned.y0, boxed.y0, 1) && near(panned.y1, boxed.y1, 1));

  send(QEvent::MouseButtonDblClick, Qt::LeftButton, grab);
  const PlotView all = view();
  QVERIFY(near(all.x0, full.x0, span) && near(all.x1, full.x1, span));
  QVERIFY(near(all.y0, full.y0, 1) && near(all.y1, full.y1, 1));
}

}  // namespace lexidrift

namespace lexidrift {

// Two texts of one run whose names differ only in their last four characters write the same
// reports, the later's: the earlier keeps its figures and draws nothing, saying why.
void ResultsWindowTest::reportsReplacedWithinARunAreNotDrawnForTheEarlierText() {
  window_.reset();
  const QString first = QString::fromStdString(folder_->Write("ca01", "a a a a"));
  const QString second = QString::fromStdString(folder_->Write("ca02", "a b c d e f g"));
  RunToDone({first, second}, QStringLiteral("2"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Loading());
  QTRY_VERIFY(!window->Measuring());
  const ResultsTable& table = window->Table();
  QCOMPARE(table.rowCount(), 2);
  const int earlier = table.Row(0).file == first.toStdString() ? 0 : 1;
  const TextResult& replaced = table.Row(earlier);
  const TextResult& kept = table.Row(1 - earlier);
  QVERIFY(!replaced.reports && replaced.reportsReplaced);
  QVERIFY2(replaced.problem.contains(QStringLiteral("replaced by those of")) &&
               replaced.problem.contains(second),
           qPrintable(replaced.problem));
  QVERIFY(replaced.measures);
  QCOMPARE(replaced.measures->types, std::uint64_t{1});  // its own text's, not the later one's
  QTRY_VERIFY(kept.reports);
  QVERIFY(!kept.reportsReplaced);
  const SeriesSummary& series = kept.reports->typeSeries;
  const std::span<const std::uint32_t> values = series.Values(0, series.Count());
  QCOMPARE(std::vector<std::uint32_t>(values.begin(), values.end()),
           std::vector<std::uint32_t>(6, 2));
}

// A later run that writes the reports of an earlier row again (the same text and L in another
// mode) takes that row's drift: the row keeps its figures and says why it draws nothing, and its
// values are never read back from the new reports. A set whose reports change on disk behind the
// window is not drawn at a zoom that reads them back, and says so.
void ResultsWindowTest::reportsWrittenAgainAreNotReadBack() {
  window_.reset();
  const QString text = QString::fromStdString(folder_->Write("again.txt", DriftingText()));
  RunToDone({text}, QStringLiteral("50"));
  TfrmResults* window = Results();
  QTRY_VERIFY(!window->Loading());
  FindControl<QComboBox>(HlavniForm, "InputDruh")->setCurrentIndex(3);
  RunToDone({text}, QStringLiteral("50"));
  QTRY_VERIFY(!window->Loading());
  QTRY_VERIFY(!window->Measuring());
  const ResultsTable& table = window->Table();
  QCOMPARE(table.rowCount(), 2);
  QVERIFY(!table.Row(0).reports && table.Row(0).reportsReplaced);
  QVERIFY2(table.Row(0).problem.contains(QStringLiteral("written again by run 2")),
           qPrintable(table.Row(0).problem));
  QVERIFY(table.Row(0).measures);  // its figures, from its own text and settings, stay
  // Each run's measures are computed in its own mode (mode 3 joins the words a line break
  // parts): its tokens and types are the batch command's in that mode.
  for (const auto& [row, mode] : {std::pair{0, "0"}, std::pair{1, "3"}}) {
    const test::ProgramResult batch = test::Batch(
        {"--quiet", "--measures=TTR", "--mode", mode, "--lag", "50", text.toStdString()});
    const QStringList fields = QString::fromStdString(batch.out).split(u'\n').value(1).split(u'\t');
    QCOMPARE(fields.size(), 4);
    QCOMPARE(Cell(row, ResultsTable::kTokens), fields[1]);
    QCOMPARE(Cell(row, ResultsTable::kTypes), fields[2]);
  }
  QCOMPARE(Cell(0, ResultsTable::kTokens), QStringLiteral("8000"));
  QVERIFY(Cell(1, ResultsTable::kTokens) != Cell(0, ResultsTable::kTokens));
  QVERIFY(table.Row(1).reports);
  QCOMPARE(window->Plot().Texts().size(), std::size_t{1});
  QCOMPARE(window->Plot().Texts()[0].reports, table.Row(1).reports);

  // The words of a window of the later run, then its type series changed on disk: the steps say
  // the report changed instead of reading it back.
  WindowWordsView& words = window->WordsView();
  words.ShowWindow(table.Row(1), AnsiCodepage(), 100);
  QTRY_VERIFY(!words.Reading());
  QVERIFY2(words.Note().isEmpty(), qPrintable(words.Note()));
  QCOMPARE(words.SeriesCounts().types, words.ShownCounts().types);
  folder_->Write("again_50_LXTYPE.txt", test::SeriesText(std::vector<std::uint32_t>(9000, 1)));
  table.Row(1).reports->typeSeries.ReleaseValues();
  for (const auto step : {&WindowWordsView::NextWindowClick, &WindowWordsView::NextMinimumClick}) {
    (words.*step)();
    QVERIFY2(words.Note().contains(QStringLiteral("changed since it was read")),
             qPrintable(words.Note()));
  }

  // Opened from disk, then its type series written again with other values behind the window.
  const std::string folder = folder_->path().string();
  const std::string path = test::WriteReportSet(folder, "behind_100", kLag, SpikedTypes(), Ramp());
  window->ClearRuns();
  window->OpenReports({QString::fromStdString(path)});
  QTRY_VERIFY(!window->Loading());
  std::vector<std::uint32_t> other = SpikedTypes();
  std::reverse(other.begin(), other.end());
  other.push_back(0);  // a line more: the file's size differs
  folder_->Write("behind_100_LXTYPE.txt", test::SeriesText(other));
  DriftPlot& plot = window->Plot();
  FindControl<QCheckBox>(window, "ShowHapaxes")->setChecked(false);
  // Single windows around the dip, read back from the report (the values kept for the view
  // given back, as once the budget is spent).
  plot.SetView({12395, 12495, 0, 1});
  plot.Texts()[0].reports->typeSeries.ReleaseValues();
  const QImage image = Render(plot, QSize(600, 300));
  const QRect area = DriftPlot::PlotArea(image.rect());
  // Nothing in the text's colour but its MATTR's line, which its distribution gives.
  const plot::ValueScale y{area, 0, 1};
  const int mattr = static_cast<int>(std::floor(y(*plot.Texts()[0].reports->Mattr())));
  int blue = 0;
  for (int py = area.top(); py <= area.bottom(); ++py) {
    if (std::abs(py - mattr) <= 1) continue;
    for (int px = area.left(); px <= area.right(); ++px) {
      const QColor color(image.pixel(px, py));
      blue += color.blue() > color.red() + 60 ? 1 : 0;
    }
  }
  QCOMPARE(blue, 0);
  plot.repaint();  // the readout reads the view last painted
  const QPoint middle = DriftPlot::PlotArea(plot.rect()).center();
  QMouseEvent move(QEvent::MouseMove, QPointF(middle), QPointF(plot.mapToGlobal(middle)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&plot, &move);
  QVERIFY2(plot.Readout().isEmpty(), qPrintable(plot.Readout()));
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::ResultsWindowTest)
#include "ResultsWindowTest.moc"
