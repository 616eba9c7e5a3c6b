// The results window's groups: the rules that place texts in groups, each group's statistics
// against a direct computation in long double, the box plot read from its pixels, and the group
// table and the picture exported.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "UiTestSupport.h"
#include "lexidrift/MeasureList.h"
#include "tests/support/TempDir.h"
#include "ui/GroupBoxPlot.h"
#include "ui/GroupsView.h"
#include "ui/ResultsTable.h"
#include "ui/ResultsWindow.h"

namespace lexidrift {

namespace {

using Keys = std::vector<std::optional<QString>>;

// A text with every measure known: its tokens and types, MATTR `mattr` and MTLD `mtld` (none:
// NA), the others 1.
TextResult Measured(const QString& path, std::uint64_t tokens, double mattr,
                    std::optional<double> mtld) {
  TextResult text;
  text.path = path;
  TextMeasures measures;
  measures.tokens = tokens;
  measures.types = tokens / 3;
  for (auto& value : measures.values) value = 1.0;
  measures.values[static_cast<std::size_t>(Measure::MATTR)] = mattr;
  measures.values[static_cast<std::size_t>(Measure::MTLD)] = mtld;
  text.measures = measures;
  text.measured = MeasureSelection::All();
  return text;
}

// A model's cell: the full value its tool tip gives (the cell shows four digits), or nothing.
std::optional<double> FullValue(const QAbstractItemModel& model, int row, int column) {
  const QString tip = model.data(model.index(row, column), Qt::ToolTipRole).toString();
  if (tip.isEmpty() || tip.startsWith(u'O')) return {};
  bool number = false;
  const double value = tip.section(u'\n', 0, 0).toDouble(&number);
  if (!number) return {};
  return value;
}

// The first column of the group table's mean of the table's column named `name`.
int MeanColumn(const QAbstractItemModel& model, const QString& name) {
  for (int column = 0; column < model.columnCount(); ++column) {
    if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == name + " mean") {
      return column;
    }
  }
  return -1;
}

}  // namespace

class GroupsViewTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void rulesPlaceTextsInGroups_data();
  void rulesPlaceTextsInGroups();
  void statisticsMatchADirectComputation();
  void boxesLieWhereTheQuartilesSay();
  void exportsTheGroupTableAndThePicture();

 private:
  QString Folder() const { return QString::fromStdString(folder_->path().string()); }

  RecordingDialogs dialogs_;
  std::unique_ptr<test::TempDir> folder_;
  std::unique_ptr<TfrmResults> window_;
};

void GroupsViewTest::init() {
  dialogs_ = RecordingDialogs();
  folder_ = std::make_unique<test::TempDir>();
  window_ = std::make_unique<TfrmResults>(nullptr, &dialogs_);
}

void GroupsViewTest::cleanup() {
  window_.reset();
  folder_.reset();
}

void GroupsViewTest::rulesPlaceTextsInGroups_data() {
  QTest::addColumn<int>("by");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QStringList>("paths");
  QTest::addColumn<QStringList>("keys");  // "-" for a text in no group
  QTest::addColumn<bool>("problem");

  const auto folder = static_cast<int>(GroupRule::By::Folder);
  const auto characters = static_cast<int>(GroupRule::By::Characters);
  const auto pattern = static_cast<int>(GroupRule::By::Pattern);
  const QString a = QDir::toNativeSeparators("/corpus/a");
  const QString b = QDir::toNativeSeparators("/corpus/b");
  QTest::newRow("folder") << folder << 1 << 1 << QString()
                          << QStringList{"/corpus/a/x.txt", "/corpus/b/y.txt", "/corpus/a/z.txt"}
                          << QStringList{a, b, a} << false;
  QTest::newRow("Brown's genre: the second character")
      << characters << 2 << 2 << QString() << QStringList{"/brown/ca01", "/brown/cj17.txt", "/x/c"}
      << QStringList{"a", "j", "-"} << false;
  QTest::newRow("characters, not UTF-16 units")
      << characters << 1 << 2 << QString()
      << QStringList{QString::fromUtf8("/t/\xF0\x9D\x94\x84x1.txt"), "/t/ab.txt"}
      << QStringList{QString::fromUtf8("\xF0\x9D\x94\x84x"), "ab"} << false;
  QTest::newRow("a pattern's capture, in the file name only")
      << pattern << 1 << 1 << "^c([a-r])\\d"
      << QStringList{"/ck/ca01.txt", "/c/cs01.txt", "/x/cb9", "/cz1/n.txt"}
      << QStringList{"a", "-", "b", "-"} << false;
  QTest::newRow("a pattern's optional group that took no part")
      << pattern << 1 << 1 << "^(x)?\\d" << QStringList{"/t/1.txt", "/t/x2.txt"}
      << QStringList{"-", "x"} << false;
  QTest::newRow("not a regular expression")
      << pattern << 1 << 1 << "^c([a-r" << QStringList{"/t/ca01"} << QStringList{"-"} << true;
  QTest::newRow("no capture group")
      << pattern << 1 << 1 << "^c[a-r]" << QStringList{"/t/ca01"} << QStringList{"-"} << true;
  QTest::newRow("two capture groups")
      << pattern << 1 << 1 << "^(c)([a-r])" << QStringList{"/t/ca01"} << QStringList{"-"} << true;
}

