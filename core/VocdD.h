#pragma once

// vocd-D (McKee, Malvern and Richards 2000): the D of the curve TTR(n) = D/n (sqrt(1 + 2n/D) - 1)
// that fits best the mean type-token ratios of random samples of a text.

#include <cstdint>
#include <optional>
#include <span>

namespace lexidrift {

/// The samples of one fit: sizes kVocdFirstSize to kVocdLastSize tokens, kVocdSamples of each.
inline constexpr std::uint32_t kVocdFirstSize = 35;
inline constexpr std::uint32_t kVocdLastSize = 50;
inline constexpr std::uint32_t kVocdSamples = 100;
/// The fits whose D are averaged.
inline constexpr std::uint32_t kVocdFits = 3;

/// The random numbers of the samples: SplitMix64, the same on every platform.
class VocdRandom {
 public:
  explicit VocdRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, bound) (bound >= 1): the high half of a 128-bit product, the few values
  /// that would favour some results drawn again (Lemire's way, a division only then).
  std::uint64_t Below(std::uint64_t bound) {
    __extension__ using Wide = unsigned __int128;
    Wide product = Wide{Next()} * bound;
    if (static_cast<std::uint64_t>(product) < bound) {
      const std::uint64_t threshold = (0 - bound) % bound;
      while (static_cast<std::uint64_t>(product) < threshold) product = Wide{Next()} * bound;
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

 private:
  std::uint64_t state_;
};

/// The D whose curve fits `ttr` best by least squares, ttr[k] being the mean type-token ratio
/// of samples of kVocdFirstSize + k tokens; nothing when every ratio is 1 (no sample repeats a
/// type: D grows without bound).
std::optional<double> FitVocdD(std::span<const double> ttr);

/// vocd-D of a text whose types occur `frequencies` times, in order of first sight: the tokens
/// are taken as grouped by type in that order, each sample is drawn from their positions
/// without replacement (Floyd's way, from `seed` afresh for each text), and the D of the
/// kVocdFits fits are averaged. Nothing when the text has fewer than kVocdLastSize tokens or
/// every sample of a fit has all different types.
std::optional<double> VocdD(std::span<const std::uint32_t> frequencies, std::uint64_t seed);

}  // namespace lexidrift
