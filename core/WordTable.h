#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/GrowingBuffer.h"
#include "core/HugePages.h"

namespace lexidrift {

/// Maps each distinct word of a run to a small integer id, given in order of first sight.
/// Words are given by their word bytes (WordBytes.h) and compared exactly, so two words are the
/// same iff their UTF-16 units are. Entries are never removed.
class WordTable {
 public:
  WordTable();

  /// The id of `word`, added to the table if it is new.
  std::uint32_t Intern(std::string_view word);
  /// The ids of `words` into `ids`, as Intern would give them one after the other, given the
  /// words' hashes (Hash), worked out on another thread perhaps. Faster than one at a time: it
  /// fetches the table's memory for the next words while it looks up the current one. A new
  /// word that is the whole of one of `longWords` is kept by taking that buffer over instead of
  /// by a copy.
  void Intern(std::span<const std::string_view> words, const std::uint64_t* hashes,
              std::uint32_t* ids, std::span<GrowingBuffer> longWords = {});
  /// The hash by which the table places `word`.
  static std::uint64_t Hash(std::string_view word);
  /// The hashes of `words` into `hashes`, faster: each word of up to 16 bytes must be followed
  /// by at least 16 bytes that may be read.
  static void HashReadable(std::span<const std::string_view> words, std::uint64_t* hashes);

  /// The longest word a slot holds; longer ones are long words.
  static constexpr std::size_t kLongestInline = 11;

  std::size_t size() const { return size_; }
  /// How many of the words are longer than a slot holds.
  std::size_t LongWords() const { return long_.taken; }
  /// Makes room for `count` long words in all without the table growing on the way.
  void ExpectLongWords(std::size_t count);

 private:
  // Words of at most kInlineBytes and longer ones are kept in two tables, so that the short
  // words, which most tokens are, stay in a small table whose lines the caches keep even where
  // a text has millions of long words (the delimited modes join words across line breaks).
  //
  // A short word's slot is a quarter of a cache line: the id and the word itself. Read as two
  // integers (Key).
  static constexpr std::size_t kInlineBytes = kLongestInline;
  struct alignas(16) Slot {
    std::uint32_t idPlusOne;  // 0 in a free slot, so that fresh pages are free slots
    char word[kInlineBytes];  // the bytes, then zeros
    std::uint8_t size;
  };
  // A long word's slot: where the word is kept with its id, and the high half of its hash,
  // whose low bits place the slot (so that the table grows without reading the words) and
  // which tells almost every other word from it. Eight bytes, so that the table of a text's
  // millions of long words takes half the fresh memory.
  struct LongSlot {
    std::uint32_t placePlusOne;  // in longs_, in units of kPlaceBytes; 0 in a free slot
    std::uint32_t check;         // the hash's high half
  };
  struct Key;
  // A long word's size in longs_ that says its bytes are in a buffer of their own: the size
  // (eight bytes) and their address follow.
  static constexpr std::uint32_t kElsewhere = UINT32_MAX;
  // Where a slot's second integer of the key (Key::tail) begins: bytes 8 to 15.
  static constexpr std::size_t kTailAt = 8;
  // The unit of a long word's place in longs_, in bytes.
  static constexpr std::size_t kPlaceBytes = 8;

  // Open addressing with linear probing over a power of two of slots, at most three in four
  // taken, on huge pages.
  template <class S>
  struct Slots {
    explicit Slots(std::size_t count)
        : memory(count * sizeof(S)), at(static_cast<S*>(memory.data())), mask(count - 1) {}
    S& Home(std::uint64_t hash) const { return at[hash & mask]; }
    bool Full() const { return 4 * (taken + 1) > 3 * (mask + 1); }
    HugePages memory;
    S* at;
    std::size_t mask;  // slot count - 1
    std::size_t taken = 0;
  };

  std::uint32_t Intern(std::string_view word, std::uint64_t hash,
                       std::span<GrowingBuffer> longWords);
  std::uint32_t InternLong(std::string_view word, std::uint64_t hash,
                           std::span<GrowingBuffer> longWords);
  // The slot where a lookup of a word of `size` bytes with `hash` begins.
  const void* SlotOf(std::size_t size, std::uint64_t hash) const;
  // Where a lookup of `word` will read: for a long word in the table with its hash, where its
  // id, size and bytes are kept; else its own bytes, which are at hand.
  const char* StoredBytes(std::string_view word, std::uint64_t hash) const;
  std::string_view WordOf(const Slot& slot) const { return {slot.word, slot.size}; }
  void Grow();
  // The table of long words, grown to `count` slots.
  void GrowLong(std::size_t count);
  // Keeps a long word with its id in longs_ and returns its place there plus one, in units of
  // kPlaceBytes.
  std::uint32_t Store(std::string_view word, std::uint32_t id, std::span<GrowingBuffer> longWords);
  // The long word kept at `stored` in longs_, and its id.
  static std::string_view WordAt(const char* stored);
  static std::uint32_t IdAt(const char* stored);
  const char* StoredAt(const LongSlot& slot) const {
    return longs_.data() + kPlaceBytes * (slot.placePlusOne - 1);
  }

  Slots<Slot> short_;
  Slots<LongSlot> long_;
  std::size_t size_ = 0;
  // Words longer than a slot holds, each its id and its size (4 bytes each) and its bytes, from
  // a multiple of 8 bytes on: found by their place, so that the buffer may move as it grows.
  // Very long words have buffers of their own, those they were cut into where they can be
  // taken over.
  GrowingBuffer longs_;
  std::vector<GrowingBuffer> adopted_;
};

}  // namespace lexidrift
