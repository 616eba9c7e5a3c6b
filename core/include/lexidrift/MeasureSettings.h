#pragma once

#include <cstdint>
#include <string_view>

#include "lexidrift/MeasureSelection.h"

namespace lexidrift {

/// The most tokens a text may have for its measures: positions in the walks are 32-bit, and the
/// forward walk runs over the text twice.
inline constexpr std::uint64_t kMaxMeasuredTokens = (std::uint64_t{1} << 31) - 128;

/// The base of the logarithms of the log-based measures (MeasureRow::logBased).
enum class LogBase { E, Ten, Two };

/// "e", "10" or "2", as --log-base takes it.
constexpr std::string_view LogBaseName(LogBase base) {
  return base == LogBase::E ? "e" : base == LogBase::Ten ? "10" : "2";
}

/// The defaults of the settings that more than one settings struct holds (the run's, the
/// measures', one text's analysis): each is typed here alone.
inline constexpr std::int32_t kDefaultLagSize = 100;
inline constexpr double kDefaultMtldThreshold = 0.72;
inline constexpr std::uint32_t kDefaultHddDraws = 42;
/// The seed of vocd-D's samples when none is given.
inline constexpr std::uint64_t kDefaultVocdSeed = 42;

/// True if `threshold` lies between 0 and 1 (both excluded) and its shortest decimal form has at
/// most 9 decimals: MTLD then compares type-token ratios with that decimal exactly, so 18 types in
/// 25 tokens are not below 0.72.
bool MtldThresholdIsExact(double threshold);

struct MeasureSettings {
  std::int32_t lagSize = kDefaultLagSize;        // L: the length of MSTTR's segments (at least 1)
  double mtldThreshold = kDefaultMtldThreshold;  // in (0, 1), at most 9 decimals (see above)
  std::uint32_t hddDraws = kDefaultHddDraws;     // at least 1
  std::uint64_t maxTokens = kMaxMeasuredTokens;  // 1 to kMaxMeasuredTokens; lower in tests
  MeasureSelection selection =
      MeasureSelection::Default();  // the others are neither computed nor written
  LogBase logBase = LogBase::E;
  std::uint64_t vocdSeed = kDefaultVocdSeed;  // each text's samples start from it afresh
  bool secondThread = true;                   // a long text's backward walk on a thread of its own
  // The threads the walks of one long text may take (with secondThread): 2 walks forward and
  // backward at once; more split each walk's MTLD-MA factors by ranges of their starts.
  unsigned walkThreads = 2;
  // The fewest starts a part of a split walk takes; lower in tests.
  std::uint64_t walkPartStarts = std::uint64_t{1} << 18;
  // With more than 2 walkThreads, a text's walks begin once it has this many tokens, while the
  // rest of its ids still come; lower in tests.
  std::uint64_t earlyWalkTokens = std::uint64_t{1} << 20;
  // For tests: the walks that can be made while the ids come are made at once, on the thread
  // that gives them (none on threads of their own until the text ended), so that each is made
  // with the ids that came by then.
  bool earlyWalksInline = false;
};

}  // namespace lexidrift
