#include "core/Measures.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/FactorSweep.h"
#include "core/MtldMaWalk.h"
#include "core/SpectrumMeasures.h"
#include "core/Uint128.h"
#include "core/VocdD.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

// Texts from this many tokens on walk backward on a second thread.
constexpr std::uint64_t kThreadTokens = 1 << 16;

// The threshold's shortest decimal form as a fraction, if it has at most 9 decimals.
bool ThresholdFraction(double threshold, std::int64_t& num, std::int64_t& den) {
  if (!(threshold > 0.0 && threshold < 1.0)) return false;
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, threshold, std::chars_format::fixed).ptr;
  const std::string_view digits(text, static_cast<std::size_t>(end - text));
  const std::size_t point = digits.find('.');
  if (point == std::string_view::npos || digits.size() - point - 1 > 9) return false;
  num = 0;
  den = 1;
  for (const char digit : digits.substr(point + 1)) {
    num = num * 10 + (digit - '0');
    den *= 10;
  }
  const std::int64_t common = std::gcd(num, den);
  num /= common;
  den /= common;
  return true;
}

// MTLD's factor count in one direction: a factor ends at the first token where its type-token
// ratio is at most the threshold (types * den <= num * tokens), and counting starts afresh.
class MtldCount {
 public:
  MtldCount(std::int64_t num, std::int64_t den) : num_(num), den_(den) {}

  // The token at `position`, whose type was last seen at `seen` - 1 (0: never).
  void Token(std::uint64_t position, std::uint64_t seen) {
    types_ += seen <= start_;
    if (static_cast<std::int64_t>(types_) * den_ <=
        num_ * static_cast<std::int64_t>(position - start_ + 1)) {
      ++factors_;
      start_ = position + 1;
      types_ = 0;
    }
  }

  // Tokens over factors, the rest counting as (1 - its type-token ratio) / (1 - threshold).
  std::optional<double> Value(std::uint64_t tokens, double threshold) const {
    double factors = static_cast<double>(factors_);
    if (const std::uint64_t rest = tokens - start_; rest > 0) {
      factors +=
          (1.0 - static_cast<double>(types_) / static_cast<double>(rest)) / (1.0 - threshold);
    }
    if (factors <= 0.0) return std::nullopt;
    return static_cast<double>(tokens) / factors;
  }

 private:
  std::int64_t num_;
  std::int64_t den_;
  std::uint64_t start_ = 0;
  std::uint64_t types_ = 0;
  std::uint64_t factors_ = 0;
};

// The sum of the lengths of the factors that completed, and how many did.
struct FactorSum {
  std::uint64_t length = 0;
  std::uint64_t count = 0;

  void Add(std::uint64_t factorLength) {
    length += factorLength;
    ++count;
  }
  // `factors` factors that end at e, from starts that sum to `startSum`.
  void AddEndingAt(std::uint64_t e, std::uint64_t factors, std::uint64_t startSum) {
    length += factors * (e + 1) - startSum;
    count += factors;
  }
  std::optional<double> Mean() const {
    if (count == 0) return std::nullopt;
    return static_cast<double>(length) / static_cast<double>(count);
  }
};

// Gives positions 0 .. length - 1 to `onToken(q, id, seen)` as the walks do (`seen` 1 + the
// position of the type's previous occurrence, 0: none), where no factor is wanted.
template <class IdAt, class SeenOf, class OnToken, class StopIfAsked>
void PassTokens(std::uint64_t length, IdAt idAt, SeenOf seenOf, OnToken onToken,
                StopIfAsked stopIfAsked) {
  for (std::uint64_t q = 0; q < length; ++q) {
    if (q % kStopCheckEvery == 0) stopIfAsked();
    if (q + kSweepFetchAhead < length) __builtin_prefetch(&seenOf(idAt(q + kSweepFetchAhead)));
    const std::uint32_t id = idAt(q);
    std::uint32_t& seen = seenOf(id);
    const std::uint32_t previous = seen;
    seen = static_cast<std::uint32_t>(q + 1);
    onToken(q, id, previous);
  }
}

// The MTLD-MA factors forward of a part of the starts: those that end within the text (`n`
// tokens) and all, running on into a copy of the text.
struct ForwardFactors {
  explicit ForwardFactors(std::uint64_t tokens) : n(tokens) {}
  std::uint64_t n;
  FactorSum bid;
  FactorSum wrapped;

  void Factor(std::uint64_t start, std::uint64_t length) {
    wrapped.Add(length);
    if (start + length <= n) bid.Add(length);
  }
  void Factors(std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
    wrapped.AddEndingAt(e, count, startSum);
    if (e < n) bid.AddEndingAt(e, count, startSum);
  }
  void Clear() { *this = ForwardFactors{n}; }
};

// The MTLD-MA factors backward of a part of the starts.
struct BackwardFactors {
  FactorSum sum;

  void Factor(std::uint64_t, std::uint64_t length) { sum.Add(length); }
  void Factors(std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
    sum.AddEndingAt(e, count, startSum);
  }
  void Clear() { *this = BackwardFactors{}; }
};

// Thrown in a walk to stop it where another walk of the text failed: that failure is the one
// the caller gets.
struct WalkAbandoned {};

