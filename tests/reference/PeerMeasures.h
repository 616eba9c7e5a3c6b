#pragma once

// Plain, slow definitions of the measures that other tools share, from a text's tokens (ints,
// equal ints the same type): each recomputed as its source words it, in long double, with none
// of the product's shortcuts. Tests hold the core's values to them.

#include <cstdint>
#include <optional>
#include <vector>

#include "lexidrift/MeasureSettings.h"

namespace lexidrift::reference {

/// vocd-D: for each of the fits, for each size n = 35..50, 100 samples of n tokens drawn
/// without replacement from the tokens laid out grouped by type in order of first sight (a list
/// of N entries), positions drawn by Floyd's way with the core's VocdRandom from `seed`, types
/// counted in a set; D minimising the squared residuals of D/n (sqrt(1 + 2n/D) - 1) by golden
/// sections over ln D; the mean of the fits.
std::optional<double> VocdD(const std::vector<int>& tokens, std::uint64_t seed);

/// The D minimising sum (ttr[k] - D/n (sqrt(1 + 2n/D) - 1))^2, n = 35 + k, by golden sections.
std::optional<double> FitVocdD(const std::vector<long double>& ttr);

/// The sample standard deviation of types/L over the windows of L tokens, each recounted.
std::optional<double> MattrSd(const std::vector<int>& tokens, std::size_t lag);

/// Orlov's Z: the z where Z/ln(p Z) N/(N - Z) ln(N/Z) - V turns from negative to positive,
/// found by a fine scan of z and bisection.
std::optional<double> OrlovZ(const std::vector<int>& tokens);

/// V/V(2).
std::optional<double> MicheaM(const std::vector<int>& tokens);
/// Entropy (bits) over log2 V.
std::optional<double> Evenness(const std::vector<int>& tokens);
/// The sample standard deviation of the types' frequencies.
std::optional<double> JarvisEvenness(const std::vector<int>& tokens);

/// The log-based measures with logarithms to `base`, each log taken as ln x/ln base.
std::optional<double> SummerS(const std::vector<int>& tokens, LogBase base);
std::optional<double> DugastU(const std::vector<int>& tokens, LogBase base);
std::optional<double> MaasA2(const std::vector<int>& tokens, LogBase base);
std::optional<double> HonoreH(const std::vector<int>& tokens, LogBase base);

}  // namespace lexidrift::reference
