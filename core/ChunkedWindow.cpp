#include "core/ChunkedWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "core/SlidingWindow.h"
#include "core/WordBytes.h"
#include "core/WordFolding.h"
#include "core/WordTable.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

namespace {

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
    char* const at = Room(n);
    size_ += n;
    return at;
  }
  // Room for `n` more bytes, not yet counted: where they go (then Filled).
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) {
      const std::size_t capacity = std::max(2 * capacity_, size_ + n);
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
      data_ = std::move(larger);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  // The bytes up to `end`, written after Room, are there.
  void Filled(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The last words a stretch of the text was cut into, copied: a range's lead-in.
class LastWords : public WordSink {
 public:
  explicit LastWords(std::size_t count) : count_(count) {}
  void Clear() {
    bytes_.clear();
    ends_.clear();
  }
  std::size_t Count() const { return ends_.size(); }
  void AddWord(std::u16string_view word) override {
    bytes_ += WordBytes(word);
    ends_.push_back(bytes_.size());
  }
  void AddWords(const WordBatch& batch) override {
    for (const std::string_view word : batch.words) {
      bytes_ += word;
      ends_.push_back(bytes_.size());
    }
    // Only the last `count_` are kept, once twice as many are held.
    if (ends_.size() >= 2 * count_ + 1024) {
      const std::size_t drop = ends_.size() - count_;
      const std::size_t from = ends_[drop - 1];
      bytes_.erase(0, from);
      ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(drop));
      for (std::size_t& end : ends_) end -= from;
    }
  }
  // The last `count_` words (or all, if fewer), with their hashes.
  WordBatch Last() {
    views_.clear();
    hashes_.clear();
    const std::size_t n = std::min(count_, ends_.size());
    for (std::size_t i = ends_.size() - n; i < ends_.size(); ++i) {
      const std::size_t start = i == 0 ? 0 : ends_[i - 1];
      views_.emplace_back(bytes_.data() + start, ends_[i] - start);
      hashes_.push_back(WordTable::Hash(views_.back()));
    }
    return {views_, hashes_, {}};
  }

 private:
  const std::size_t count_;
  std::string bytes_;
  std::vector<std::size_t> ends_;
  std::vector<std::string_view> views_;
  std::vector<std::uint64_t> hashes_;
};

}  // namespace

struct ChunkedWindow::Chunk {
  enum class Kind {
    Words,  // words cut on another thread
    Range,  // a range of the text's bytes, cut here
    Check,  // a range of a marked UTF-8 text, only checked
  };
  Kind kind = Kind::Words;
  // Of a chunk of words: the words, the lead-in first: the stretches of bytes that hold them
  // (with what lay between them there, and 16 bytes that may be read past the last), where
  // each starts and ends in them.
  ByteRun bytes;
  std::vector<std::size_t> starts;
  std::vector<std::size_t> ends;
  std::size_t lead = 0;       // words of the lead-in
  std::size_t leadBytes = 0;  // and their bytes
  // Of a range: where it lies in the text.
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  bool counted = false;  // with the window's mutex

  // What the chunk came to.
  bool ended = false;       // a U+0000 in the range ended the text
  bool wellFormed = true;   // of a range checked
  std::uint64_t words = 0;  // counted, without the lead-in
  ByteRun typeLines;
  ByteRun hapaxLines;
  std::vector<std::uint32_t> typeValues;
  std::vector<std::uint32_t> hapaxValues;
  std::vector<std::uint64_t> typeDist;
  std::vector<std::uint64_t> hapaxDist;
  std::uint64_t trials = 0;
  std::uint64_t typeSum = 0;
  std::uint64_t hapaxSum = 0;

  void Begin(Kind as) {
    kind = as;
    bytes.clear();
    starts.clear();
    ends.clear();
    lead = leadBytes = 0;
    begin = end = 0;
    counted = false;
  }
};

// One thread's word table and window, used for one chunk after another. The words of a range
// come to it from the range's cutter.
class ChunkedWindow::Counter : public WordSink {
 public:
  Counter(std::int32_t lagSize, bool caseSensitive, const Series& series,
          const ChunkedWindow& window)
      : lag_(static_cast<std::size_t>(lagSize)),
        caseSensitive_(caseSensitive),
        lines_(series.typeLines != nullptr),
        values_(series.typeValues != nullptr),
        owner_(window),
        window_(lag_) {}

