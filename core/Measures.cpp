#include "core/Measures.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace lexidrift {

namespace {

__extension__ typedef unsigned __int128 Uint128;

// Positions in a walk are 32-bit, and the forward walk runs over the text twice.
constexpr std::uint64_t kMaxTokens = (std::uint64_t{1} << 31) - 128;
// Texts from this many tokens on walk backward on a second thread.
constexpr std::uint64_t kThreadTokens = 1 << 16;
// MTLD-MA's factors are at least this long.
constexpr std::uint64_t kMinFactor = 10;
// How far a factor is looked for a word at a time before a tree over the words takes over.
constexpr std::uint64_t kNearSpan = std::uint64_t{64} * 64;
// Tokens ahead whose word's state a walk fetches.
constexpr std::uint64_t kFetchAhead = 16;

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
  std::optional<double> Mean() const {
    if (count == 0) return std::nullopt;
    return static_cast<double>(length) / static_cast<double>(count);
  }
};

}  // namespace

// The factors of MTLD-MA: for every start s, the first end e with e - s + 1 >= 10 where the
// factor's type-token ratio is below num / den. Seen from a start, every token is a step of a
// walk: +num if its type occurs earlier in the factor, num - den if it is new there; the factor
// completes where the walk first rises above 0. Moving the start on by one turns exactly one
// token from repeated into new (the next occurrence of the start's type), so a bit a position
// ("new from the current start") kept up to date costs one bit flip a start. A factor is then
// found in the rest of its first 64-bit word, then a word at a time with each word's sum and
// highest partial sum (redone as bits flip), then in the word where it ends; within a word a
// table of each byte's sum and highest partial sum finds the byte and the bit without a loop
// that stops at an unforeseeable point. A factor longer than a few thousand tokens is found in a
// segment tree over the words, so that a text where factors are long or never complete costs
// n log n, not n^2. Bits are set as the walk's frontier reaches them, so only a ring and bits
// proportional to the text are kept, not a position array.
class Measures::Walk {
 public:
  Walk(std::int64_t num, std::int64_t den) : repeat_(num), fresh_(num - den) {
    for (int byte = 0; byte < 256; ++byte) {
      std::int64_t sum = 0;
      std::int64_t highest = kLowest;
      for (int bit = 0; bit < 8; ++bit) {
        sum += (byte >> bit & 1) ? fresh_ : repeat_;
        highest = std::max(highest, sum);
        bitWalk_[byte][bit] = sum;
      }
      table_[byte] = {sum, highest};
    }
  }

  // Walks positions 0 .. length - 1 of a sequence whose word ids `idAt(q)` gives, in order,
  // for the starts 0 .. starts - 1. `onToken(q, id, seen)` is called for every q < tokens as the
  // frontier reaches it, with `seen` 1 + the position of the type's previous occurrence (0: none);
  // `onFactor(start, factorLength)` for every start whose factor completes. `seenOf(id)` is
  // where the walk notes 1 + the position where it saw the word last; it must be 0 for the
  // sequence's ids, and is left set.
  template <class IdAt, class SeenOf, class OnToken, class OnFactor>
  void Run(std::uint64_t length, std::uint64_t starts, std::uint64_t tokens, IdAt idAt,
           SeenOf seenOf, OnToken onToken, OnFactor onFactor) {
    length_ = length;
    start_ = 0;
    frontier_ = 0;
    Reset();
    const auto reach = [&](std::uint64_t end) {
      end = std::min(end, length_);
      for (; frontier_ < end; ++frontier_) {
        const std::uint64_t q = frontier_;
        // The word's last sighting is a cache miss on a large vocabulary: fetched ahead.
        if (q + kFetchAhead < length_) __builtin_prefetch(&seenOf(idAt(q + kFetchAhead)));
        const std::uint32_t id = idAt(q);
        std::uint32_t& seen = seenOf(id);
        const std::uint32_t previous = seen;
        seen = static_cast<std::uint32_t>(q + 1);
        if (q < tokens) onToken(q, id, previous);
        if (previous <= start_) {
          SetBit(q);
        } else {
          ClearBit(q);
          Schedule(previous - 1, q);
        }
      }
      const std::uint64_t complete = frontier_ == length_ ? wordNodes_.size() : frontier_ / 64;
      for (; complete_ < complete; ++complete_) wordNodes_[complete_] = WordNode(complete_);
    };

    for (std::uint64_t s = 0; s < starts; ++s) {
      start_ = s;
      if (s > 0) Flip(s - 1);
      if (s + kMinFactor > length_) break;
      std::uint64_t e = s + kMinFactor - 1;
      // Near looks this far ahead; the frontier goes on in strides, not a word at a time.
      if (frontier_ < std::min(length_, e + kNearSpan + 64)) reach(e + 2 * kNearSpan);
      const std::uint64_t first = Load(s);
      std::int64_t walk = table_[first & 0xFF].sum + (first >> 8 & 1 ? fresh_ : repeat_);
      bool found = Near(e, walk);
      if (!found && e < length_) found = Far(e, walk, reach);
      if (found && e < length_) onFactor(s, e - s + 1);
    }
    reach(tokens);
  }

