#include "core/RunState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstring>

#include "core/TextReader.h"
#include "core/Uint128.h"
#include "core/WordBytes.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (const char byte : bytes) any |= static_cast<unsigned char>(byte);
  return any < 0x80;
}

// Case folding of ASCII: A-Z to a-z, and nothing else.
void FoldAscii(char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    bytes[i] = static_cast<char>(byte + ((static_cast<unsigned>(byte - 'A') < 26u) << 5));
  }
}

void Count(std::vector<std::uint64_t>& dist, std::uint32_t value) {
  if (value >= dist.size()) dist.resize(value + std::size_t{1});
  ++dist[value];
}

}  // namespace

RunState::RunState(std::int32_t lagSize, std::string lagText, bool caseSensitive, SeriesKept series,
                   std::unique_ptr<SeriesOutput> lines)
    : lagSize_(lagSize),
      lagText_(std::move(lagText)),
      caseSensitive_(caseSensitive),
      series_(series),
      reports_(series == SeriesKept::InReports ? std::move(lines) : nullptr) {
  if (series_ == SeriesKept::InReports && !reports_) {
    throw std::invalid_argument("RunState: series kept in reports need their lines' output");
  }
}

RunState::~RunState() = default;

void RunState::SetGrowthStep(std::uint64_t step) {
  growthStep_ = step;
  untilGrowthLine_ = step;
  if (reports_) reports_->WriteGrowth(step > 0);
}

void RunState::NoteGrowth(std::span<const std::uint32_t> ids) {
  if (lastText_.size() < wordTable_.size()) lastText_.resize(wordTable_.size(), 0);
  std::uint32_t* const last = lastText_.data();
  const bool inReports = series_ == SeriesKept::InReports;
  SeriesLines* const out = inReports ? &reports_->Growth() : nullptr;
  for (const std::uint32_t id : ids) {
    textTypes_ += last[id] != textNumber_;
    last[id] = textNumber_;
    if (--untilGrowthLine_ == 0) {
      untilGrowthLine_ = growthStep_;
      if (inReports) {
        out->Filled(PutNumberLine(out->Room(kMaxNumberLineBytes), textTypes_));
      } else {
        growthValues_.push_back(textTypes_);
      }
    }
  }
}