  void Count(Chunk& chunk) {
    if (chunk.kind == Chunk::Kind::Check) {
      chunk.wellFormed = Cutters().range.IsWellFormed(chunk.begin, chunk.end);
      return;
    }
    if (!table_ || table_->size() > kTableWords) {
      table_ = std::make_unique<WordTable>();
      counts_.clear();
      counts_.shrink_to_fit();
    }
    chunk.typeLines.clear();
    chunk.hapaxLines.clear();
    chunk.typeValues.clear();
    chunk.hapaxValues.clear();
    chunk_ = &chunk;
    if (chunk.kind == Chunk::Kind::Words) {
      CountWords(chunk);
    } else {
      CountRange(chunk);
    }
    chunk.trials = window_.trials;
    chunk.typeSum = window_.typeSum;
    chunk.hapaxSum = window_.hapaxSum;
    chunk.typeDist = std::move(window_.typeDist);
    chunk.hapaxDist = std::move(window_.hapaxDist);
    window_.Clear(counts_.data());
  }

  void AddWord(std::u16string_view word) override {
    unitBytes_ = WordBytes(word);
    const std::string_view bytes = unitBytes_;
    const std::uint64_t hash = WordTable::Hash(bytes);
    AddWords({{&bytes, 1}, {&hash, 1}, {}});
  }

  void AddWords(const WordBatch& batch) override {
    const WordBatch words = caseSensitive_ ? batch : folding_.Fold(batch);
    ids_.resize(words.words.size());
    table_->Intern(words.words, words.hashes.data(), ids_.data(), words.longWords);
    Enter();
  }

 private:
  // The words of the chunk, looked up all at once.
  void CountWords(Chunk& chunk) {
    const std::size_t n = chunk.ends.size();
    views_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      views_.emplace_back(chunk.bytes.data() + chunk.starts[i], chunk.ends[i] - chunk.starts[i]);
    }
    ids_.resize(n);
    hashes_.resize(n);
    WordTable::HashReadable(views_, hashes_.data());
    table_->Intern(views_, hashes_.data(), ids_.data());
    Enter();
    chunk.words = n - chunk.lead;
  }

  // The range cut here, after its lead-in: the last L - 1 words before it, cut from a place
  // far enough before it where the text may be cut (or its start).
  void CountRange(Chunk& chunk) {
    ByteSource& source = *owner_.source_;
    const TextBytes& text = owner_.text_;
    Cutting& cutters = Cutters();
    if (lag_ > 1 && chunk.begin > text.begin) {
      std::uint64_t back = 16 * static_cast<std::uint64_t>(lag_) + 64;
      for (;;) {
        const std::uint64_t from =
            chunk.begin - text.begin > back ? chunk.begin - back : text.begin;
        const std::uint64_t at = from == text.begin ? from : NextCut(source, text, from);
        if (at < chunk.begin) {
          cutters.leadWords.Clear();
          cutters.lead.Cut(at, chunk.begin);
          if (cutters.leadWords.Count() >= lag_ - 1 || at == text.begin) break;
        }
        back *= 2;
      }
      AddWords(cutters.leadWords.Last());
    }
    fed_ = 0;
    chunk.ended = cutters.range.Cut(chunk.begin, chunk.end);
    chunk.words = fed_;
  }

  // The cutters of the text's ranges, made for its first: one for the ranges, one for their
  // lead-ins, which are short.
  struct Cutting {
    Cutting(Counter& counter, std::size_t leadCount)
        : leadWords(leadCount),
          range(*counter.owner_.source_, counter.owner_.text_, counter, counter.caseSensitive_),
          lead(*counter.owner_.source_, counter.owner_.text_, leadWords, false, kLeadPieceBytes) {}
    static constexpr std::size_t kLeadPieceBytes = std::size_t{1} << 16;
    LastWords leadWords;
    RangeCutter range;
    RangeCutter lead;
  };
  Cutting& Cutters() {
    if (!cutting_) cutting_ = std::make_unique<Cutting>(*this, lag_ - 1);
    return *cutting_;
  }

  // Moves the window on by the words just looked up.
  void Enter() {
    if (counts_.size() < table_->size()) counts_.resize(table_->size(), 0);
    fed_ += ids_.size();
    Chunk& chunk = *chunk_;
    if (lines_) {
      TrialLines<ByteRun> lines{chunk.typeLines, chunk.hapaxLines};
      window_.Enter(ids_, counts_.data(), lines);
    } else if (values_) {
      TrialValues values(chunk.typeValues, chunk.hapaxValues);
      window_.Enter(ids_, counts_.data(), values);
    } else {
      NoTrials none;
      window_.Enter(ids_, counts_.data(), none);
    }
  }

  const std::size_t lag_;
  const bool caseSensitive_;
  const bool lines_;
  const bool values_;
  const ChunkedWindow& owner_;
  Chunk* chunk_ = nullptr;
  std::unique_ptr<WordTable> table_;
  std::vector<std::uint32_t> counts_;  // by id: occurrences in the window
  SlidingWindow window_;
  WordFolding folding_;
  std::unique_ptr<Cutting> cutting_;
  std::uint64_t fed_ = 0;  // words of the chunk entered, its lead-in with them
  std::vector<std::uint32_t> ids_;
  std::vector<std::string_view> views_;
  std::vector<std::uint64_t> hashes_;
  std::string unitBytes_;
};