 private:
  struct ByteStep {
    std::int64_t sum;
    std::int64_t highest;  // the highest of its 8 partial sums
  };
  struct Node {
    std::int64_t sum;
    std::int64_t highest;
  };
  static constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min() / 4;

  static Node Join(const Node& a, const Node& b) {
    return {a.sum + b.sum, std::max({a.highest, a.sum + b.highest, kLowest})};
  }

  void Reset() {
    const std::size_t words = static_cast<std::size_t>(length_ / 64 + 3);
    if (bits_.size() < words) bits_.resize(words);
    // Past the end every token counts as new, so no factor can complete there.
    const std::size_t endWord = static_cast<std::size_t>(length_ / 64);
    bits_[endWord] |= ~std::uint64_t{0} << (length_ % 64);
    std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(endWord) + 1, bits_.end(),
              ~std::uint64_t{0});
    std::fill(ring_.begin(), ring_.end(), 0);
    if (ring_.empty()) ring_.assign(1024, 0);
    wordNodes_.resize(words);
    complete_ = 0;
    treeSize_ = 0;
    built_ = 0;
    pending_.clear();
  }

  void SetBit(std::uint64_t q) { bits_[q >> 6] |= std::uint64_t{1} << (q & 63); }
  void ClearBit(std::uint64_t q) { bits_[q >> 6] &= ~(std::uint64_t{1} << (q & 63)); }

  // The 64 bits from position q on.
  std::uint64_t Load(std::uint64_t q) const {
    const std::size_t word = static_cast<std::size_t>(q >> 6);
    const unsigned shift = static_cast<unsigned>(q & 63);
    if (shift == 0) return bits_[word];
    return bits_[word] >> shift | bits_[word + 1] << (64 - shift);
  }

  // The token at q repeats the one at `source`: it turns new once the start passes `source`.
  void Schedule(std::uint64_t source, std::uint64_t q) {
    if (q - start_ >= ring_.size()) GrowRing();
    ring_[source & (ring_.size() - 1)] = static_cast<std::uint32_t>(q + 1);
  }

  void Flip(std::uint64_t source) {
    std::uint32_t& slot = ring_[source & (ring_.size() - 1)];
    if (slot == 0) return;
    const std::uint64_t q = slot - 1;
    slot = 0;
    SetBit(q);
    if (q / 64 < complete_) wordNodes_[q / 64] = WordNode(static_cast<std::size_t>(q / 64));
    if (q < built_ * 64) {
      if (pending_.size() < built_) {
        pending_.push_back(static_cast<std::uint32_t>(q >> 6));
      } else {
        stale_ = true;
      }
    }
  }

  // The ring holds the scheduled flips of the sources from the start to the frontier.
  void GrowRing() {
    const std::size_t size = ring_.size();
    std::vector<std::uint32_t> grown(size * 2, 0);
    for (std::size_t i = 0; i < size; ++i) {
      if (ring_[i] == 0) continue;
      const std::uint64_t source = start_ + ((i - start_) & (size - 1));
      grown[source & (size * 2 - 1)] = ring_[i];
    }
    ring_.swap(grown);
  }

  // The first of the 64 steps in `bits` where the walk rises above 0, with `walk` taken to
  // that step; or 64, with `walk` taken past them all. Without loops over bytes or bits: the
  // bytes' partial sums are compared at once, then the bits' of the byte found, so that each
  // search costs a mispredicted branch at most.
  unsigned Cross(std::uint64_t bits, std::int64_t& walk) const {
    std::int64_t before[8];
    std::int64_t sum = 0;
    unsigned rises = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const ByteStep& step = table_[bits >> (8 * k) & 0xFF];
      before[k] = sum;
      rises |= static_cast<unsigned>(walk + sum + step.highest > 0) << k;
      sum += step.sum;
    }
    if (rises == 0) {
      walk += sum;
      return 64;
    }
    const unsigned byte = static_cast<unsigned>(std::countr_zero(rises));
    const std::int64_t* steps = bitWalk_[bits >> (8 * byte) & 0xFF];
    const std::int64_t start = walk + before[byte];
    unsigned bitRises = 0;
    for (unsigned k = 0; k < 8; ++k) bitRises |= static_cast<unsigned>(start + steps[k] > 0) << k;
    const unsigned bit = static_cast<unsigned>(std::countr_zero(bitRises));
    walk = start + steps[bit];
    return 8 * byte + bit;
  }

  Node WordNode(std::size_t word) const {
    Node node{0, kLowest};
    std::uint64_t bits = bits_[word];
    for (int k = 0; k < 8; ++k, bits >>= 8) {
      const ByteStep& step = table_[bits & 0xFF];
      node = Join(node, {step.sum, step.highest});
    }
    return node;
  }

  // Brings the tree up to date with the words fully reached.
  void SyncTree() {
    const std::uint64_t reached = std::min<std::uint64_t>(complete_, (length_ + 63) / 64);
    if (treeSize_ == 0) {
      treeSize_ = std::bit_ceil(static_cast<std::size_t>((length_ + 63) / 64 + 1));
      tree_.assign(2 * treeSize_, Node{0, kLowest});
      stale_ = true;
    }
    for (std::uint64_t word = built_; word < reached; ++word) {
      pending_.push_back(static_cast<std::uint32_t>(word));
    }
    built_ = reached;
    if (stale_ || pending_.size() * 16 > treeSize_) {
      for (std::size_t word = 0; word < built_; ++word) tree_[treeSize_ + word] = wordNodes_[word];
      for (std::size_t node = treeSize_ - 1; node >= 1; --node) {
        tree_[node] = Join(tree_[2 * node], tree_[2 * node + 1]);
      }
    } else {
      for (const std::uint32_t word : pending_) {
        std::size_t node = treeSize_ + word;
        tree_[node] = wordNodes_[word];
        for (node /= 2; node >= 1; node /= 2) {
          tree_[node] = Join(tree_[2 * node], tree_[2 * node + 1]);
        }
      }
    }
    pending_.clear();
    stale_ = false;
  }

  // Goes on from e (the walk's value before it in `walk`) to where the walk rises above 0:
  // the rest of e's word, then whole words for a few thousand tokens. True with e there, or
  // false with e at a word boundary where it stopped.
  bool Near(std::uint64_t& e, std::int64_t& walk) {
    // The steps past the word count as new: they cannot make the walk rise.
    const unsigned rest = 64 - static_cast<unsigned>(e % 64);
    const std::uint64_t past = rest == 64 ? 0 : ~std::uint64_t{0} << rest;
    const unsigned at = Cross(bits_[e / 64] >> (64 - rest) | past, walk);
    if (at < 64) {
      e += at;
      return true;
    }
    walk -= static_cast<std::int64_t>(64 - rest) * fresh_;
    e += rest;
    const std::uint64_t limit = std::min(length_, e + kNearSpan);
    for (; e < limit; e += 64) {
      const Node& node = wordNodes_[e / 64];
      if (walk + node.highest > 0) {
        e += Cross(bits_[e / 64], walk);
        return true;
      }
      walk += node.sum;
    }
    return false;
  }

  // Goes on from e (the walk's value before it in `walk`) through a long factor, reaching
  // further ahead each time. True with e at the end of the factor if it completes.
  template <class Reach>
  bool Far(std::uint64_t& e, std::int64_t& walk, Reach& reach) {
    reach(e + 64);
    for (; e % 64 != 0; ++e) {
      if (e >= length_) return false;
      walk += (Load(e) & 1) ? fresh_ : repeat_;
      if (walk > 0) return true;
    }
    while (e < length_) {
      reach(std::max(frontier_, e + std::max<std::uint64_t>(4096, 2 * (e - start_))));
      SyncTree();
      // The first word from e's on where the walk rises above 0, adding up those passed.
      std::size_t node = treeSize_ + static_cast<std::size_t>(e / 64);
      for (;;) {
        if (walk + tree_[node].highest > 0) break;
        walk += tree_[node].sum;
        while (node & 1) node /= 2;
        if (node == 0) break;
        ++node;
      }
      if (node == 0) {
        e = built_ * 64;
        continue;
      }
      while (node < treeSize_) {
        if (walk + tree_[2 * node].highest > 0) {
          node = 2 * node;
        } else {
          walk += tree_[2 * node].sum;
          node = 2 * node + 1;
        }
      }
      e = (node - treeSize_) * 64 + Cross(bits_[node - treeSize_], walk);
      return e < length_;
    }
    return false;
  }

  const std::int64_t repeat_;  // the step of a token whose type occurs earlier in the factor
  const std::int64_t fresh_;   // the step of a new type (negative)
  ByteStep table_[256];
  std::int64_t bitWalk_[256][8];  // by byte: the walk after each of its steps

  std::uint64_t length_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t frontier_ = 0;       // positions before it have their bits
  std::vector<std::uint64_t> bits_;  // by position: new from the current start
  std::vector<Node> wordNodes_;      // by 64-bit word of bits_, for the words before complete_
  std::uint64_t complete_ = 0;
  std::vector<std::uint32_t> ring_;  // by source position: 1 + the position of its next occurrence

  std::size_t treeSize_ = 0;  // leaves: 64-bit words; 0 until a long factor needs it
  std::vector<Node> tree_;
  std::uint64_t built_ = 0;             // words before it are in the tree
  std::vector<std::uint32_t> pending_;  // words whose bits changed since
  bool stale_ = false;
};

