// CutText: a text read a piece at a time, decoded and cut in one pass, its words collected in
// one buffer and passed on in batches, so that the run state can look several words up at once.
// UTF-8 texts are cut as bytes, never widened: the words go out in their word bytes, which for
// well-formed UTF-8 are the text's own bytes.

#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/InputModes.h"
#include "core/Simd.h"
#include "core/TextRules.h"
#include "core/WordTable.h"

namespace lexidrift {

namespace {

// Batches for a lookup on the same thread: small, so that their words are still cached.
constexpr std::size_t kBatchWords = 256;
constexpr std::size_t kBatchBytes = std::size_t{1} << 15;
// Batches handed to another thread: large, so that the threads seldom wait for each other.
constexpr std::size_t kHandedWords = 8192;
constexpr std::size_t kHandedBytes = std::size_t{1} << 18;
constexpr std::size_t kHandedBatches = 4;
// A text this long is cut on a second thread while this one counts its words.
constexpr std::size_t kCutAheadBytes = std::size_t{1} << 20;
// The most bytes one step of the cutting loops writes without asking for room: a pair's four.
constexpr std::ptrdiff_t kStepBytes = 4;

// The UTF-8 path reads one- and two-byte characters as words' and skips every longer one.
static_assert(!IsWordChar(0x0800) && detail::kFirstSeparatorAbove <= 0x0800);

// The delimited modes find the units they treat specially by looking for those up to U+0020.
static_assert(u'\r' <= 0x20 && u'\n' <= 0x20 && kEndOfText <= 0x20 &&
              Delimiter(InputMode::SpaceDelimited) <= 0x20 &&
              Delimiter(InputMode::TabDelimited) <= 0x20);

constexpr auto kAsciiWordChar = [] {
  std::array<bool, 128> table{};
  for (unsigned unit = 0; unit < 128; ++unit) table[unit] = IsWordChar(static_cast<char16_t>(unit));
  return table;
}();

// What an ill-formed UTF-8 sequence decodes to: U+FFFD.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Words in one buffer of word bytes, as views of it, and words too long for it, each in a
// buffer of its own. A block of sixteen bytes adds at most eight words past the batch's size
// before it goes out.
struct Batch {
  Batch(std::size_t byteCount, std::size_t wordCount)
      : bytes(std::make_unique_for_overwrite<char[]>(byteCount + kReadPast)),
        capacity(byteCount),
        words(wordCount + 8),
        hashes(wordCount + 8) {}
  void Clear() {
    size = 0;
    last = false;
    longWords.clear();
  }
  // Bytes past the capacity that may be read (WordTable::HashReadable), never written.
  static constexpr std::size_t kReadPast = 16;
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

  BatchRing() {
    for (auto& batch : batches_) batch = std::make_unique<Batch>(kHandedBytes, kHandedWords);
  }
  Batch& First() { return *batches_[0]; }

  // The cutting side: hands `batch` over and returns the next one to fill once it is free.
  // Throws Stopped when the counting side has stopped.
  Batch& Pass(Batch& batch) {
    Batch& next = *batches_[++passed_ % kHandedBatches];
    std::unique_lock lock(mutex_);
    batch.full = true;
    changed_.notify_all();
    if (next.full) {
      // The ring is full: sleep until half of it is free, not only the next batch, so that
      // the threads wake each other seldom.
      cutterWaiting_ = true;
      changed_.wait(lock, [&] { return stopped_ || FreeBatches() >= kHandedBatches / 2; });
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
  void Drain(WordSink& sink) {
    for (std::size_t taken = 0;; ++taken) {
      Batch& batch = *batches_[taken % kHandedBatches];
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return batch.full; });
      }
      sink.AddWords(batch.Words());
      const std::lock_guard lock(mutex_);
      batch.full = false;
      if (cutterWaiting_ && FreeBatches() >= kHandedBatches / 2) changed_.notify_all();
      if (batch.last) return;
    }
  }