void GroupsViewTest::rulesPlaceTextsInGroups() {
  QFETCH(int, by);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(QString, pattern);
  QFETCH(QStringList, paths);
  QFETCH(QStringList, keys);
  QFETCH(bool, problem);
  GroupRule rule;
  rule.by = static_cast<GroupRule::By>(by);
  rule.from = from;
  rule.to = to;
  rule.pattern = pattern;
  QCOMPARE(!rule.Problem().isEmpty(), problem);
  const Keys found = rule.KeysOf(paths);
  QCOMPARE(found.size(), static_cast<std::size_t>(keys.size()));
  for (qsizetype i = 0; i < keys.size(); ++i) {
    QCOMPARE(found[static_cast<std::size_t>(i)].value_or("-"), keys[i]);
  }

  // The window's controls give the same groups and say why there are none.
  std::vector<TextResult> texts;
  for (const QString& path : paths) texts.push_back(Measured(path, 100, 0.5, 1.0));
  window_->Table().AddRows(std::move(texts));
  GroupsView& view = window_->Groups();
  view.SetRule(rule);
  std::set<QString> groups;
  for (const QString& key : keys) {
    if (key != "-") groups.insert(key);
  }
  QCOMPARE(view.Groups().Count(), groups.size());
  QCOMPARE(view.GroupTable().rowCount(), static_cast<int>(groups.size()));
  if (problem) {
    QCOMPARE(view.Notes(), rule.Problem());
    QCOMPARE(view.Plot().Groups().size(), std::size_t{0});
  } else {
    QVERIFY2(view.Notes().startsWith(QString("%1 texts in %2 groups.")
                                         .arg(paths.size() - keys.count("-"))
                                         .arg(groups.size())),
             qPrintable(view.Notes()));
  }
}

// Seeded random values in three folders, one of them a single text, some MTLD values NA: each
// group's mean and SD of every column as a plain two-pass sum in long double gives them.
void GroupsViewTest::statisticsMatchADirectComputation() {
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> mattr(0.55, 0.85);
  std::uniform_real_distribution<double> mtld(40, 120);
  const QStringList folders{"/c/news", "/c/fiction", "/c/one"};
  const int sizes[] = {37, 120, 1};
  std::vector<TextResult> texts;
  std::map<QString, std::vector<const TextResult*>> members;
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < sizes[f]; ++i) {
      const bool na = f == 0 && i % 5 == 0;
      texts.push_back(Measured(QString("%1/t%2.txt").arg(folders[f]).arg(i), 1000 + random() % 5000,
                               mattr(random), na ? std::nullopt : std::optional(mtld(random))));
    }
  }
  window_->Table().AddRows(texts);
  for (const TextResult& text : texts) {
    members[QDir::toNativeSeparators(QFileInfo(text.path).path())].push_back(&text);
  }
  GroupsView& view = window_->Groups();
  view.SetRule(GroupRule{});
  const QAbstractItemModel& model = view.GroupTable();
  QCOMPARE(model.rowCount(), 3);
  const std::pair<QString, std::function<std::optional<double>(const TextResult&)>> columns[] = {
      {"tokens", [](const TextResult& t) { return static_cast<double>(t.measures->tokens); }},
      {"MATTR", [](const TextResult& t) { return (*t.measures)[Measure::MATTR]; }},
      {"MTLD", [](const TextResult& t) { return (*t.measures)[Measure::MTLD]; }},
  };
  for (int row = 0; row < model.rowCount(); ++row) {
    const QString group = model.data(model.index(row, 0), Qt::DisplayRole).toString();
    QVERIFY2(members.count(group), qPrintable(group));
    const auto& inGroup = members[group];
    QCOMPARE(model.data(model.index(row, 1), Qt::DisplayRole).toString(),
             QString::number(inGroup.size()));
    for (const auto& [name, valueOf] : columns) {
      const QByteArray where = (group + " " + name).toUtf8();
      long double sum = 0;
      std::size_t n = 0;
      for (const TextResult* text : inGroup) {
        if (const auto value = valueOf(*text)) {
          sum += *value;
          ++n;
        }
      }
      const long double mean = sum / n;
      long double squares = 0;
      for (const TextResult* text : inGroup) {
        if (const auto value = valueOf(*text)) squares += (*value - mean) * (*value - mean);
      }
      const int column = MeanColumn(model, name);
      QVERIFY2(column > 0, where.constData());
      const auto shownMean = FullValue(model, row, column);
      QVERIFY2(shownMean, where.constData());
      QVERIFY2(std::abs(*shownMean - static_cast<double>(mean)) <= 4e-16 * std::abs(*shownMean),
               where.constData());
      const auto shownSd = FullValue(model, row, column + 1);
      if (n < 2) {
        // A group of one has no SD: an empty cell, not 0 or NaN.
        QVERIFY2(!shownSd, where.constData());
        QVERIFY(model.data(model.index(row, column + 1), Qt::DisplayRole).toString().isEmpty());
        continue;
      }
      QVERIFY2(shownSd, where.constData());
      const double sd = static_cast<double>(std::sqrt(squares / (n - 1)));
      QVERIFY2(std::abs(*shownSd - sd) <= 1e-14 * sd, where.constData());
      // Where some values are NA, the cells say of how many texts they are.
      QCOMPARE(model.data(model.index(row, column), Qt::ToolTipRole).toString().contains("Of the"),
               n < inGroup.size());
    }
  }
}

