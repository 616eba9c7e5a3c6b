#pragma once

// The sweep that finds MTLD-MA's factors where the threshold allows (Measures), in a header of
// its own: its loop takes the callers' lambdas, which must inline into it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "core/Scans.h"  // the SSE2 switch
#include "core/WalkStop.h"

namespace lexidrift {

// Tokens ahead whose word's last sighting the sweep fetches.
inline constexpr std::uint64_t kSweepFetchAhead = 16;

// MTLD-MA's factors by a sweep over their ends, for a threshold num / den whose denominator is
// small: the starts wait in blocks of 64 lanes until their factors complete, and each token
// moves the waiting starts on at once. From start s, after token e, the factor's value is
// den * (tokens of s..e whose type occurs earlier in it) + (den - num) * s, and it completes at
// the first e >= s + 9 where that is above the bar (den - num) * (e + 1). Token e raises the
// bar by den - num, and by den the values of the starts at or before the previous occurrence p
// of its type (for them it repeats): the blocks wholly before p in their base, the block p
// lies in in its lanes up to p. A block keeps its top, base plus highest lane (a bound while
// `loose`), so that whether any of its starts completes is one comparison with the bar, made
// only where something rose. A start enters its block when its factor is 10 tokens long, its
// value counted from the previous occurrences of those tokens. A token thus costs, besides its
// one lookup, an addition and a comparison per block before its previous occurrence (the
// waiting starts span a few blocks; none for a word not seen among them) and an addition to
// one block's lanes, where a search from every start walks every factor. Lanes hold the values
// less their block's base, within -19 den and 125 den (see Enter), so 16-bit lanes serve up to
// a denominator of 262. Where the waiting starts span more than kBlocks blocks (a long stretch
// of new words), Run gives up and the search from every start, whose long factors cost
// n log n, takes over.
template <class Lane>
class FactorSweep {
 public:
  // True if lanes of this type hold every value for a threshold with denominator den.
  static bool Fits(std::int64_t den) {
    return 125 * den <= std::numeric_limits<Lane>::max() && kDead + 82 * den < 0;
  }

  FactorSweep(std::int64_t num, std::int64_t den)
      : rise_(den), fall_(den - num), floor_(-19 * den), ceiling_(125 * den) {
    lanes_.assign(kBlocks * kLanes, static_cast<Lane>(kDead));
  }