// The first start of each of `parts` parts of n starts, then n. The first part, whose walk also
// takes every token, gets half as many starts as each of the others.
std::vector<std::uint64_t> PartStarts(std::uint64_t n, std::uint64_t parts) {
  std::vector<std::uint64_t> from{0};
  const std::uint64_t units = 2 * parts - 1;
  for (std::uint64_t part = 1; part < parts; ++part) {
    from.push_back(static_cast<std::uint64_t>(Uint128{n} * (2 * part - 1) / units));
  }
  from.push_back(n);
  return from;
}

// MTLD-MA's factors of the starts `from` .. `to` - 1 of a sequence of `length` positions whose
// ids `idAt(q)` gives, into `factors` (ForwardFactors or BackwardFactors), in positions of the
// whole sequence. A factor depends only on the tokens from its start on, so the walk begins at
// `from`, with `seen` as its table of last sightings (every id the walk meets below its size, all
// 0, and left so), and ends where the last of those factors does.
template <class IdAt, class Factors, class StopIfAsked>
void FactorsOfStarts(std::int64_t num, std::int64_t den, std::uint64_t length, std::uint64_t from,
                     std::uint64_t to, std::vector<std::uint32_t>& seen, IdAt idAt,
                     Factors& factors, StopIfAsked stopIfAsked) {
  Factors found = factors;
  std::uint64_t reached = 0;  // the furthest position asked for, less `from`
  const auto idFrom = [&](std::uint64_t q) {
    reached = std::max(reached, q);
    return idAt(from + q);
  };
  const auto seenOf = [&](std::uint32_t id) -> std::uint32_t& { return seen[id]; };
  const auto noToken = [](std::uint64_t, std::uint32_t, std::uint32_t) {};
  const auto onFactor = [&](std::uint64_t start, std::uint64_t factorLength) {
    found.Factor(from + start, factorLength);
  };
  const auto onFactors = [&](std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
    found.Factors(from + e, count, startSum + count * from);
  };
  const auto clearSeen = [&] {
    if (reached / 4 >= seen.size()) {
      std::fill(seen.begin(), seen.end(), 0);
    } else {
      for (std::uint64_t q = 0; q <= reached && from + q < length; ++q) seen[idAt(from + q)] = 0;
    }
    reached = 0;
  };
  const Swept swept = SweepFactors(num, den, length - from, to - from, 0, idFrom, seenOf, noToken,
                                   onFactors, stopIfAsked);
  if (swept != Swept::kAll) {
    // The search from every start, afresh.
    found.Clear();
    clearSeen();
    const auto walk = std::make_unique<MtldMaWalk>(num, den);
    walk->Run(length - from, to - from, 0, idFrom, seenOf, noToken, onFactor, stopIfAsked);
  }
  clearSeen();
  factors = found;
}

// Whether the selection has a measure of the walks over the text's ids; the others need no more
// than each type's count.
bool NeedsWalks(const MeasureSelection& selection) {
  return selection.HasAny(
      {Measure::MSTTR, Measure::MTLD, Measure::MTLD_MA_Bid, Measure::MTLD_MA_Wrap});
}

}  // namespace

// What the walks over a text count: MSTTR's segments, and the factors of MTLD and MTLD-MA.
struct Measures::WalkCounts {
  WalkCounts(std::int64_t num, std::int64_t den) : forward(num, den), backward(num, den) {}
  std::uint64_t segmentsEnd = 0;  // the tokens of MSTTR's full segments
  std::uint64_t segmentTypeSum = 0;
  MtldCount forward;
  MtldCount backward;
  FactorSum bidForward;  // MTLD-MA's factors that end within the text
  FactorSum bidBackward;
  FactorSum wrapped;  // forward, running on into a copy of the text
};

// The walks of a long text begun while its ids still come. The pass over every token (counts,
// MSTTR, MTLD forward) follows the ids in steps; MTLD-MA's factors are found in parts of
// `part_` starts: backward from each start towards the text's beginning, which has come, so a
// part is walked once its starts have; forward once its starts and a look-ahead have, as far as
// the ids that came then: if a factor of the part did not complete there, the part is walked
// again once the text ended. The backward pass of MTLD, which begins at the text's end, and the
// parts left wait for the end, and are then walked on every walk thread. Factor counts and
// lengths are integers, added in any order: the values are those of one thread walking alone,
// bit for bit.
class Measures::EarlyWalks {
 public:
  EarlyWalks(Measures& measures, unsigned threads)
      : measures_(measures),
        num_(measures.thresholdNum_),
        den_(measures.thresholdDen_),
        part_(std::max<std::uint64_t>(measures.settings_.walkPartStarts, 1)),
        passStep_(std::min(kPassStep, part_)),
        lookAhead_(std::min(kLookAhead, part_)),
        lag_(static_cast<std::uint64_t>(measures.settings_.lagSize)),
        wrap_(measures.settings_.selection.Has(Measure::MTLD_MA_Wrap)),
        bid_(measures.settings_.selection.Has(Measure::MTLD_MA_Bid)),
        mtld_(measures.settings_.selection.Has(Measure::MTLD)),
        backwardMtld_(num_, den_),
        forwardMtld_(num_, den_) {
    measures.typeIds_.clear();
    if (!measures.settings_.earlyWalksInline) Start(threads);
  }
  EarlyWalks(const EarlyWalks&) = delete;
  EarlyWalks& operator=(const EarlyWalks&) = delete;

