// Report sets read back for the results window: the series summaries against a plain recount of
// the values, the exact values at fine zoom, and the faults that refuse a set.

#include "lexidrift/SeriesSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/RunState.h"
#include "lexidrift/ReportSet.h"
#include "tests/support/Reports.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TempDir.h"

namespace lexidrift {
namespace {

using test::TempDir;

// The sum of a series' values, as its blocks hold it.
std::uint64_t SumOfBlocks(const SeriesSummary& series) {
  std::uint64_t sum = 0;
  for (const SeriesBlock& block : series.Blocks()) sum += block.sum;
  return sum;
}

// Writes a consistent report set named `base` and returns the type series' path.
std::string WriteSet(const TempDir& dir, const std::string& base, std::uint32_t lag,
                     const std::vector<std::uint32_t>& types,
                     const std::vector<std::uint32_t>& hapaxes) {
  return test::WriteReportSet(dir.path().string(), base, lag, types, hapaxes);
}

// A series that drifts: a random walk within [0, lag] with spikes.
std::vector<std::uint32_t> DriftingSeries(std::size_t count, std::uint32_t lag, unsigned seed) {
  // The standard fixes the output of std::mt19937, and the code takes remainders instead of using
  // a distribution, so a seed gives the same series with any library.
  std::mt19937 random(seed);
  std::vector<std::uint32_t> values(count);
  int value = static_cast<int>(lag / 2);
  for (std::uint32_t& v : values) {
    // Steps of -2 to 2, held within [0, lag] because a count above the lag size would make the set
    // unreadable.
    value = std::clamp(value + static_cast<int>(random() % 5) - 2, 0, static_cast<int>(lag));
    // About one value in 97 is a spike anywhere from 0 to lag. It replaces only the value stored;
    // the walk goes on from where it was.
    v = random() % 97 == 0 ? random() % (lag + 1) : static_cast<std::uint32_t>(value);
  }
  return values;
}

struct Recount {
  std::uint32_t min, max;
  double mean;
};

// Covers the half-open range [first, end), which must not be empty: the minimum would be read past
// the range and the mean would divide by zero. Callers skip empty columns for this reason.
Recount RecountOf(const std::vector<std::uint32_t>& values, std::uint64_t first,
                  std::uint64_t end) {
  const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first);
  const auto stop = values.begin() + static_cast<std::ptrdiff_t>(end);
  // The 64-bit start value makes the whole addition 64-bit, since std::accumulate sums in the type
  // of its initial value.
  const std::uint64_t sum = std::accumulate(begin, stop, std::uint64_t{0});
  return {*std::min_element(begin, stop), *std::max_element(begin, stop),
          static_cast<double>(sum) / static_cast<double>(end - first)};
}

// Every view of a series, from the blocks or from exact values, shows for each column exactly the
// min, max and mean of the trials it holds, the columns tile the view, and no bound strays more
// than half a column from where it belongs.
TEST(SeriesSummaryTest, ColumnsHoldExactlyTheirTrials) {
  const TempDir dir;
  constexpr std::uint32_t kLag = 60;
  const std::vector<std::uint32_t> types = DriftingSeries(10'007, kLag, 1);
  const std::vector<std::uint32_t> hapaxes = DriftingSeries(10'007, kLag, 2);
  const std::string path = WriteSet(dir, "text_60", kLag, types, hapaxes);
  struct View {
    double from, to;
    int columns;
  };
  const View views[] = {
      {0, 10'007, 100},    {0, 10'007, 333},      {-50.5, 10'500, 97}, {1234.25, 1300.75, 40},
      {5000, 5003, 200},   {10'000, 10'020, 50},  {0, 10'007, 5},      {-100, -1, 10},
      {9999.9, 10'100, 7}, {0.5, 10'006.5, 1000}, {0, 1, 1},
  };
  for (const std::uint32_t blockSize : {1U, 3U, 16U, 1024U}) {
    const ReportSet set = LoadReportSet(path, blockSize);
    ASSERT_EQ(set.lagSize, kLag);
    for (const auto& [series, values] :
         {std::pair{&set.typeSeries, &types}, std::pair{&set.hapaxSeries, &hapaxes}}) {
      ASSERT_EQ(series->Count(), values->size());
      for (const View& view : views) {
        SCOPED_TRACE(testing::Message() << "block " << blockSize << ", view " << view.from << ".."
                                        << view.to << " in " << view.columns);
        const SeriesColumns result = series->Columns(view.from, view.to, view.columns);
        ASSERT_EQ(result.columns.size(), static_cast<std::size_t>(view.columns));
        const double width = (view.to - view.from) / view.columns;
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
          const SeriesColumn& column = result.columns[c];
          if (c > 0) {
            EXPECT_EQ(column.first, result.columns[c - 1].end);
          }
          // Found alone, as the readout finds the column under the pointer, it is the same.
          bool alone = !result.fromBlocks;
          const SeriesColumn single =
              series->ColumnAt(view.from, view.to, view.columns, static_cast<int>(c), &alone);
          EXPECT_EQ(alone, result.fromBlocks);
          EXPECT_EQ(single.first, column.first) << "column " << c;
          EXPECT_EQ(single.end, column.end) << "column " << c;
          EXPECT_EQ(single.min, column.min) << "column " << c;
          EXPECT_EQ(single.max, column.max) << "column " << c;
          EXPECT_EQ(single.mean, column.mean) << "column " << c;
          const double ideal = std::clamp(view.from + width * static_cast<double>(c), 0.0,
                                          static_cast<double>(values->size()));
          EXPECT_LE(std::abs(static_cast<double>(column.first) - ideal), width / 2 + 1);
          if (column.Empty()) continue;
          const Recount recount = RecountOf(*values, column.first, column.end);
          EXPECT_EQ(column.min, recount.min) << "column " << c;
          EXPECT_EQ(column.max, recount.max) << "column " << c;
          EXPECT_DOUBLE_EQ(column.mean, recount.mean) << "column " << c;
        }
        // Rolling means of a few widths, against the plain mean of the trials they end with.
        for (const std::uint64_t rolling :
             {std::uint64_t{1}, std::uint64_t{50}, std::uint64_t{3000}}) {
          const std::vector<double> means = series->RollingMeans(result, rolling);
          const std::uint64_t used =
              result.fromBlocks
                  ? std::max<std::uint64_t>(1, (rolling + blockSize / 2) / blockSize) * blockSize
                  : rolling;
          for (std::size_t c = 0; c < means.size(); ++c) {
            const SeriesColumn& column = result.columns[c];
            if (column.Empty() || column.end < used) {
              EXPECT_TRUE(std::isnan(means[c])) << "column " << c;
            } else {
              EXPECT_DOUBLE_EQ(means[c], RecountOf(*values, column.end - used, column.end).mean)
                  << "column " << c << ", width " << rolling;
            }
          }
        }
      }
    }
  }
}

TEST(SeriesSummaryTest, ValuesAreTheReportsLines) {
  const TempDir dir;
  const std::vector<std::uint32_t> types = DriftingSeries(5000, 100, 3);
  const std::vector<std::uint32_t> hapaxes = DriftingSeries(5000, 100, 4);
  // Opened by the type series' path, yet the hapax values are read below: one report's name leads
  // to the whole set.
  const ReportSet set = LoadReportSet(WriteSet(dir, "t_100", 100, types, hapaxes), 64);
  // Pairs of first trial and count. Among them, 63 and 2 straddle the edge of a block of 64, 4000
  // and 2000 run past the end and are cut to 1000 values, and 6000 and 5 start beyond it and give
  // none.
  for (const auto& [first, count] : {std::pair<std::uint64_t, std::uint64_t>{0, 1},
                                     {4999, 1},
                                     {100, 900},
                                     {4000, 2000},
                                     {63, 2},
                                     {0, 5000},
                                     {2500, 0},
                                     {6000, 5}}) {
    const auto values = set.hapaxSeries.Values(first, count);
    const std::uint64_t end = std::min<std::uint64_t>(first + count, 5000);
    // The inner minimum keeps the unsigned subtraction from wrapping: for first = 6000, end is
    // 5000 and the expected size 5000 - 5000 = 0.
    ASSERT_EQ(values.size(), end - std::min<std::uint64_t>(first, end));
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], hapaxes[first + i]);
  }
}

// Many summaries read back share one budget for the values they keep: past it their values are
// read again on each call and are still the report's; what they keep is given back when they
// are released or dropped, so that nothing stays after a table of them is replaced.
TEST(SeriesSummaryTest, KeptValuesShareOneBudget) {
  const TempDir dir;
  constexpr std::size_t kCount = 60'000;  // 240 KB of values a stretch
  const std::vector<std::uint32_t> types = DriftingSeries(kCount, 100, 5);
  const std::vector<std::uint32_t> hapaxes = DriftingSeries(kCount, 100, 6);
  const std::string path = WriteSet(dir, "t_100", 100, types, hapaxes);
  const std::uint64_t before = SeriesSummary::KeptValueBytes();
  {
    std::vector<ReportSet> sets;
    const std::size_t sets_needed =
        SeriesSummary::kValuesBudget / (kCount * sizeof(std::uint32_t)) + 3;
    for (std::size_t i = 0; i < sets_needed; ++i) sets.push_back(LoadReportSet(path, 64));
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < sets.size(); ++i) {
        const std::uint64_t first = (i * 7919) % 1000;
        const auto values = sets[i].typeSeries.Values(first, kCount);
        ASSERT_EQ(values.size(), kCount - first);
        ASSERT_TRUE(std::equal(values.begin(), values.end(), types.begin() + first)) << i;
        EXPECT_LE(SeriesSummary::KeptValueBytes(), SeriesSummary::kValuesBudget);
      }
    }
    EXPECT_GT(SeriesSummary::KeptValueBytes(), before);
    // The columns and rolling means of a summary that keeps nothing are those of one that does.
    const SeriesColumns kept = sets.front().typeSeries.Columns(0, 2000, 500);
    const SeriesColumns unkept = sets.back().typeSeries.Columns(0, 2000, 500);
    ASSERT_EQ(kept.columns.size(), unkept.columns.size());
    for (std::size_t c = 0; c < kept.columns.size(); ++c) {
      EXPECT_EQ(kept.columns[c].min, unkept.columns[c].min);
      EXPECT_EQ(kept.columns[c].max, unkept.columns[c].max);
      EXPECT_EQ(kept.columns[c].mean, unkept.columns[c].mean);
    }
    const std::vector<double> keptMeans = sets.front().typeSeries.RollingMeans(kept, 37);
    const std::vector<double> unkeptMeans = sets.back().typeSeries.RollingMeans(unkept, 37);
    ASSERT_EQ(keptMeans.size(), unkeptMeans.size());
    for (std::size_t c = 0; c < keptMeans.size(); ++c) {
      EXPECT_TRUE(keptMeans[c] == unkeptMeans[c] ||
                  (std::isnan(keptMeans[c]) && std::isnan(unkeptMeans[c])))
          << c;
    }
    sets.front().typeSeries.ReleaseValues();
    ReportSet moved = std::move(sets.back());
    sets.pop_back();
    EXPECT_EQ(moved.typeSeries.Values(5, 3).front(), types[5]);
  }
  EXPECT_EQ(SeriesSummary::KeptValueBytes(), before);
}