  // Sweeps positions 0 .. length - 1 of a sequence whose word ids `idAt(q)` gives, calling
  // `onToken(q, id, seen)` for every q < tokens, with `seen` 1 + the position of the type's
  // previous occurrence (0: none), and `onFactors(e, count, startSum)` for the `count` starts
  // below `starts` whose factors complete at e, their sum `startSum`. `seenOf(id)` is where the
  // sweep notes 1 + the position where it saw the word last; it must be 0 for the sequence's ids,
  // and is left set. False if the starts waiting at once spanned too many blocks: the factors given
  // are then incomplete (every token was still given to onToken). `stopIfAsked()` is called every
  // kStopCheckEvery positions, and throws to stop the sweep.
  template <class IdAt, class SeenOf, class OnToken, class OnFactors, class StopIfAsked = NeverStop>
  bool Run(std::uint64_t length, std::uint64_t starts, std::uint64_t tokens, IdAt idAt,
           SeenOf seenOf, OnToken onToken, OnFactors onFactors, StopIfAsked stopIfAsked = {}) {
    // The starts that can reach 10 tokens.
    const std::uint64_t entering = std::min(starts, length >= 9 ? length - 9 : 0);
    first_ = 0;
    end_ = 0;
    bar_ = 0;
    entryRepeats_ = 0;
    repeatsFrom_.fill(0);
    std::uint64_t entered = 0;
    bool overflow = false;
    for (std::uint64_t e = 0; e < length; ++e) {
      if (e >= tokens && (overflow || (entered == entering && first_ == end_))) break;
      if (e % kStopCheckEvery == 0) stopIfAsked();
      if (e + kSweepFetchAhead < length) __builtin_prefetch(&seenOf(idAt(e + kSweepFetchAhead)));
      const std::uint32_t id = idAt(e);
      std::uint32_t& seen = seenOf(id);
      const std::uint32_t previous = seen;
      seen = static_cast<std::uint32_t>(e + 1);
      if (e < tokens) onToken(e, id, previous);
      if (overflow) continue;

      // Token e repeats for the starts from e - 9 to its previous occurrence: counted now for
      // the start entering, and taken off again from the start after that occurrence on.
      if (previous + 9 >= e + 1 && previous > 0) {
        ++entryRepeats_;
        --repeatsFrom_[previous % kRecent];
      }
      // The starts before `previous` rise: the blocks before `whole` wholly, block `whole` in
      // its first `part` lanes.
      const std::uint64_t whole = previous / kLanes;
      const unsigned part = previous % kLanes;
      bool completes = Step(whole);
      if (part != 0 && whole >= first_ && whole < end_) completes |= RiseLanes(whole, part);
      if (e >= 9 && entered < entering) {
        if (entered % kLanes == 0 && !Open(entered / kLanes)) {
          overflow = true;
          continue;
        }
        completes |= Enter(entered);
        ++entered;
      }
      if (completes) {
        for (std::uint64_t j = first_; j < end_; ++j) {
          if (slack_[j % kBlocks] < 0) Complete(j, e, onFactors);
        }
      }
      // Blocks whose every start has entered and completed leave the front.
      if (completes || entered % kLanes == 0 || entered == entering) {
        while (first_ < end_ && std::min((first_ + 1) * kLanes, entering) <= entered &&
               high_[first_ % kBlocks] < floor_) {
          ++first_;
        }
      }
      // A start may wait so long only in a text of few repeats.
      if (first_ < end_ && e > first_ * kLanes + kBlocks * kLanes) overflow = true;
    }
    return !overflow;
  }

 private:
  static constexpr std::size_t kLanes = 64;
  static constexpr std::uint64_t kBlocks = 128;
  static constexpr std::uint64_t kRecent = 16;
  static constexpr std::int64_t kDead = std::numeric_limits<Lane>::min();

  // 32 bits hold the bar less a base, where 16 hold a lane: while a block waits it spans at
  // most kBlocks * kLanes tokens, in which the bar and its base part by at most den a token.
  using Slack = std::conditional_t<sizeof(Lane) == 2, std::int32_t, std::int64_t>;

  Lane* LanesOf(std::uint64_t j) { return &lanes_[(j % kBlocks) * kLanes]; }

