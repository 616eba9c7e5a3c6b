#include "core/VocdD.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace lexidrift {

namespace {

constexpr std::uint32_t kSizes = kVocdLastSize - kVocdFirstSize + 1;

// The derivative of the squared residuals by D, up to a positive factor: - sum (ttr - curve)
// curve'(D), curve' = curve^2 n / (D^2 sqrt(1 + 2n/D)) > 0. The curve at sample size n,
// D/n (sqrt(1 + 2n/D) - 1), is written as 2/(1 + sqrt(1 + 2n/D)), which loses no digits where
// 2n/D is small.
double Slope(std::span<const double> ttr, double d) {
  double slope = 0.0;
  for (std::size_t k = 0; k < ttr.size(); ++k) {
    const double n = static_cast<double>(kVocdFirstSize + k);
    const double root = std::sqrt(1.0 + 2.0 * n / d);
    const double curve = 2.0 / (1.0 + root);
    slope -= (ttr[k] - curve) * curve * curve * n / root;
  }
  return slope;
}

}  // namespace

std::optional<double> FitVocdD(std::span<const double> ttr) {
  if (std::all_of(ttr.begin(), ttr.end(), [](double r) { return r >= 1.0; })) return std::nullopt;
  // The slope is negative for a small D (every curve value below its ratio) and positive for a
  // large one (every curve value near 1, above a ratio below 1): a root between, found by
  // bisection of ln D.
  double low = 1.0;
  double high = 1.0;
  while (Slope(ttr, low) >= 0.0) {
    low /= 2.0;
    if (low < 1e-300) return std::nullopt;
  }
  while (Slope(ttr, high) <= 0.0) {
    high *= 2.0;
    if (high > 1e300) return std::nullopt;
  }
  for (;;) {
    const double middle =
        high > 2.0 * low ? std::sqrt(low) * std::sqrt(high) : low + (high - low) / 2.0;
    if (middle <= low || middle >= high) break;
    (Slope(ttr, middle) < 0.0 ? low : high) = middle;
  }
  return std::abs(Slope(ttr, low)) < std::abs(Slope(ttr, high)) ? low : high;
}

namespace {

// Texts of up to this many tokens have their positions' types and marks in tables (8 bytes a
// token); longer ones look types up among the types' ends and marks among the sample's
// positions, a little slower a draw, which their length makes up for many times over.
constexpr std::uint64_t kTabledTokens = std::uint64_t{1} << 20;

// Draws the samples of all fits, each sample's types counted by `typeOf(position)` and its
// positions taken by Floyd's way: for j = n - size .. n - 1, a position below j + 1, or j itself
// when that one is taken already (`taken(position)`, which also takes it). `newSample()` starts
// a sample. Returns the mean of the fits' D, nothing when one has none.
template <class TypeOf, class Taken, class NewSample>
std::optional<double> Fits(std::uint64_t n, std::size_t types, std::uint64_t seed, TypeOf typeOf,
                           Taken taken, NewSample newSample) {
  VocdRandom random(seed);
  std::vector<std::uint32_t> stamp(types, 0);  // the last sample that saw a type
  std::uint32_t sample = 0;
  double sum = 0.0;
  for (std::uint32_t fit = 0; fit < kVocdFits; ++fit) {
    std::array<double, kSizes> ttr;
    for (std::uint32_t size = kVocdFirstSize; size <= kVocdLastSize; ++size) {
      std::uint64_t typeSum = 0;
      for (std::uint32_t s = 0; s < kVocdSamples; ++s) {
        ++sample;
        newSample();
        for (std::uint64_t j = n - size; j < n; ++j) {
          std::uint64_t position = random.Below(j + 1);
          if (taken(position)) {
            position = j;
            taken(position);
          }
          const std::size_t type = typeOf(position);
          typeSum += stamp[type] != sample;
          stamp[type] = sample;
        }
      }
      ttr[size - kVocdFirstSize] =
          static_cast<double>(typeSum) / (static_cast<double>(kVocdSamples) * size);
    }
    const std::optional<double> d = FitVocdD(ttr);
    if (!d) return std::nullopt;
    sum += *d;
  }
  return sum / kVocdFits;
}

}  // namespace

std::optional<double> VocdD(std::span<const std::uint32_t> frequencies, std::uint64_t seed) {
  // ends[t]: the position after the last token of type t, the tokens grouped by type.
  std::vector<std::uint64_t> ends(frequencies.size());
  std::uint64_t n = 0;
  for (std::size_t t = 0; t < frequencies.size(); ++t) ends[t] = n += frequencies[t];
  if (n < kVocdLastSize) return std::nullopt;
  if (n <= kTabledTokens) {
    std::vector<std::uint32_t> typeOf(n);
    for (std::size_t t = 0, p = 0; t < frequencies.size(); ++t) {
      for (std::uint32_t k = 0; k < frequencies[t]; ++k) {
        typeOf[p++] = static_cast<std::uint32_t>(t);
      }
    }
    std::vector<std::uint32_t> mark(n, 0);  // the last sample that took a position
    std::uint32_t sample = 0;
    return Fits(
        n, frequencies.size(), seed, [&](std::uint64_t p) { return std::size_t{typeOf[p]}; },
        [&](std::uint64_t p) { return std::exchange(mark[p], sample) == sample; },
        [&] { ++sample; });
  }
  std::array<std::uint64_t, kVocdLastSize> chosen;
  std::size_t count = 0;
  return Fits(
      n, frequencies.size(), seed,
      [&](std::uint64_t p) {
        return static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), p) -
                                        ends.begin());
      },
      [&](std::uint64_t p) {
        if (std::find(chosen.begin(), chosen.begin() + count, p) != chosen.begin() + count) {
          return true;
        }
        chosen[count++] = p;
        return false;
      },
      [&] { count = 0; });
}

}  // namespace lexidrift
