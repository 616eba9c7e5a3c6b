#pragma once

// The measures that a text's frequency spectrum gives alone: the closed forms and HD-D.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"

namespace lexidrift {

/// How many types occur i times: pairs (i, V(i)) by increasing i.
using FrequencySpectrum = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

/// The spectrum of a text whose types occur `frequencies` times, in any order.
FrequencySpectrum SpectrumOf(std::vector<std::uint32_t> frequencies);

/// Sets the measures from TTR to Entropy, those given in closed form by the spectrum of a text of
/// `tokens` tokens (N), and the number of types, V, and Michea's M and both evennesses; the
/// log-based ones in `base`. Undefined ones are left empty.
void SetClosedFormMeasures(const FrequencySpectrum& spectrum, std::uint64_t tokens,
                           TextMeasures& measures, LogBase base = LogBase::E);

/// Orlov's Z: the root of V = Z/ln(p Z) N/(N - Z) ln(N/Z), p the highest frequency over N, on
/// the side of the curve's lowest point where V grows with Z; nothing when V is not above that
/// point or the root is beyond the doubles.
std::optional<double> OrlovZ(const FrequencySpectrum& spectrum, std::uint64_t tokens);

/// HD-D: the sum over types of the chance that the type shows in `draws` tokens drawn without
/// replacement, over `draws`; nothing when the text has fewer tokens.
std::optional<double> Hdd(const FrequencySpectrum& spectrum, std::uint64_t tokens,
                          std::uint64_t draws);

}  // namespace lexidrift