// The hand-worked set 2 4 4 4 5 5 7 9: Q1 4, median 4.5, Q3 5.5, whiskers to 2 and 7, 9 an
// outlier. Beside it a group of two values, drawn as points: no box.
void GroupsViewTest::boxesLieWhereTheQuartilesSay() {
  GroupBoxPlot plot;
  plot.SetGroups({{"a", {5, 4, 2, 9, 4, 7, 5, 4}}, {"b", {1, 3}}}, "MATTR");
  QImage image(QSize(700, 500), QImage::Format_RGB32);
  {
    QPainter painter(&image);
    plot.Paint(painter, image.rect());
  }
  QFontMetrics metrics(QPainter(&image).font());
  const QRect area = plot.PlotArea(image.rect(), metrics);
  const auto [low, high] = plot.ValueRange();
  QVERIFY(low < 1 && high > 9);
  const auto rowOf = [&, low = low, high = high](double value) {
    return area.top() + static_cast<int>(std::floor((high - value) / (high - low) * area.height()));
  };
  const auto colour = [&](int x, int y) { return QColor(image.pixel(x, y)); };
  const int a = plot.MiddleOf(0, area);
  const int b = plot.MiddleOf(1, area);
  QVERIFY(a < area.center().x() && b > area.center().x());
  // Beside the whisker, down the box: edge, fill, the median, fill, edge.
  const int x = a + 5;
  QCOMPARE(colour(x, rowOf(5.5)), GroupBoxPlot::kBoxEdge);
  QCOMPARE(colour(x, rowOf(4)), GroupBoxPlot::kBoxEdge);
  QCOMPARE(colour(x, rowOf(4.5)), GroupBoxPlot::kMedian);
  for (int y = rowOf(5.5) + 1; y < rowOf(4); ++y) {
    if (y == rowOf(4.5) || y == rowOf(4.5) + 1) continue;
    QCOMPARE(colour(x, y), GroupBoxPlot::kBoxFill);
  }
  QVERIFY(colour(x, rowOf(5.5) - 2) != GroupBoxPlot::kBoxFill);
  QVERIFY(colour(x, rowOf(4) + 2) != GroupBoxPlot::kBoxFill);
  // The whiskers down the middle, to 7 and to 2 and not beyond; 9 a point above.
  for (int y = rowOf(7); y < rowOf(5.5); ++y) QCOMPARE(colour(a, y), GroupBoxPlot::kWhisker);
  for (int y = rowOf(4) + 1; y <= rowOf(2); ++y) QCOMPARE(colour(a, y), GroupBoxPlot::kWhisker);
  QCOMPARE(colour(a, rowOf(7) - 3), QColor(Qt::white));
  QCOMPARE(colour(a, rowOf(2) + 3), QColor(Qt::white));
  QCOMPARE(colour(a, rowOf(9)), GroupBoxPlot::kPoint);
  QVERIFY(colour(a, (rowOf(9) + rowOf(7)) / 2) != GroupBoxPlot::kWhisker);
  // The small group: its two values as points, and no box anywhere in its half.
  int points = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int px = area.center().x() + 1; px <= area.right(); ++px) {
      QVERIFY(colour(px, y) != GroupBoxPlot::kBoxFill);
      points += colour(px, y) == GroupBoxPlot::kPoint;
    }
  }
  QVERIFY(points > 0);
  bool one = false, three = false;
  for (int px = b - 10; px <= b + 10; ++px) {
    one |= colour(px, rowOf(1)) == GroupBoxPlot::kPoint;
    three |= colour(px, rowOf(3)) == GroupBoxPlot::kPoint;
  }
  QVERIFY(one && three);
  // The pointer over a group gives its numbers.
  plot.resize(image.size());
  const QString tip = plot.ToolTipAt(QPoint(a, rowOf(4.5)));
  QVERIFY2(tip.startsWith("a\n8 texts") && tip.contains("Median 4.5, quartiles 4 and 5.5") &&
               tip.contains("1 beyond 1.5 IQR") && tip.contains("Mean 5, SD 2.13809"),
           qPrintable(tip));
  QVERIFY2(plot.ToolTipAt(QPoint(b, rowOf(2))).contains("Mean 2, SD 1.41421"),
           qPrintable(plot.ToolTipAt(QPoint(b, rowOf(2)))));
}

