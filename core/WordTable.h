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

  std::size_t size() const { return size_; }

 private:
  // A quarter of a cache line, so that most lookups touch one line and nothing else: the id
  // and the word itself when it has at most kInlineBytes; else where the word is kept and seven
  // bytes of its hash, which place it when the table grows without the word being read again.
  // Read as two integers (Key).
  static constexpr std::size_t kInlineBytes = 11;
  struct alignas(16) Slot {
    std::uint32_t idPlusOne;  // 0 in a free slot, so that fresh pages are free slots
    char word[kInlineBytes];  // the bytes, then zeros; or its place in longs_, then the hash
    std::uint8_t tag;         // the size if inline, else kLong
  };
  struct Key;
  static constexpr std::uint8_t kLong = 0xFF;
  // In a long word's size in longs_: its bytes are in a buffer taken over, whose address follows.
  static constexpr std::uint64_t kElsewhere = std::uint64_t{1} << 63;
  // Where a slot's second integer of the key (Key::tail) begins: bytes 8 to 15.
  static constexpr std::size_t kTailAt = 8;
  // The unit of a long word's place in longs_, in bytes.
  static constexpr std::size_t kPlaceBytes = 8;

  std::uint32_t Intern(std::string_view word, std::uint64_t hash,
                       std::span<GrowingBuffer> longWords);
  std::string_view WordOf(const Slot& slot) const;
  void Grow();
  // Keeps a long word in longs_ and returns its place there, in units of 8 bytes.
  std::uint32_t Store(std::string_view word, std::span<GrowingBuffer> longWords);

  HugePages memory_;  // the slots
  Slot* slots_;
  std::size_t mask_;  // slot count - 1; the count is a power of two
  std::size_t size_ = 0;
  // Words longer than a slot holds, each its size (8 bytes) and its bytes, from a multiple of 8
  // bytes on: found by their place, so that the buffer may move as it grows. Very long words
  // stay in the buffers they were cut into.
  GrowingBuffer longs_;
  std::vector<GrowingBuffer> adopted_;
};

}  // namespace lexidrift