  // Stops the walks under way, where the text is given up.
  ~EarlyWalks() {
    {
      const std::lock_guard lock(mutex_);
      failed_.store(true);
    }
    more_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // The ids before `stored` have come, none above `maxId`; there is memory for those before
  // `room`.
  void Arrived(std::uint64_t stored, std::uint32_t maxId, std::uint64_t room) {
    maxId_.store(maxId, std::memory_order_relaxed);
    room_.store(room, std::memory_order_relaxed);
    arrived_.store(stored);
    if (stored >= wakeAt_.load()) {
      const std::lock_guard lock(mutex_);
      wakeAt_.store(kNever);
      more_.notify_all();
    }
    if (measures_.settings_.earlyWalksInline) {
      for (;;) {
        Task task;
        {
          const std::lock_guard lock(mutex_);
          task = Next();
        }
        if (task.kind == Kind::kNone) break;
        Walk(task, inlineSeen_);
      }
    }
  }

  // A chunk for the ids to come whose pages are in memory already, if one was made: a new
  // page costs its clearing, better not on the reading's thread.
  HugePages TakeChunk() {
    const std::lock_guard lock(mutex_);
    if (spare_.empty()) return HugePages(0);
    HugePages chunk = std::move(spare_.back());
    spare_.pop_back();
    more_.notify_one();  // to make the next
    return chunk;
  }

  // The text ended with `n` tokens: walks what is left, on this thread too, and gives the counts.
  WalkCounts Finish(std::uint64_t n, RunMessages* messages) {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
      n_ = n;
      messages_.store(messages);
    }
    more_.notify_all();
    // The reading's other thread is done too.
    const unsigned wanted = std::max(measures_.settings_.walkThreads, 2u) - 1;
    Start(wanted > threads_.size() ? wanted - static_cast<unsigned>(threads_.size()) : 0);
    Work();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    if (failure_) std::rethrow_exception(failure_);
    for (const std::uint32_t id : measures_.typeIds_) {
      measures_.forward_[id].seen = 0;
      if (id < measures_.seenBackward_.size()) measures_.seenBackward_[id] = 0;
    }
    WalkCounts counts(num_, den_);
    counts.segmentsEnd = n / lag_ * lag_;
    counts.segmentTypeSum = segmentTypeSum_;
    counts.forward = forwardMtld_;
    counts.backward = backwardMtld_;
    counts.bidForward = bidForward_;
    counts.bidBackward = bidBackward_;
    counts.wrapped = wrapped_;
    return counts;
  }

 private:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  // The fewest new tokens the pass over every token takes at once while ids come, and the tokens
  // past a forward part's starts that must have come before it is walked: at most these, and no
  // more than a part's starts.
  static constexpr std::uint64_t kPassStep = std::uint64_t{1} << 16;
  static constexpr std::uint64_t kLookAhead = std::uint64_t{1} << 16;

  // The chunks made ahead of the ids.
  static constexpr std::size_t kSpareChunks = 2;

  enum class Kind { kNone, kChunk, kPass, kBackwardPass, kForward, kBackward };
  struct Task {
    Kind kind = Kind::kNone;
    std::uint64_t part = 0;
    std::uint64_t from = 0;  // kPass: the first token
    // kPass, and kForward before the end: the tokens that had come; kBackward: the end of its
    // starts.
    std::uint64_t upto = 0;
  };

