#include "core/ChunkedWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "core/SeriesLines.h"
#include "core/WordTable.h"

namespace lexidrift {

namespace {

void Count(std::vector<std::uint64_t>& dist, std::uint32_t value) {
  if (value >= dist.size()) dist.resize(value + std::size_t{1});
  ++dist[value];
}

void AddCounts(std::vector<std::uint64_t>& into, const std::vector<std::uint64_t>& counts) {
  if (into.size() < counts.size()) into.resize(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) into[i] += counts[i];
}

// Bytes one after the other in a buffer that grows by doubling and is never given back.
class ByteRun {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }
  // Room for `n` more bytes, counted as there: where they go.
  char* Grow(std::size_t n) {
    if (capacity_ - size_ < n) {
      const std::size_t capacity = std::max(2 * capacity_, size_ + n);
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
      data_ = std::move(larger);
      capacity_ = capacity;
    }
    char* const at = data_.get() + size_;
    size_ += n;
    return at;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

struct ChunkedWindow::Chunk {
  // The words, the lead-in first: the stretches of bytes that hold them (with what lay between
  // them there, and 16 bytes that may be read past the last), where each starts and ends in
  // them.
  ByteRun bytes;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> ends;
  std::size_t lead = 0;       // words of the lead-in
  std::size_t leadBytes = 0;  // and their bytes
  bool counted = false;       // with the window's mutex

  // What the chunk's trials came to.
  std::unique_ptr<char[]> typeLines;
  std::unique_ptr<char[]> hapaxLines;
  std::size_t lineCapacity = 0;
  std::size_t typeUsed = 0;
  std::size_t hapaxUsed = 0;
  std::vector<std::uint32_t> typeValues;
  std::vector<std::uint32_t> hapaxValues;
  std::vector<std::uint64_t> typeDist;
  std::vector<std::uint64_t> hapaxDist;
  std::uint64_t trials = 0;
  std::uint64_t typeSum = 0;
  std::uint64_t hapaxSum = 0;

  void Begin() {
    bytes.clear();
    starts.clear();
    ends.clear();
    lead = leadBytes = 0;
    counted = false;
  }
};

// One thread's word table and window, used for one chunk after another.
class ChunkedWindow::Counter {
 public:
  Counter(std::int32_t lagSize, const Series& series)
      : lag_(static_cast<std::size_t>(lagSize)),
        lines_(series.typeLines != nullptr),
        values_(series.typeValues != nullptr) {}

  void Count(Chunk& chunk) {
    const std::size_t n = chunk.ends.size();
    views_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      views_.emplace_back(chunk.bytes.data() + chunk.starts[i], chunk.ends[i] - chunk.starts[i]);
    }
    if (!table_ || table_->size() > kTableWords) {
      table_ = std::make_unique<WordTable>();
      counts_.clear();
      counts_.shrink_to_fit();
    }
    ids_.resize(n);
    hashes_.resize(n);
    WordTable::HashReadable(views_, hashes_.data());
    table_->Intern(views_, hashes_.data(), ids_.data());
    if (counts_.size() < table_->size()) counts_.resize(table_->size(), 0);
    if (lines_ && chunk.lineCapacity < n * kMaxNumberLineBytes) {
      chunk.lineCapacity = n * kMaxNumberLineBytes;
      chunk.typeLines = std::make_unique_for_overwrite<char[]>(chunk.lineCapacity);
      chunk.hapaxLines = std::make_unique_for_overwrite<char[]>(chunk.lineCapacity);
    }
    chunk.typeValues.clear();
    chunk.hapaxValues.clear();
    chunk.typeDist.clear();
    chunk.hapaxDist.clear();
    chunk.trials = chunk.typeSum = chunk.hapaxSum = 0;
    if (lines_) {
      Walk<true, false>(chunk);
    } else if (values_) {
      Walk<false, true>(chunk);
    } else {
      Walk<false, false>(chunk);
    }
    // Only the words in the window have a non-zero count.
    for (const std::uint32_t id : ring_) counts_[id] = 0;
  }

 private:
  // The window walks the chunk as it walks a whole text: the lead-in has fewer than L words,
  // so its words only enter.
  template <bool kLines, bool kValues>
  void Walk(Chunk& chunk) {
    const std::size_t n = ids_.size();
    const std::uint32_t* const ids = ids_.data();
    std::uint32_t* const h = counts_.data();
    ring_.clear();
    std::uint32_t types = 0;
    std::uint32_t hapaxes = 0;
    char* typeOut = chunk.typeLines.get();
    char* hapaxOut = chunk.hapaxLines.get();
    const auto trial = [&]() __attribute__((always_inline)) {
      if constexpr (kLines) {
        typeOut = PutNumberLine(typeOut, types);
        hapaxOut = PutNumberLine(hapaxOut, hapaxes);
      } else if constexpr (kValues) {
        chunk.typeValues.push_back(types);
        chunk.hapaxValues.push_back(hapaxes);
      }
    };
    std::size_t i = 0;
    for (; i < n && ring_.size() < lag_; ++i) {
      ring_.push_back(ids[i]);
      const std::uint32_t entered = h[ids[i]]++;
      types += entered == 0;
      hapaxes = hapaxes + (entered == 0) - (entered == 1);
      if (ring_.size() == lag_) {
        ++chunk.trials;
        chunk.typeSum += types;
        chunk.hapaxSum += hapaxes;
        lexidrift::Count(chunk.typeDist, types);
        lexidrift::Count(chunk.hapaxDist, hapaxes);
        trial();
      }
    }
    if (i < n) {
      if (chunk.typeDist.size() <= lag_) chunk.typeDist.resize(lag_ + 1);
      if (chunk.hapaxDist.size() <= lag_) chunk.hapaxDist.resize(lag_ + 1);
      if constexpr (kValues) {
        chunk.typeValues.reserve(chunk.typeValues.size() + (n - i));
        chunk.hapaxValues.reserve(chunk.hapaxValues.size() + (n - i));
      }
    }
    std::uint64_t* const typeDist = chunk.typeDist.data();
    std::uint64_t* const hapaxDist = chunk.hapaxDist.data();
    std::uint32_t* const ring = ring_.data();
    std::uint64_t typeSum = 0;
    std::uint64_t hapaxSum = 0;
    std::size_t oldest = 0;
    constexpr std::size_t kFetchAhead = 8;
    const std::size_t full = n - i;
    for (; i < n; ++i) {
      if (i + kFetchAhead < n) {
        __builtin_prefetch(&h[ids[i + kFetchAhead]]);
        std::size_t leaving = oldest + kFetchAhead;
        if (leaving >= lag_) leaving %= lag_;
        __builtin_prefetch(&h[ring[leaving]]);
      }
      const std::uint32_t left = --h[ring[oldest]];
      types -= left == 0;
      hapaxes = hapaxes + (left == 1) - (left == 0);
      ring[oldest] = ids[i];
      if (++oldest == lag_) oldest = 0;
      const std::uint32_t entered = h[ids[i]]++;
      types += entered == 0;
      hapaxes = hapaxes + (entered == 0) - (entered == 1);
      typeSum += types;
      hapaxSum += hapaxes;
      ++typeDist[types];
      ++hapaxDist[hapaxes];
      trial();
    }
    chunk.trials += full;
    chunk.typeSum += typeSum;
    chunk.hapaxSum += hapaxSum;
    if constexpr (kLines) {
      chunk.typeUsed = static_cast<std::size_t>(typeOut - chunk.typeLines.get());
      chunk.hapaxUsed = static_cast<std::size_t>(hapaxOut - chunk.hapaxLines.get());
    }
  }

  const std::size_t lag_;
  const bool lines_;
  const bool values_;
  std::unique_ptr<WordTable> table_;
  std::vector<std::uint32_t> counts_;  // by id: occurrences in the window
  std::vector<std::uint32_t> ring_;    // the window's ids
  std::vector<std::uint32_t> ids_;
  std::vector<std::string_view> views_;
  std::vector<std::uint64_t> hashes_;
};

ChunkedWindow::ChunkedWindow(std::int32_t lagSize, unsigned threads, std::size_t chunkWords,
                             Series series)
    : lagSize_(lagSize),
      chunkWords_(std::max<std::size_t>(chunkWords, 1)),
      chunkBytes_(16 * std::max<std::size_t>(chunkWords, 1)),
      series_(series) {
  for (unsigned t = 0; t < std::max(threads, 1u); ++t) {
    counters_.push_back(std::make_unique<Counter>(lagSize, series));
    try {
      threads_.emplace_back([this, counter = counters_.back().get()] { Work(*counter); });
    } catch (const std::system_error&) {
      counters_.pop_back();
      if (threads_.empty()) throw;
      break;
    }
  }
  // Each thread's chunk, the one being filled and one joined meanwhile.
  for (std::size_t c = 0; c < threads_.size() + 2; ++c) {
    chunks_.push_back(std::make_unique<Chunk>());
    free_.push_back(chunks_.back().get());
  }
  filling_ = free_.back();
  free_.pop_back();
  filling_->Begin();
}

ChunkedWindow::~ChunkedWindow() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    passed_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void ChunkedWindow::Work(Counter& counter) {
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock lock(mutex_);
      passed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      chunk = waiting_.front();
      waiting_.pop_front();
    }
    try {
      counter.Count(*chunk);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      counted_.notify_one();
      return;
    }
    const std::lock_guard lock(mutex_);
    chunk->counted = true;
    counted_.notify_one();
  }
}

