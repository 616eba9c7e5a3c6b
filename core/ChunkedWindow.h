#pragma once

// One long text counted on several threads. The counts of a window depend only on the L words
// inside it, so the text is cut into chunks, each counted on a thread of its own with a word
// table and a window of its own, primed by the L - 1 words before it (which enter its window
// and make no trial). Ids compare equal only within a chunk, which is all a window needs. The
// chunks' series are joined in the text's order and their distributions and sums added, which
// gives what one window walking the whole text gives, byte for byte.
//
// A chunk is either a stretch of the words another thread cut (Add), or a range of the text's
// bytes (CountRanges), which its thread reads, decodes, cuts and case-folds itself, the L - 1
// words before it cut again from the bytes before its start.
//
// Memory: at most (threads + 2) chunks are held at once. A chunk of words holds their bytes and
// hashes (about 8 + 16 bytes a word with its lead-in); a range holds none of its words, only
// its thread's piece of the text (kPieceBytes) and its lead-in. Each holds its series lines (at
// most 2 x 24 bytes a trial, about 2 x 4 in practice), or 8 bytes a trial as numbers. Each
// thread's word table is made afresh once it holds more than kTableWords words.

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

#include "core/InputFile.h"
#include "core/SeriesLines.h"
#include "core/TextCutter.h"
#include "core/WordSink.h"

namespace lexidrift {

class RunMessages;

class ChunkedWindow final : public RangeCounter {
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
  /// How the text is cut into chunks.
  struct Sizes {
    std::size_t words;  // words of a chunk of words (Add), after its lead-in
    std::size_t bytes;  // bytes of a range (CountRanges), at least: it ends at the next cut
  };

  /// A word table of more words than this is made afresh before the next chunk.
  static constexpr std::size_t kTableWords = std::size_t{1} << 19;

  /// Counts with a window of `lagSize` words on up to `threads` threads (at least one starts,
  /// or std::system_error is thrown). A chunk of words ends at `sizes.words` words, or earlier
  /// where their bytes reach 16 a word (with at most one batch's more). The words of ranges
  /// are case-folded without `caseSensitive` (Add takes words folded already).
  ChunkedWindow(std::int32_t lagSize, bool caseSensitive, unsigned threads, Sizes sizes,
                Series series);
  ChunkedWindow(const ChunkedWindow&) = delete;
  ChunkedWindow& operator=(const ChunkedWindow&) = delete;
  /// Stops the threads; whatever was not joined is forgotten.
  ~ChunkedWindow() override;

  /// Takes the next words of the text (copied). Joins the chunks counted so far into the
  /// series. Rethrows what failed on a counting thread.
  void Add(const WordBatch& batch);
  /// Cuts and counts the whole text, `text` of `source`, in byte ranges, on the threads, as
  /// CutText would cut it: a marked UTF-8 text is checked first (in ranges too), and the text
  /// ends at its first U+0000. With `messages`, reports the bytes counted and stops with
  /// RunCancelled when asked to. Rethrows what failed on a counting thread; whatever it throws,
  /// no thread reads `source` once it has returned (the text is then to be forgotten).
  void CountRanges(ByteSource& source, const TextBytes& text, RunMessages* messages) override;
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
  // Hands a range of the text from `begin` to `end` to the threads, to be cut and counted, or
  // only checked.
  void PassRange(bool check, std::uint64_t begin, std::uint64_t end);
  // The chunk to fill next, once one is free.
  Chunk* Free(std::unique_lock<std::mutex>& lock);
  // Joins the chunks at the head of the order that are counted; with `wait`, waits for the
  // head first. Returns whether a chunk was joined.
  bool JoinCounted(std::unique_lock<std::mutex>& lock, bool wait);
  void JoinAll();
  void Join(Chunk& chunk);
  void Work(Counter& counter);
  // Stops the threads once their chunks are counted, and waits for them.
  void StopThreads();

  const std::int32_t lagSize_;
  const std::size_t chunkWords_;
  const std::size_t chunkBytes_;
  const std::size_t rangeBytes_;
  const Series series_;

  // The text cut in ranges, for the threads: set before its first range passes.
  ByteSource* source_ = nullptr;
  TextBytes text_{};
  bool ended_ = false;          // a range joined ended the text at a U+0000: the rest are not
  bool illFormed_ = false;      // a range checked was not well-formed UTF-8
  std::uint64_t joinedTo_ = 0;  // the end of the last range joined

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
