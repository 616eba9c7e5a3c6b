// The search for MTLD-MA's factors from every start, against the definition, start by start.

#include "core/MtldMaWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/SeededRandom.h"

namespace lexidrift {
namespace {

// From each start, the first length >= 10 whose types are below num / den of its tokens, over
// `length` positions of `ids` (past its end, the text again); nothing where none is.
std::vector<std::optional<std::uint64_t>> PlainFactors(const std::vector<std::uint32_t>& ids,
                                                       std::uint64_t length, std::int64_t num,
                                                       std::int64_t den) {
  const std::uint64_t n = ids.size();
  std::vector<std::optional<std::uint64_t>> factors(n);
  std::vector<std::uint64_t> countedFor;  // by id: 1 + the start it was last counted for
  for (const std::uint32_t id : ids) {
    if (id >= countedFor.size()) countedFor.resize(id + 1, 0);
  }
  for (std::uint64_t s = 0; s < n; ++s) {
    std::uint64_t types = 0;
    for (std::uint64_t e = s; e < length; ++e) {
      std::uint64_t& counted = countedFor[ids[e % n]];
      if (counted != s + 1) ++types;
      counted = s + 1;
      const std::uint64_t tokens = e - s + 1;
      if (tokens >= 10 &&
          static_cast<std::int64_t>(types) * den < num * static_cast<std::int64_t>(tokens)) {
        factors[s] = tokens;
        break;
      }
    }
  }
  return factors;
}

TEST(MtldMaWalk, FindsEveryStartsFactorAsDefinedInMixedStretches) {
  // Texts made of stretches: all new words (factors that run long or never complete, where the
  // search reaches far ahead of its start), a small vocabulary, words doubled, and new words
  // with a few recurring ones; with and without the text's copy after it; thresholds of small
  // and large denominators.
  test::SeededRandom random;
  const auto below = [&](std::uint64_t bound) { return random() % bound; };
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint32_t> ids;
    std::uint32_t fresh = 1000;
    const std::uint64_t stretches = 1 + below(4);
    for (std::uint64_t stretch = 0; stretch < stretches; ++stretch) {
      const std::uint64_t length = below(3000);
      const std::uint64_t kind = below(4);
      const auto vocabulary = static_cast<std::uint32_t>(2 + below(700));
      for (std::uint64_t k = 0; k < length; ++k) {
        const auto recurring = static_cast<std::uint32_t>(below(vocabulary));
        if (kind == 0) {
          ids.push_back(fresh++);
        } else if (kind == 1) {
          ids.push_back(recurring);
        } else if (kind == 2) {
          ids.push_back(!ids.empty() && k % 2 == 1 ? ids.back() : recurring);
        } else {
          ids.push_back(below(3) != 0 ? fresh++ : recurring);
        }
      }
    }
    if (ids.empty()) continue;
    const std::int64_t denominators[] = {25, 4, 1000};
    const std::int64_t den = denominators[below(3)];
    const auto num = static_cast<std::int64_t>(1 + below(static_cast<std::uint64_t>(den - 1)));
    const std::uint64_t n = ids.size();
    const std::uint64_t length = below(2) == 0 ? n : 2 * n;
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(n) + " tokens, " +
                 std::to_string(num) + "/" + std::to_string(den) +
                 (length > n ? ", the text twice" : ""));

    std::vector<std::optional<std::uint64_t>> found(n);
    std::vector<std::uint32_t> seen(fresh, 0);
    MtldMaWalk walk(num, den);
    walk.Run(
        length, n, n, [&](std::uint64_t q) { return ids[q % n]; },
        [&](std::uint32_t id) -> std::uint32_t& { return seen[id]; },
        [](std::uint64_t, std::uint32_t, std::uint32_t) {},
        [&](std::uint64_t start, std::uint64_t factor) { found[start] = factor; });
    const auto expected = PlainFactors(ids, length, num, den);
    for (std::uint64_t s = 0; s < n; ++s) {
      ASSERT_EQ(found[s], expected[s]) << "start " << s;
    }
  }
}

}  // namespace
}  // namespace lexidrift