void ChunkedWindow::Add(const WordBatch& batch) {
  // A run of words at a time, up to the chunk's end; a chunk ends at the first run that brings
  // its bytes to the bound, so that a chunk holds at most one batch's bytes more.
  const std::size_t count = batch.words.size();
  for (std::size_t w = 0; w < count;) {
    Chunk& chunk = *filling_;
    const std::size_t body = chunk.ends.size() - chunk.lead;
    const std::size_t take = std::min(chunkWords_ - body, count - w);
    const std::size_t first = chunk.ends.size();
    chunk.starts.resize(first + take);
    chunk.ends.resize(first + take);
    std::size_t* const starts = chunk.starts.data() + first;
    std::size_t* const ends = chunk.ends.data() + first;
    // The cutter's words lie in its batch's buffer with their separators between them (folded
    // ones one after the other): each stretch of them is one copy, with what lies between. A
    // word in a buffer of its own (`longWords`) is copied alone, so that no copy reaches
    // beyond a buffer.
    constexpr std::uintptr_t kGap = 64;
    bool open = false;
    const char* from = nullptr;   // the stretch's first byte
    const char* reach = nullptr;  // and the end of its last word
    std::size_t base = 0;         // where it goes
    const auto copy = [&] {
      if (open && reach > from) {
        std::memcpy(chunk.bytes.Grow(static_cast<std::size_t>(reach - from)), from,
                    static_cast<std::size_t>(reach - from));
      }
    };
    for (std::size_t k = 0; k < take; ++k) {
      const std::string_view word = batch.words[w + k];
      // As addresses: the words may lie in different buffers.
      const auto at = reinterpret_cast<std::uintptr_t>(word.data());
      const auto reached = reinterpret_cast<std::uintptr_t>(reach);
      const bool alone =
          !batch.longWords.empty() &&
          std::any_of(batch.longWords.begin(), batch.longWords.end(),
                      [&](const GrowingBuffer& own) { return own.data() == word.data(); });
      if (!open || alone || at < reached || at - reached > kGap) {
        copy();
        open = true;
        from = reach = word.data();
        base = chunk.bytes.size();
      }
      starts[k] = base + static_cast<std::size_t>(word.data() - from);
      reach = word.data() + word.size();
      ends[k] = base + static_cast<std::size_t>(reach - from);
      if (alone) {
        copy();
        open = false;
      }
    }
    copy();
    w += take;
    if (body + take >= chunkWords_ || chunk.bytes.size() - chunk.leadBytes >= chunkBytes_) Pass();
  }
}