  // The counting side has failed: frees the cutting side, which then throws Stopped.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::size_t FreeBatches() const {
    std::size_t free = 0;
    for (const auto& batch : batches_) free += !batch->full;
    return free;
  }

  std::array<std::unique_ptr<Batch>, kHandedBatches> batches_;
  std::size_t passed_ = 0;  // by the cutting side
  bool cutterWaiting_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
};

// The first byte from `at` that is U+0020 or below or not ASCII, or `end`.
const unsigned char* FindControlSpaceOrNonAscii(const unsigned char* at, const unsigned char* end) {
#if LEXIDRIFT_SSE2
  // Compared as signed bytes, those from 0x80 up are below 0x21 too.
  const __m128i above = _mm_set1_epi8(0x21);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int special = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, above));
    if (special != 0) return at + std::countr_zero(static_cast<unsigned>(special));
  }
#endif
  while (at != end && *at > 0x20 && *at < 0x80) ++at;
  return at;
}

// The first unit from `at` that is U+0020 or below, or `end`.
const char16_t* FindControlOrSpace(const char16_t* at, const char16_t* end) {
#if LEXIDRIFT_SSE2
  const __m128i space = _mm_set1_epi16(0x20);
  const __m128i zero = _mm_setzero_si128();
  for (; end - at >= 8; at += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, space), zero));
    if (low != 0) return at + std::countr_zero(static_cast<unsigned>(low)) / 2;
  }
#endif
  while (at != end && *at > 0x20) ++at;
  return at;
}

// Cuts a text into words by one mode, fed either with UTF-8 bytes or with decoded pieces; what
// a piece leaves unfinished (a word, a CR before a possible LF, a lead surrogate) goes on in the
// next. The words are written in their word bytes into one buffer, the word being built at its
// end, and go out kBatchWords at a time. A word that outgrows half the buffer moves to a buffer
// of its own, which grows as long as the word goes on and is passed on with it.
class BatchCutter : public UnitSink {
 public:
  // Passes the batches to `sink` on this thread.
  BatchCutter(InputMode mode, WordSink& sink)
      : BatchCutter(mode, &sink, nullptr, std::make_unique<Batch>(kBatchBytes, kBatchWords)) {}
  // Hands the batches over through `ring`.
  BatchCutter(InputMode mode, BatchRing& ring) : BatchCutter(mode, nullptr, &ring, nullptr) {}

  // A piece of a UTF-8 text; returns the bytes it used, all but the start of a character cut
  // by the piece's end unless `last`. Sets Ended() at U+0000.
  std::size_t CutUtf8(std::string_view text, bool last) {
    switch (mode_) {
      case InputMode::StandardText:
        return CutRunsUtf8<false>(text, last);
      case InputMode::ArabicText:
        return CutRunsUtf8<true>(text, last);
      case InputMode::WordPerLine:
      case InputMode::SpaceDelimited:
      case InputMode::TabDelimited:
        return CutLinesUtf8(text, last);
    }
    return text.size();
  }

  bool Units(std::u16string_view units) override {
    switch (mode_) {
      case InputMode::StandardText:
        return CutRuns<false>(units);
      case InputMode::ArabicText:
        return CutRuns<true>(units);
      case InputMode::WordPerLine:
      case InputMode::SpaceDelimited:
      case InputMode::TabDelimited:
        return CutLines(units);
    }
    return false;
  }

  // The text ended at a U+0000 in the bytes given to CutUtf8.
  bool Ended() const { return ended_; }

  // Cutting failed: the counting side gets an empty last batch.
  void Abandon() { ring_->Abandon(*batch_); }

