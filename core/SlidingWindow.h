#pragma once

// The window of L words that walks a text: its step, and what its trials came to. The run
// state walks a whole text with it, each chunk of a text counted on several threads walks its
// own words with another.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/SeriesLines.h"

namespace lexidrift {

/// Words enter by their ids; every position where the window holds L words is a trial, which
/// notes the window's types (distinct words) and hapaxes (words that occur once) to a trial
/// writer and into the sums and distributions. The occurrences in the window are counted by id
/// in an array the caller owns and grows (`counts`, zero for every id the window does not hold).
///
/// A trial writer `Trials` has `Writer Open(std::size_t trials)`, which makes room for up to
/// that many trials, and `void Close(const Writer&)`; a Writer, a small value kept in locals while
/// the trials are written, has `void Put(std::uint32_t types, std::uint32_t hapaxes)`.
class SlidingWindow {
 public:
  explicit SlidingWindow(std::size_t lag) : lag_(lag) {}

  /// Moves the window on by the words with `ids`, their trials written to `out`.
  template <class Trials>
  void Enter(std::span<const std::uint32_t> ids, std::uint32_t* counts, Trials& out);

  /// Every word leaves: the counts of the ids the window held go back to 0, and the trials'
  /// sums and distributions start afresh.
  void Clear(std::uint32_t* counts) {
    for (const std::uint32_t id : ring_) counts[id] = 0;
    ring_.clear();
    oldest_ = 0;
    types_ = hapaxes_ = 0;
    trials = typeSum = hapaxSum = 0;
    typeDist.clear();
    hapaxDist.clear();
  }

  /// The words in the window (at most L).
  std::size_t Held() const { return ring_.size(); }

  // What the trials came to. The distributions grow to the highest count seen; the rest, up to
  // L, are zeros.
  std::uint64_t trials = 0;
  std::uint64_t typeSum = 0;
  std::uint64_t hapaxSum = 0;
  std::vector<std::uint64_t> typeDist;
  std::vector<std::uint64_t> hapaxDist;

 private:
  static void Note(std::vector<std::uint64_t>& dist, std::uint32_t value) {
    if (value >= dist.size()) dist.resize(value + std::size_t{1});
    ++dist[value];
  }
  template <class Trials>
  void EnterFull(std::span<const std::uint32_t> ids, std::uint32_t* h, Trials& out);