// The group table as its own CSV file, a line a group and column, and the box plot exported as
// the other pictures are.
void GroupsViewTest::exportsTheGroupTableAndThePicture() {
  std::vector<TextResult> texts;
  const double mattr[] = {2, 4, 4, 4, 5, 5, 7, 9};
  for (int i = 0; i < 8; ++i) {
    texts.push_back(Measured(QString("/brown/ca%1").arg(i + 10), 2000 + i, mattr[i] / 10,
                             i == 0 ? std::nullopt : std::optional(40.0 + i)));
  }
  texts.push_back(Measured("/brown/cb01", 2300, 0.75, 60.0));
  texts.push_back(Measured("/brown, \"old\"/c", 2300, 0.75, 60.0));  // too short a name
  const int run = window_->Table().Runs().AddRun(AnalysisSettings{});
  for (TextResult& text : texts) text.run = run;
  window_->Table().AddRows(texts);
  GroupRule rule;
  rule.by = GroupRule::By::Characters;
  rule.from = rule.to = 2;
  window_->Groups().SetRule(rule);
  const QString csvPath = Folder() + "/groups.csv";
  QVERIFY(window_->ExportGroups(csvPath));
  QFile file(csvPath);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  file.close();  // Windows replaces no file that is open
  QCOMPARE(lines.front(), QString("run,group,texts,measure,n,mean,sd,min,q1,median,q3,max"));
  QCOMPARE(lines.back(), QString());
  std::map<QString, QString> byGroupAndMeasure;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QStringList fields = lines[i].split(u',');
    QCOMPARE(fields.size(), 12);
    QCOMPARE(fields[0], QString::number(run));
    byGroupAndMeasure[fields[1] + "/" + fields[3]] = lines[i].section(u',', 1);
  }
  // Two groups, each with tokens, types and the measures shown.
  const auto shown =
      static_cast<std::size_t>(std::count_if(std::begin(kMeasures), std::end(kMeasures),
                                             [](const MeasureRow& row) { return row.inDefault; }));
  QCOMPARE(byGroupAndMeasure.size(), std::size_t{2} * (2 + shown));
  QCOMPARE(lines.size() - 2, static_cast<qsizetype>(byGroupAndMeasure.size()));
  // Mean 0.5, SD sqrt(0.32 / 7); the quartiles of the hand-worked set, tenths.
  const QString sd = QString::number(std::sqrt(0.32 / 7), 'g', 17);
  const QStringList a = byGroupAndMeasure["a/MATTR"].split(u',');
  QCOMPARE(a.mid(0, 4), (QStringList{"a", "8", "MATTR", "8"}));
  QVERIFY2(std::abs(a[4].toDouble() - 0.5) < 1e-15, qPrintable(a[4]));
  QVERIFY2(std::abs(a[5].toDouble() - sd.toDouble()) < 1e-15, qPrintable(a[5]));
  const double expected[] = {0.2, 0.4, 0.45, 0.55, 0.9};
  for (int i = 0; i < 5; ++i) {
    QVERIFY2(std::abs(a[6 + i].toDouble() - expected[i]) < 1e-15, qPrintable(a[6 + i]));
  }
  // MTLD is NA in one text of a; b has one text: no SD.
  QCOMPARE(byGroupAndMeasure["a/MTLD"].split(u',').mid(0, 5),
           (QStringList{"a", "8", "MTLD", "7", "44"}));
  QCOMPARE(byGroupAndMeasure["b/MATTR"], QString("b,1,MATTR,1,0.75,,0.75,0.75,0.75,0.75,0.75"));

  // A second run of the same texts: its groups apart from the first run's, named by its number.
  const int second = window_->Table().Runs().AddRun(AnalysisSettings{});
  for (TextResult& text : texts) {
    text.run = second;
    (*text.measures).values[static_cast<std::size_t>(Measure::MATTR)] =
        *(*text.measures)[Measure::MATTR] + 0.25;
  }
  window_->Table().AddRows(texts);
  QVERIFY(window_->ExportGroups(csvPath));
  QFile again(csvPath);  // a new file in the old one's place
  QVERIFY(again.open(QIODevice::ReadOnly));
  const QString both = QString::fromUtf8(again.readAll());
  QVERIFY2(both.contains(QString("\n%1,b,1,MATTR,1,0.75,").arg(run)) &&
               both.contains(QString("\n%1,b,1,MATTR,1,1,").arg(second)),
           qPrintable(both));
  QCOMPARE(both.count(u'\n'), 1 + 2 * static_cast<int>(byGroupAndMeasure.size()));
  QCOMPARE(window_->Groups().GroupTable().rowCount(), 4);
  QCOMPARE(window_->Groups().Plot().Groups().size(), std::size_t{4});
  QCOMPARE(window_->Groups().Plot().Groups()[2].name, QString("%1: a").arg(second));
  QCOMPARE(Summarize(window_->Groups().Plot().Groups()[2].values).mean.value_or(0), 0.75);
  window_->Table().RemoveRun(second);

  // The tab's picture: PNG as painted, SVG titled with the measure.
  window_->resize(900, 700);
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  FindControl<QTabWidget>(window_.get(), "Views")->setCurrentWidget(&window_->Groups());
  QCOMPARE(window_->Groups().Plot().Groups().size(), std::size_t{2});
  QCOMPARE(window_->Groups().Plot().Measure(), QString("MATTR"));
  QVERIFY(window_->ExportPlot(Folder() + "/box.png", TfrmResults::PlotFormat::Png, {640, 400}));
  QImage expectedImage(QSize(640, 400), QImage::Format_RGB32);
  {
    QPainter painter(&expectedImage);
    painter.setFont(window_->font());
    window_->Groups().Plot().Paint(painter, expectedImage.rect());
  }
  QCOMPARE(QImage(Folder() + "/box.png").convertToFormat(QImage::Format_RGB32), expectedImage);
  // Copy puts the box plot on the clipboard at its size in the tab.
  for (QAction* item : FindControl<QPushButton>(window_.get(), "CopyButton")->menu()->actions()) {
    if (item->text() == "&Shown tab") item->trigger();
  }
  const QImage copied = QApplication::clipboard()->image();
  QCOMPARE(copied.size(), window_->Groups().Plot().size());
  QImage painted(copied.size(), QImage::Format_RGB32);
  {
    QPainter painter(&painted);
    painter.setFont(window_->font());
    window_->Groups().Plot().Paint(painter, painted.rect());
  }
  QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), painted);
  QVERIFY(window_->ExportPlot(Folder() + "/box.svg", TfrmResults::PlotFormat::Svg, {640, 400}));
  QFile svg(Folder() + "/box.svg");
  QVERIFY(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&svg);
  bool titled = false;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title") {
      titled = xml.readElementText() == "Lexidrift: MATTR by group";
    }
  }
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
  QVERIFY(titled);
  // A folder where the file should go: the error box names it.
  QVERIFY(QDir(Folder()).mkdir("taken.csv"));
  QVERIFY(!window_->ExportGroups(Folder() + "/taken.csv"));
  QCOMPARE(dialogs_.boxes.size(), std::size_t{1});
  QVERIFY(dialogs_.boxes.back().text.contains("taken.csv"));
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::GroupsViewTest)
#include "GroupsViewTest.moc"
