#include "core/SpectrumMeasures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CorrectlyRoundedMath.h"
#include "core/Uint128.h"

namespace lexidrift {

// The logarithms, powers and exponentials here are the core's correctly rounded ones, so that the
// measures are the same bits on every platform; std::sqrt is correctly rounded by IEEE 754 itself.

FrequencySpectrum SpectrumOf(std::vector<std::uint32_t> frequencies) {
  std::sort(frequencies.begin(), frequencies.end());
  FrequencySpectrum spectrum;
  for (const std::uint32_t f : frequencies) {
    if (spectrum.empty() || spectrum.back().first != f) spectrum.emplace_back(f, 0);
    ++spectrum.back().second;
  }
  return spectrum;
}

void SetClosedFormMeasures(const FrequencySpectrum& spectrum, std::uint64_t tokens,
                           TextMeasures& measures, LogBase base) {
  const auto value = [&measures](Measure measure) -> std::optional<double>& {
    return measures.values[static_cast<std::size_t>(measure)];
  };
  const std::uint64_t n = tokens;
  std::uint64_t v = 0;
  Uint128 squares = 0;  // the sum of f(t)^2 over types, exact
  std::uint64_t once = 0;
  std::uint64_t twice = 0;
  for (const auto& [i, types] : spectrum) {
    v += types;
    squares += Uint128{i} * i * types;
    if (i == 1) once = types;
    if (i == 2) twice = types;
  }
  measures.types = v;

  const double nd = static_cast<double>(n);
  const double vd = static_cast<double>(v);
  const double lnN = crmath::Log(nd);
  // ln N - ln V without the loss of digits when V is close to N.
  const double lnNOverV = crmath::Log1p(static_cast<double>(n - v) / vd);
  // The same in the base of the log-based measures.
  const double lnBase = base == LogBase::Ten ? std::numbers::ln10 : std::numbers::ln2;
  const auto logB = [base](double x) {
    return base == LogBase::E     ? crmath::Log(x)
           : base == LogBase::Ten ? crmath::Log10(x)
                                  : crmath::Log2(x);
  };
  const double logN = logB(nd);
  const double logNOverV = base == LogBase::E ? lnNOverV : lnNOverV / lnBase;
  value(Measure::TTR) = vd / nd;
  value(Measure::RTTR) = vd / std::sqrt(nd);
  value(Measure::CTTR) = vd / std::sqrt(2.0 * nd);
  if (n >= 2) {
    value(Measure::HerdanC) = crmath::Log(vd) / lnN;
    if (v >= 2) {
      const double denominator = logB(logN);
      if (denominator != 0.0) value(Measure::SummerS) = logB(logB(vd)) / denominator;
    }
    if (n > v) value(Measure::DugastU) = logN * logN / logNOverV;
    value(Measure::MaasA2) = logNOverV / (logN * logN);
    value(Measure::SimpsonD) = static_cast<double>(squares - n) / (nd * static_cast<double>(n - 1));
  }
  value(Measure::YuleK) = 1e4 * static_cast<double>(squares - n) / (nd * nd);
  if (squares > v) value(Measure::YuleI) = vd * vd / static_cast<double>(squares - v);
  // Exact in integers: (V sum f^2 - N^2) / (V N^2), which is 0 when all types are equally
  // frequent; in doubles that would come out a few 1e-17 above or below.
  const Uint128 nn = Uint128{n} * n;
  value(Measure::HerdanVm) =
      std::sqrt(static_cast<double>(squares * v - nn) / (vd * static_cast<double>(nn)));
  if (once < v) value(Measure::HonoreH) = 100.0 * logN * vd / static_cast<double>(v - once);
  value(Measure::SichelS) = static_cast<double>(twice) / vd;
  value(Measure::BrunetW) = crmath::Pow(nd, crmath::Pow(vd, -0.172));
  double entropy = 0.0;
  for (const auto& [i, types] : spectrum) {
    const double p = static_cast<double>(i) / nd;
    entropy += static_cast<double>(types) * p * crmath::Log2(nd / static_cast<double>(i));
  }
  value(Measure::Entropy) = entropy;
  if (v >= 2) value(Measure::Evenness) = entropy / crmath::Log2(vd);
  if (twice > 0) value(Measure::MicheaM) = vd / static_cast<double>(twice);
  // The sample variance of the frequencies, exact in integers: (V sum f^2 - N^2) / (V (V - 1)).
  if (v >= 2) {
    value(Measure::JarvisEvenness) =
        std::sqrt(static_cast<double>(squares * v - nn) / (vd * static_cast<double>(v - 1)));
  }
}

namespace {

// Orlov's V(N) for a Zipf size z, in the form N phi(x) / ln(p z), x = N/z - 1 and phi(x) =
// ln(1 + x)/x (1 at x = 0), which is finite and exact through z = N.
double OrlovTypes(double z, double n, double p) {
  const double x = n / z - 1.0;
  const double phi = x == 0.0 ? 1.0 : crmath::Log1p(x) / x;
  return n * phi / crmath::Log(p * z);
}

}  // namespace

std::optional<double> OrlovZ(const FrequencySpectrum& spectrum, std::uint64_t tokens) {
  if (spectrum.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const auto& [i, types] : spectrum) v += types;
  const double n = static_cast<double>(tokens);
  const double vd = static_cast<double>(v);
  const double most = static_cast<double>(spectrum.back().first);
  if (v >= tokens || most < 2.0) return std::nullopt;
  const double p = most / n;
  // V(z)/N depends on z/N and the highest frequency alone: from +inf at z = 1/p it falls to one
  // lowest point, below 14 N for any frequency of 2 or more, then climbs towards N. The lowest
  // point by golden sections over ln z.
  const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = crmath::Log(1.0 / p);
  double b = crmath::Log(14.0 * n);
  const auto at = [&](double u) { return OrlovTypes(crmath::Exp(u), n, p); };
  double c = b - phi * (b - a);
  double d = a + phi * (b - a);
  double gc = at(c);
  double gd = at(d);
  for (int step = 0; step < 200 && b - a > 1e-12 * std::abs(b); ++step) {
    if (gc < gd) {
      b = d;
      d = c;
      gd = gc;
      c = b - phi * (b - a);
      gc = at(c);
    } else {
      a = c;
      c = d;
      gc = gd;
      d = a + phi * (b - a);
      gd = at(d);
    }
  }
  double low = crmath::Exp(gc < gd ? c : d);
  if (!(OrlovTypes(low, n, p) < vd)) return std::nullopt;
  double high = 14.0 * n;
  while (!(OrlovTypes(high, n, p) > vd)) {
    high *= 2.0;
    if (!std::isfinite(high)) return std::nullopt;
  }
  // Bisection: by geometric means while the ends are far apart, then to the last bit.
  for (;;) {
    const double middle =
        high > 4.0 * low ? std::sqrt(low) * std::sqrt(high) : low + (high - low) / 2.0;
    if (middle <= low || middle >= high) break;
    (OrlovTypes(middle, n, p) < vd ? low : high) = middle;
  }
  return OrlovTypes(high, n, p) - vd < vd - OrlovTypes(low, n, p) ? high : low;
}

std::optional<double> Hdd(const FrequencySpectrum& spectrum, std::uint64_t tokens,
                          std::uint64_t draws) {
  // The chance that a type shows in a draw of n tokens without replacement, 1 - C(N - f, n) /
  // C(N, n), depends on f alone, so it is worked out once a frequency. The ratio is the product
  // of (1 - f / (N - k)), k < n: summed as logarithms and taken back with expm1 it keeps full
  // precision where the ratio is close to 1 and, unlike log-gamma, at any N.
  const std::uint64_t n = tokens;
  if (n < draws) return std::nullopt;
  double sum = 0.0;
  for (const auto& [i, types] : spectrum) {
    double chance = 1.0;
    if (n - i >= draws) {
      double logRatio = 0.0;
      for (std::uint64_t k = 0; k < draws; ++k) {
        logRatio += crmath::Log1p(-static_cast<double>(i) / static_cast<double>(n - k));
      }
      chance = -crmath::Expm1(logRatio);
    }
    sum += static_cast<double>(types) * chance;
  }
  return sum / static_cast<double>(draws);
}

}  // namespace lexidrift
