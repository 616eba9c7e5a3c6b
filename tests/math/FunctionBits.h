#pragma once

// A fixed set of arguments for each correctly rounded function, and a hash of the results' bits:
// the MPFR test checks that MPFR's correctly rounded results on them hash to kFunctionBitsHash, and
// the test built for every platform holds the core's own results to it, so that a build elsewhere
// (under wine, say) is shown to give the same bits, whatever its compiler and C library. The
// arguments come from splitmix64 and bit operations only, the same everywhere.

#include <bit>
#include <cstdint>

namespace lexidrift::test {

inline constexpr int kFunctionBitsCount = 100000;  // arguments for each function
inline constexpr std::uint64_t kFunctionBitsHash = 0xBF993E9DAB888CF0u;  // MPFR's results

/// The i-th of a fixed sequence of 64-bit numbers.
inline std::uint64_t SplitMix(std::uint64_t i) {
  std::uint64_t z = i * 0x9E3779B97F4A7C15u + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

/// A double from bits between those of low and high (both positive).
inline double BitsBetween(std::uint64_t r, double low, double high) {
  const auto a = std::bit_cast<std::uint64_t>(low);
  const auto b = std::bit_cast<std::uint64_t>(high);
  return std::bit_cast<double>(a + r % (b - a + 1));
}

enum class BitsFunction { Log, Log1p, Log2, Log10, Exp, Expm1, Pow };
inline constexpr BitsFunction kBitsFunctions[] = {
    BitsFunction::Log, BitsFunction::Log1p, BitsFunction::Log2, BitsFunction::Log10,
    BitsFunction::Exp, BitsFunction::Expm1, BitsFunction::Pow};

/// The i-th argument (x, and y for Pow) of a function: the integers the measures take first,
/// then its domain end to end and the stretches near 0 or 1.
struct BitsArgument {
  double x;
  double y;
};
inline BitsArgument BitsArgumentOf(BitsFunction f, int i) {
  const std::uint64_t r = SplitMix(static_cast<std::uint64_t>(i) * 8 + static_cast<int>(f));
  const double sign = (r >> 63) != 0 ? -1.0 : 1.0;
  const int kind = i % 4;
  switch (f) {
    case BitsFunction::Log:
    case BitsFunction::Log2:
    case BitsFunction::Log10:
      return {kind == 0   ? static_cast<double>(2 + i)
              : kind == 1 ? BitsBetween(r, 0x1p-1074, 0x1.fffffffffffffp1023)
              : kind == 2 ? BitsBetween(r, 0.5, 2.0)
                          : 1.0 + sign * BitsBetween(r, 0x1p-60, 0x1p-6),
              0.0};
    case BitsFunction::Log1p:
      return {kind == 0   ? -1.0 / static_cast<double>(2 + i)
              : kind == 1 ? BitsBetween(r, 0x1p-1074, 0x1.fffffffffffffp1023)
              : kind == 2 ? -BitsBetween(r, 0x1p-40, 0x1.fffffffffffffp-1)
                          : sign * BitsBetween(r, 0x1p-62, 0x1p-4),
              0.0};
    case BitsFunction::Exp:
    case BitsFunction::Expm1:
      return {kind == 0   ? -static_cast<double>(i) / 256
              : kind == 1 ? sign * BitsBetween(r, 0x1p-62, 0x1p-2)
                          : sign * BitsBetween(r, 0x1p-2, 0x1.74p9),
              0.0};
    case BitsFunction::Pow:
      return {kind == 0 ? static_cast<double>(2 + i) : BitsBetween(r, 0x1p-20, 0x1p20),
              kind == 0 ? -0.172 : sign * BitsBetween(SplitMix(r), 0x1p-30, 40.0)};
  }
  return {0.0, 0.0};
}

/// Folds a result's bits into a hash (FNV-1a over the 8 bytes' worth at once).
inline std::uint64_t FoldBits(std::uint64_t hash, double result) {
  return (hash ^ std::bit_cast<std::uint64_t>(result)) * 0x100000001B3u;
}
inline constexpr std::uint64_t kFoldStart = 0xCBF29CE484222325u;

}  // namespace lexidrift::test