std::u16string_view RunState::Fold(std::u16string_view word) {
  // Full case folding maps a character to at most three units and depends on nothing around
  // it, so a long word is folded in pieces that end between characters: ICU's lengths are
  // 32-bit. The buffer grows by doubling and is never cleared.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t length = 0;
  for (std::size_t done = 0; done < word.size();) {
    std::size_t n = std::min(kPiece, word.size() - done);
    if (done + n < word.size() && U16_IS_LEAD(word[done + n - 1])) --n;
    if (foldCapacity_ < length + 3 * n) {
      const std::size_t capacity = std::max(2 * foldCapacity_, length + 3 * n);
      auto larger = std::make_unique_for_overwrite<char16_t[]>(capacity);
      if (length > 0) std::memcpy(larger.get(), foldBuffer_.get(), length * sizeof(char16_t));
      foldBuffer_ = std::move(larger);
      foldCapacity_ = capacity;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t folded =
        u_strFoldCase(foldBuffer_.get() + length, static_cast<int32_t>(3 * n), word.data() + done,
                      static_cast<int32_t>(n), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
      throw DecodeError(std::string("Case folding failed (") + u_errorName(status) + ")");
    }
    length += static_cast<std::size_t>(folded);
    done += n;
  }
  return {foldBuffer_.get(), length};
}

void RunState::AddWord(std::u16string_view word) {
  unitBytes_.resize(kMaxWordBytesPerUnit * word.size());
  unitBytes_.resize(
      static_cast<std::size_t>(PutWordBytes(word, unitBytes_.data()) - unitBytes_.data()));
  const std::string_view bytes = unitBytes_;
  const std::uint64_t hash = WordTable::Hash(bytes);
  AddWords({{&bytes, 1}, {&hash, 1}, {}});
}

void RunState::MadeWords::Clear() {
  bytes.clear();
  ends.clear();
}

WordBatch RunState::MadeWords::Batch(std::span<const std::string_view> given,
                                     std::span<GrowingBuffer> longWords) {
  words.clear();
  hashes.clear();
  for (std::size_t i = 0, start = 0; i < ends.size(); ++i) {
    if (ends[i] == kKept) {
      words.push_back(given[i]);
    } else {
      words.emplace_back(bytes.data() + start, ends[i] - start);
      start = ends[i];
    }
    hashes.push_back(WordTable::Hash(words.back()));
  }
  return {words, hashes, longWords};
}

void RunState::AddWords(const WordBatch& batch) {
  if (caseSensitive_) return Take(batch);
  // Folding changes the words, and so their hashes. A long word of ASCII letters is folded
  // in its own buffer, which the table may then take over: it is never copied.
  folded_.Clear();
  for (const std::string_view word : batch.words) {
    const auto own = std::find_if(
        batch.longWords.begin(), batch.longWords.end(), [&](const GrowingBuffer& buffer) {
          return buffer.data() == word.data() && buffer.size() == word.size();
        });
    if (own != batch.longWords.end() && IsAscii(word)) {
      FoldAscii(own->data(), own->size());
      folded_.ends.push_back(MadeWords::kKept);
    } else {
      AppendFolded(word, folded_.bytes);
      folded_.ends.push_back(folded_.bytes.size());
    }
  }
  Take(folded_.Batch(batch.words, batch.longWords));
}

void RunState::ExpectBytes(std::uint64_t bytes) {
  BeginChunks(bytes);
  // Smaller texts leave the table to grow as it goes: it has little way to go.
  constexpr std::uint64_t kForeseenBytes = std::uint64_t{32} << 20;
  forecast_ = {};
  if (bytes >= kForeseenBytes) forecast_ = {bytes, 0, 0, wordTable_.LongWords(), 0};
}

void RunState::ForeseeLongWords(std::span<const std::string_view> words) {
  LongWordForecast& f = forecast_;
  for (const std::string_view word : words) f.seenBytes += word.size() + 1;
  if (f.firstBytes == 0) {
    if (f.seenBytes >= f.textBytes / 64) {
      f.firstBytes = f.seenBytes;
      f.atFirst = wordTable_.LongWords();
    }
    return;
  }
  if (f.seenBytes < 2 * f.firstBytes) return;
  const std::uint64_t textBytes = std::exchange(f.textBytes, 0);
  // A few long words are not worth it.
  constexpr std::size_t kFewLongWords = 4096;
  const std::size_t seen = wordTable_.LongWords() - f.atStart;
  if (seen < kFewLongWords || f.seenBytes >= textBytes) return;
  // New words come as a power of the text's length (Heaps' law): its exponent from the two
  // looks, between 0 (no new ones) and 1 (as many new ones in every stretch), each joined word
  // being of the second kind.
  const double atFirst = static_cast<double>(std::max<std::size_t>(f.atFirst - f.atStart, 1));
  const double exponent =
      std::clamp(std::log(static_cast<double>(seen) / atFirst) /
                     std::log(static_cast<double>(f.seenBytes) / static_cast<double>(f.firstBytes)),
                 0.0, 1.0);
  const double expected =
      static_cast<double>(seen) *
      std::pow(static_cast<double>(textBytes) / static_cast<double>(f.seenBytes), exponent);
  // Every long word takes more bytes than a slot holds, and a separator.
  const double most = static_cast<double>(textBytes) / (WordTable::kLongestInline + 2);
  wordTable_.ExpectLongWords(f.atStart + static_cast<std::size_t>(std::min(expected, most)));
}

void RunState::BeginChunks(std::uint64_t bytes) {
  chunks_.reset();
  if (textThreads_ < 2 || idSink_ != nullptr || growthStep_ > 0 || !window_.empty()) return;
  std::size_t words = chunkWordsSet_;
  if (words == 0) {
    // Without series lines to write, the thread that cuts the text sets the pace: chunks only
    // add to the cost.
    if (series_ != SeriesKept::InReports || bytes < kChunkedBytes || lagSize_ > kChunkedLag) {
      return;
    }
    words = std::max(kChunkWords, std::size_t{8} * static_cast<std::size_t>(lagSize_));
  }
  ChunkedWindow::Series series;
  if (series_ == SeriesKept::InReports) {
    series.typeLines = &reports_->TypeSeries();
    series.hapaxLines = &reports_->HapaxSeries();
  } else if (series_ == SeriesKept::InMemory) {
    series.typeValues = &typeValues_;
    series.hapaxValues = &hapaxValues_;
  }
  try {
    chunks_ = std::make_unique<ChunkedWindow>(lagSize_, textThreads_, words, series);
  } catch (const std::system_error&) {
    // No thread to be had: this one counts the text.
  }
}

void RunState::EndChunks() {
  if (!chunks_) return;
  ChunkedWindow::Totals totals = chunks_->End();
  chunks_.reset();
  wordCount_ = totals.words;
  tokenTotal_ = totals.trials * static_cast<std::uint64_t>(lagSize_);
  typeSum_ = totals.typeSum;
  hapaxSum_ = totals.hapaxSum;
  typeDist_ = std::move(totals.typeDist);
  hapaxDist_ = std::move(totals.hapaxDist);
}

void RunState::Take(const WordBatch& batch) {
  if (chunks_) return chunks_->Add(batch);
  ids_.resize(batch.words.size());
  wordTable_.Intern(batch.words, batch.hashes.data(), ids_.data(), batch.longWords);
  if (forecast_.textBytes != 0) ForeseeLongWords(batch.words);
  const std::size_t counted = sizeof(std::uint32_t) * wordTable_.size();
  if (h_.size() < counted) {
    h_.Room(counted - h_.size());
    h_.Added(counted - h_.size());
  }
  Enter(ids_);
}

void RunState::AppendFolded(std::string_view word, std::string& out) {
  if (IsAscii(word)) {
    const std::size_t at = out.size();
    out += word;
    FoldAscii(out.data() + at, word.size());
    return;
  }
  units_.clear();
  AppendWordUnits(word, units_);
  const std::u16string_view folded = Fold(units_);
  const std::size_t at = out.size();
  out.resize(at + kMaxWordBytesPerUnit * folded.size());
  out.resize(static_cast<std::size_t>(PutWordBytes(folded, out.data() + at) - out.data()));
}

inline void RunState::NoteTrial(std::uint32_t types, std::uint32_t hapaxes) {
  tokenTotal_ += static_cast<std::uint64_t>(lagSize_);
  typeSum_ += types;
  hapaxSum_ += hapaxes;
  Count(typeDist_, types);
  Count(hapaxDist_, hapaxes);
  switch (series_) {
    case SeriesKept::InReports:
      for (SeriesLines* series : {&reports_->TypeSeries(), &reports_->HapaxSeries()}) {
        const std::uint32_t value = series == &reports_->TypeSeries() ? types : hapaxes;
        series->Filled(PutNumberLine(series->Room(kMaxNumberLineBytes), value));
      }
      break;
    case SeriesKept::InMemory:
      typeValues_.push_back(types);
      hapaxValues_.push_back(hapaxes);
      break;
    case SeriesKept::Not:
      break;
  }
}

void RunState::Enter(std::span<const std::uint32_t> ids) {
  if (idSink_ != nullptr) idSink_->Ids(ids);
  if (growthStep_ > 0) NoteGrowth(ids);
  wordCount_ += ids.size();
  const std::size_t lag = static_cast<std::size_t>(lagSize_);
  std::size_t i = 0;
  // Until the window is full, words only enter.
  for (; i < ids.size() && window_.size() < lag; ++i) {
    window_.push_back(ids[i]);
    const std::uint32_t entered = Counts()[ids[i]]++;
    types_ += entered == 0;
    hapaxes_ = hapaxes_ + (entered == 0) - (entered == 1);
    if (window_.size() == lag) NoteTrial(types_, hapaxes_);
  }
  if (i == ids.size()) return;

  switch (series_) {
    case SeriesKept::InReports:
      return EnterFullWindow<SeriesKept::InReports>(ids.subspan(i));
    case SeriesKept::InMemory:
      return EnterFullWindow<SeriesKept::InMemory>(ids.subspan(i));
    case SeriesKept::Not:
      return EnterFullWindow<SeriesKept::Not>(ids.subspan(i));
  }
}

template <SeriesKept kSeries>
void RunState::EnterFullWindow(std::span<const std::uint32_t> ids) {
  // Each word makes the oldest leave before it is counted, and each position is a trial. The
  // counts live in locals here and the updates have no branches, since whether a count reaches
  // 0 or 1 follows the text, not a pattern. The window has held L words, so the distributions
  // may take their L + 1 places now at no more cost than the words had.
  const std::size_t lag = static_cast<std::size_t>(lagSize_);
  if (typeDist_.size() <= lag) typeDist_.resize(lag + 1);
  if (hapaxDist_.size() <= lag) hapaxDist_.resize(lag + 1);
  std::uint64_t* const typeDist = typeDist_.data();
  std::uint64_t* const hapaxDist = hapaxDist_.data();
  std::uint32_t* const h = Counts();
  std::uint32_t* const ring = window_.data();
  std::size_t oldest = oldest_;
  std::uint32_t types = types_;
  std::uint32_t hapaxes = hapaxes_;
  std::uint64_t typeSum = typeSum_;
  std::uint64_t hapaxSum = hapaxSum_;
  SeriesLines* typeSeries = nullptr;
  SeriesLines* hapaxSeries = nullptr;
  if constexpr (kSeries == SeriesKept::InReports) {
    typeSeries = &reports_->TypeSeries();
    hapaxSeries = &reports_->HapaxSeries();
  }
  std::uint32_t* typeValues = nullptr;
  std::uint32_t* hapaxValues = nullptr;
  if constexpr (kSeries == SeriesKept::InMemory) {
    const std::size_t trials = typeValues_.size();
    typeValues_.resize(trials + ids.size());
    hapaxValues_.resize(trials + ids.size());
    typeValues = typeValues_.data() + trials;
    hapaxValues = hapaxValues_.data() + trials;
  }
  // The counts of the words that enter and leave, fetched a few words ahead.
  constexpr std::size_t kFetchAhead = 8;
  // The series lines go straight into their reports' buffers, a stretch of trials at a time.
  constexpr std::size_t kStretch = 1024;
  char* typeOut = nullptr;
  char* hapaxOut = nullptr;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if constexpr (kSeries == SeriesKept::InReports) {
      if (i % kStretch == 0) {
        if (i > 0) {
          typeSeries->Filled(typeOut);
          hapaxSeries->Filled(hapaxOut);
        }
        typeOut = typeSeries->Room(kStretch * kMaxNumberLineBytes);
        hapaxOut = hapaxSeries->Room(kStretch * kMaxNumberLineBytes);
      }
    }
    if (i + kFetchAhead < ids.size()) {
      __builtin_prefetch(&h[ids[i + kFetchAhead]]);
      std::size_t leaving = oldest + kFetchAhead;
      if (leaving >= lag) leaving %= lag;
      __builtin_prefetch(&h[ring[leaving]]);
    }
    const std::uint32_t left = --h[ring[oldest]];
    types -= left == 0;
    hapaxes = hapaxes + (left == 1) - (left == 0);
    ring[oldest] = ids[i];
    if (++oldest == lag) oldest = 0;
    const std::uint32_t entered = h[ids[i]]++;
    types += entered == 0;
    hapaxes = hapaxes + (entered == 0) - (entered == 1);
    typeSum += types;
    hapaxSum += hapaxes;
    ++typeDist[types];
    ++hapaxDist[hapaxes];
    if constexpr (kSeries == SeriesKept::InReports) {
      typeOut = PutNumberLine(typeOut, types);
      hapaxOut = PutNumberLine(hapaxOut, hapaxes);
    } else if constexpr (kSeries == SeriesKept::InMemory) {
      typeValues[i] = types;
      hapaxValues[i] = hapaxes;
    }
  }
  if (kSeries == SeriesKept::InReports && !ids.empty()) {
    typeSeries->Filled(typeOut);
    hapaxSeries->Filled(hapaxOut);
  }
  oldest_ = oldest;
  types_ = types;
  hapaxes_ = hapaxes;
  typeSum_ = typeSum;
  hapaxSum_ = hapaxSum;
  tokenTotal_ += static_cast<std::uint64_t>(lagSize_) * ids.size();
}