// What the run writes is what loads: a real RunState's reports, with its sums.
TEST(SeriesSummaryTest, LoadsWhatTheRunWrote) {
  const TempDir dir;
  RunState state(4, "4");
  for (const char16_t* word :
       {u"the", u"cat", u"saw", u"the", u"dog", u"and", u"the", u"cat", u"ran"}) {
    state.AddWord(word);
  }
  const std::string input = dir / "cat.txt";
  const TextSummary summary = state.FinishText(input);
  for (const ReportRow& report : kReports) {
    const ReportSet set = LoadReportSet(ReportName(ReportBase(input, "4"), report.kind));
    EXPECT_EQ(set.base, ReportBase(input, "4"));
    EXPECT_EQ(set.lagSize, 4U);
    EXPECT_EQ(set.Trials(), summary.trials);
    EXPECT_EQ(set.Tokens(), 9U);
    EXPECT_EQ(SumOfBlocks(set.typeSeries), summary.typeSum);
    EXPECT_EQ(SumOfBlocks(set.hapaxSeries), summary.hapaxSum);
    EXPECT_DOUBLE_EQ(*set.Mattr(), 22.0 / 24.0);
    EXPECT_DOUBLE_EQ(*set.HapaxRatio(), 20.0 / 24.0);
    const auto values = set.typeSeries.Values(0, 6);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.end()),
              (std::vector<std::uint32_t>{3, 4, 4, 3, 4, 4}));
  }
}