  const std::size_t lag_;
  std::vector<std::uint32_t> ring_;  // word ids; a ring once it holds L
  std::size_t oldest_ = 0;           // where the ring's oldest id is
  std::uint32_t types_ = 0;
  std::uint32_t hapaxes_ = 0;
};

template <class Trials>
void SlidingWindow::Enter(std::span<const std::uint32_t> ids, std::uint32_t* counts, Trials& out) {
  std::size_t i = 0;
  // Until the window is full, words only enter.
  for (; i < ids.size() && ring_.size() < lag_; ++i) {
    ring_.push_back(ids[i]);
    const std::uint32_t entered = counts[ids[i]]++;
    types_ += entered == 0;
    hapaxes_ = hapaxes_ + (entered == 0) - (entered == 1);
    if (ring_.size() == lag_) {
      ++trials;
      typeSum += types_;
      hapaxSum += hapaxes_;
      Note(typeDist, types_);
      Note(hapaxDist, hapaxes_);
      auto writer = out.Open(1);
      writer.Put(types_, hapaxes_);
      out.Close(writer);
    }
  }
  if (i < ids.size()) EnterFull(ids.subspan(i), counts, out);
}

template <class Trials>
void SlidingWindow::EnterFull(std::span<const std::uint32_t> ids, std::uint32_t* h, Trials& out) {
  // Each word makes the oldest leave before it is counted, and each position is a trial. The
  // counts live in locals here and the updates have no branches, since whether a count reaches
  // 0 or 1 follows the text, not a pattern. The window has held L words, so the distributions
  // may take their L + 1 places now at no more cost than the words had.
  const std::size_t lag = lag_;
  if (typeDist.size() <= lag) typeDist.resize(lag + 1);
  if (hapaxDist.size() <= lag) hapaxDist.resize(lag + 1);
  std::uint64_t* const typeDistAt = typeDist.data();
  std::uint64_t* const hapaxDistAt = hapaxDist.data();
  std::uint32_t* const ring = ring_.data();
  std::size_t oldest = oldest_;
  std::uint32_t types = types_;
  std::uint32_t hapaxes = hapaxes_;
  std::uint64_t typeTotal = typeSum;
  std::uint64_t hapaxTotal = hapaxSum;
  // The counts of the words that enter and leave, fetched a few words ahead.
  constexpr std::size_t kFetchAhead = 8;
  // The trials are written a stretch at a time, each with room made for it.
  constexpr std::size_t kStretch = 1024;
  for (std::size_t from = 0; from < ids.size(); from += kStretch) {
    const std::size_t to = std::min(ids.size(), from + kStretch);
    auto writer = out.Open(to - from);
    for (std::size_t i = from; i < to; ++i) {
      if (i + kFetchAhead < ids.size()) {
        __builtin_prefetch(&h[ids[i + kFetchAhead]]);
        std::size_t leaving = oldest + kFetchAhead;
        if (leaving >= lag) leaving %= lag;
        __builtin_prefetch(&h[ring[leaving]]);
      }
      const std::uint32_t left = --h[ring[oldest]];
      types -= left == 0;
      hapaxes = hapaxes + (left == 1) - (left == 0);
      ring[oldest] = ids[i];
      if (++oldest == lag) oldest = 0;
      const std::uint32_t entered = h[ids[i]]++;
      types += entered == 0;
      hapaxes = hapaxes + (entered == 0) - (entered == 1);
      typeTotal += types;
      hapaxTotal += hapaxes;
      ++typeDistAt[types];
      ++hapaxDistAt[hapaxes];
      writer.Put(types, hapaxes);
    }
    out.Close(writer);
  }
  oldest_ = oldest;
  types_ = types;
  hapaxes_ = hapaxes;
  typeSum = typeTotal;
  hapaxSum = hapaxTotal;
  trials += ids.size();
}

/// Trials written nowhere: the sums and distributions are all that is counted.
struct NoTrials {
  struct Writer {
    void Put(std::uint32_t, std::uint32_t) {}
  };
  Writer Open(std::size_t) { return {}; }
  void Close(const Writer&) {}
};

/// Trials kept as numbers, 4 bytes each a trial.
class TrialValues {
 public:
  TrialValues(std::vector<std::uint32_t>& types, std::vector<std::uint32_t>& hapaxes)
      : types_(types), hapaxes_(hapaxes) {}
  struct Writer {
    std::uint32_t* types;
    std::uint32_t* hapaxes;
    void Put(std::uint32_t t, std::uint32_t h) {
      *types++ = t;
      *hapaxes++ = h;
    }
  };
  Writer Open(std::size_t n) {
    const std::size_t used = types_.size();
    types_.resize(used + n);
    hapaxes_.resize(used + n);
    return {types_.data() + used, hapaxes_.data() + used};
  }
  void Close(const Writer& writer) {
    const auto n = static_cast<std::size_t>(writer.types - types_.data());
    types_.resize(n);
    hapaxes_.resize(n);
  }

 private:
  std::vector<std::uint32_t>& types_;
  std::vector<std::uint32_t>& hapaxes_;
};

/// Trials written as report lines, one a trial in each series, into buffers with
/// `char* Room(std::size_t bytes)` and `void Filled(const char* end)` (SeriesLines).
template <class Bytes>
struct TrialLines {
  Bytes& types;
  Bytes& hapaxes;
  struct Writer {
    char* types;
    char* hapaxes;
    void Put(std::uint32_t t, std::uint32_t h) {
      types = PutNumberLine(types, t);
      hapaxes = PutNumberLine(hapaxes, h);
    }
  };
  Writer Open(std::size_t n) {
    return {types.Room(n * kMaxNumberLineBytes), hapaxes.Room(n * kMaxNumberLineBytes)};
  }
  void Close(const Writer& writer) {
    types.Filled(writer.types);
    hapaxes.Filled(writer.hapaxes);
  }
};

}  // namespace lexidrift