void ChunkedWindow::Pass() {
  Chunk& full = *filling_;
  Chunk* next = nullptr;
  std::unique_lock lock(mutex_);
  while (free_.empty()) JoinCounted(lock, true);
  next = free_.back();
  free_.pop_back();
  lock.unlock();
  // The next chunk's lead-in: the last L - 1 words so far.
  next->Begin();
  const std::size_t n = full.ends.size();
  const std::size_t lead = std::min(n, static_cast<std::size_t>(lagSize_) - 1);
  const std::size_t from = lead == 0 ? full.bytes.size() : full.starts[n - lead];
  const std::size_t leadBytes = full.bytes.size() - from;
  if (leadBytes > 0) std::memcpy(next->bytes.Grow(leadBytes), full.bytes.data() + from, leadBytes);
  for (std::size_t i = n - lead; i < n; ++i) {
    next->starts.push_back(full.starts[i] - from);
    next->ends.push_back(full.ends[i] - from);
  }
  next->lead = lead;
  next->leadBytes = next->bytes.size();
  std::memset(full.bytes.Grow(16), 0, 16);
  filling_ = next;
  lock.lock();
  order_.push_back(&full);
  waiting_.push_back(&full);
  passed_.notify_one();
  JoinCounted(lock, false);
}

bool ChunkedWindow::JoinCounted(std::unique_lock<std::mutex>& lock, bool wait) {
  bool joined = false;
  while (!order_.empty()) {
    Chunk* head = order_.front();
    if (!head->counted) {
      if (!wait) break;
      counted_.wait(lock, [&] { return head->counted || failure_; });
      if (!head->counted) std::rethrow_exception(failure_);
    }
    order_.pop_front();
    lock.unlock();
    Join(*head);
    lock.lock();
    free_.push_back(head);
    joined = true;
    wait = false;
  }
  if (failure_) std::rethrow_exception(failure_);
  return joined;
}

