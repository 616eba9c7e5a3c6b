/*
 * Computes lexical diversity measures directly from a token list, returning nothing where a
 * formula has no usable value. Most of them start from one frequency table in order of first
 * sight, which CountsOf reduces to tokens, types and words used once for the log-based ones. VocdD
 * averages type ratios over random samples and passes them to FitVocdD, while OrlovZ searches
 * numerically for a root. Sums stay in long double and are narrowed to double only on return.
 */
#include "tests/reference/PeerMeasures.h"

#include <cmath>
#include <map>
#include <set>

#include "core/VocdD.h"

namespace lexidrift::reference {

namespace {

using Real = long double;

// By type, in order of first sight: the type and its frequency.
std::vector<std::pair<int, std::size_t>> FirstSight(const std::vector<int>& tokens) {
  std::vector<std::pair<int, std::size_t>> types;
  std::map<int, std::size_t> where;
  for (const int t : tokens) {
    // The map holds each type's index in the vector, so the vector keeps first-sight order while
    // lookups go by value.
    const auto [it, added] = where.try_emplace(t, types.size());
    if (added) types.emplace_back(t, 0);
    ++types[it->second].second;
  }
  return types;
}

// Divides by the count less one, so callers must pass at least two values.
Real SampleSd(const std::vector<Real>& values) {
  Real mean = 0;
  for (const Real v : values) mean += v;
  mean /= static_cast<Real>(values.size());
  Real squares = 0;
  for (const Real v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<Real>(values.size() - 1));
}

Real Ln(Real x) { return std::log(x); }
Real Log(Real x, LogBase base) {
  return base == LogBase::E ? Ln(x) : Ln(x) / Ln(base == LogBase::Ten ? 10.0L : 2.0L);
}

}  // namespace

std::optional<double> FitVocdD(const std::vector<long double>& ttr) {
  bool allOne = true;
  for (const Real r : ttr) allOne = allOne && r >= 1;
  // The model curve only approaches 1 as D grows without bound, so ratios that are all 1 have no
  // finite best D.
  if (allOne) return std::nullopt;
  // The search runs over u = ln D, which keeps D positive at every step.
  const auto squares = [&](Real u) {
    const Real d = std::exp(u);
    Real sum = 0;
    for (std::size_t k = 0; k < ttr.size(); ++k) {
      const Real n = static_cast<Real>(35 + k);
      const Real residual = ttr[k] - d / n * (std::sqrt(1 + 2 * n / d) - 1);
      sum += residual * residual;
    }
    return sum;
  };
  // The best of a coarse grid, then golden sections around it.
  Real best = -20;
  for (Real u = -20; u <= 40; u += 0.01L) {
    if (squares(u) < squares(best)) best = u;
  }
  Real a = best - 0.01L;
  Real b = best + 0.01L;
  const Real phi = (std::sqrt(5.0L) - 1) / 2;
  // Each round keeps about 0.618 of the bracket, so 200 rounds shrink its width of 0.02 as far as
  // long double can resolve.
  for (int i = 0; i < 200; ++i) {
    const Real c = b - phi * (b - a);
    const Real d = a + phi * (b - a);
    (squares(c) < squares(d) ? b : a) = squares(c) < squares(d) ? d : c;
  }
  return static_cast<double>(std::exp((a + b) / 2));
}

std::optional<double> VocdD(const std::vector<int>& tokens, std::uint64_t seed) {
  // The largest sample takes 50 tokens without replacement.
  if (tokens.size() < 50) return std::nullopt;
  std::vector<int> laidOut;
  for (const auto& [type, frequency] : FirstSight(tokens))
    laidOut.insert(laidOut.end(), frequency, type);
  const std::uint64_t n = laidOut.size();
  // One generator serves all fits, sizes and samples, so the order of these loops is part of the
  // result for a given seed.
  VocdRandom random(seed);
  Real sum = 0;
  for (int fit = 0; fit < 3; ++fit) {
    std::vector<Real> ttr;
    for (std::uint64_t size = 35; size <= 50; ++size) {
      Real ratios = 0;
      for (int s = 0; s < 100; ++s) {
        std::set<std::uint64_t> positions;
        // For n = 50 and size 35, j runs from 15 to 49. When a position is already taken, j goes
        // in instead; earlier rounds could only reach below j, so the set ends with exactly size
        // positions.
        for (std::uint64_t j = n - size; j < n; ++j) {
          const std::uint64_t position = random.Below(j + 1);
          positions.insert(positions.count(position) ? j : position);
        }
        std::set<int> types;
        for (const std::uint64_t p : positions) types.insert(laidOut[p]);
        ratios += static_cast<Real>(types.size()) / static_cast<Real>(size);
      }
      ttr.push_back(ratios / 100);
    }
    const std::optional<double> d = FitVocdD(ttr);
    if (!d) return std::nullopt;
    sum += *d;
  }
  return static_cast<double>(sum / 3);
}

std::optional<double> MattrSd(const std::vector<int>& tokens, std::size_t lag) {
  // Two windows are the fewest that leave W - 1 above zero.
  if (tokens.size() < lag + 1) return std::nullopt;
  std::vector<Real> types;
  for (std::size_t start = 0; start + lag <= tokens.size(); ++start) {
    types.push_back(
        static_cast<Real>(std::set<int>(tokens.begin() + static_cast<std::ptrdiff_t>(start),
                                        tokens.begin() + static_cast<std::ptrdiff_t>(start + lag))
                              .size()));
  }
  // In whole numbers: sum (W t - sum t)^2 / (W^2 (W - 1)), so that equal windows give 0.
  Real sum = 0;
  for (const Real t : types) sum += t;
  const Real w = static_cast<Real>(types.size());
  Real squares = 0;
  // Windows of 3 and 4 types give W = 2 and a sum of 7, so deviations of -1 and 1 and sqrt(2 / 4)
  // = 0.707, which is then divided by the lag.
  for (const Real t : types) squares += (w * t - sum) * (w * t - sum);
  return static_cast<double>(std::sqrt(squares / (w * w * (w - 1))) / static_cast<Real>(lag));
}

std::optional<double> OrlovZ(const std::vector<int>& tokens) {
  const auto types = FirstSight(tokens);
  std::size_t most = 0;
  for (const auto& [type, frequency] : types) most = std::max(most, frequency);
  const Real n = static_cast<Real>(tokens.size());
  const Real v = static_cast<Real>(types.size());
  const Real p = static_cast<Real>(most) / n;
  // With every word used once, p n is 1 and its log 0. An empty text also ends here.
  if (most < 2) return std::nullopt;
  const auto f = [&](Real z) {
    // At z = n the general form is 0/0; its last two factors tend to 1 together, which leaves this
    // limit.
    if (z == n) return n / Ln(p * n) - v;
    return z / Ln(p * z) * (n / (n - z)) * Ln(n / z) - v;
  };
  // From just above 1/p, where the curve comes down from +inf, in steps of 0.1%.
  Real previous = (1 / p) * (1 + 1e-9L);
  for (Real z = previous * 1.001L; z < 1e300L; z *= 1.001L) {
    // Only an upward crossing counts, so the curve's first fall through zero is passed over.
    if (f(previous) < 0 && f(z) > 0) {
      Real low = previous;
      Real high = z;
      for (int i = 0; i < 200; ++i) {
        const Real middle = (low + high) / 2;
        (f(middle) < 0 ? low : high) = middle;
      }
      return static_cast<double>((low + high) / 2);
    }
    previous = z;
  }
  return std::nullopt;
}

std::optional<double> MicheaM(const std::vector<int>& tokens) {
  const auto types = FirstSight(tokens);
  std::size_t twice = 0;
  for (const auto& [type, frequency] : types) twice += frequency == 2;
  if (twice == 0) return std::nullopt;
  return static_cast<double>(static_cast<Real>(types.size()) / static_cast<Real>(twice));
}

std::optional<double> Evenness(const std::vector<int>& tokens) {
  const auto types = FirstSight(tokens);
  // A single type would divide by log2 1 = 0.
  if (types.size() < 2) return std::nullopt;
  Real entropy = 0;
  for (const auto& [type, frequency] : types) {
    const Real share = static_cast<Real>(frequency) / static_cast<Real>(tokens.size());
    entropy -= share * std::log2(share);
  }
  return static_cast<double>(entropy / std::log2(static_cast<Real>(types.size())));
}

std::optional<double> JarvisEvenness(const std::vector<int>& tokens) {
  const auto types = FirstSight(tokens);
  if (types.size() < 2) return std::nullopt;
  std::vector<Real> frequencies;
  for (const auto& [type, frequency] : types) frequencies.push_back(static_cast<Real>(frequency));
  // Frequencies 3 and 1 have mean 2 and squares summing to 2, giving sqrt(2 / 1) = 1.414.
  return static_cast<double>(SampleSd(frequencies));
}

namespace {
struct Counts {
  Real n;
  Real v;
  Real once;
};
Counts CountsOf(const std::vector<int>& tokens) {
  const auto types = FirstSight(tokens);
  Real once = 0;
  for (const auto& [type, frequency] : types) once += frequency == 1;
  return {static_cast<Real>(tokens.size()), static_cast<Real>(types.size()), once};
}
}  // namespace

std::optional<double> SummerS(const std::vector<int>& tokens, LogBase base) {
  const Counts c = CountsOf(tokens);
  if (c.n < 2 || c.v < 2) return std::nullopt;
  const Real denominator = Log(Log(c.n, base), base);
  // The denominator vanishes when log n is 1, as for 10 tokens in base 10.
  if (denominator == 0 || !(Log(c.n, base) > 0)) return std::nullopt;
  return static_cast<double>(Log(Log(c.v, base), base) / denominator);
}

std::optional<double> DugastU(const std::vector<int>& tokens, LogBase base) {
  const Counts c = CountsOf(tokens);
  if (c.n < 2 || c.n == c.v) return std::nullopt;
  // In base 10, 100 tokens of 10 types give 2 * 2 / (2 - 1) = 4.
  return static_cast<double>(Log(c.n, base) * Log(c.n, base) / (Log(c.n, base) - Log(c.v, base)));
}

std::optional<double> MaasA2(const std::vector<int>& tokens, LogBase base) {
  const Counts c = CountsOf(tokens);
  // Unlike in DugastU, all-distinct words are fine here and give 0; only log n = 0 must be kept
  // out of the divisor.
  if (c.n < 2) return std::nullopt;
  return static_cast<double>((Log(c.n, base) - Log(c.v, base)) / (Log(c.n, base) * Log(c.n, base)));
}

std::optional<double> HonoreH(const std::vector<int>& tokens, LogBase base) {
  const Counts c = CountsOf(tokens);
  // Holds when every type occurs once, which would make the divisor 0, and also for an empty text,
  // where both are 0.
  if (c.once == c.v) return std::nullopt;
  return static_cast<double>(100 * Log(c.n, base) / (1 - c.once / c.v));
}

}  // namespace lexidrift::reference
