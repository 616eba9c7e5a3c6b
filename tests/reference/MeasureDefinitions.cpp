/*
 * Works out lexical diversity measures for a sequence of token numbers straight from their
 * formulas, mostly in long double, recounting windows and factors rather than updating them.
 * Compute drives everything: it turns the tokens into type frequencies, then into a count of types
 * per frequency, and feeds the closed formulas from those. The factor-based measures instead walk
 * the tokens in order, forwards and reversed, through MtldOneWay and Factors. A measure whose
 * denominator vanishes or whose text is too short is left unset.
 */
#include "tests/reference/MeasureDefinitions.h"

#include <cmath>
#include <set>

namespace lexidrift {

long double MeasureDefinitions::N() const { return static_cast<long double>(tokens.size()); }

std::map<int, long double> MeasureDefinitions::Frequencies() const {
  std::map<int, long double> f;
  for (const int t : tokens) ++f[t];
  return f;
}

// Counts the distinct tokens in the half-open range [from, to); `to` must not exceed the size.
std::size_t MeasureDefinitions::Types(const std::vector<int>& tokens, std::size_t from,
                                      std::size_t to) {
  return std::set<int>(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                       tokens.begin() + static_cast<std::ptrdiff_t>(to))
      .size();
}

// Closes a factor as soon as its type-token ratio falls to the threshold or below, then starts
// afresh. At 0.72, the tokens 1 2 1 1 close one factor after three (2/3); the last token alone has
// ratio 1 and adds 0, so the result is 4 / 1 = 4.
std::optional<double> MeasureDefinitions::MtldOneWay(const std::vector<int>& t) const {
  std::set<int> factor;
  std::size_t length = 0;
  double factors = 0;
  for (const int token : t) {
    factor.insert(token);
    ++length;
    if (static_cast<double>(factor.size()) / static_cast<double>(length) <= threshold) {
      factors += 1;
      factor.clear();
      length = 0;
    }
  }
  // The unfinished tail counts as a fraction of a factor: at threshold 0.72, a ratio of 0.9 adds
  // 0.1 / 0.28, about 0.36.
  if (length > 0) {
    factors +=
        (1 - static_cast<double>(factor.size()) / static_cast<double>(length)) / (1 - threshold);
  }
  if (factors == 0) return std::nullopt;
  return static_cast<double>(t.size()) / factors;
}

// From each start, takes the shortest run of at least 10 tokens whose ratio is strictly below the
// threshold, unlike MtldOneWay, which accepts equality and any length. Starts that reach the end
// first contribute no length.
std::vector<std::size_t> MeasureDefinitions::Factors(const std::vector<int>& t,
                                                     std::size_t starts) const {
  std::vector<std::size_t> lengths;
  std::map<int, std::size_t> dense;
  // The size is read before the insertion, so types are numbered from 0 by first appearance: 7 3 7
  // becomes 0 1 0.
  for (const int token : t) dense.try_emplace(token, dense.size());
  std::vector<std::size_t> typeOf(t.size());
  for (std::size_t e = 0; e < t.size(); ++e) typeOf[e] = dense[t[e]];
  std::vector<std::size_t> lastStart(dense.size(), 0);  // by type: 1 + the start it counted for
  for (std::size_t s = 0; s < starts; ++s) {
    std::size_t types = 0;
    for (std::size_t e = s; e < t.size(); ++e) {
      std::size_t& last = lastStart[typeOf[e]];
      // Stamping with s + 1 makes older marks stale at the next start, so nothing needs clearing.
      if (last != s + 1) ++types;
      last = s + 1;
      const std::size_t length = e - s + 1;
      if (length >= 10 && static_cast<double>(types) / static_cast<double>(length) < threshold) {
        lengths.push_back(length);
        break;
      }
    }
  }
  return lengths;
}

std::optional<double> MeasureDefinitions::Mean(const std::vector<std::size_t>& lengths) {
  if (lengths.empty()) return std::nullopt;
  long double sum = 0;
  for (const std::size_t length : lengths) sum += static_cast<long double>(length);
  return static_cast<double>(sum / static_cast<long double>(lengths.size()));
}

MeasureValues MeasureDefinitions::Compute() const {
  MeasureValues out;
  const auto set = [&out](Measure m, long double v) {
    out[static_cast<std::size_t>(m)] = static_cast<double>(v);
  };
  const std::size_t n = tokens.size();
  if (n == 0) return out;
  const auto f = Frequencies();
  const long double N = this->N();
  const long double V = static_cast<long double>(f.size());
  // Keyed by frequency: counts 3, 1, 1 give {1: 2, 3: 1}, and sumI2 = 2 + 9 = 11.
  std::map<long double, long double> spectrum;  // V(i)
  for (const auto& [type, count] : f) spectrum[count] += 1;
  long double sumI2 = 0;
  for (const auto& [i, vi] : spectrum) sumI2 += i * i * vi;
  const long double lnN = std::log(N);
  const long double lnV = std::log(V);
  set(Measure::TTR, V / N);
  set(Measure::RTTR, V / std::sqrt(N));
  set(Measure::CTTR, V / std::sqrt(2 * N));
  if (lnN != 0) set(Measure::HerdanC, lnV / lnN);
  // A single type gives lnV = 0, whose logarithm is not finite.
  if (lnV > 0 && lnN > 0) set(Measure::SummerS, std::log(lnV) / std::log(lnN));
  if (lnN - lnV != 0) set(Measure::DugastU, lnN * lnN / (lnN - lnV));
  if (lnN != 0) set(Measure::MaasA2, (lnN - lnV) / (lnN * lnN));
  set(Measure::YuleK, 1e4L * (sumI2 - N) / (N * N));
  if (sumI2 - V != 0) set(Measure::YuleI, V * V / (sumI2 - V));
  long double simpson = 0;
  for (const auto& [i, vi] : spectrum) simpson += vi * i * (i - 1);
  if (n >= 2) set(Measure::SimpsonD, simpson / (N * (N - 1)));
  // Zero when all types are equally frequent: two types twice each give -1/2 + 2 * (2/4)^2 = 0.
  long double vm = -1 / V;
  for (const auto& [i, vi] : spectrum) vm += vi * (i / N) * (i / N);
  // The slow radicand itself cancels to a few 1e-19 where the true value is 0.
  set(Measure::HerdanVm, std::sqrt(vm < 1e-15L ? 0 : vm));
  const long double v1 = spectrum.count(1) ? spectrum.at(1) : 0;
  const long double v2 = spectrum.count(2) ? spectrum.at(2) : 0;
  // When every type occurs once the denominator would be 0.
  if (v1 != V) set(Measure::HonoreH, 100 * lnN / (1 - v1 / V));
  set(Measure::SichelS, v2 / V);
  set(Measure::BrunetW, std::pow(N, std::pow(V, -0.172L)));
  long double entropy = 0;
  for (const auto& [type, count] : f) entropy -= count / N * std::log2(count / N);
  set(Measure::Entropy, entropy);

  const std::size_t L = static_cast<std::size_t>(lag);
  if (n >= L) {
    long double ttrs = 0;
    long double hrs = 0;
    for (std::size_t w = 0; w + L <= n; ++w) {
      std::map<int, int> window;
      for (std::size_t k = w; k < w + L; ++k) ++window[tokens[k]];
      std::size_t hapaxes = 0;
      for (const auto& [type, count] : window) hapaxes += count == 1;
      ttrs += static_cast<long double>(window.size()) / L;
      hrs += static_cast<long double>(hapaxes) / L;
    }
    const long double windows = static_cast<long double>(n - L + 1);
    set(Measure::MATTR, ttrs / windows);
    set(Measure::MHR, hrs / windows);
    long double segments = 0;
    // Only whole segments count: 250 tokens with a lag of 100 give two, and the last 50 are
    // ignored.
    for (std::size_t k = 0; k + L <= n; k += L) {
      segments += static_cast<long double>(Types(tokens, k, k + L)) / L;
    }
    set(Measure::MSTTR, segments / static_cast<long double>(n / L));
  }

  const std::vector<int> reversed(tokens.rbegin(), tokens.rend());
  const auto forward = MtldOneWay(tokens);
  const auto backward = MtldOneWay(reversed);
  if (forward && backward) set(Measure::MTLD, (*forward + *backward) / 2);
  const auto bidForward = Mean(Factors(tokens, n));
  const auto bidBackward = Mean(Factors(reversed, n));
  if (bidForward && bidBackward) set(Measure::MTLD_MA_Bid, (*bidForward + *bidBackward) / 2);
  // Doubling the text lets factors begun near its end continue at its beginning; only the first n
  // positions serve as starts.
  std::vector<int> twice = tokens;
  twice.insert(twice.end(), tokens.begin(), tokens.end());
  out[static_cast<std::size_t>(Measure::MTLD_MA_Wrap)] = Mean(Factors(twice, n));

  // With more draws than tokens, N - k would reach 0 in the product below.
  if (n >= draws) {
    long double hdd = 0;
    for (const auto& [type, count] : f) {
      long double ratio = 1;  // C(N - f, draws) / C(N, draws)
      // The chance that no draw hits this type: N = 5, count = 2 and 2 draws give 3/5 * 2/4 = 0.3,
      // so the type adds 0.7 / 2 = 0.35.
      for (std::uint32_t k = 0; k < draws; ++k) ratio *= (N - count - k) / (N - k);
      if (N - count < draws) ratio = 0;
      hdd += (1 - ratio) / draws;
    }
    set(Measure::HDD, hdd);
  }
  return out;
}

}  // namespace lexidrift