  void Start(unsigned threads) {
    for (unsigned k = 0; k < threads; ++k) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started (or the end's) take the walks
      }
    }
  }

  bool Forward() const { return bid_ || wrap_; }

  // The next walk to make, if there is one now; with mutex_ held.
  Task Next() {
    const std::uint64_t have = ended_ ? n_ : arrived_.load();
    if (!ended_ && spare_.size() + making_ < kSpareChunks &&
        room_.load(std::memory_order_relaxed) < have + kSpareChunks * (kChunkMask + 1)) {
      ++making_;
      return {Kind::kChunk};
    }
    if (!passHeld_ && passDone_ < have && (ended_ || have - passDone_ >= passStep_)) {
      passHeld_ = true;
      return {Kind::kPass, 0, passDone_, have};
    }
    if (ended_ && mtld_ && !backwardPassTaken_) {
      backwardPassTaken_ = true;
      return {Kind::kBackwardPass};
    }
    const auto forwardReady = [&] {
      if (!Forward()) return false;
      return ended_ ? forwardNext_ * part_ < n_ : (forwardNext_ + 1) * part_ + lookAhead_ <= have;
    };
    const auto backwardReady = [&] {
      if (!bid_) return false;
      return ended_ ? backwardNext_ * part_ < n_ : (backwardNext_ + 1) * part_ <= have;
    };
    const bool forward = forwardReady();
    const bool backward = backwardReady();
    if (forward && (!backward || forwardNext_ <= backwardNext_)) {
      return {Kind::kForward, forwardNext_++, 0, ended_ ? 0 : have};
    }
    if (backward) {
      const std::uint64_t part = backwardNext_++;
      return {Kind::kBackward, part, 0,
              ended_ ? std::min((part + 1) * part_, n_) : (part + 1) * part_};
    }
    if (ended_ && !redo_.empty()) {
      const std::uint64_t part = redo_.back();
      redo_.pop_back();
      return {Kind::kForward, part};
    }
    return {};
  }

  // The ids that must have come for Next to find a walk; with mutex_ held.
  std::uint64_t WakeAt() const {
    std::uint64_t at = kNever;
    if (!passHeld_) at = passDone_ + passStep_;
    if (Forward()) at = std::min(at, (forwardNext_ + 1) * part_ + lookAhead_);
    if (bid_) at = std::min(at, (backwardNext_ + 1) * part_);
    return at;
  }

  void StopIfAsked() const {
    if (RunMessages* messages = messages_.load(std::memory_order_relaxed);
        messages != nullptr && messages->CancelRequested()) {
      throw RunCancelled{};
    }
    if (failed_.load(std::memory_order_relaxed)) throw WalkAbandoned{};
  }

  void Work() {
    std::vector<std::uint32_t> seen;  // this thread's table of last sightings, all 0 between walks
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        for (;;) {
          if (failed_.load()) return;
          // Told before it looks, so that ids arriving meanwhile wake it.
          if (!ended_) wakeAt_.store(WakeAt());
          task = Next();
          if (task.kind != Kind::kNone) break;
          if (ended_) return;  // walks found later are found by the threads that make them
          more_.wait(lock);
        }
      }
      try {
        Walk(task, seen);
      } catch (const WalkAbandoned&) {
        return;
      } catch (...) {
        {
          const std::lock_guard lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
          failed_.store(true);
        }
        more_.notify_all();
        return;
      }
    }
  }

  void Walk(const Task& task, std::vector<std::uint32_t>& seen) {
    const auto stopIfAsked = [this] { StopIfAsked(); };
    const auto idAt = [this](std::uint64_t q) { return measures_.IdAt(q); };
    // Every id before what had come when the walk was taken is at most this.
    const std::size_t ids = std::size_t{maxId_.load()} + 1;
    switch (task.kind) {
      case Kind::kChunk: {
        HugePages chunk(kChunkBytes);
        auto* const bytes = static_cast<volatile char*>(chunk.data());
        for (std::size_t k = 0; k < kChunkBytes; k += 4096) bytes[k] = 0;  // a byte a page
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(chunk));
        --making_;
        return;
      }
      case Kind::kPass: {
        Pass(task.from, task.upto, ids, stopIfAsked);
        const std::lock_guard lock(mutex_);
        passDone_ = task.upto;
        passHeld_ = false;
        return;
      }
      case Kind::kBackwardPass: {
        // MTLD's factors over the reversed text.
        std::vector<std::uint32_t>& seenBackward = measures_.seenBackward_;
        if (seenBackward.size() < ids) seenBackward.resize(ids);
        const std::uint64_t n = n_;
        MtldCount mtld(num_, den_);
        PassTokens(
            n, [&](std::uint64_t q) { return measures_.IdAt(n - 1 - q); },
            [&](std::uint32_t id) -> std::uint32_t& { return seenBackward[id]; },
            [&](std::uint64_t q, std::uint32_t, std::uint32_t previous) {
              mtld.Token(q, previous);
            },
            stopIfAsked);
        const std::lock_guard lock(mutex_);
        backwardMtld_ = mtld;
        return;
      }
      case Kind::kForward: {
        if (seen.size() < ids) seen.resize(ids);
        const std::uint64_t from = task.part * part_;
        if (task.upto == 0) {
          // The text ended: as far as its factors go, into a copy of it for the wrapped ones.
          const std::uint64_t n = n_;
          const std::uint64_t to = std::min(from + part_, n);
          ForwardFactors found{n};
          FactorsOfStarts(
              num_, den_, wrap_ ? 2 * n : n, from, to, seen,
              [&](std::uint64_t q) { return measures_.IdAt(q < n ? q : q - n); }, found,
              stopIfAsked);
          Add(found);
          return;
        }
        // As far as the ids that had come: the part is done if every factor completed there.
        ForwardFactors found{task.upto};
        FactorsOfStarts(num_, den_, task.upto, from, from + part_, seen, idAt, found, stopIfAsked);
        if (found.wrapped.count == part_) {
          Add(found);
        } else {
          const std::lock_guard lock(mutex_);
          redo_.push_back(task.part);
        }
        return;
      }
      case Kind::kBackward: {
        if (seen.size() < ids) seen.resize(ids);
        // The starts from..to - 1, each walked towards the beginning: position to - 1 - q is
        // the walk's q-th.
        const std::uint64_t from = task.part * part_;
        const std::uint64_t to = task.upto;
        BackwardFactors found;
        FactorsOfStarts(
            num_, den_, to, 0, to - from, seen,
            [&](std::uint64_t q) { return measures_.IdAt(to - 1 - q); }, found, stopIfAsked);
        const std::lock_guard lock(mutex_);
        bidBackward_.length += found.sum.length;
        bidBackward_.count += found.sum.count;
        return;
      }
      case Kind::kNone:
        return;
    }
  }

  void Add(const ForwardFactors& found) {
    const std::lock_guard lock(mutex_);
    bidForward_.length += found.bid.length;
    bidForward_.count += found.bid.count;
    wrapped_.length += found.wrapped.length;
    wrapped_.count += found.wrapped.count;
  }

  // Counts, MSTTR and MTLD forward over the tokens from .. upto - 1.
  template <class StopIfAsked>
  void Pass(std::uint64_t from, std::uint64_t upto, std::size_t ids, StopIfAsked stopIfAsked) {
    std::vector<WordState>& words = measures_.forward_;
    if (words.size() < ids) words.resize(ids);
    std::vector<std::uint32_t>& typeIds = measures_.typeIds_;
    MtldCount mtld = forwardMtld_;
    std::uint64_t segmentStart = segmentStart_;
    std::uint64_t segmentTypes = segmentTypes_;
    std::uint64_t segmentTypeSum = segmentTypeSum_;
    for (std::uint64_t q = from; q < upto; ++q) {
      if (q % kStopCheckEvery == 0) stopIfAsked();
      if (q + kSweepFetchAhead < upto) {
        __builtin_prefetch(&words[measures_.IdAt(q + kSweepFetchAhead)]);
      }
      const std::uint32_t id = measures_.IdAt(q);
      WordState& word = words[id];
      const std::uint32_t previous = word.seen;
      word.seen = static_cast<std::uint32_t>(q + 1);
      ++word.count;
      if (previous == 0) typeIds.push_back(id);
      mtld.Token(q, previous);
      // A segment's types count once it is whole: those of a last, shorter one never do.
      segmentTypes += previous <= segmentStart;
      if (q + 1 - segmentStart == lag_) {
        segmentTypeSum += segmentTypes;
        segmentTypes = 0;
        segmentStart = q + 1;
      }
    }
    forwardMtld_ = mtld;
    segmentStart_ = segmentStart;
    segmentTypes_ = segmentTypes;
    segmentTypeSum_ = segmentTypeSum;
  }

  using WordState = Measures::WordState;

  Measures& measures_;
  const std::int64_t num_;
  const std::int64_t den_;
  const std::uint64_t part_;  // starts a part
  const std::uint64_t passStep_;
  const std::uint64_t lookAhead_;
  const std::uint64_t lag_;
  const bool wrap_;
  const bool bid_;
  const bool mtld_;

  std::mutex mutex_;
  std::condition_variable more_;  // more ids came, the text ended, or a walk failed
  std::atomic<std::uint64_t> arrived_{0};
  std::atomic<std::uint32_t> maxId_{0};
  std::atomic<std::uint64_t> room_{0};
  std::atomic<std::uint64_t> wakeAt_{kNever};  // the ids that wake the threads waiting
  std::atomic<bool> failed_{false};            // a walk failed, or the text is given up
  std::atomic<RunMessages*> messages_{nullptr};
  // With mutex_:
  bool ended_ = false;
  std::uint64_t n_ = 0;
  std::exception_ptr failure_;
  bool passHeld_ = false;
  std::uint64_t passDone_ = 0;
  bool backwardPassTaken_ = false;
  std::uint64_t forwardNext_ = 0;  // the next part to walk
  std::uint64_t backwardNext_ = 0;
  std::vector<std::uint64_t> redo_;  // forward parts to walk again once the text ended
  std::vector<HugePages> spare_;     // chunks made ahead
  std::size_t making_ = 0;
  FactorSum bidForward_;
  FactorSum wrapped_;
  FactorSum bidBackward_;
  MtldCount backwardMtld_;
  // The pass's, kept between its steps by the thread that holds it.
  MtldCount forwardMtld_;
  std::uint64_t segmentStart_ = 0;
  std::uint64_t segmentTypes_ = 0;
  std::uint64_t segmentTypeSum_ = 0;

  std::vector<std::uint32_t> inlineSeen_;  // the table of the walks made in Arrived
  std::vector<std::thread> threads_;       // last: they start once the rest is made
};