ChunkedWindow::ChunkedWindow(std::int32_t lagSize, bool caseSensitive, unsigned threads,
                             Sizes sizes, Series series)
    : lagSize_(lagSize),
      chunkWords_(std::max<std::size_t>(sizes.words, 1)),
      chunkBytes_(16 * std::max<std::size_t>(sizes.words, 1)),
      rangeBytes_(std::max<std::size_t>(sizes.bytes, 1)),
      series_(series) {
  for (unsigned t = 0; t < std::max(threads, 1u); ++t) {
    counters_.push_back(std::make_unique<Counter>(lagSize, caseSensitive, series, *this));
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
  filling_->Begin(Chunk::Kind::Words);
}

ChunkedWindow::~ChunkedWindow() { StopThreads(); }

void ChunkedWindow::StopThreads() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    passed_.notify_all();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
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

ChunkedWindow::Chunk* ChunkedWindow::Free(std::unique_lock<std::mutex>& lock) {
  while (free_.empty()) JoinCounted(lock, true);
  Chunk* const chunk = free_.back();
  free_.pop_back();
  return chunk;
}

void ChunkedWindow::Pass() {
  Chunk& full = *filling_;
  std::unique_lock lock(mutex_);
  Chunk* const next = Free(lock);
  lock.unlock();
  // The next chunk's lead-in: the last L - 1 words so far.
  next->Begin(Chunk::Kind::Words);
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

void ChunkedWindow::PassRange(bool check, std::uint64_t begin, std::uint64_t end) {
  std::unique_lock lock(mutex_);
  Chunk* const chunk = Free(lock);
  chunk->Begin(check ? Chunk::Kind::Check : Chunk::Kind::Range);
  chunk->begin = begin;
  chunk->end = end;
  order_.push_back(chunk);
  waiting_.push_back(chunk);
  passed_.notify_one();
  JoinCounted(lock, false);
}

void ChunkedWindow::CountRanges(ByteSource& source, const TextBytes& text, RunMessages* messages) {
  source_ = &source;
  text_ = text;
  // Each range ends at the first place it may after its size (a long word makes it longer);
  // every range of a text that ended at a U+0000 before it is left.
  const auto passRanges = [&](bool check) {
    for (std::uint64_t begin = text.begin; begin < text.end && (check || !ended_);) {
      const std::uint64_t end = NextCut(source, text, begin + rangeBytes_ - 1);
      PassRange(check, begin, end);
      if (messages != nullptr) {
        if (!check) messages->BytesRead(joinedTo_);
        if (messages->CancelRequested()) throw RunCancelled{};
      }
      begin = end;
    }
    JoinAll();
  };
  try {
    if (text.encoding == Encoding::Utf8Marked) {
      // One ill-formed byte anywhere, past a U+0000 too, empties the whole text.
      passRanges(true);
      if (illFormed_) return;
    }
    passRanges(false);
  } catch (...) {
    // The source may be gone once this returns: no thread reads it on, and what is asked of
    // the chunks later throws this again rather than waits for them.
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    StopThreads();
    throw;
  }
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

void ChunkedWindow::JoinAll() {
  std::unique_lock lock(mutex_);
  while (!order_.empty()) JoinCounted(lock, true);
}

void ChunkedWindow::Join(Chunk& chunk) {
  if (chunk.kind == Chunk::Kind::Check) {
    illFormed_ = illFormed_ || !chunk.wellFormed;
    return;
  }
  if (ended_) return;  // the text ended before this range
  joinedTo_ = chunk.end;
  ended_ = chunk.ended;
  if (series_.typeLines != nullptr) {
    series_.typeLines->Append({chunk.typeLines.data(), chunk.typeLines.size()});
    series_.hapaxLines->Append({chunk.hapaxLines.data(), chunk.hapaxLines.size()});
  } else if (series_.typeValues != nullptr) {
    series_.typeValues->insert(series_.typeValues->end(), chunk.typeValues.begin(),
                               chunk.typeValues.end());
    series_.hapaxValues->insert(series_.hapaxValues->end(), chunk.hapaxValues.begin(),
                                chunk.hapaxValues.end());
  }
  totals_.words += chunk.words;
  totals_.trials += chunk.trials;
  totals_.typeSum += chunk.typeSum;
  totals_.hapaxSum += chunk.hapaxSum;
  AddCounts(totals_.typeDist, chunk.typeDist);
  AddCounts(totals_.hapaxDist, chunk.hapaxDist);
}

ChunkedWindow::Totals ChunkedWindow::End() {
  if (filling_->ends.size() > filling_->lead) Pass();
  JoinAll();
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
