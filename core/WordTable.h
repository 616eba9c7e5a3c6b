#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/GrowingBuffer.h"

namespace lexidrift {

/// Maps each distinct word of a run to a small integer id, given in order of first sight.
/// Words are given by their word bytes (WordBytes.h) and compared exactly, so two words are the
/// same iff their UTF-16 units are. Entries are never removed.
class WordTable {
 public:
  WordTable();

  /// The id of `word`, added to the table if it is new.
  std::uint32_t Intern(std::string_view word);
  /// The ids of `words` into `ids`, as Intern would give them one after the other. Faster than
  /// that: it fetches the table's memory for the next words while it looks up the current one.
  void Intern(std::span<const std::string_view> words, std::uint32_t* ids);
  /// The same with the words' hashes (Hash) already worked out, on another thread perhaps. A
  /// new word that is the whole of one of `longWords` is kept by taking that buffer over
  /// instead of by a copy.
  void Intern(std::span<const std::string_view> words, const std::uint64_t* hashes,
              std::uint32_t* ids, std::span<GrowingBuffer> longWords = {});
  /// The hash by which the table places `word`.
  static std::uint64_t Hash(std::string_view word);

  std::size_t size() const { return size_; }

 private:
  // Half a cache line: the id, a check of the hash, and the word itself when it has at most
  // 24 bytes, so that most lookups touch this one line and nothing else.
  static constexpr std::size_t kInlineBytes = 24;
  struct alignas(32) Slot {
    std::uint32_t id;     // kFree in a free slot
    std::uint32_t check;  // the hash's top 24 bits, then the size if inline, else kLong
    union {
      char bytes[kInlineBytes];
      struct {
        const char* bytes;  // in blocks_ or adopted_
        std::size_t size;
      } stored;
    } word;
  };
  static constexpr std::uint32_t kFree = UINT32_MAX;
  static constexpr std::uint32_t kLong = 0xFF;

  std::uint32_t Intern(std::string_view word, std::uint64_t hash,
                       std::span<GrowingBuffer> longWords);
  static std::uint32_t Check(std::string_view word, std::uint64_t hash);
  static bool Holds(const Slot& slot, std::string_view word, std::uint32_t check);
  static std::string_view WordOf(const Slot& slot);
  void Grow();
  const char* Store(std::string_view word, std::span<GrowingBuffer> longWords);

  struct Unmap {
    std::size_t bytes;
    void operator()(Slot* slots) const;
  };
  using Slots = std::unique_ptr<Slot[], Unmap>;
  static Slots NewSlots(std::size_t count);

  Slots slots_;
  std::size_t mask_;  // slot count - 1; the count is a power of two
  std::size_t size_ = 0;
  // Words longer than a slot holds, in blocks that never move, and very long words in the
  // buffers they were cut into.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockFree_ = 0;
  char* blockEnd_ = nullptr;
  std::vector<GrowingBuffer> adopted_;
};

}  // namespace lexidrift