  // Token e: the bar rises by fall over every block, the blocks before `whole` by rise with it.
  // True if any block's slack went below 0.
  bool Step(std::uint64_t whole) {
    bar_ += fall_;
    const Slack fall = static_cast<Slack>(fall_);
    const Slack fallLessRise = static_cast<Slack>(fall_ - rise_);
    bool below = false;
    // The ring's blocks first_ .. end_ - 1, in at most two runs of places.
    for (std::uint64_t j = first_; j < end_;) {
      const std::size_t from = j % kBlocks;
      const std::size_t to = static_cast<std::size_t>(std::min(end_ - j + from, kBlocks));
      // The places before `risen` hold blocks before `whole`.
      const std::size_t risen =
          whole <= j ? from
                     : static_cast<std::size_t>(std::min<std::uint64_t>(whole - j + from, to));
#if LEXIDRIFT_SSE2
      if constexpr (std::is_same_v<Slack, std::int32_t>) {
        // Four places at a time, those outside from .. to - 1 left as they are.
        const __m128i quarter = _mm_setr_epi32(0, 1, 2, 3);
        const __m128i before = _mm_set1_epi32(static_cast<int>(from) - 1);
        const __m128i past = _mm_set1_epi32(static_cast<int>(to));
        const __m128i risenPast = _mm_set1_epi32(static_cast<int>(risen));
        const __m128i stepFall = _mm_set1_epi32(fall);
        const __m128i stepRisen = _mm_set1_epi32(fallLessRise);
        __m128i anyBelow = _mm_setzero_si128();
        for (std::size_t i = from & ~std::size_t{3}; i < to; i += 4) {
          const __m128i place = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(i)), quarter);
          const __m128i inside =
              _mm_and_si128(_mm_cmpgt_epi32(place, before), _mm_cmplt_epi32(place, past));
          const __m128i isRisen = _mm_cmplt_epi32(place, risenPast);
          const __m128i step =
              _mm_or_si128(_mm_and_si128(isRisen, stepRisen), _mm_andnot_si128(isRisen, stepFall));
          auto* at = reinterpret_cast<__m128i*>(&slack_[i]);
          const __m128i moved = _mm_add_epi32(_mm_loadu_si128(at), _mm_and_si128(inside, step));
          _mm_storeu_si128(at, moved);
          anyBelow = _mm_or_si128(
              anyBelow, _mm_and_si128(inside, _mm_cmplt_epi32(moved, _mm_setzero_si128())));
        }
        below |= _mm_movemask_epi8(anyBelow) != 0;
      } else
#endif
      {
        for (std::size_t i = from; i < to; ++i) {
          slack_[i] += i < risen ? fallLessRise : fall;
          below |= slack_[i] < 0;
        }
      }
      j += to - from;
    }
    return below;
  }

  // Makes block j, whose starts begin to enter, the last; false if the waiting starts would
  // span too many blocks.
  bool Open(std::uint64_t j) {
    if (j - first_ >= kBlocks) return false;
    const std::size_t i = j % kBlocks;
    // Its base is the bar now, fall * (its first start + 10).
    high_[i] = static_cast<Slack>(kDead);
    slack_[i] = static_cast<Slack>(-kDead);
    loose_[i] = false;
    std::fill_n(LanesOf(j), kLanes, static_cast<Lane>(kDead));
    end_ = j + 1;
    return true;
  }

  // Start s enters at token s + 9. Its value is rise * (repeats among s + 1 .. s + 9) + fall * s,
  // its lane that less its block's base: within -10 fall - 9 rise (a block takes at most 9
  // whole rises before its last start enters) and 9 rise + 53 fall; the lane then rises by rise
  // at most 63 times, once for each of its block's positions but the last. True if the block's
  // top is above the bar.
  [[gnu::always_inline]] bool Enter(std::uint64_t s) {
    entryRepeats_ += repeatsFrom_[s % kRecent];
    repeatsFrom_[s % kRecent] = 0;
    const std::uint64_t j = s / kLanes;
    const std::size_t i = j % kBlocks;
    const std::int64_t base = bar_ - slack_[i] - high_[i];
    const std::int64_t lane = rise_ * entryRepeats_ + fall_ * static_cast<std::int64_t>(s) - base;
#if LEXIDRIFT_SSE2
    if constexpr (std::is_same_v<Lane, std::int16_t>) {
      SetLane(LanesOf(j), s % kLanes, static_cast<Lane>(lane));
    } else
#endif
    {
      LanesOf(j)[s % kLanes] = static_cast<Lane>(lane);
    }
    high_[i] = static_cast<Slack>(std::max<std::int64_t>(high_[i], lane));
    slack_[i] = static_cast<Slack>(bar_ - base - high_[i]);
    return slack_[i] < 0;
  }

#if LEXIDRIFT_SSE2
  // The highest of eight 16-bit lanes.
  static std::int16_t HighestOf(__m128i lanes) {
    lanes = _mm_max_epi16(lanes, _mm_shuffle_epi32(lanes, 0x4E));
    lanes = _mm_max_epi16(lanes, _mm_shuffle_epi32(lanes, 0xB1));
    lanes = _mm_max_epi16(lanes, _mm_shufflelo_epi16(lanes, 0xB1));
    return static_cast<std::int16_t>(_mm_cvtsi128_si32(lanes));
  }

  // Where a lane is written alone and then read eight at a time, it is written eight at a time
  // too: a narrow store cannot be forwarded to a wide load, which would wait for it.
  static void SetLane(std::int16_t* lanes, unsigned lane, std::int16_t value) {
    auto* at = reinterpret_cast<__m128i*>(lanes + (lane & ~7u));
    const __m128i which = _mm_cmpeq_epi16(_mm_set1_epi16(static_cast<std::int16_t>(lane & 7)),
                                          _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(which, _mm_loadu_si128(at)),
                                      _mm_and_si128(which, _mm_set1_epi16(value))));
  }
