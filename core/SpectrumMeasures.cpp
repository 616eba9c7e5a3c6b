#include "core/SpectrumMeasures.h"

#include <algorithm>
#include <cmath>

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
                           TextMeasures& measures) {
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
  value(Measure::TTR) = vd / nd;
  value(Measure::RTTR) = vd / std::sqrt(nd);
  value(Measure::CTTR) = vd / std::sqrt(2.0 * nd);
  if (n >= 2) {
    value(Measure::HerdanC) = crmath::Log(vd) / lnN;
    if (v >= 2) value(Measure::SummerS) = crmath::Log(crmath::Log(vd)) / crmath::Log(lnN);
    if (n > v) value(Measure::DugastU) = lnN * lnN / lnNOverV;
    value(Measure::MaasA2) = lnNOverV / (lnN * lnN);
    value(Measure::SimpsonD) = static_cast<double>(squares - n) / (nd * static_cast<double>(n - 1));
  }
  value(Measure::YuleK) = 1e4 * static_cast<double>(squares - n) / (nd * nd);
  if (squares > v) value(Measure::YuleI) = vd * vd / static_cast<double>(squares - v);
  // Exact in integers: (V sum f^2 - N^2) / (V N^2), which is 0 when all types are equally
  // frequent; in doubles that would come out a few 1e-17 above or below.
  const Uint128 nn = Uint128{n} * n;
  value(Measure::HerdanVm) =
      std::sqrt(static_cast<double>(squares * v - nn) / (vd * static_cast<double>(nn)));
  if (once < v) value(Measure::HonoreH) = 100.0 * lnN * vd / static_cast<double>(v - once);
  value(Measure::SichelS) = static_cast<double>(twice) / vd;
  value(Measure::BrunetW) = crmath::Pow(nd, crmath::Pow(vd, -0.172));
  double entropy = 0.0;
  for (const auto& [i, types] : spectrum) {
    const double p = static_cast<double>(i) / nd;
    entropy += static_cast<double>(types) * p * crmath::Log2(nd / static_cast<double>(i));
  }
  value(Measure::Entropy) = entropy;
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
