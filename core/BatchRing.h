#pragma once

// The batches the cutter fills with words, and the ring that hands them from a cutting thread to
// a counting one.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/GrowingBuffer.h"
#include "core/WordSink.h"

namespace lexidrift {

// Words in one buffer of word bytes, as views of it, and words too long for it, each in a
// buffer of its own. A block of sixteen bytes adds at most eight words past the batch's size
// before it goes out.
struct Batch {
  Batch(std::size_t byteCount, std::size_t wordCount)
      : bytes(std::make_unique_for_overwrite<char[]>(byteCount + kReadPast)),
        capacity(byteCount),
        words(wordCount + kBlockWords),
        hashes(wordCount + kBlockWords) {}
  void Clear() {
    size = 0;
    last = false;
    longWords.clear();
  }
  // Bytes past the capacity that may be read (WordTable::HashReadable), never written.
  static constexpr std::size_t kReadPast = 16;
  // The most words a block of sixteen bytes holds.
  static constexpr std::size_t kBlockWords = 8;
  std::unique_ptr<char[]> bytes;
  std::size_t capacity;  // of bytes
  std::vector<std::string_view> words;
  std::vector<std::uint64_t> hashes;     // of the words
  std::vector<GrowingBuffer> longWords;  // moving one leaves its bytes where they are
  std::size_t size = 0;                  // of words
  bool last = false;                     // the text ends with this batch
  bool full = false;  // handed over and not yet taken; guarded by the ring's mutex

  WordBatch Words() { return {{words.data(), size}, {hashes.data(), size}, longWords}; }
};

// Hands batches from the thread that cuts to the thread that counts, in order, through a ring.
class BatchRing {
 public:
  struct Stopped {};

  // Batches handed to another thread are large, so that the threads seldom wait for each other.
  static constexpr std::size_t kBatchWords = 8192;
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 18;

  BatchRing() {
    for (auto& batch : batches_) batch = std::make_unique<Batch>(kBatchBytes, kBatchWords);
  }
  Batch& First() { return *batches_[0]; }

  // The cutting side: hands `batch` over and returns the next one to fill once it is free.
  // Throws Stopped when the counting side has stopped.
  Batch& Pass(Batch& batch) {
    Batch& next = *batches_[++passed_ % kBatches];
    std::unique_lock lock(mutex_);
    batch.full = true;
    changed_.notify_all();
    if (next.full) {
      // The ring is full: sleep until half of it is free, not only the next batch, so that
      // the threads wake each other seldom.
      cutterWaiting_ = true;
      changed_.wait(lock, [&] { return stopped_ || FreeBatches() >= kBatches / 2; });
      cutterWaiting_ = false;
    }
    if (stopped_) throw Stopped{};
    next.Clear();
    return next;
  }

  // The cutting side has failed: ends the words with `batch`, emptied, so the counting stops.
  void Abandon(Batch& batch) {
    const std::lock_guard lock(mutex_);
    batch.size = 0;
    batch.last = true;
    batch.full = true;
    changed_.notify_all();
  }

  // The counting side: passes every batch on to `sink`, up to the last.
  /// `afterBatch` is called after each batch is passed on (a stop check may throw from it).
  template <class AfterBatch>
  void Drain(WordSink& sink, AfterBatch afterBatch) {
    for (std::size_t taken = 0;; ++taken) {
      Batch& batch = *batches_[taken % kBatches];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return batch.full; });
      }
      sink.AddWords(batch.Words());
      const std::lock_guard lock(mutex_);
      batch.full = false;
      if (cutterWaiting_ && FreeBatches() >= kBatches / 2) changed_.notify_all();
      if (batch.last) return;
      afterBatch();
    }
  }

  // The counting side has failed: frees the cutting side, which then throws Stopped.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr std::size_t kBatches = 4;

  std::size_t FreeBatches() const {
    std::size_t free = 0;
    for (const auto& batch : batches_) free += !batch->full;
    return free;
  }

  std::array<std::unique_ptr<Batch>, kBatches> batches_;
  std::size_t passed_ = 0;  // by the cutting side
  bool cutterWaiting_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
};

}  // namespace lexidrift
