// The runs of the results window and the matching of their rows: labels as the run column shows
// them, opened sets joining the run of their L, numbers never given twice, and two runs compared
// text by text against the values worked out here.

#include <QTest>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "ui/RunList.h"

namespace lexidrift {

class RunListTest : public QObject {
  Q_OBJECT

 private slots:
  void labelsSayTheSettings();
  void openedSetsJoinTheRunOfTheirL();
  void textKeysDropTheLag_data();
  void textKeysDropTheLag();
  void comparesTheTextsOfTwoRuns();
};

void RunListTest::labelsSayTheSettings() {
  RunList runs;
  AnalysisSettings settings;
  settings.lagSize = 50;
  settings.modeIndex = 3;
  settings.caseSensitive = false;
  const int first = runs.AddRun(settings);
  settings.lagSize = 100;
  settings.modeIndex = 0;
  settings.caseSensitive = true;
  const int second = runs.AddRun(settings);
  const int opened = runs.OpenedRun(250);
  const int unknown = runs.OpenedRun(std::nullopt);
  QCOMPARE(runs.Find(first)->Label(), QStringLiteral("1: L 50, mode 3, ignore case"));
  QCOMPARE(runs.Find(second)->Label(), QStringLiteral("2: L 100, mode 0, case-sensitive"));
  QCOMPARE(runs.Find(opened)->Label(), QStringLiteral("3: opened, L 250"));
  QCOMPARE(runs.Find(unknown)->Label(), QStringLiteral("4: opened"));
  // A window run keeps the settings its measures are computed with.
  QCOMPARE(runs.Find(first)->settings.modeIndex, 3);
  QCOMPARE(runs.LastWindowRun()->number, second);
}

void RunListTest::openedSetsJoinTheRunOfTheirL() {
  RunList runs;
  const int at50 = runs.OpenedRun(50);
  QCOMPARE(runs.OpenedRun(50), at50);
  const int at100 = runs.OpenedRun(100);
  QVERIFY(at100 != at50);
  // A window run at the same L is a run of its own, and no opened set joins it.
  AnalysisSettings settings;
  settings.lagSize = 50;
  const int window = runs.AddRun(settings);
  QVERIFY(window != at50);
  QCOMPARE(runs.OpenedRun(50), at50);
  QCOMPARE(runs.LastWindowRun()->number, window);
  // Numbers are not given again once their runs are gone.
  runs.Remove(at50);
  QVERIFY(!runs.Find(at50));
  const int again = runs.OpenedRun(50);
  QVERIFY(again > window);
  runs.Clear();
  QVERIFY(runs.Runs().empty());
  QVERIFY(!runs.LastWindowRun());
  QVERIFY(runs.OpenedRun(50) > again);
}

void RunListTest::textKeysDropTheLag_data() {
  QTest::addColumn<QString>("base");
  QTest::addColumn<QString>("key");
  QTest::newRow("beside its text") << "/texts/drift_50"
                                   << "/texts/drift";
  QTest::newRow("underscores in the name") << "/texts/my_novel_ch_1_100"
                                           << "/texts/my_novel_ch_1";
  QTest::newRow("a lag text as typed") << "a_+050"
                                       << "a";
  QTest::newRow("no lag") << "plain"
                          << "plain";
}

void RunListTest::textKeysDropTheLag() {
  QFETCH(QString, base);
  QFETCH(QString, key);
  QCOMPARE(QString::fromStdString(TextKey(base.toStdString())), key);
}

void RunListTest::comparesTheTextsOfTwoRuns() {
  constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
  // Runs 1 and 2 compared; run 3's rows are left out. b is in both with its values; c only in
  // run 1, d only in run 2; e is NA in run 2; a is unknown in run 1 (not computed yet), and run 2
  // holds it twice (its first row counts).
  const std::vector<ComparedRow> rows = {
      {1, "a", std::nullopt}, {1, "b", 0.75}, {3, "b", 9.0},   {1, "c", 0.5}, {2, "b", 0.625},
      {2, "a", 2.0},          {2, "d", 1.0},  {1, "e", 0.125}, {2, "e", kNA}, {2, "a", 7.0},
  };
  const std::vector<ComparedText> texts = CompareRuns(rows, 1, 2);
  struct Expected {
    const char* key;
    int firstRow, secondRow;
    std::optional<double> first, second;
  };
  const Expected expected[] = {{"a", 0, 5, std::nullopt, 2.0},
                               {"b", 1, 4, 0.75, 0.625},
                               {"c", 3, -1, 0.5, std::nullopt},
                               {"d", -1, 6, std::nullopt, 1.0},
                               {"e", 7, 8, 0.125, kNA}};
  // The texts in the order they first appear among the rows of the two runs.
  QCOMPARE(texts.size(), std::size(expected));
  const auto same = [](std::optional<double> x, std::optional<double> y) {
    return x.has_value() == y.has_value() && (!x || (std::isnan(*x) && std::isnan(*y)) || *x == *y);
  };
  std::size_t i = 0;
  for (const char* key : {"a", "b", "c", "d", "e"}) {
    const Expected& want =
        *std::find_if(std::begin(expected), std::end(expected),
                      [&](const Expected& e) { return e.key == std::string(key); });
    const ComparedText& text = texts[i++];
    QCOMPARE(text.key, std::string(key));
    QCOMPARE(text.firstRow, want.firstRow);
    QCOMPARE(text.secondRow, want.secondRow);
    QVERIFY2(same(text.first, want.first), key);
    QVERIFY2(same(text.second, want.second), key);
    // Second less first, where both are numbers.
    const bool both =
        want.first && want.second && !std::isnan(*want.first) && !std::isnan(*want.second);
    QCOMPARE(text.difference.has_value(), both);
    if (both) QCOMPARE(*text.difference, *want.second - *want.first);
  }
  // The other way round, the difference changes sign.
  const std::vector<ComparedText> back = CompareRuns(rows, 2, 1);
  QCOMPARE(back.size(), texts.size());
  QCOMPARE(back[1].key, std::string("b"));
  QCOMPARE(back[1].firstRow, 4);
  QCOMPARE(*back[1].difference, 0.75 - 0.625);
}

}  // namespace lexidrift

QTEST_MAIN(lexidrift::RunListTest)
#include "RunListTest.moc"
