#pragma once

// How the walks over a text's ids (Measures: FactorSweep, MtldMaWalk) stop when asked: now and
// then they call a function of the caller's, which throws to stop them.

#include <cstdint>

namespace lexidrift {

/// Steps of a walk between two calls of its stop check.
inline constexpr std::uint64_t kStopCheckEvery = std::uint64_t{1} << 16;

/// The stop check of a walk that is never asked to stop.
struct NeverStop {
  void operator()() const {}
};

}  // namespace lexidrift
