#include "core/Measures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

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

// Whether the selection has a measure of the walks over the text's ids; the others need no more
// than each type's count.
bool NeedsWalks(const MeasureSelection& selection) {
  return selection.HasAny(
      {Measure::MSTTR, Measure::MTLD, Measure::MTLD_MA_Bid, Measure::MTLD_MA_Wrap});
}

}  // namespace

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
}

Measures::~Measures() = default;

void Measures::Ids(std::span<const std::uint32_t> ids) {
  if (ids.empty()) return;
  if (tokens_ + ids.size() > settings_.maxTokens) {
    throw TextError("measure", "It has more than " + std::to_string(settings_.maxTokens) +
                                   " tokens, the most the measures take");
  }
  tokens_ += ids.size();
  maxId_ = std::max(maxId_, *std::max_element(ids.begin(), ids.end()));
  if (keepIds_) {
    ids_.Append(reinterpret_cast<const char*>(ids.data()), ids.size_bytes());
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
  ids_.Clear();
  maxId_ = 0;
  tokens_ = 0;
  typeIds_.clear();
}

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

void Measures::Compute(RunMessages* messages) {
  lastText_ = TextMeasures{};
  const std::uint64_t n = tokens_;
  lastText_.tokens = n;
  if (n == 0) return;
  std::optional<WalkCounts> counts;
  if (keepIds_) {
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
  const auto* const ids = reinterpret_cast<const std::uint32_t*>(ids_.data());
  const auto idAt = [ids](std::uint64_t q) { return ids[q]; };
  // The walks of a long text take a while after it is read: they ask too (from both threads).
  const auto stopIfAsked = [messages] {
    if (messages != nullptr && messages->CancelRequested()) throw RunCancelled{};
  };
  WalkCounts counts(thresholdNum_, thresholdDen_);
  const MeasureSelection& chosen = settings_.selection;
  // MTLD-MA's factors forward run on into a copy of the text only for MTLD_MA_Wrap.
  const bool bid = chosen.Has(Measure::MTLD_MA_Bid);
  const bool factorsForward = bid || chosen.Has(Measure::MTLD_MA_Wrap);
  const std::uint64_t lengthForward = chosen.Has(Measure::MTLD_MA_Wrap) ? 2 * n : n;
  const bool backwardWanted = bid || chosen.Has(Measure::MTLD);

  // Backward, over the reversed text: on a thread of its own for a long text, next to the
  // forward walk (the text has been read; the thread that cut it is idle now).
  const auto walkBackward = [&] {
    // Counted in locals of the thread: written next to the forward walk's counts, they would
    // share cache lines with them.
    MtldCount mtld = counts.backward;
    FactorSum factors;
    const auto idBackward = [&](std::uint64_t q) { return idAt(n - 1 - q); };
    const auto seenOf = [this](std::uint32_t id) -> std::uint32_t& { return seenBackward_[id]; };
    const auto onToken = [&](std::uint64_t q, std::uint32_t, std::uint32_t seen) {
      mtld.Token(q, seen);
    };
    const auto onFactor = [&](std::uint64_t, std::uint64_t length) { factors.Add(length); };
    const auto onFactors = [&](std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
      factors.AddEndingAt(e, count, startSum);
    };
    const Swept swept =
        bid ? SweepFactors(thresholdNum_, thresholdDen_, n, n, n, idBackward, seenOf, onToken,
                           onFactors, stopIfAsked)
            : (PassTokens(n, idBackward, seenOf, onToken, stopIfAsked), Swept::kAll);
    if (swept == Swept::kTokensOnly) {
      // The search from every start, from the beginning: the tokens are counted already.
      factors = {};
      for (std::uint64_t q = 0; q < n; ++q) seenBackward_[idAt(q)] = 0;
      walkBackward_->Run(
          n, n, n, idBackward, seenOf, [](std::uint64_t, std::uint32_t, std::uint32_t) {}, onFactor,
          stopIfAsked);
    } else if (swept == Swept::kNothing) {
      walkBackward_->Run(n, n, n, idBackward, seenOf, onToken, onFactor, stopIfAsked);
    }
    counts.backward = mtld;
    counts.bidBackward = factors;
  };
  std::exception_ptr backwardFailure;
  std::thread backwardThread;
  if (backwardWanted && n >= kThreadTokens && settings_.secondThread) {
    try {
      backwardThread = std::thread([&] {
        try {
          walkBackward();
        } catch (...) {
          backwardFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: the walk runs after the forward one.
    }
  }
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{backwardThread};

  // Forward, over the text (followed by itself for the wrapped factors): counts, MSTTR, MTLD,
  // MTLD-MA's forward factors (those that end within the text) and its wrapped ones.
  const std::uint64_t lag = static_cast<std::uint64_t>(settings_.lagSize);
  const std::uint64_t segmentsEnd = n / lag * lag;
  std::uint64_t segmentStart = 0;
  std::uint64_t segmentTypes = 0;
  std::uint64_t segmentTypeSum = 0;
  MtldCount forward = counts.forward;
  FactorSum bidForward;
  FactorSum wrapped;
  typeIds_.clear();
  const auto idForward = [&](std::uint64_t q) { return idAt(q < n ? q : q - n); };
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
    wrapped.Add(length);
    if (start + length <= n) bidForward.Add(length);
  };
  const auto onFactors = [&](std::uint64_t e, std::uint64_t count, std::uint64_t startSum) {
    wrapped.AddEndingAt(e, count, startSum);
    if (e < n) bidForward.AddEndingAt(e, count, startSum);
  };
  const Swept swept = factorsForward
                          ? SweepFactors(thresholdNum_, thresholdDen_, lengthForward, n, n,
                                         idForward, seenOf, onToken, onFactors, stopIfAsked)
                          : (PassTokens(n, idForward, seenOf, onToken, stopIfAsked), Swept::kAll);
  if (swept == Swept::kTokensOnly) {
    // The search from every start, from the beginning: the tokens are counted already.
    bidForward = {};
    wrapped = {};
    for (const std::uint32_t id : typeIds_) forward_[id].seen = 0;
    walk_->Run(
        lengthForward, n, n, idForward, seenOf, [](std::uint64_t, std::uint32_t, std::uint32_t) {},
        onFactor, stopIfAsked);
  } else if (swept == Swept::kNothing) {
    walk_->Run(lengthForward, n, n, idForward, seenOf, onToken, onFactor, stopIfAsked);
  }
  for (const std::uint32_t id : typeIds_) forward_[id].seen = 0;
  counts.segmentsEnd = segmentsEnd;
  counts.segmentTypeSum = segmentTypeSum;
  counts.forward = forward;
  counts.bidForward = bidForward;
  counts.wrapped = wrapped;

  if (backwardThread.joinable()) {
    backwardThread.join();
    if (backwardFailure) std::rethrow_exception(backwardFailure);
  } else if (backwardWanted) {
    walkBackward();
  }
  if (backwardWanted) {
    for (const std::uint32_t id : typeIds_) seenBackward_[id] = 0;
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