bool MtldThresholdIsExact(double threshold) {
  std::int64_t num;
  std::int64_t den;
  return ThresholdFraction(threshold, num, den);
}

Measures::Measures(const MeasureSettings& settings)
    : settings_(settings), keepIds_(NeedsWalks(settings.selection)) {
  if (settings.lagSize < 1) throw std::invalid_argument("lag size below 1");
  if (settings.hddDraws < 1) throw std::invalid_argument("HD-D draws below 1");
  if (settings.maxTokens < 1 || settings.maxTokens > kMaxMeasuredTokens) {
    throw std::invalid_argument("token limit out of range");
  }
  if (!ThresholdFraction(settings.mtldThreshold, thresholdNum_, thresholdDen_)) {
    throw std::invalid_argument("MTLD threshold not a decimal between 0 and 1");
  }
  walk_ = std::make_unique<MtldMaWalk>(thresholdNum_, thresholdDen_);
  walkBackward_ = std::make_unique<MtldMaWalk>(thresholdNum_, thresholdDen_);
  if (keepIds_) {
    const auto chunks = static_cast<std::size_t>((settings.maxTokens >> kChunkShift) + 1);
    idChunks_.reserve(chunks);
    while (idChunks_.size() < chunks) idChunks_.emplace_back(0);
    chunkIds_.assign(chunks, nullptr);
  }
}

Measures::~Measures() = default;