TextSummary RunState::Summary() const {
  const std::uint64_t trials = tokenTotal_ / static_cast<std::uint64_t>(lagSize_);
  TextSummary summary{wordCount_, trials, tokenTotal_, typeSum_, hapaxSum_, std::nullopt};
  // From the distribution (at most L + 1 counts), so that the trials pay nothing for it.
  for (std::size_t types = 0; types < typeDist_.size(); ++types) {
    summary.typeSquareSum += Uint128{typeDist_[types]} * types * types;
  }
  return summary;
}

TextCounts RunState::EndText() {
  EndChunks();
  if (reports_) reports_->TextEnded();
  TextCounts counts{Summary(),
                    std::move(typeDist_),
                    std::move(hapaxDist_),
                    std::move(typeValues_),
                    std::move(hapaxValues_),
                    std::move(growthValues_)};
  DiscardText();
  return counts;
}

void RunState::DiscardText() {
  if (reports_) {
    reports_->TypeSeries().Clear();
    reports_->HapaxSeries().Clear();
    if (reports_->WritesGrowth()) reports_->Growth().Clear();
  }
  growthValues_.clear();
  typeValues_.clear();
  hapaxValues_.clear();
  ResetText();
}

void RunState::ResetText() {
  chunks_.reset();
  // Only the words in the window have a non-zero count; the table keeps its entries.
  for (const std::uint32_t id : window_) Counts()[id] = 0;
  window_.clear();
  oldest_ = 0;
  typeDist_.clear();
  hapaxDist_.clear();
  types_ = hapaxes_ = 0;
  wordCount_ = tokenTotal_ = typeSum_ = hapaxSum_ = 0;
  forecast_ = {};
  // The next text's words are new to it: its number is new (after 2^32 - 1 texts the marks
  // start afresh).
  if (++textNumber_ == 0) {
    std::fill(lastText_.begin(), lastText_.end(), 0);
    textNumber_ = 1;
  }
  textTypes_ = 0;
  untilGrowthLine_ = growthStep_;
}

}  // namespace lexidrift