TEST(SeriesSummaryTest, ToleratesAMarkLineFeedsAndNoFinalBreak) {
  const TempDir dir;
  const std::vector<std::uint32_t> types = {2, 3, 3, 1};
  const std::vector<std::uint32_t> hapaxes = {1, 3, 3, 0};
  const std::string path = WriteSet(dir, "t_3", 3, types, hapaxes);
  // Same numbers as before, so the series still agrees with its distribution and only the format
  // differs: a UTF-8 mark, mixed line breaks and an unended last line. The literal is split after
  // the mark because \xBF2 would be read as a single escape.
  dir.Write("t_3_LXTYPE.txt",
            "\xEF\xBB\xBF"
            "2\n3\r\n3\n1");
  const ReportSet set = LoadReportSet(path, 2);
  const auto values = set.typeSeries.Values(0, 4);
  EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.end()), types);
  EXPECT_EQ(set.typeSeries.Columns(0, 4, 1).columns[0].max, 3U);

  // A text shorter than L: empty series, no tokens or MATTR.
  const ReportSet empty = LoadReportSet(WriteSet(dir, "e_3", 3, {}, {}));
  EXPECT_EQ(empty.Trials(), 0U);
  // Texts of 0, 1 and 2 words all leave an empty series at L = 3, so the word count cannot be told
  // from the reports.
  EXPECT_FALSE(empty.Tokens());
  EXPECT_FALSE(empty.Mattr());
  // A view of an empty series still returns the columns asked for, with nothing in them.
  EXPECT_TRUE(empty.typeSeries.Columns(0, 10, 5).columns[2].Empty());
}

