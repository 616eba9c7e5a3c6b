#pragma once

// The walk that finds MTLD-MA's factors (Measures), in a header of its own: its loops take the
// callers' lambdas, and its searches must inline into them.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/WalkStop.h"

namespace lexidrift {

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
class MtldMaWalk {
 public:
  MtldMaWalk(std::int64_t num, std::int64_t den) : repeat_(num), fresh_(num - den) {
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
  // sequence's ids, and is left set. `stopIfAsked()` is called every kStopCheckEvery positions
  // the frontier reaches and starts the walk takes, and throws to stop the walk.
  template <class IdAt, class SeenOf, class OnToken, class OnFactor, class StopIfAsked = NeverStop>
  void Run(std::uint64_t length, std::uint64_t starts, std::uint64_t tokens, IdAt idAt,
           SeenOf seenOf, OnToken onToken, OnFactor onFactor, StopIfAsked stopIfAsked = {}) {
    length_ = length;
    start_ = 0;
    frontier_ = 0;
    Reset();
    const auto reach = [&](std::uint64_t end) {
      end = std::min(end, length_);
      for (; frontier_ < end; ++frontier_) {
        const std::uint64_t q = frontier_;
        if (q % kStopCheckEvery == 0) stopIfAsked();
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
      if (s % kStopCheckEvery == 0) stopIfAsked();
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
  // MTLD-MA's factors are at least this long.
  static constexpr std::uint64_t kMinFactor = 10;
  // How far a factor is looked for a word at a time before a tree over the words takes over.
  static constexpr std::uint64_t kNearSpan = std::uint64_t{64} * 64;
  // Tokens ahead whose word's state a walk fetches.
  static constexpr std::uint64_t kFetchAhead = 16;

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
    // The frontier may have run far ahead of the start through a long factor: the ring must
    // then take every source from the start to q at once, not only twice what it took.
    if (q - start_ >= ring_.size())
      GrowRing(std::bit_ceil(static_cast<std::size_t>(q - start_ + 1)));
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

  // The ring holds the scheduled flips of the sources from the start to the frontier; `size`
  // is a power of two above its present one.
  void GrowRing(std::size_t size) {
    const std::size_t old = ring_.size();
    std::vector<std::uint32_t> grown(size, 0);
    for (std::size_t i = 0; i < old; ++i) {
      if (ring_[i] == 0) continue;
      const std::uint64_t source = start_ + ((i - start_) & (old - 1));
      grown[source & (size - 1)] = ring_[i];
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

}  // namespace lexidrift
