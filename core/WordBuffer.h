#pragma once

// The buffer the cutter writes words into, and passes on a batch at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "core/BatchRing.h"
#include "core/GrowingBuffer.h"
#include "core/WordSink.h"

namespace lexidrift {

/// The words of a text in their word bytes, one after the other in a batch's buffer, the word
/// being built at its end; they go out a batch at a time, to a sink on this thread or through a
/// ring to another. A word that outgrows half the buffer moves to a buffer of its own (a long
/// word), which grows as long as the word goes on and is passed on with it.
///
/// The cutting loops keep where the word being built ends in a local, `out`: taken from Cursor()
/// and given back with SetCursor() before they return. Every call that adds to the word takes
/// `out` and returns where the word then ends, which may be in another buffer.
class WordBuffer {
 public:
  /// The most bytes one step of the cutting loops writes without asking for Room(): a pair's four.
  static constexpr std::ptrdiff_t kStepBytes = 4;

  /// Passes the batches to `sink` on this thread, or hands them over through `ring`: one of the
  /// two is given.
  WordBuffer(WordSink* sink, BatchRing* ring);

  /// The batches' words go without their hashes (WordSink::WantsHashes).
  void LeaveHashes() { hash_ = false; }

  char* Cursor() const { return cursor_; }
  void SetCursor(char* out) { cursor_ = out; }

  /// Room for `bytes` more bytes after `out` (at most half a batch's buffer).
  char* Room(char* out, std::ptrdiff_t bytes = kStepBytes) {
    return limit_ - out < bytes ? MakeRoom(out) : out;
  }

  /// Appends the bytes from `first` to `last` to the word being built.
  char* AppendRun(char* out, const char* first, const char* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (static_cast<std::size_t>(limit_ - out) < count + kStepBytes) {
      out = MakeRoom(out);
      if (static_cast<std::size_t>(limit_ - out) < count + kStepBytes) {
        // A run longer than the buffer goes straight into the long word.
        StartLongWord(out);
        longWord_.Append(first, count);
        return start_;
      }
    }
    // Inline: most runs are single words, too short to be worth a call.
    if (count > 32) {
      std::memcpy(out, first, count);
      return out + count;
    }
    for (; last - first >= 8; first += 8, out += 8) std::memcpy(out, first, 8);
    while (first != last) *out++ = *first++;
    return out;
  }

  /// Sixteen ASCII bytes without U+0000, with bit k of `letters` set where byte k is a letter:
  /// all of them are copied into the buffer, and the words are the runs of letters in them.
  /// Separators stay in the buffer between words.
  char* PutAsciiBlock(const char* bytes, std::uint32_t letters, char* out) {
    out = Room(out, 16);
    std::memcpy(out, bytes, 16);
    unsigned at = 0;
    if (out != start_ || inLongWord_) {
      // The word before the block goes on over its first letters.
      at = static_cast<unsigned>(std::countr_one(letters));
      if (at == 16) return out + 16;
      FinishWord(out + at);
    }
    for (;;) {
      const std::uint32_t rest = letters >> at << at;
      if (rest == 0) {
        start_ = out + 16;
        break;
      }
      const auto first = static_cast<unsigned>(std::countr_zero(rest));
      const auto last = static_cast<unsigned>(std::countr_one(letters >> first)) + first;
      if (last == 16) {
        start_ = out + first;  // the word goes on in the next block
        break;
      }
      EmitWordFrom(out + first, out + last);
      at = last;
    }
    out += 16;
    return FlushIfFull(out);
  }

  /// Sixteen bytes of a line with no line break, with bit k of `delimiters` set where byte k
  /// ends a word: all are copied into the buffer, and each delimiter passes on the word before
  /// it, an empty one too, and stays in the buffer between words.
  char* PutDelimitedBlock(const char* bytes, std::uint32_t delimiters, char* out) {
    // Sixteen delimiters add sixteen words, more than a batch has room for past its size.
    if (batch_->size + 16 > batchWords_ + Batch::kBlockWords) out = FlushAt(out);
    out = Room(out, 16);
    std::memcpy(out, bytes, 16);
    if (delimiters == 0) return out + 16;
    auto at = static_cast<unsigned>(std::countr_zero(delimiters));
    FinishWord(out + at);
    for (delimiters &= delimiters - 1; delimiters != 0; delimiters &= delimiters - 1) {
      const auto next = static_cast<unsigned>(std::countr_zero(delimiters));
      EmitWordFrom(out + at + 1, out + next);
      at = next;
    }
    start_ = out + at + 1;
    out += 16;
    return FlushIfFull(out);
  }

  /// Passes on the word being built unless it is empty.
  char* EndWord(char* out) { return out == start_ && !inLongWord_ ? out : EmitWord(out); }

  /// Passes on the word being built, even an empty one.
  char* EmitWord(char* out) {
    FinishWord(out);
    return FlushIfFull(out);
  }

  /// The text has ended: passes on the words left, in its last batch.
  void End();
  /// Cutting failed: the counting side gets an empty last batch.
  void Abandon();

 private:
  bool hash_ = true;
  // Notes a word of the buffer without passing the batch on, so that no byte moves.
  void EmitWordFrom(const char* first, const char* last) {
    batch_->words[batch_->size++] = {first, static_cast<std::size_t>(last - first)};
  }

  // Notes the word being built, which ends at `end`, and starts the next there.
  void FinishWord(char* end) {
    if (inLongWord_) {
      longWord_.Append(start_, static_cast<std::size_t>(end - start_));
      batch_->words[batch_->size++] = batch_->longWords.emplace_back(std::move(longWord_)).view();
      longWord_ = GrowingBuffer();
      inLongWord_ = false;
    } else {
      EmitWordFrom(start_, end);
    }
    start_ = end;
  }

  // From here on the word being built grows in its own buffer; the batch's only stages bytes.
  void StartLongWord(char* out);
  // Goes on in `batch`, whose first `building` bytes are the word being built.
  void Use(Batch& batch, std::size_t building);
  // Passes on the finished words and goes on with the word being built at a buffer's start.
  void Flush();
  // The same with the cursor at `out`: where the cursor is after it.
  char* FlushAt(char* out) {
    cursor_ = out;
    Flush();
    return cursor_;
  }
  // Flushes once the batch has its words: where the cursor is then.
  char* FlushIfFull(char* out) { return batch_->size >= batchWords_ ? FlushAt(out) : out; }
  // The buffer is full: makes room, see the definition.
  char* MakeRoom(char* out);

  WordSink* const sink_;   // either the sink
  BatchRing* const ring_;  // or the ring the batches go through
  const std::unique_ptr<Batch> own_;
  Batch* batch_;  // the batch being filled
  const std::size_t batchWords_;
  char* start_;   // where the word being built begins
  char* cursor_;  // where it ends, outside the cutting loops
  char* limit_;
  GrowingBuffer longWord_;   // the word being built, when inLongWord_, less the staged bytes
  bool inLongWord_ = false;  // the word being built outgrew the buffer
};

}  // namespace lexidrift