  // Ends the text and passes on what is left.
  void End() {
    cursor_ = PutLoneLead(cursor_);
    switch (mode_) {
      case InputMode::StandardText:
      case InputMode::ArabicText:
        cursor_ = EndWord(cursor_);
        break;
      case InputMode::WordPerLine:
        if (lineHasUnits_) cursor_ = EmitWord(cursor_);
        break;
      case InputMode::SpaceDelimited:
      case InputMode::TabDelimited:
        if (lineHasUnits_) cursor_ = AppendLineBreak(cursor_);
        cursor_ = EndWord(cursor_);
        break;
    }
    batch_->last = true;
    Flush();
  }

 private:
  // Modes 0 and 1 on UTF-8. Only one- and two-byte characters can be word characters (all lie
  // below U+0800), so everything else, ill-formed bytes included, separates words whatever it
  // decodes to, and is skipped a byte at a time: the bytes of a longer or ill-formed sequence
  // are never ASCII and never start a two-byte character. A word's bytes are the text's own,
  // but for the Arabic folding.
  template <bool kArabic>
  std::size_t CutRunsUtf8(std::string_view text, bool last) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* at = begin;
    const unsigned char* const end = at + text.size();
    char* out = cursor_;
    while (at < end) {
#if LEXIDRIFT_SSE2
      // Sixteen ASCII bytes without U+0000 at once; anything else goes one character at a time.
      if (end - at >= 16) {
        __builtin_prefetch(at + 1024);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int special = _mm_movemask_epi8(bytes) |
                            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        if (special == 0) {
          out = CutAsciiBlock(bytes, out);
          at += 16;
          continue;
        }
      }
#endif
      const unsigned byte = *at;
      if (byte < 0x80) {
        ++at;
        if (kAsciiWordChar[byte]) {
          if (limit_ - out < kStepBytes) out = MakeRoom(out);
          *out++ = static_cast<char>(byte);
        } else if (byte == kEndOfText) {
          ended_ = true;
          break;
        } else {
          out = EndWord(out);
        }
        continue;
      }
      if (byte >= 0xC2 && byte <= 0xDF) {
        if (end - at < 2 && !last) break;  // its second byte comes with the next piece
        if (end - at >= 2 && (at[1] & 0xC0) == 0x80) {
          const auto unit = static_cast<char16_t>((byte & 0x1F) << 6 | (at[1] & 0x3F));
          at += 2;
          out = IsWordChar(unit) ? Append<kArabic>(out, unit) : EndWord(out);
          continue;
        }
      }
      ++at;
      out = EndWord(out);
    }
    cursor_ = out;
    return static_cast<std::size_t>(at - begin);
  }

  // Modes 2, 3 and 4 on UTF-8. The bytes between the units treated specially (CR, LF, U+0000
  // and the delimiter, all ASCII) are the words' bytes as they are, but for an ill-formed
  // sequence, which becomes the bytes of the U+FFFD it decodes to.
  std::size_t CutLinesUtf8(std::string_view text, bool last) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* at = begin;
    const unsigned char* const end = at + text.size();
    char* out = cursor_;
    while (at < end) {
      const unsigned char* const stop = FindControlSpaceOrNonAscii(at, end);
      if (stop != at) {
        out =
            AppendRun(out, reinterpret_cast<const char*>(at), reinterpret_cast<const char*>(stop));
        at = stop;
        if (at == end) break;
      }
      if (*at >= 0x80) {
        const Utf8Sequence sequence = ReadUtf8(at, end);
        if (sequence.cut && !last) break;  // the rest comes with the next piece
        const char* const bytes =
            sequence.wellFormed ? reinterpret_cast<const char*>(at) : kReplacement;
        out = AppendRun(out, bytes, bytes + (sequence.wellFormed ? sequence.length : 3));
        at += sequence.length;
        continue;
      }
      const auto unit = static_cast<char16_t>(*at++);
      out = LineUnit(out, unit);
      if (unit == kEndOfText) {
        ended_ = true;
        break;
      }
    }
    cursor_ = out;
    return static_cast<std::size_t>(at - begin);
  }

  // Modes 0 and 1: maximal runs of word characters; line breaks are separators like others.
  template <bool kArabic>
  bool CutRuns(std::u16string_view units) {
    const char16_t* at = units.data();
    const char16_t* const end = at + units.size();
    char* out = cursor_;
    while (at < end) {
#if LEXIDRIFT_SSE2
      // Sixteen ASCII units without U+0000 go through the byte path at once.
      if (end - at >= 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
        const __m128i nonAscii = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
        const __m128i bytes = _mm_packus_epi16(low, high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128())) == 0xFFFF &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0) {
          out = CutAsciiBlock(bytes, out);
          at += 16;
          continue;
        }
      }
