#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/HugePages.h"
#include "core/WordSink.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/MeasureSettings.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

class MtldMaWalk;

/// Computes the selected measures of each text of a run from the word ids its RunState passes on
/// (RunState::SetIdSink); those not selected are left empty. For MSTTR, MTLD and MTLD-MA it keeps
/// the ids of the current text, 4 bytes a token, and after the text walks them forward (followed
/// by a copy of the text for MTLD_MA_Wrap's factors) and, for MTLD and MTLD_MA_Bid, backward (on
/// a second thread for a long text); each walk costs about one lookup a token, and for MTLD-MA a
/// few operations per block of 64 starts waiting for their factors, whatever L. Without those,
/// it counts each type's tokens as the ids come and keeps no ids. With more than two walk threads
/// (MeasureSettings::walkThreads), a text that reaches MeasureSettings::earlyWalkTokens is walked
/// while its ids still come, on walkThreads - 2 threads (the run's reading takes two), and on all
/// of them once it ended.
/// One for each run: a run that fails midway leaves its text's ids in it; destroying it then
/// stops the walks under way.
class Measures final : public WordIdSink {
 public:
  /// Throws std::invalid_argument if a setting is out of its range.
  explicit Measures(const MeasureSettings& settings);
  ~Measures() override;

  /// Throws TextError ("Cannot measure file", with the limit) once the text has more tokens
  /// than the measures take: they would be wrong.
  void Ids(std::span<const std::uint32_t> ids) override;
  /// Ends the text whose ids came since the last call and computes its measures. With
  /// `messages`, throws RunCancelled as soon as it asks, also in the walks over a long text.
  void TextEnded(RunMessages* messages = nullptr);

  /// The measures of the text that ended last. MATTR and the moving hapax ratio come from the
  /// run's window sums for that text, `window`.
  TextMeasures Values(const TextSummary& window) const;

 private:
  struct WalkCounts;
  class EarlyWalks;
  void Compute(RunMessages* messages);
  // Walks the text's ids forward and backward; notes its types in typeIds_ and their counts.
  WalkCounts WalkText(std::uint64_t n, RunMessages* messages);
  // Keeps the ids of the text that come (keepIds_), in chunks that never move: walks may read
  // those before `stored_` while more come.
  void Keep(std::span<const std::uint32_t> ids);
  std::uint32_t IdAt(std::uint64_t q) const { return chunkIds_[q >> kChunkShift][q & kChunkMask]; }

  MeasureSettings settings_;
  bool keepIds_;  // false: no measure of the walks chosen; each type's count is taken as ids come
  std::int64_t thresholdNum_;  // the threshold as the exact fraction num / den
  std::int64_t thresholdDen_;
  // The current text's ids, 2^kChunkShift a chunk; the memory is kept for the next text.
  static constexpr unsigned kChunkShift = 20;
  static constexpr std::uint64_t kChunkMask = (std::uint64_t{1} << kChunkShift) - 1;
  static constexpr std::size_t kChunkBytes = (kChunkMask + 1) * sizeof(std::uint32_t);
  std::vector<HugePages> idChunks_;       // sized once, for maxTokens
  std::vector<std::uint32_t*> chunkIds_;  // their memory, nullptr for those not made
  std::uint64_t stored_ = 0;
  std::uint64_t chunks_ = 0;  // those made, from the first on
  std::uint64_t tokens_ = 0;
  std::uint32_t maxId_ = 0;
  // By word id, zero between texts.
  struct WordState {
    std::uint32_t seen;   // 1 + where the forward walk saw the word last, 0: not yet
    std::uint32_t count;  // occurrences in the text
  };
  std::vector<WordState> forward_;
  std::vector<std::uint32_t> seenBackward_;  // as WordState::seen, for the backward walk
  std::vector<std::uint32_t> typeIds_;       // the text's words, in order of first sight
  std::unique_ptr<MtldMaWalk> walk_;
  std::unique_ptr<MtldMaWalk> walkBackward_;
  std::unique_ptr<EarlyWalks> early_;  // the walks of the text under way, while its ids come
  TextMeasures lastText_;
};

}  // namespace lexidrift
