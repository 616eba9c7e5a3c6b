#pragma once

// For GoogleTest tests only (the rest of tests/support does without it).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace lexidrift::test {

/// A test's random numbers, from a fresh seed each run, or from LEXIDRIFT_SEED when it is set:
/// every failure while it lives names the seed that replays it.
class SeededRandom : public std::mt19937_64 {
 public:
  SeededRandom() : SeededRandom(Seed()) {}

  /// The seed, for names that must differ from run to run.
  std::uint64_t seed() const { return seed_; }

 private:
  explicit SeededRandom(std::uint64_t seed)
      : std::mt19937_64(seed),
        seed_(seed),
        trace_(__FILE__, __LINE__, "LEXIDRIFT_SEED=" + std::to_string(seed) + " replays this") {}

  static std::uint64_t Seed() {
    const char* const fixed = std::getenv("LEXIDRIFT_SEED");
    if (fixed != nullptr && *fixed != '\0') return std::strtoull(fixed, nullptr, 10);
    return std::random_device{}() ^ std::uint64_t{std::random_device{}()} << 32;
  }

  std::uint64_t seed_;
  testing::ScopedTrace trace_;
};

}  // namespace lexidrift::test