void Measures::Keep(std::span<const std::uint32_t> ids) {
  for (std::size_t k = 0; k < ids.size();) {
    const auto c = static_cast<std::size_t>(stored_ >> kChunkShift);
    if (chunkIds_[c] == nullptr) {
      HugePages chunk = early_ ? early_->TakeChunk() : HugePages(0);
      if (chunk.size() == 0) chunk = HugePages(kChunkBytes);
      chunkIds_[c] = static_cast<std::uint32_t*>(chunk.data());
      idChunks_[c] = std::move(chunk);
      ++chunks_;
    }
    const std::size_t at = static_cast<std::size_t>(stored_ & kChunkMask);
    const std::size_t count = std::min<std::size_t>(ids.size() - k, kChunkMask + 1 - at);
    std::copy_n(ids.data() + k, count, chunkIds_[c] + at);
    k += count;
    stored_ += count;
  }
}

void Measures::Ids(std::span<const std::uint32_t> ids) {
  if (ids.empty()) return;
  if (tokens_ + ids.size() > settings_.maxTokens) {
    throw TextError("measure", "It has more than " + std::to_string(settings_.maxTokens) +
                                   " tokens, the most the measures take");
  }
  tokens_ += ids.size();
  maxId_ = std::max(maxId_, *std::max_element(ids.begin(), ids.end()));
  if (keepIds_) {
    Keep(ids);
    if (!early_ && tokens_ >= settings_.earlyWalkTokens && settings_.secondThread &&
        settings_.walkThreads > 2) {
      early_ = std::make_unique<EarlyWalks>(*this, settings_.walkThreads - 2);
    }
    if (early_) early_->Arrived(stored_, maxId_, chunks_ << kChunkShift);
    return;
  }
  // No walk wanted: each type's count is all, taken here and the ids not kept.
  if (forward_.size() <= maxId_) forward_.resize(std::size_t{maxId_} + 1);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (k + kSweepFetchAhead < ids.size()) __builtin_prefetch(&forward_[ids[k + kSweepFetchAhead]]);
    if (forward_[ids[k]].count++ == 0) typeIds_.push_back(ids[k]);
  }
}

void Measures::TextEnded(RunMessages* messages) {
  Compute(messages);
  stored_ = 0;
  maxId_ = 0;
  tokens_ = 0;
  typeIds_.clear();
}

void Measures::Compute(RunMessages* messages) {
  lastText_ = TextMeasures{};
  const std::uint64_t n = tokens_;
  lastText_.tokens = n;
  if (n == 0) return;
  std::optional<WalkCounts> counts;
  if (early_) {
    // Its threads are gone once it is, whatever happens.
    const std::unique_ptr<EarlyWalks> early = std::move(early_);
    counts = early->Finish(n, messages);
  } else if (keepIds_) {
    if (forward_.size() <= maxId_) {
      forward_.resize(std::size_t{maxId_} + 1);
      seenBackward_.resize(std::size_t{maxId_} + 1);
    }
    counts = WalkText(n, messages);
  }

  std::vector<std::uint32_t> frequencies;
  frequencies.reserve(typeIds_.size());
  for (const std::uint32_t id : typeIds_) {
    frequencies.push_back(forward_[id].count);
    forward_[id].count = 0;
  }
  if (settings_.selection.Has(Measure::vocdD)) {
    lastText_.values[static_cast<std::size_t>(Measure::vocdD)] =
        VocdD(frequencies, settings_.vocdSeed);
  }
  const FrequencySpectrum spectrum = SpectrumOf(std::move(frequencies));
  SetClosedFormMeasures(spectrum, n, lastText_, settings_.logBase);
  if (settings_.selection.Has(Measure::OrlovZ)) {
    lastText_.values[static_cast<std::size_t>(Measure::OrlovZ)] = OrlovZ(spectrum, n);
  }

  const auto value = [this](Measure measure) -> std::optional<double>& {
    return lastText_.values[static_cast<std::size_t>(measure)];
  };
  if (counts) {
    if (n >= static_cast<std::uint64_t>(settings_.lagSize)) {
      value(Measure::MSTTR) =
          static_cast<double>(counts->segmentTypeSum) / static_cast<double>(counts->segmentsEnd);
    }
    const auto mtldForward = counts->forward.Value(n, settings_.mtldThreshold);
    const auto mtldBackward = counts->backward.Value(n, settings_.mtldThreshold);
    if (mtldForward && mtldBackward) value(Measure::MTLD) = (*mtldForward + *mtldBackward) / 2.0;
    const auto maForward = counts->bidForward.Mean();
    const auto maBackward = counts->bidBackward.Mean();
    if (maForward && maBackward) value(Measure::MTLD_MA_Bid) = (*maForward + *maBackward) / 2.0;
    value(Measure::MTLD_MA_Wrap) = counts->wrapped.Mean();
  }
  if (settings_.selection.Has(Measure::HDD))
    value(Measure::HDD) = Hdd(spectrum, n, settings_.hddDraws);
  // Those not chosen: NA rather than a value the caller did not ask for (the walks' are partial).
  for (const MeasureRow& row : kMeasures) {
    if (!settings_.selection.Has(row.measure)) value(row.measure).reset();
  }
}

