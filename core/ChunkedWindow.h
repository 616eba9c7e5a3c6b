#pragma once

// One long text counted on several threads. The counts of a window depend only on the L words
// inside it, so the text's words are cut into chunks, each counted on a thread of its own with
// a word table and a window of its own, primed by the L - 1 words before it (which enter its
// window and make no trial). Ids compare equal only within a chunk, which is all a window
// needs. The chunks' series are joined in the text's order and their distributions and sums
// added, which gives what one window walking the whole text gives, byte for byte.
//
// Memory: at most (threads + 2) chunks are held at once, each its words' bytes and hashes
// (about 8 + 16 bytes a word with its lead-in) and its series lines (at most 2 x 24 bytes a
// trial); each thread's word table is made afresh once it holds more than kTableWords words.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "core/SeriesLines.h"
#include "core/WordSink.h"

namespace lexidrift {

class ChunkedWindow {
 public:
  /// Where the joined series go: report lines, numbers, or nowhere (both null).
  struct Series {
    SeriesLines* typeLines = nullptr;
    SeriesLines* hapaxLines = nullptr;
    std::vector<std::uint32_t>* typeValues = nullptr;
    std::vector<std::uint32_t>* hapaxValues = nullptr;
  };
  /// The joined counts of the text.
  struct Totals {
    std::uint64_t words = 0;
    std::uint64_t trials = 0;
    std::uint64_t typeSum = 0;
    std::uint64_t hapaxSum = 0;
    std::vector<std::uint64_t> typeDist;
    std::vector<std::uint64_t> hapaxDist;
  };

  /// A word table of more words than this is made afresh before the next chunk.
  static constexpr std::size_t kTableWords = std::size_t{1} << 19;

  /// Counts with a window of `lagSize` words on up to `threads` threads (at least one starts,
  /// or std::system_error is thrown), each chunk of `chunkWords` words after its lead-in, or
  /// fewer where their bytes reach 16 a word (with at most one batch's more).
  ChunkedWindow(std::int32_t lagSize, unsigned threads, std::size_t chunkWords, Series series);
  ChunkedWindow(const ChunkedWindow&) = delete;
  ChunkedWindow& operator=(const ChunkedWindow&) = delete;
  /// Stops the threads; whatever was not joined is forgotten.
  ~ChunkedWindow();

  /// Takes the next words of the text (copied). Joins the chunks counted so far into the
  /// series. Rethrows what failed on a counting thread.
  void Add(const WordBatch& batch);
  /// Counts the rest, joins every chunk and returns the text's counts.
  Totals End();

  /// The threads started.
  unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  struct Chunk;
  class Counter;

  // The chunk being filled is handed to the threads; the next one is begun with its last
  // L - 1 words.
  void Pass();
  // Joins the chunks at the head of the order that are counted; with `wait`, waits for the
  // head first. Returns whether a chunk was joined.
  bool JoinCounted(std::unique_lock<std::mutex>& lock, bool wait);
  void Join(Chunk& chunk);
  void Work(Counter& counter);

  const std::int32_t lagSize_;
  const std::size_t chunkWords_;
  const std::size_t chunkBytes_;
  const Series series_;

  std::vector<std::unique_ptr<Chunk>> chunks_;  // all of them, for their memory
  std::vector<Chunk*> free_;                    // with mutex_
  std::deque<Chunk*> order_;                    // passed, in the text's order; with mutex_
  std::deque<Chunk*> waiting_;                  // passed and not yet taken; with mutex_
  Chunk* filling_ = nullptr;
  Totals totals_;

  std::mutex mutex_;
  std::condition_variable passed_;   // a chunk to count, or the end: the threads wait
  std::condition_variable counted_;  // a chunk counted, or a failure: the joining thread waits
  bool stopping_ = false;
  std::exception_ptr failure_;  // with mutex_
  std::vector<std::unique_ptr<Counter>> counters_;
  std::vector<std::thread> threads_;
};

}  // namespace lexidrift
