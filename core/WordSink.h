#pragma once

// What the cutter passes a text's words on to, and what the window passes their ids on to.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/GrowingBuffer.h"
#include "core/WordBytes.h"

namespace lexidrift {

class RangeCounter;

/// Words in their word bytes (WordBytes.h), as the run's cutter passes them on.
struct WordBatch {
  std::span<const std::string_view> words;
  std::span<const std::uint64_t> hashes;  // WordTable::Hash of each word
  /// The buffers of the words too long for the cutter's own, each holding one of `words`
  /// whole; the receiver may take them over (or change their bytes) instead of copying.
  std::span<GrowingBuffer> longWords;
};

/// Receives the words of a text, in order. A view is valid only during the call.
class WordSink {
 public:
  virtual ~WordSink() = default;
  virtual void AddWord(std::u16string_view word) = 0;
  /// Told before a text's words come: how many bytes the text has (ByteSource::Size), so that
  /// memory may be made ready for them. Only a hint.
  virtual void ExpectBytes(std::uint64_t bytes) { static_cast<void>(bytes); }
  /// Whether the words' hashes are wanted with them (asked after ExpectBytes, for the text that
  /// follows); without, WordBatch::hashes holds nothing of use.
  virtual bool WantsHashes() const { return true; }
  /// Asked after ExpectBytes: what would count the text that follows in byte ranges, each cut
  /// and counted on a thread of its own (RangeCounter, TextCutter.h), if anything would. The
  /// cutter then has it count them, and no word comes here, or tells NoRanges.
  virtual RangeCounter* Ranges() { return nullptr; }
  /// The text that follows is not cut in byte ranges (its code page does not allow it): its
  /// words come here.
  virtual void NoRanges() {}
  /// Takes several words at once, in order; the same as AddWord on each.
  virtual void AddWords(const WordBatch& batch) {
    for (const std::string_view word : batch.words) AddWord(WordUnits(word));
  }
};

/// Receives the word ids of each text in order as they enter the window: ids are given in order
/// of first sight in the run, and equal ids are equal words (as the run compares them).
class WordIdSink {
 public:
  virtual ~WordIdSink() = default;
  virtual void Ids(std::span<const std::uint32_t> ids) = 0;
};

}  // namespace lexidrift