#endif

  // The first `count` lanes of block j rise; true if its top is then above the bar.
  bool RiseLanes(std::uint64_t j, unsigned count) {
    Lane* lanes = LanesOf(j);
#if LEXIDRIFT_SSE2
    if constexpr (std::is_same_v<Lane, std::int16_t>) {
      const __m128i rise = _mm_set1_epi16(static_cast<std::int16_t>(rise_));
      const __m128i limit = _mm_set1_epi16(static_cast<std::int16_t>(count));
      for (std::size_t i = 0; i < kLanes; i += 8) {
        const __m128i index = _mm_add_epi16(_mm_set1_epi16(static_cast<std::int16_t>(i)),
                                            _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        auto* at = reinterpret_cast<__m128i*>(lanes + i);
        const __m128i risen =
            _mm_add_epi16(_mm_loadu_si128(at), _mm_and_si128(_mm_cmpgt_epi16(limit, index), rise));
        _mm_storeu_si128(at, risen);
      }
    } else
#endif
    {
      for (unsigned i = 0; i < count; ++i) lanes[i] = static_cast<Lane>(lanes[i] + rise_);
    }
    const std::size_t i = j % kBlocks;
    high_[i] += static_cast<Slack>(rise_);
    slack_[i] -= static_cast<Slack>(rise_);
    loose_[i] = true;
    return slack_[i] < 0;
  }

  // Block j's highest lane, exactly.
  void Tighten(std::uint64_t j) {
    const Lane* lanes = LanesOf(j);
    Lane high;
#if LEXIDRIFT_SSE2
    if constexpr (std::is_same_v<Lane, std::int16_t>) {
      __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
      for (std::size_t i = 8; i < kLanes; i += 8) {
        top = _mm_max_epi16(top, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + i)));
      }
      high = HighestOf(top);
    } else
#endif
    {
      high = lanes[0];
      for (std::size_t i = 1; i < kLanes; ++i) high = std::max(high, lanes[i]);
    }
    const std::size_t i = j % kBlocks;
    slack_[i] -= high - high_[i];
    high_[i] = high;
    loose_[i] = false;
  }

  // Gives the starts of block j whose factors complete at e (the lanes above the bar less the
  // base) to onFactors and takes them out, without a branch for each.
  template <class OnFactors>
  void Complete(std::uint64_t j, std::uint64_t e, OnFactors& onFactors) {
    const std::size_t i = j % kBlocks;
    if (loose_[i]) {
      Tighten(j);
      if (slack_[i] >= 0) return;
    }
    // Waiting lanes lie within floor and ceiling, the others below.
    const std::int64_t over =
        std::clamp<std::int64_t>(std::int64_t{slack_[i]} + high_[i], floor_ - 1, ceiling_);
    Lane* lanes = LanesOf(j);
    std::uint64_t count = 0;
    std::uint64_t lanesSum = 0;  // of the completing lanes' numbers
    Lane high;
#if LEXIDRIFT_SSE2
    if constexpr (std::is_same_v<Lane, std::int16_t>) {
      const __m128i bar = _mm_set1_epi16(static_cast<std::int16_t>(over));
      const __m128i dead = _mm_set1_epi16(static_cast<std::int16_t>(kDead));
      const __m128i ones = _mm_set1_epi16(1);
      __m128i top = dead;
      __m128i counts = _mm_setzero_si128();
      __m128i sums = _mm_setzero_si128();  // 32-bit
      for (std::size_t k = 0; k < kLanes; k += 8) {
        auto* at = reinterpret_cast<__m128i*>(lanes + k);
        const __m128i here = _mm_loadu_si128(at);
        const __m128i done = _mm_cmpgt_epi16(here, bar);
        const __m128i left = _mm_or_si128(_mm_andnot_si128(done, here), _mm_and_si128(done, dead));
        _mm_storeu_si128(at, left);
        top = _mm_max_epi16(top, left);
        counts = _mm_sub_epi16(counts, done);
        const __m128i number = _mm_add_epi16(_mm_set1_epi16(static_cast<std::int16_t>(k)),
                                             _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
        sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_and_si128(done, number), ones));
      }
      counts = _mm_madd_epi16(counts, ones);
      counts = _mm_add_epi32(counts, _mm_shuffle_epi32(counts, 0x4E));
      counts = _mm_add_epi32(counts, _mm_shuffle_epi32(counts, 0xB1));
      count = static_cast<std::uint32_t>(_mm_cvtsi128_si32(counts));
      sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
      sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
      lanesSum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
      high = HighestOf(top);
    } else
