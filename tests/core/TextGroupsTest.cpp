// Groups of texts: their means and sample standard deviations against a direct computation in
// long double, quartiles and whiskers on small sets worked out by hand, and the grouping itself.

#include "lexidrift/TextGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/SeededRandom.h"

namespace lexidrift {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextGroups, MeanAndSampleDeviationOfAHandWorkedSet) {
  // Mean 40 / 8 = 5; squared deviations 9+1+1+1+0+0+4+16 = 32, over n - 1 = 7.
  const GroupSummary summary = Summarize({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_EQ(summary.count, 8U);
  ASSERT_TRUE(summary.mean && summary.sd);
  EXPECT_DOUBLE_EQ(*summary.mean, 5.0);
  EXPECT_DOUBLE_EQ(*summary.sd, std::sqrt(32.0 / 7.0));
}

TEST(TextGroups, OneValueHasNoDeviationAndNoValuesNoMean) {
  const GroupSummary one = Summarize({0.75, kNaN});
  EXPECT_EQ(one.count, 1U);
  ASSERT_TRUE(one.mean);
  EXPECT_EQ(*one.mean, 0.75);
  EXPECT_FALSE(one.sd);
  const GroupSummary none = Summarize({kNaN, std::numeric_limits<double>::infinity()});
  EXPECT_EQ(none.count, 0U);
  EXPECT_FALSE(none.mean);
  EXPECT_FALSE(none.sd);
  EXPECT_FALSE(Box({kNaN}));
  // Equal values: a deviation of exactly 0, not a rounding's square root of a negative.
  const GroupSummary same = Summarize({0.1, 0.1, 0.1});
  ASSERT_TRUE(same.sd);
  EXPECT_EQ(*same.sd, 0.0);
}

// Values near a large offset, where a sum of squares less the square of the sum loses every
// digit: the mean and deviation stay within a few units in the last place of long double's.
TEST(TextGroups, MeanAndDeviationAgainstLongDouble) {
  test::SeededRandom random;
  for (const double offset : {0.0, 0.7, 1e6, 1e9}) {
    for (const std::size_t n : {2U, 3U, 17U, 500U, 20000U}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", n " << n);
      std::uniform_real_distribution<double> spread(-0.05, 0.05);
      std::vector<double> values(n);
      for (double& value : values) value = offset + spread(random);
      // Summed less the first value, so that the long double sum itself loses nothing that
      // matters: summed as they are, 20,000 values of 1e9 leave its mean off by 1e-8.
      long double sum = 0;
      for (const double value : values) sum += static_cast<long double>(value) - values[0];
      const long double mean = values[0] + sum / static_cast<long double>(n);
      long double squares = 0;
      for (const double value : values) squares += (value - mean) * (value - mean);
      const long double sd = std::sqrt(squares / static_cast<long double>(n - 1));

      const GroupSummary summary = Summarize(values);
      ASSERT_TRUE(summary.mean && summary.sd);
      EXPECT_NEAR(*summary.mean, static_cast<double>(mean),
                  4 * std::numeric_limits<double>::epsilon() * std::max(1.0, offset));
      EXPECT_NEAR(*summary.sd, static_cast<double>(sd),
                  16 * std::numeric_limits<double>::epsilon() * *summary.sd);
    }
  }
}

TEST(TextGroups, QuartilesInterpolateBetweenOrderStatistics) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double q1, median, q3;
  };
  // Positions (n - 1)p + 1 worked out by hand; R's quantile() gives the same.
  const Case cases[] = {
      {"one value", {3}, 3, 3, 3},
      {"two values", {3, 1}, 1.5, 2, 2.5},
      {"four values: h = 1.75, 2.5, 3.25", {4, 1, 3, 2}, 1.75, 2.5, 3.25},
      {"five values: on order statistics", {50, 10, 40, 20, 30}, 20, 30, 40},
      {"eight values", {2, 4, 4, 4, 5, 5, 7, 9}, 4, 4.5, 5.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto box = Box(c.values);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->q1, c.q1);
    EXPECT_DOUBLE_EQ(box->median, c.median);
    EXPECT_DOUBLE_EQ(box->q3, c.q3);
    EXPECT_EQ(box->min, *std::min_element(c.values.begin(), c.values.end()));
    EXPECT_EQ(box->max, *std::max_element(c.values.begin(), c.values.end()));
  }
}

TEST(TextGroups, WhiskersReachTheLastValuesWithinOneAndAHalfBoxes) {
  // Q1 4, Q3 5.5: the fences are at 1.75 and 7.75, so 9 is an outlier and 7 ends the whisker.
  auto box = Box({2, 4, 4, 4, 5, 5, 7, 9});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->lowWhisker, 2);
  EXPECT_EQ(box->highWhisker, 7);
  EXPECT_EQ(box->outliers, std::vector<double>{9});
  // Outliers on both sides. Sorted: -20, 0, 1, 2, 3, 4, 10, 40: Q1 0.75, Q3 5.5, IQR 4.75, fences
  // -6.375 and 12.625.
  box = Box({4, 40, 0, 1, -20, 2, 3, 10, kNaN});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->count, 8U);
  EXPECT_DOUBLE_EQ(box->q1, 0.75);
  EXPECT_DOUBLE_EQ(box->q3, 5.5);
  EXPECT_EQ(box->lowWhisker, 0);
  EXPECT_EQ(box->highWhisker, 10);
  EXPECT_EQ(box->outliers, (std::vector<double>{-20, 40}));
  box = Box({0, 1, 1, 2.5});  // Q1 0.75, Q3 1.375, high fence 2.3125: 2.5 beyond it
  ASSERT_TRUE(box);
  EXPECT_EQ(box->outliers, std::vector<double>{2.5});
  box = Box({0, 1, 1, 2});  // Q1 0.75, Q3 1.25, fences 0 and 2: a value on a fence is inside
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->outliers.empty());
  EXPECT_EQ(box->lowWhisker, 0);
  EXPECT_EQ(box->highWhisker, 2);
}

TEST(TextGroups, TextsGoIntoTheGroupsOfTheirKeysInKeyOrder) {
  const TextGroups groups({"cj", "ca", std::nullopt, "cj", "\xC3\xA9", "cb", "ca"});
  ASSERT_EQ(groups.Count(), 4U);
  EXPECT_EQ(groups.Key(0), "ca");
  EXPECT_EQ(groups.Key(1), "cb");
  EXPECT_EQ(groups.Key(2), "cj");
  EXPECT_EQ(groups.Key(3), "\xC3\xA9");  // U+00E9 after every ASCII key
  EXPECT_EQ(groups.Members(0), (std::vector<std::size_t>{1, 6}));
  EXPECT_EQ(groups.Members(2), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(groups.Ungrouped(), 1U);
  // The values of the group's texts that are known and not NA.
  const std::vector<std::optional<double>> values{1.0, std::nullopt, 5.0, kNaN, 2.0, 3.0, 4.0};
  EXPECT_EQ(groups.ValuesOf(0, values), std::vector<double>{4.0});
  EXPECT_EQ(groups.ValuesOf(2, values), std::vector<double>{1.0});
  EXPECT_EQ(groups.ValuesOf(3, values), std::vector<double>{2.0});
  EXPECT_TRUE(TextGroups({}).Count() == 0 && TextGroups({}).Ungrouped() == 0);
}

}  // namespace
}  // namespace lexidrift