bool MtldThresholdIsExact(double threshold) {
  std::int64_t num;
  std::int64_t den;
  return ThresholdFraction(threshold, num, den);
}

Measures::Measures(const MeasureSettings& settings) : settings_(settings) {
  if (settings.lagSize < 1) throw std::invalid_argument("lag size below 1");
  if (settings.hddDraws < 1) throw std::invalid_argument("HD-D draws below 1");
  if (!ThresholdFraction(settings.mtldThreshold, thresholdNum_, thresholdDen_)) {
    throw std::invalid_argument("MTLD threshold not a decimal between 0 and 1");
  }
  walk_ = std::make_unique<Walk>(thresholdNum_, thresholdDen_);
  walkBackward_ = std::make_unique<Walk>(thresholdNum_, thresholdDen_);
}

Measures::~Measures() = default;

void Measures::Ids(std::span<const std::uint32_t> ids) {
  if (ids.empty()) return;
  maxId_ = std::max(maxId_, *std::max_element(ids.begin(), ids.end()));
  ids_.Append(reinterpret_cast<const char*>(ids.data()), ids.size_bytes());
}

void Measures::TextEnded() {
  Compute();
  ids_.Clear();
  maxId_ = 0;
}

void Measures::Compute() {
  lastText_ = TextMeasures{};
  const std::uint64_t n = ids_.size() / sizeof(std::uint32_t);
  lastText_.tokens = n;
  if (n == 0 || n > kMaxTokens) return;
  if (forward_.size() <= maxId_) {
    forward_.resize(std::size_t{maxId_} + 1);
    seenBackward_.resize(std::size_t{maxId_} + 1);
  }
  const auto* const ids = reinterpret_cast<const std::uint32_t*>(ids_.data());
  const auto idAt = [ids](std::uint64_t q) { return ids[q]; };
  const auto value = [this](Measure measure) -> std::optional<double>& {
    return lastText_.values[static_cast<std::size_t>(measure)];
  };

  // Backward, over the reversed text: on a thread of its own for a long text, next to the
  // forward walk (the text has been read; the thread that cut it is idle now).
  MtldCount backward(thresholdNum_, thresholdDen_);
  FactorSum bidBackward;
  const auto walkBackward = [&] {
    // Counted in locals of the thread: written next to the forward walk's counts, they would
    // share cache lines with them.
    MtldCount mtld = backward;
    FactorSum factors;
    walkBackward_->Run(
        n, n, n, [&](std::uint64_t q) { return idAt(n - 1 - q); },
        [this](std::uint32_t id) -> std::uint32_t& { return seenBackward_[id]; },
        [&](std::uint64_t q, std::uint32_t, std::uint32_t seen) { mtld.Token(q, seen); },
        [&](std::uint64_t, std::uint64_t length) { factors.Add(length); });
    backward = mtld;
    bidBackward = factors;
  };
  std::exception_ptr backwardFailure;
  std::thread backwardThread;
  if (n >= kThreadTokens) {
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

  // Forward, over the text followed by itself: counts, MSTTR, MTLD, MTLD-MA's forward factors
  // (those that end within the text) and its wrapped ones.
  const std::uint64_t lag = static_cast<std::uint64_t>(settings_.lagSize);
  const std::uint64_t segmentsEnd = n / lag * lag;
  std::uint64_t segmentStart = 0;
  std::uint64_t segmentTypes = 0;
  std::uint64_t segmentTypeSum = 0;
  MtldCount forward(thresholdNum_, thresholdDen_);
  FactorSum bidForward;
  FactorSum wrapped;
  typeIds_.clear();
  walk_->Run(
      2 * n, n, n, [&](std::uint64_t q) { return idAt(q < n ? q : q - n); },
      [this](std::uint32_t id) -> std::uint32_t& { return forward_[id].seen; },
      [&](std::uint64_t q, std::uint32_t id, std::uint32_t seen) {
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
      },
      [&](std::uint64_t start, std::uint64_t length) {
        wrapped.Add(length);
        if (start + length <= n) bidForward.Add(length);
      });
  for (const std::uint32_t id : typeIds_) forward_[id].seen = 0;

  if (backwardThread.joinable()) {
    backwardThread.join();
    if (backwardFailure) std::rethrow_exception(backwardFailure);
  } else {
    walkBackward();
  }
  for (const std::uint32_t id : typeIds_) seenBackward_[id] = 0;

  // The frequency spectrum: how many types occur i times, by i.
  std::vector<std::uint32_t> frequencies;
  frequencies.reserve(typeIds_.size());
  for (const std::uint32_t id : typeIds_) {
    frequencies.push_back(forward_[id].count);
    forward_[id].count = 0;
  }
  std::sort(frequencies.begin(), frequencies.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spectrum;  // (i, types occurring i times)
  for (const std::uint32_t f : frequencies) {
    if (spectrum.empty() || spectrum.back().first != f) spectrum.emplace_back(f, 0);
    ++spectrum.back().second;
  }
  const std::uint64_t v = typeIds_.size();
  lastText_.types = v;
  Uint128 squares = 0;  // the sum of f(t)^2 over types, exact
  std::uint64_t once = 0;
  std::uint64_t twice = 0;
  for (const auto& [i, types] : spectrum) {
    squares += Uint128{i} * i * types;
    if (i == 1) once = types;
    if (i == 2) twice = types;
  }

  const double nd = static_cast<double>(n);
  const double vd = static_cast<double>(v);
  const double lnN = std::log(nd);
  // ln N - ln V without the loss of digits when V is close to N.
  const double lnNOverV = std::log1p(static_cast<double>(n - v) / vd);
  value(Measure::TTR) = vd / nd;
  value(Measure::RTTR) = vd / std::sqrt(nd);
  value(Measure::CTTR) = vd / std::sqrt(2.0 * nd);
  if (n >= 2) {
    value(Measure::HerdanC) = std::log(vd) / lnN;
    if (v >= 2) value(Measure::SummerS) = std::log(std::log(vd)) / std::log(lnN);
    if (n > v) value(Measure::DugastU) = lnN * lnN / lnNOverV;
    value(Measure::MaasA2) = lnNOverV / (lnN * lnN);
    value(Measure::SimpsonD) = static_cast<double>(squares - n) / (nd * static_cast<double>(n - 1));
  }
  value(Measure::YuleK) = 1e4 * static_cast<double>(squares - n) / (nd * nd);
  if (squares > v) value(Measure::YuleI) = vd * vd / static_cast<double>(squares - v);
  // Exact in integers: (V sum f^2 - N^2) / (V N^2), which is 0 when all types are equally
  // frequent; in doubles that would come out a few 1e-17 above or below.
  const Uint128 nn = Uint128{n} * n;
  value(Measure::HerdanVm) =
      std::sqrt(static_cast<double>(squares * v - nn) / (vd * static_cast<double>(nn)));
  if (once < v) value(Measure::HonoreH) = 100.0 * lnN * vd / static_cast<double>(v - once);
  value(Measure::SichelS) = static_cast<double>(twice) / vd;
  value(Measure::BrunetW) = std::pow(nd, std::pow(vd, -0.172));
  double entropy = 0.0;
  for (const auto& [i, types] : spectrum) {
    const double p = static_cast<double>(i) / nd;
    entropy += static_cast<double>(types) * p * std::log2(nd / static_cast<double>(i));
  }
  value(Measure::Entropy) = entropy;

  if (n >= lag) {
    value(Measure::MSTTR) = static_cast<double>(segmentTypeSum) / static_cast<double>(segmentsEnd);
  }
  const auto mtldForward = forward.Value(n, settings_.mtldThreshold);
  const auto mtldBackward = backward.Value(n, settings_.mtldThreshold);
  if (mtldForward && mtldBackward) value(Measure::MTLD) = (*mtldForward + *mtldBackward) / 2.0;
  const auto maForward = bidForward.Mean();
  const auto maBackward = bidBackward.Mean();
  if (maForward && maBackward) value(Measure::MTLD_MA_Bid) = (*maForward + *maBackward) / 2.0;
  value(Measure::MTLD_MA_Wrap) = wrapped.Mean();

  // HD-D: the chance that a type shows in a draw of n tokens without replacement, 1 - C(N - f,
  // n) / C(N, n), over the draw size; it depends on f alone, so once a frequency. The ratio is
  // the product of (1 - f / (N - k)), k < n: summed as logarithms and taken back with expm1 it
  // keeps full precision where the ratio is close to 1 and, unlike log-gamma, at any N.
  const std::uint64_t draws = settings_.hddDraws;
  if (n >= draws) {
    double sum = 0.0;
    for (const auto& [i, types] : spectrum) {
      double chance = 1.0;
      if (n - i >= draws) {
        double logRatio = 0.0;
        for (std::uint64_t k = 0; k < draws; ++k) {
          logRatio += std::log1p(-static_cast<double>(i) / static_cast<double>(n - k));
        }
        chance = -std::expm1(logRatio);
      }
      sum += static_cast<double>(types) * chance;
    }
    value(Measure::HDD) = sum / static_cast<double>(draws);
  }
}

TextMeasures Measures::Values(const TextSummary& window) const {
  TextMeasures measures = lastText_;
  if (window.tokenTotal > 0) {
    const double tokens = static_cast<double>(window.tokenTotal);
    measures.values[static_cast<std::size_t>(Measure::MATTR)] =
        static_cast<double>(window.typeSum) / tokens;
    measures.values[static_cast<std::size_t>(Measure::MHR)] =
        static_cast<double>(window.hapaxSum) / tokens;
  }
  return measures;
}

TextMeasures Measures::Of(std::span<const std::uint32_t> ids, const TextSummary& window,
                          const MeasureSettings& settings) {
  Measures measures(settings);
  measures.Ids(ids);
  measures.TextEnded();
  return measures.Values(window);
}

std::string MeasuresHeader() {
  std::string header = "path\ttokens\ttypes";
  for (const MeasureRow& row : kMeasures) {
    header += '\t';
    header += row.name;
  }
  return header;
}

std::string MeasuresLine(const std::string& path, const TextMeasures& measures) {
  std::string line =
      path + '\t' + std::to_string(measures.tokens) + '\t' + std::to_string(measures.types);
  for (const std::optional<double>& value : measures.values) {
    line += '\t';
    if (value && std::isfinite(*value)) {
      char text[32];
      line.append(text, std::to_chars(text, text + sizeof text, *value).ptr);
    } else {
      line += "NA";
    }
  }
  return line;
}

}  // namespace lexidrift
