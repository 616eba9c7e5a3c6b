#include "core/WordBuffer.h"

#include "core/WordTable.h"

namespace lexidrift {

namespace {
// Batches for a lookup on the same thread: small, so that their words are still cached.
constexpr std::size_t kBatchWords = 256;
constexpr std::size_t kBatchBytes = std::size_t{1} << 15;
}  // namespace

WordBuffer::WordBuffer(WordSink* sink, BatchRing* ring)
    : sink_(sink),
      ring_(ring),
      own_(ring != nullptr ? nullptr : std::make_unique<Batch>(kBatchBytes, kBatchWords)),
      batch_(ring != nullptr ? &ring->First() : own_.get()),
      batchWords_(batch_->words.size() - Batch::kBlockWords) {
  Use(*batch_, 0);
}

void WordBuffer::End() {
  batch_->last = true;
  Flush();
}

void WordBuffer::Abandon() { ring_->Abandon(*batch_); }

void WordBuffer::StartLongWord(char* out) {
  inLongWord_ = true;
  longWord_.Append(start_, static_cast<std::size_t>(out - start_));
  cursor_ = start_;
}

void WordBuffer::Use(Batch& batch, std::size_t building) {
  batch_ = &batch;
  start_ = batch.bytes.get();
  cursor_ = start_ + building;
  limit_ = start_ + batch.capacity;
}

void WordBuffer::Flush() {
  if (inLongWord_) StartLongWord(cursor_);  // moves the staged bytes on into the long word
  const auto building = static_cast<std::size_t>(cursor_ - start_);
  // Hashing the words here leaves a counting thread only their lookup. The short ones lie in
  // the batch's bytes, which have room to be read past.
  if (hash_) WordTable::HashReadable({batch_->words.data(), batch_->size}, batch_->hashes.data());
  if (ring_ == nullptr) {
    if (batch_->size > 0) sink_->AddWords(batch_->Words());
    batch_->Clear();
    std::memmove(batch_->bytes.get(), start_, building);
    Use(*batch_, building);
    return;
  }
  // The word's bytes stay readable in the batch handed over: only this thread writes them.
  const char* const word = start_;
  Batch& next = ring_->Pass(*batch_);
  std::memcpy(next.bytes.get(), word, building);
  Use(next, building);
}

// A word that fills more than half of the buffer goes on in a buffer of its own rather than
// being copied along from batch to batch, and the batch is passed on only when that leaves too
// little room.
char* WordBuffer::MakeRoom(char* out) {
  cursor_ = out;
  if (inLongWord_ || 2 * static_cast<std::size_t>(out - start_) > batch_->capacity) {
    StartLongWord(out);
    if (2 * static_cast<std::size_t>(limit_ - cursor_) >= batch_->capacity) return cursor_;
  }
  Flush();
  return cursor_;
}

}  // namespace lexidrift