#endif
      const char16_t unit = *at++;
      if (IsWordChar(unit)) {
        out = Append<kArabic>(out, unit);
      } else if (unit == kEndOfText) {
        cursor_ = out;
        return false;
      } else {
        out = EndWord(out);
      }
    }
    cursor_ = out;
    return true;
  }

  // Modes 2, 3 and 4 see lines: CR, LF or CR LF end one, and a U+0000 ends the text. The units
  // between those and the delimiter are taken a run at a time.
  bool CutLines(std::u16string_view units) {
    const char16_t* at = units.data();
    const char16_t* const end = at + units.size();
    char* out = cursor_;
    while (at < end) {
      const char16_t* const stop = FindControlOrSpace(at, end);
      if (stop != at) {
        afterCr_ = false;
        lineHasUnits_ = true;
        for (; at != stop; ++at) {
          if (limit_ - out < kStepBytes) out = MakeRoom(out);
          out = PutUnit(*at, out);
        }
        if (at == end) break;
      }
      const char16_t unit = *at++;
      out = LineUnit(PutLoneLead(out), unit);
      if (unit == kEndOfText) {
        cursor_ = out;
        return false;
      }
    }
    cursor_ = out;
    return true;
  }

  // A unit up to U+0020 in modes 2, 3 and 4: a line break, the delimiter, the text's end or a
  // unit like others.
  char* LineUnit(char* out, char16_t unit) {
    if (IsLineBreak(unit)) {
      if (afterCr_ && unit == u'\n') {
        afterCr_ = false;
        return out;
      }
      afterCr_ = unit == u'\r';
      lineHasUnits_ = false;
      // Every line is a word in mode 2; in modes 3 and 4 it goes on with CR LF.
      return mode_ == InputMode::WordPerLine ? EmitWord(out) : AppendLineBreak(out);
    }
    if (unit == kEndOfText) return out;
    afterCr_ = false;
    lineHasUnits_ = true;
    if (unit == delimiter_ && mode_ != InputMode::WordPerLine) return EmitWord(out);
    return Append<false>(out, unit);
  }

  // Writes the bytes of one unit of a UTF-16 text; a lead surrogate waits for what follows it.
  char* PutUnit(char16_t unit, char* out) {
    if (lead_ != 0) {
      if (IsTrailSurrogate(unit)) {
        out = PutCodePoint(PairedCodePoint(lead_, unit), out);
        lead_ = 0;
        return out;
      }
      out = PutCodePoint(std::exchange(lead_, char16_t{0}), out);
    }
    if (IsLeadSurrogate(unit)) {
      lead_ = unit;
      return out;
    }
    return PutCodePoint(unit, out);
  }

  // A lead surrogate that waited and was followed by no trail is a word's unit of its own.
  char* PutLoneLead(char* out) {
    if (lead_ == 0) return out;
    if (limit_ - out < kStepBytes) out = MakeRoom(out);
    return PutCodePoint(std::exchange(lead_, char16_t{0}), out);
  }

  // Appends the bytes from `first` to `last` to the word being built.
  char* AppendRun(char* out, const char* first, const char* last) {
    afterCr_ = false;
    lineHasUnits_ = true;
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

#if LEXIDRIFT_SSE2
  // Sixteen ASCII bytes: all of them are copied into the buffer, and the words are the runs of
  // letters in them, found from a bit mask. Separators stay in the buffer between words.
  char* CutAsciiBlock(__m128i bytes, char* out) {
    if (limit_ - out < 16) out = MakeRoom(out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    // A to Z and a to z (IsAsciiLetter): with bit 5 set, the bytes from 'a' to 'z'.
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(letters));
    unsigned at = 0;
    if (out != start_ || inLongWord_) {
      // The word before the block goes on over its first letters.
      at = static_cast<unsigned>(std::countr_one(mask));
      if (at == 16) return out + 16;
      FinishWord(out + at);
    }
    for (;;) {
      const std::uint32_t rest = mask >> at << at;
      if (rest == 0) {
        start_ = out + 16;
        break;
      }
      const auto first = static_cast<unsigned>(std::countr_zero(rest));
      const auto last = static_cast<unsigned>(std::countr_one(mask >> first)) + first;
      if (last == 16) {
        start_ = out + first;  // the word goes on in the next block
        break;
      }
      EmitWordFrom(out + first, out + last);
      at = last;
    }
    out += 16;
    if (batch_->size >= batchWords_) {
      cursor_ = out;
      Flush();
      out = cursor_;
    }
    return out;
  }
#endif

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
  void StartLongWord(char* out) {
    inLongWord_ = true;
    longWord_.Append(start_, static_cast<std::size_t>(out - start_));
    cursor_ = start_;
  }

  template <bool kArabic>
  char* Append(char* out, char16_t unit) {
    if (kArabic) {
      unit = FoldArabic(unit);
      if (unit == u'\0') return out;  // a dropped mark
    }
    if (limit_ - out < kStepBytes) out = MakeRoom(out);
    return PutShortUnit(unit, out);
  }

  char* AppendLineBreak(char* out) {
    out = Append<false>(out, u'\r');
    return Append<false>(out, u'\n');
  }

  // Passes on the word being built unless it is empty.
  char* EndWord(char* out) { return out == start_ && !inLongWord_ ? out : EmitWord(out); }

  // Passes on the word being built, even an empty one.
  char* EmitWord(char* out) {
    FinishWord(out);
    if (batch_->size >= batchWords_) {
      cursor_ = out;
      Flush();
      out = cursor_;
    }
    return out;
  }

  BatchCutter(InputMode mode, WordSink* sink, BatchRing* ring, std::unique_ptr<Batch> own)
      : mode_(mode),
        delimiter_(Delimiter(mode)),
        sink_(sink),
        ring_(ring),
        own_(std::move(own)),
        batch_(ring != nullptr ? &ring->First() : own_.get()),
        batchWords_(batch_->words.size() - 8) {
    Use(*batch_, 0);
  }

  // Goes on in `batch`, whose first `building` bytes are the word being built.
  void Use(Batch& batch, std::size_t building) {
    batch_ = &batch;
    start_ = batch.bytes.get();
    cursor_ = start_ + building;
    limit_ = start_ + batch.capacity;
  }

  // Passes on the finished words and goes on with the word being built at a buffer's start.
  void Flush() {
    if (inLongWord_) StartLongWord(cursor_);  // moves the staged bytes on into the long word
    const auto building = static_cast<std::size_t>(cursor_ - start_);
    // Hashing the words here leaves a counting thread only their lookup. The short ones lie in
    // the batch's bytes, which have room to be read past.
    WordTable::HashReadable({batch_->words.data(), batch_->size}, batch_->hashes.data());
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

  // The buffer is full. A word that fills more than half of it goes on in a buffer of its own
  // rather than being copied along from batch to batch, and the batch is passed on only when
  // that leaves too little room.
  char* MakeRoom(char* out) {
    cursor_ = out;
    if (inLongWord_ || 2 * static_cast<std::size_t>(out - start_) > batch_->capacity) {
      StartLongWord(out);
      if (2 * static_cast<std::size_t>(limit_ - cursor_) >= batch_->capacity) return cursor_;
    }
    Flush();
    return cursor_;
  }

  const InputMode mode_;
  const char16_t delimiter_;
  WordSink* const sink_;   // either the sink
  BatchRing* const ring_;  // or the ring the batches go through
  const std::unique_ptr<Batch> own_;
  Batch* batch_;  // the batch being filled
  const std::size_t batchWords_;
  char* start_;   // where the word being built begins
  char* cursor_;  // where it ends, outside the hot loops
  char* limit_;
  GrowingBuffer longWord_;     // the word being built, when inLongWord_, less the staged bytes
  bool inLongWord_ = false;    // the word being built outgrew the buffer
  bool afterCr_ = false;       // a CR ended the last piece; an LF next is part of its break
  bool lineHasUnits_ = false;  // the current line has units, so the text's end ends it
  bool ended_ = false;         // a U+0000 ended the text
  char16_t lead_ = 0;          // a lead surrogate that ended the last piece of units
};

// Reads, decodes and cuts the whole text with `cutter`.
void Cut(BatchCutter& cutter, ByteSource& source, const AnsiCodepage& ansi, RunMessages* messages,
         std::size_t pieceBytes) {
  PieceReader reader(source, pieceBytes, messages);
  std::string_view piece = reader.Next(0, kLongestMark);
  std::size_t markBytes = 0;
  const Encoding encoding = DetectEncoding(piece, markBytes);
  piece.remove_prefix(markBytes);
  if (piece.empty()) piece = reader.Next();  // the piece held the mark alone
  if (encoding == Encoding::Utf8Marked) {
    // One ill-formed byte anywhere empties the whole text: check it all before any word goes
    // out, so that nothing has to be taken back.
    reader.ReportProgress(false);
    const bool wellFormed = IsWellFormedUtf8(reader, piece);
    reader.ReportProgress(true);
    if (!wellFormed) return cutter.End();
    reader.Restart(markBytes);
    piece = reader.Next();
  }
  const bool utf8 =
      encoding == Encoding::Utf8Marked || (encoding == Encoding::Unmarked && ansi.IsUtf8());
  if (utf8) {
    while (!piece.empty()) {
      const std::size_t used = cutter.CutUtf8(piece, reader.Last());
      if (cutter.Ended()) break;
      piece = reader.Next(piece.size() - used);
    }
  } else {
    DecodeText(reader, piece, encoding, ansi, cutter);
  }
  cutter.End();
}

// Cuts on a second thread while this one passes the words on. The order of the words, and so
// every result, is the same as on one thread. False when the thread cannot start.
bool CutAhead(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
              RunMessages* messages, std::size_t pieceBytes) {
  BatchRing ring;
  std::exception_ptr cutFailure;
  std::thread cutting;
  try {
    cutting = std::thread([&] {
      BatchCutter cutter(mode, ring);
      try {
        Cut(cutter, source, ansi, messages, pieceBytes);
      } catch (const BatchRing::Stopped&) {
      } catch (...) {
        cutFailure = std::current_exception();
        cutter.Abandon();
      }
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had (a process limit, say): one thread does it all
  }
  try {
    ring.Drain(words);
  } catch (...) {
    ring.Stop();
    cutting.join();
    throw;
  }
  cutting.join();
  if (cutFailure) std::rethrow_exception(cutFailure);
  return true;
}

}  // namespace

void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages, std::size_t pieceBytes) {
  if (source.Size() >= kCutAheadBytes &&
      CutAhead(source, ansi, mode, words, messages, pieceBytes)) {
    return;
  }
  BatchCutter cutter(mode, words);
  Cut(cutter, source, ansi, messages, pieceBytes);
}

void CutText(std::string_view bytes, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             std::size_t pieceBytes) {
  MemoryText text(bytes);
  CutText(text, ansi, mode, words, nullptr, pieceBytes);
}

}  // namespace lexidrift