TEST(SeriesSummaryTest, NamesTheSetOfAnyOfItsReports) {
  EXPECT_EQ(ReportSetBase("/a/b_100_LXTYPE.txt"), "/a/b_100");
  EXPECT_EQ(ReportSetBase("/a/b_100_LXHAPX.txt"), "/a/b_100");
  EXPECT_EQ(ReportSetBase("/a/b_100_LXTYPEDist.txt"), "/a/b_100");
  EXPECT_EQ(ReportSetBase("/a/b_100_LXHAPXDist.txt"), "/a/b_100");
  // Without one of the report endings there is no base, and the endings are matched by case, so
  // .TXT is refused below.
  EXPECT_FALSE(ReportSetBase("/a/b_100.txt"));
  EXPECT_FALSE(ReportSetBase("/a/b_100_LXTYPE.TXT"));
}

// Each fault refuses the set with a message naming the file (and the line where there is one).
TEST(SeriesSummaryTest, RefusesABrokenSetNamingTheFileAndLine) {
  struct Case {
    const char* name;
    const char* file;  // the report replaced ("" removes the type series)
    // Null removes the file; any other text replaces it.
    const char* content;
    const char* message;  // expected within the error, after the folder
  };
  // The set: L = 3, types 2 3 3 1, hapaxes 1 3 3 0.
  const Case cases[] = {
      {"missing sibling", "t_3_LXHAPX.txt", nullptr, "t_3_LXHAPX.txt\". No such file"},
      {"letter in a series", "t_3_LXTYPE.txt", "2\r\n3\r\n3x\r\n1\r\n",
       "t_3_LXTYPE.txt\", line 3: not a number"},
      {"empty line", "t_3_LXHAPX.txt", "1\r\n\r\n3\r\n0\r\n", "t_3_LXHAPX.txt\", line 2: empty"},
      {"above the lag size", "t_3_LXTYPE.txt", "2\r\n3\r\n3\r\n4\r\n",
       "t_3_LXTYPE.txt\", line 4: a count above the lag size"},
      {"a line short", "t_3_LXTYPE.txt", "2\r\n3\r\n3\r\n", "t_3_LXTYPE.txt\": 3 lines, but"},
      {"counts disagree with the series", "t_3_LXTYPE.txt", "2\r\n3\r\n2\r\n2\r\n",
       "t_3_LXTYPEDist.txt\", line 5: 1 trials of 1, but"},
      {"wrong label", "t_3_LXHAPXDist.txt",
       "Number of trials :\t4\r\nNumber of tokens :\t12\r\nNumber of "
       "hapaxLegomena:\t7\r\n1\r\n1\r\n0\r\n2\r\n",
       "t_3_LXHAPXDist.txt\", line 2: not \"Number of tokens:\""},
      {"counts that miss trials", "t_3_LXTYPEDist.txt",
       "Number of trials :\t4\r\nNumber of tokens :\t12\r\nNumber of "
       "types:\t9\r\n0\r\n1\r\n1\r\n1\r\n",
       "t_3_LXTYPEDist.txt\", line 1: 4 trials, but the counts add up to 3"},
      {"tokens not trials x L", "t_3_LXTYPEDist.txt",
       "Number of trials :\t4\r\nNumber of tokens :\t13\r\nNumber of "
       "types:\t9\r\n0\r\n1\r\n1\r\n2\r\n",
       "t_3_LXTYPEDist.txt\", line 2: 13 tokens"},
      {"lag sizes differ", "t_3_LXHAPXDist.txt",
       "Number of trials :\t4\r\nNumber of tokens:\t16\r\nNumber of "
       "hapaxLegomena:\t7\r\n1\r\n1\r\n0\r\n2\r\n0\r\n",
       "t_3_LXHAPXDist.txt\": 5 counts, but"},
      {"no counts", "t_3_LXTYPEDist.txt",
       "Number of trials :\t0\r\nNumber of tokens :\t0\r\nNumber of types:\t0\r\n",
       "t_3_LXTYPEDist.txt\", line 4: no counts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    // Starts from a consistent set, so the one file changed next is the only possible cause of the
    // error.
    const std::string path = WriteSet(dir, "t_3", 3, {2, 3, 3, 1}, {1, 3, 3, 0});
    if (c.content) {
      dir.Write(c.file, c.content);
    } else {
      std::filesystem::remove(dir / c.file);
    }
    try {
      (void)LoadReportSet(dir / "t_3_LXHAPXDist.txt", 2);
      ADD_FAILURE() << "loaded";
    } catch (const ReportReadError& error) {
      // Joining the folder and the message yields the full path of the file at fault followed by
      // the rest of the text. That file is often not the one passed to LoadReportSet, so naming
      // the argument would not do.
      EXPECT_NE(std::string(error.what()).find((dir.path() / c.message).string()),
                std::string::npos)
          << error.what();
    }
    (void)path;
  }
  const TempDir dir;
  try {
    (void)LoadReportSet(dir.Write("notes.txt", "1\r\n"));
    ADD_FAILURE() << "loaded";
  } catch (const ReportReadError& error) {
    // A name without a report ending is refused for the name itself; the content, a valid series
    // line, does not matter.
    EXPECT_NE(std::string(error.what())
                  .find("notes.txt\": not a report: its name ends with none of _LXTYPEDist.txt"),
              std::string::npos);
  }
}

TEST(SeriesSummaryTest, ValuesOfAChangedReportAreRefused) {
  const TempDir dir;
  const std::vector<std::uint32_t> types = DriftingSeries(300, 50, 5);
  const std::string path = WriteSet(dir, "c_50", 50, types, DriftingSeries(300, 50, 6));
  const ReportSet set = LoadReportSet(path, 8);
  // 300 well-formed counts within the lag size, so the new file would pass as a series; it is
  // refused because it is not the one that was loaded.
  dir.Write("c_50_LXTYPE.txt", test::SeriesText(std::vector<std::uint32_t>(300, 7)));
  EXPECT_THROW((void)set.typeSeries.Values(0, 10), ReportReadError);
  // Only the first character changes and the length stays the same, so comparing file sizes would
  // not notice it.
  dir.Write("c_50_LXTYPE.txt", "x" + test::SeriesText(types).substr(1));
  EXPECT_THROW((void)set.typeSeries.Values(0, 10), ReportReadError);
}

TEST(SeriesSummaryTest, CancelStopsTheLoad) {
  const TempDir dir;
  const std::vector<std::uint32_t> values = DriftingSeries(1000, 20, 7);
  const std::string path = WriteSet(dir, "x_20", 20, values, values);
  ReadProgress progress;
  // Set before the load starts, so the outcome does not depend on timing or on a second thread.
  progress.cancel = true;
  EXPECT_THROW((void)LoadReportSet(path, 16, &progress), ReadCancelled);
}

// What a read gives: the summary and histogram, or the first fault's message (file, line, why).
struct ReadOutcome {
  std::string fault;
  std::uint64_t count = 0;
  std::uint64_t sum = 0;
  std::vector<std::uint32_t> mins, maxes;
  std::vector<std::uint64_t> sums, histogram;
  std::vector<std::uint32_t> firsts;  // each block's first value, read back from where it starts
  std::vector<double> rolling;        // from the blocks' running sums
  bool operator==(const ReadOutcome&) const = default;
};

ReadOutcome ReadWith(const std::string& path, std::uint32_t lag, std::uint32_t blockSize,
                     const SeriesReadOptions& options) {
  ReadOutcome outcome;
  try {
    const SeriesSummary series =
        SeriesSummary::Read(path, lag, outcome.histogram, blockSize, nullptr, options);
    outcome.count = series.Count();
    outcome.sum = SumOfBlocks(series);
    for (const SeriesBlock& block : series.Blocks()) {
      outcome.mins.push_back(block.min);
      outcome.maxes.push_back(block.max);
      outcome.sums.push_back(block.sum);
    }
    for (std::uint64_t first = 0; first < series.Count(); first += blockSize) {
      outcome.firsts.push_back(series.Values(first, 1).front());
    }
    const auto count = static_cast<double>(series.Count());
    const SeriesColumns columns = series.Columns(0, count, 3);
    if (columns.fromBlocks) outcome.rolling = series.RollingMeans(columns, blockSize);
  } catch (const ReportReadError& error) {
    outcome = {};
    outcome.fault = error.what();
  }
  return outcome;
}

// A random series report: runs of counts of one width (as a real series drifts), then edits of
// every kind a broken report has. Counts up to `lag`; in some reports now and then lag + 1.
std::string RandomSeriesReport(test::SeededRandom& random, std::uint32_t lag) {
  const auto below = [&](std::uint64_t n) { return static_cast<std::uint64_t>(random() % n); };
  const std::uint64_t lines = below(4) == 0 ? below(20) : below(3000);
  const int breaks = static_cast<int>(below(8));  // 0-5 CR LF, 6 LF, 7 either, line by line
  std::string text = below(10) == 0 ? "\xEF\xBB\xBF" : "";
  std::uint64_t value = below(std::uint64_t{lag} + 1);
  const bool above = below(3) == 0;  // now and then a count just above the lag size
  for (std::uint64_t i = 0; i < lines; ++i) {
    if (below(50) == 0) value = below(std::uint64_t{lag} + 1);
    const std::uint64_t step = below(5);
    value = std::min<std::uint64_t>(lag, value + step < 2 ? 0 : value + step - 2);
    text += std::to_string(above && below(400) == 0 ? std::uint64_t{lag} + 1 : value);
    text += breaks == 6 || (breaks == 7 && below(2) == 0) ? "\n" : "\r\n";
  }
  if (below(10) == 0 && !text.empty()) text.resize(text.size() - 1 - below(2));
  const char* const kBytes[] = {"x", " ", "\r", "\n", "\r\n", "0", "7", "-", "\xFF", "+1"};
  const char* const kLines[] = {"\r\n",
                                "\n",
                                "12345678901\r\n",
                                "00000000007\r\n",
                                "4294967295\r\n",
                                "9999999999\r\n",
                                "\xEF\xBB\xBF"
                                "1\r\n"};
  for (int edits = below(2) == 0 ? 0 : static_cast<int>(1 + below(3)); edits > 0; --edits) {
    const std::size_t at = text.empty() ? 0 : below(text.size() + 1);
    switch (below(4)) {
      case 0:  // a byte replaced
        if (at < text.size()) text[at] = kBytes[below(std::size(kBytes))][0];
        break;
      case 1:  // bytes put in
        text.insert(at, kBytes[below(std::size(kBytes))]);
        break;
      case 2:  // a byte taken out
        if (at < text.size()) text.erase(at, 1);
        break;
      default: {  // a line put in at a line's start
        const std::size_t line = text.rfind('\n', at == 0 ? 0 : at - 1);
        text.insert(line == std::string::npos || at == 0 ? 0 : line + 1,
                    kLines[below(std::size(kLines))]);
      }
    }
  }
  return text;
}

// The fast parse against its plain twin: the same summary, histogram and running sums, or the
// same first fault (line and reason), on random reports valid and broken, with pieces so small
// that lines and faults straddle them.
TEST(SeriesSummaryTest, FastParseGivesWhatThePlainOneGives) {
  test::SeededRandom random;
  const TempDir dir;
  // The lag sizes just below and at each width's greatest count among them.
  constexpr std::uint32_t kLags[] = {1,      3,       8,       9,       10,      42,
                                     98,     99,      100,     101,     998,     999,
                                     1000,   5000,    9998,    9999,    10'000,  99'998,
                                     99'999, 100'000, 123'456, 999'998, 999'999, 1'000'000};
  constexpr std::uint32_t kBlockSizes[] = {1, 3, 7, 16, 1024};
  constexpr std::size_t kPieces[] = {
      1, 5, 16, 17, 31, 64, 333, 4099, SeriesReadOptions::kDefaultPieceBytes};
  int faults = 0;
  for (int round = 0; round < 600; ++round) {
    const std::uint32_t lag = random() % 2 == 0 ? kLags[random() % std::size(kLags)]
                                                : static_cast<std::uint32_t>(1 + random() % 12'000);
    const std::string path = dir.Write("s.txt", RandomSeriesReport(random, lag));
    const std::uint32_t blockSize = kBlockSizes[random() % std::size(kBlockSizes)];
    const std::size_t piece = kPieces[random() % std::size(kPieces)];
    SCOPED_TRACE(testing::Message() << "round " << round << ", L " << lag << ", block " << blockSize
                                    << ", piece " << piece);
    const ReadOutcome plain =
        ReadWith(path, lag, blockSize, {.plainParse = true, .pieceBytes = piece});
    const ReadOutcome fast =
        ReadWith(path, lag, blockSize, {.plainParse = false, .pieceBytes = piece});
    ASSERT_EQ(fast.fault, plain.fault) << test::ReadFile(path);
    ASSERT_TRUE(fast == plain) << test::ReadFile(path);
    faults += plain.fault.empty() ? 0 : 1;
  }
  // Both kinds of input were met.
  EXPECT_GT(faults, 100);
  EXPECT_LT(faults, 500);
}

}  // namespace
}  // namespace lexidrift

namespace lexidrift {
namespace {

// The growth curve's report is read with its set where there is one: every step-th token's
// types, the step from the text's tokens; one with more lines than the text has tokens is a
// fault naming it.
TEST(ReportSetGrowth, IsReadBesideTheFourReports) {
  TempDir dir;
  const std::string input = dir / "g.txt";
  for (const std::uint64_t step : {0, 1, 3}) {
    SCOPED_TRACE(step);
    RunState state(4, "4");
    state.SetGrowthStep(step);
    for (const char16_t* word : {u"a", u"b", u"a", u"c", u"d", u"a", u"b", u"e", u"f", u"a"}) {
      state.AddWord(word);
    }
    if (step == 0) std::filesystem::remove(dir / "g_4_LXGROWTH.txt");
    state.FinishText(input);
    const ReportSet set = LoadReportSet(ReportName(ReportBase(input, "4"), ReportKind::TypeSeries));
    ASSERT_EQ(set.growth.has_value(), step > 0);
    if (step == 0) continue;
    EXPECT_EQ(set.growth->step, step);
    EXPECT_EQ(set.growth->most, 6u);
    EXPECT_EQ(set.growth->series.Count(), 10 / step);
    const auto values = set.growth->series.Values(0, set.growth->series.Count());
    const std::vector<std::uint32_t> expected =
        step == 1 ? std::vector<std::uint32_t>{1, 2, 2, 3, 4, 4, 4, 5, 6, 6}
                  : std::vector<std::uint32_t>{2, 4, 6};
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.end()), expected);
  }
  std::string lines;
  for (int k = 1; k <= 11; ++k) lines += std::to_string(k) + "\r\n";
  const std::string growth = dir.Write("g_4_LXGROWTH.txt", lines);
  try {
    LoadReportSet(growth);
    FAIL() << "read";
  } catch (const ReportReadError& error) {
    EXPECT_EQ(std::string(error.what()),
              "File \"" + growth + "\": 11 lines, more than the text's 10 tokens");
  }
}

}  // namespace
}  // namespace lexidrift
