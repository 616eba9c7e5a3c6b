#include "core/VocdD.h"

#include <algorithm>
#include <array>
#include <cmath>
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

std::optional<double> VocdD(std::span<const std::uint32_t> frequencies, std::uint64_t seed) {
  // ends[t]: the position after the last token of type t, the tokens grouped by type.
  std::vector<std::uint64_t> ends(frequencies.size());
  std::uint64_t n = 0;
  for (std::size_t t = 0; t < frequencies.size(); ++t) ends[t] = n += frequencies[t];
  if (n < kVocdLastSize) return std::nullopt;
  VocdRandom random(seed);
  std::vector<std::uint32_t> stamp(frequencies.size(), 0);  // the last sample that saw a type
  std::uint32_t sample = 0;
  std::array<std::uint64_t, kVocdLastSize> chosen;
  double sum = 0.0;
  for (std::uint32_t fit = 0; fit < kVocdFits; ++fit) {
    std::array<double, kSizes> ttr;
    for (std::uint32_t size = kVocdFirstSize; size <= kVocdLastSize; ++size) {
      std::uint64_t typeSum = 0;
      for (std::uint32_t s = 0; s < kVocdSamples; ++s) {
        ++sample;
        // Floyd: for j = n - size .. n - 1, a position below j + 1, or j itself when taken.
        std::uint32_t taken = 0;
        for (std::uint64_t j = n - size; j < n; ++j) {
          std::uint64_t position = random.Below(j + 1);
          if (std::find(chosen.begin(), chosen.begin() + taken, position) !=
              chosen.begin() + taken) {
            position = j;
          }
          chosen[taken++] = position;
          const auto type = static_cast<std::size_t>(
              std::upper_bound(ends.begin(), ends.end(), position) - ends.begin());
          if (stamp[type] != sample) {
            stamp[type] = sample;
            ++typeSum;
          }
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

}  // namespace lexidrift