Measures::WalkCounts Measures::WalkText(std::uint64_t n, RunMessages* messages) {
  const auto idAt = [this](std::uint64_t q) { return IdAt(q); };
  // The walks of a long text take a while after it is read: they ask too (from every thread),
  // and stop as soon as another of them failed.
  std::atomic<bool> failed{false};
  const auto stopIfAsked = [messages, &failed] {
    if (messages != nullptr && messages->CancelRequested()) throw RunCancelled{};
    if (failed.load(std::memory_order_relaxed)) throw WalkAbandoned{};
  };
  WalkCounts counts(thresholdNum_, thresholdDen_);
  const MeasureSelection& chosen = settings_.selection;
  // MTLD-MA's factors forward run on into a copy of the text only for MTLD_MA_Wrap.
  const bool bid = chosen.Has(Measure::MTLD_MA_Bid);
  const bool factorsForward = bid || chosen.Has(Measure::MTLD_MA_Wrap);
  const std::uint64_t lengthForward = chosen.Has(Measure::MTLD_MA_Wrap) ? 2 * n : n;
  const bool backwardWanted = bid || chosen.Has(Measure::MTLD);
  const auto idForward = [&](std::uint64_t q) { return idAt(q < n ? q : q - n); };
  const auto idBackward = [&](std::uint64_t q) { return idAt(n - 1 - q); };

  // The threads: one for a short text; for a long one, a walk forward and one backward at once,
  // and with more threads each walk's factors split into as many parts by their starts.
  const std::uint64_t partStarts = std::max<std::uint64_t>(settings_.walkPartStarts, 1);
  const bool threaded = n >= std::min(kThreadTokens, partStarts) && settings_.secondThread;
  const unsigned threads = threaded ? std::max(settings_.walkThreads, 2u) : 1;
  const std::uint64_t parts =
      threads <= 2 ? 1 : std::clamp<std::uint64_t>(n / partStarts, 1, threads);
  const std::vector<std::uint64_t> forwardFrom = PartStarts(n, factorsForward ? parts : 1);
  const std::vector<std::uint64_t> backwardFrom = PartStarts(n, bid ? parts : 1);
  std::vector<ForwardFactors> forwardParts(forwardFrom.size() - 1, ForwardFactors{n});
  std::vector<BackwardFactors> backwardParts(backwardFrom.size() - 1);

  // Backward, over the reversed text, from the first part's starts on: MTLD's factors and
  // MTLD-MA's of that part.
  const auto walkBackward = [&] {
    // Counted in locals of the thread: written next to the forward walk's counts, they would
    // share cache lines with them.
    MtldCount mtld = counts.backward;
    BackwardFactors factors;
    const std::uint64_t starts = backwardFrom[1];
    const auto seenOf = [this](std::uint32_t id) -> std::uint32_t& { return seenBackward_[id]; };
    const auto onToken = [&](std::uint64_t q, std::uint32_t, std::uint32_t seen) {
      mtld.Token(q, seen);
    };
    const auto onFactor = [&](std::uint64_t start, std::uint64_t length) {
      factors.Factor(start, length);
    };
    const auto onFactors = [&](std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
      factors.Factors(e, count, startSum);
    };
    const Swept swept =
        bid ? SweepFactors(thresholdNum_, thresholdDen_, n, starts, n, idBackward, seenOf, onToken,
                           onFactors, stopIfAsked)
            : (PassTokens(n, idBackward, seenOf, onToken, stopIfAsked), Swept::kAll);
    if (swept == Swept::kTokensOnly) {
      // The search from every start, from the beginning: the tokens are counted already.
      factors = {};
      for (std::uint64_t q = 0; q < n; ++q) seenBackward_[idAt(q)] = 0;
      walkBackward_->Run(
          n, starts, n, idBackward, seenOf, [](std::uint64_t, std::uint32_t, std::uint32_t) {},
          onFactor, stopIfAsked);
    } else if (swept == Swept::kNothing) {
      walkBackward_->Run(n, starts, n, idBackward, seenOf, onToken, onFactor, stopIfAsked);
    }
    counts.backward = mtld;
    if (bid) backwardParts[0] = factors;
  };

  // Forward, over the text (followed by itself for the wrapped factors), from the first part's
  // starts on: counts, MSTTR, MTLD, MTLD-MA's forward factors (those that end within the text)
  // and its wrapped ones of that part.
  const std::uint64_t lag = static_cast<std::uint64_t>(settings_.lagSize);
  const std::uint64_t segmentsEnd = n / lag * lag;
  typeIds_.clear();
  const auto walkForward = [&] {
    std::uint64_t segmentStart = 0;
    std::uint64_t segmentTypes = 0;
    std::uint64_t segmentTypeSum = 0;
    MtldCount forward = counts.forward;
    ForwardFactors factors{n};
    const std::uint64_t starts = forwardFrom[1];
    const auto seenOf = [this](std::uint32_t id) -> std::uint32_t& { return forward_[id].seen; };
    const auto onToken = [&](std::uint64_t q, std::uint32_t id, std::uint32_t seen) {
      ++forward_[id].count;
      if (seen == 0) typeIds_.push_back(id);
      forward.Token(q, seen);
      if (q < segmentsEnd) {
        segmentTypes += seen <= segmentStart;
        if (q + 1 - segmentStart == lag) {
          segmentTypeSum += segmentTypes;
          segmentTypes = 0;
          segmentStart = q + 1;
        }
      }
    };
    const auto onFactor = [&](std::uint64_t start, std::uint64_t length) {
      factors.Factor(start, length);
    };
    const auto onFactors = [&](std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
      factors.Factors(e, count, startSum);
    };
    const Swept swept = factorsForward
                            ? SweepFactors(thresholdNum_, thresholdDen_, lengthForward, starts, n,
                                           idForward, seenOf, onToken, onFactors, stopIfAsked)
                            : (PassTokens(n, idForward, seenOf, onToken, stopIfAsked), Swept::kAll);
    if (swept == Swept::kTokensOnly) {
      // The search from every start, from the beginning: the tokens are counted already.
      factors = ForwardFactors{n};
      for (const std::uint32_t id : typeIds_) forward_[id].seen = 0;
      walk_->Run(
          lengthForward, starts, n, idForward, seenOf,
          [](std::uint64_t, std::uint32_t, std::uint32_t) {}, onFactor, stopIfAsked);
    } else if (swept == Swept::kNothing) {
      walk_->Run(lengthForward, starts, n, idForward, seenOf, onToken, onFactor, stopIfAsked);
    }
    for (const std::uint32_t id : typeIds_) forward_[id].seen = 0;
    counts.segmentsEnd = segmentsEnd;
    counts.segmentTypeSum = segmentTypeSum;
    counts.forward = forward;
    if (factorsForward) forwardParts[0] = factors;
  };

  // The walks to make: the two over every token first, as they take longest, then the other
  // parts, taken by the threads as they come free.
  std::vector<std::function<void()>> walks;
  walks.emplace_back(walkForward);
  if (backwardWanted) walks.emplace_back(walkBackward);
  for (std::size_t part = 1; part < std::max(forwardParts.size(), backwardParts.size()); ++part) {
    if (part < forwardParts.size()) {
      walks.emplace_back([&, part] {
        std::vector<std::uint32_t> seen(std::size_t{maxId_} + 1, 0);
        FactorsOfStarts(thresholdNum_, thresholdDen_, lengthForward, forwardFrom[part],
                        forwardFrom[part + 1], seen, idForward, forwardParts[part], stopIfAsked);
      });
    }
    if (part < backwardParts.size()) {
      walks.emplace_back([&, part] {
        std::vector<std::uint32_t> seen(std::size_t{maxId_} + 1, 0);
        FactorsOfStarts(thresholdNum_, thresholdDen_, n, backwardFrom[part], backwardFrom[part + 1],
                        seen, idBackward, backwardParts[part], stopIfAsked);
      });
    }
  }
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto work = [&] {
    for (std::size_t k = next.fetch_add(1); k < walks.size(); k = next.fetch_add(1)) {
      if (failed.load()) return;
      try {
        walks[k]();
      } catch (const WalkAbandoned&) {
        return;
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
        failed.store(true);
        return;
      }
    }
  };
  {
    std::vector<std::thread> helpers;
    struct Joiner {
      std::vector<std::thread>& threads;
      ~Joiner() {
        for (std::thread& thread : threads) thread.join();
      }
    } joiner{helpers};
    const std::size_t wanted = std::min<std::size_t>(threads, walks.size());
    for (std::size_t k = 1; k < wanted; ++k) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: those started take the walks left
      }
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);
  if (backwardWanted) {
    for (const std::uint32_t id : typeIds_) seenBackward_[id] = 0;
  }
  // The parts' sums are of integers: the same in any order.
  for (const ForwardFactors& part : forwardParts) {
    counts.bidForward.length += part.bid.length;
    counts.bidForward.count += part.bid.count;
    counts.wrapped.length += part.wrapped.length;
    counts.wrapped.count += part.wrapped.count;
  }
  for (const BackwardFactors& part : backwardParts) {
    counts.bidBackward.length += part.sum.length;
    counts.bidBackward.count += part.sum.count;
  }
  return counts;
}

TextMeasures Measures::Values(const TextSummary& window) const {
  TextMeasures measures = lastText_;
  if (settings_.selection.Has(Measure::MATTR)) {
    measures.values[static_cast<std::size_t>(Measure::MATTR)] = window.Mattr();
  }
  if (settings_.selection.Has(Measure::MHR)) {
    measures.values[static_cast<std::size_t>(Measure::MHR)] = window.HapaxRatio();
  }
  if (settings_.selection.Has(Measure::MATTR_SD) && window.trials >= 2) {
    // The sample variance of the windows' types, exact in integers: (W sum t^2 - (sum t)^2) /
    // (W (W - 1)), then over L^2.
    const Uint128 spread =
        window.typeSquareSum * window.trials - Uint128{window.typeSum} * window.typeSum;
    const double trials = static_cast<double>(window.trials);
    const std::uint64_t windowLength = window.tokenTotal / window.trials;  // L, exactly
    const double lag = static_cast<double>(windowLength);
    measures.values[static_cast<std::size_t>(Measure::MATTR_SD)] =
        std::sqrt(static_cast<double>(spread) / (trials * (trials - 1.0))) / lag;
  }
  return measures;
}

}  // namespace lexidrift