#endif
    {
      high = static_cast<Lane>(kDead);
      for (std::size_t k = 0; k < kLanes; ++k) {
        const bool done = lanes[k] > over;
        count += done;
        lanesSum += done ? k : 0;
        if (done) lanes[k] = static_cast<Lane>(kDead);
        high = std::max(high, lanes[k]);
      }
    }
    slack_[i] -= high - high_[i];
    high_[i] = high;
    loose_[i] = false;
    if (count > 0) onFactors(e, count, count * j * kLanes + lanesSum);
  }

  const std::int64_t rise_;  // den: a repeat's rise
  const std::int64_t fall_;  // den - num: the bar's rise at every token
  const std::int64_t floor_;
  const std::int64_t ceiling_;
  std::int64_t bar_ = 0;
  // By block, in a ring of kBlocks.
  std::array<Slack, kBlocks> slack_{};  // the bar less the block's base and highest lane
  std::array<Slack, kBlocks> high_{};
  std::array<bool, kBlocks> loose_{};
  std::vector<Lane> lanes_;  // kLanes a block
  // The repeats among s + 1 .. s + 9 of the start s entering next, and what it changes by from
  // a start on, for the next few starts (a ring).
  std::int64_t entryRepeats_ = 0;
  std::array<std::int64_t, kRecent> repeatsFrom_{};
  std::uint64_t first_ = 0;  // the blocks first_ .. end_ - 1 hold waiting starts
  std::uint64_t end_ = 0;
};

// How SweepFactors went.
enum class Swept {
  kAll,         // every token and every factor given
  kTokensOnly,  // every token given, the factors not all: the waiting starts spanned too far
  kNothing,     // the threshold's denominator is too large for the sweep's lanes
};

// The factors of MTLD-MA by FactorSweep, in 16-bit lanes where the threshold allows, else in
// 32-bit ones; with the arguments of FactorSweep::Run.
template <class IdAt, class SeenOf, class OnToken, class OnFactors, class StopIfAsked = NeverStop>
Swept SweepFactors(std::int64_t num, std::int64_t den, std::uint64_t length, std::uint64_t starts,
                   std::uint64_t tokens, IdAt idAt, SeenOf seenOf, OnToken onToken,
                   OnFactors onFactors, StopIfAsked stopIfAsked = {}) {
  const auto run = [&](auto&& sweep) {
    return sweep.Run(length, starts, tokens, idAt, seenOf, onToken, onFactors, stopIfAsked)
               ? Swept::kAll
               : Swept::kTokensOnly;
  };
  if (FactorSweep<std::int16_t>::Fits(den)) return run(FactorSweep<std::int16_t>(num, den));
  if (FactorSweep<std::int32_t>::Fits(den)) return run(FactorSweep<std::int32_t>(num, den));
  return Swept::kNothing;
}

}  // namespace lexidrift