void ChunkedWindow::Join(Chunk& chunk) {
  if (series_.typeLines != nullptr) {
    series_.typeLines->Append({chunk.typeLines.get(), chunk.typeUsed});
    series_.hapaxLines->Append({chunk.hapaxLines.get(), chunk.hapaxUsed});
  } else if (series_.typeValues != nullptr) {
    series_.typeValues->insert(series_.typeValues->end(), chunk.typeValues.begin(),
                               chunk.typeValues.end());
    series_.hapaxValues->insert(series_.hapaxValues->end(), chunk.hapaxValues.begin(),
                                chunk.hapaxValues.end());
  }
  totals_.words += chunk.ends.size() - chunk.lead;
  totals_.trials += chunk.trials;
  totals_.typeSum += chunk.typeSum;
  totals_.hapaxSum += chunk.hapaxSum;
  AddCounts(totals_.typeDist, chunk.typeDist);
  AddCounts(totals_.hapaxDist, chunk.hapaxDist);
}

ChunkedWindow::Totals ChunkedWindow::End() {
  if (filling_->ends.size() > filling_->lead) Pass();
  std::unique_lock lock(mutex_);
  while (!order_.empty()) JoinCounted(lock, true);
  lock.unlock();
  // One window over the whole text: once a word has entered a full window, each distribution
  // has its L + 1 places.
  const auto lag = static_cast<std::uint64_t>(lagSize_);
  if (totals_.words > lag) {
    totals_.typeDist.resize(lag + 1);
    totals_.hapaxDist.resize(lag + 1);
  }
  return std::move(totals_);
}

}  // namespace lexidrift
