#include "core/RunState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/TextReader.h"
#include "core/Uint128.h"
#include "core/WordBytes.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

RunState::RunState(std::int32_t lagSize, std::string lagText, bool caseSensitive, SeriesKept series,
                   std::unique_ptr<SeriesOutput> lines)
    : lagSize_(lagSize),
      lagText_(std::move(lagText)),
      caseSensitive_(caseSensitive),
      series_(series),
      window_(static_cast<std::size_t>(lagSize)),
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

void RunState::AddWord(std::u16string_view word) {
  // Makes room for the longest possible result, then cuts the string back to the end that
  // PutWordBytes returns.
  unitBytes_.resize(kMaxWordBytesPerUnit * word.size());
  unitBytes_.resize(
      static_cast<std::size_t>(PutWordBytes(word, unitBytes_.data()) - unitBytes_.data()));
  const std::string_view bytes = unitBytes_;
  const std::uint64_t hash = WordTable::Hash(bytes);
  AddWords({{&bytes, 1}, {&hash, 1}, {}});
}

void RunState::AddWords(const WordBatch& batch) {
  Take(caseSensitive_ ? batch : folding_.Fold(batch));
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
  wordChunks_ = wordsMayChunk_ = false;
  if (textThreads_ < 2 || idSink_ != nullptr || growthStep_ > 0 || window_.Held() != 0) return;
  if (chunkWordsSet_ != 0) return StartChunks(textThreads_, true);
  if (rangeBytesSet_ == 0 && (bytes < kRangedBytes || lagSize_ > kChunkedLag)) return;
  // On fewer cores the series' two writing threads take a share of them that ranges cannot
  // make up for: a text counted beside the thread that cuts it was faster.
  if (rangeBytesSet_ == 0 && series_ == SeriesKept::InReports && textThreads_ < kReportCores) {
    return;
  }
  // Without series lines to write, the thread that cuts a text of a code page sets the pace:
  // chunks of its words only add to the cost.
  wordsMayChunk_ = rangeBytesSet_ == 0 && series_ == SeriesKept::InReports &&
                   bytes >= kChunkedBytes && textThreads_ >= kWordChunkThreads;
  // Series lines go to their reports on two threads more (the report writer's), which need cores of
  // their own once there are enough.
  const bool writers = series_ == SeriesKept::InReports && textThreads_ >= kWriterCores;
  StartChunks(writers ? textThreads_ - 2 : textThreads_, false);
}

void RunState::NoRanges() {
  if (!chunks_ || wordChunks_) return;
  chunks_.reset();
  if (wordsMayChunk_) StartChunks(textThreads_ - 2, true);
}

void RunState::StartChunks(unsigned threads, bool words) {
  const auto lag = static_cast<std::size_t>(lagSize_);
  ChunkedWindow::Sizes sizes{chunkWordsSet_, rangeBytesSet_};
  if (sizes.words == 0) sizes.words = std::max(kChunkWords, 8 * lag);
  if (sizes.bytes == 0) sizes.bytes = std::max(kRangeBytes, 64 * lag);
  ChunkedWindow::Series series;
  if (series_ == SeriesKept::InReports) {
    series.typeLines = &reports_->TypeSeries();
    series.hapaxLines = &reports_->HapaxSeries();
  } else if (series_ == SeriesKept::InMemory) {
    series.typeValues = &typeValues_;
    series.hapaxValues = &hapaxValues_;
  }
  try {
    chunks_ = std::make_unique<ChunkedWindow>(lagSize_, caseSensitive_, threads, sizes, series);
    wordChunks_ = words;
  } catch (const std::system_error&) {
    // No thread to be had: this one counts the text.
  }
}

void RunState::EndChunks() {
  if (!chunks_) return;
  ChunkedWindow::Totals totals = chunks_->End();
  chunks_.reset();
  wordCount_ = totals.words;
  window_.trials = totals.trials;
  window_.typeSum = totals.typeSum;
  window_.hapaxSum = totals.hapaxSum;
  window_.typeDist = std::move(totals.typeDist);
  window_.hapaxDist = std::move(totals.hapaxDist);
}

void RunState::Take(const WordBatch& batch) {
  if (chunks_) {
    if (wordChunks_) return chunks_->Add(batch);
    chunks_.reset();  // words given here, not cut in ranges: this thread counts them
  }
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

void RunState::Enter(std::span<const std::uint32_t> ids) {
  if (idSink_ != nullptr) idSink_->Ids(ids);
  if (growthStep_ > 0) NoteGrowth(ids);
  wordCount_ += ids.size();
  switch (series_) {
    case SeriesKept::InReports: {
      TrialLines<SeriesLines> lines{reports_->TypeSeries(), reports_->HapaxSeries()};
      return window_.Enter(ids, Counts(), lines);
    }
    case SeriesKept::InMemory: {
      TrialValues values(typeValues_, hapaxValues_);
      return window_.Enter(ids, Counts(), values);
    }
    case SeriesKept::Not: {
      NoTrials none;
      return window_.Enter(ids, Counts(), none);
    }
  }
}

TextSummary RunState::Summary() const {
  const std::uint64_t trials = window_.trials;
  TextSummary summary{wordCount_,      trials,           TokenTotal(),
                      window_.typeSum, window_.hapaxSum, std::nullopt};
  // From the distribution (at most L + 1 counts), so that the trials pay nothing for it.
  const std::vector<std::uint64_t>& typeDist = window_.typeDist;
  for (std::size_t types = 0; types < typeDist.size(); ++types) {
    summary.typeSquareSum += Uint128{typeDist[types]} * types * types;
  }
  return summary;
}

TextCounts RunState::EndText() {
  EndChunks();
  if (reports_) reports_->TextEnded();
  TextCounts counts{Summary(),
                    std::move(window_.typeDist),
                    std::move(window_.hapaxDist),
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
  window_.Clear(Counts());
  wordCount_ = 0;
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
