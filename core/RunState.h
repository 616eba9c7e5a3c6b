#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "core/ChunkedWindow.h"
#include "core/GrowingBuffer.h"
#include "core/ReportNameStates.h"
#include "core/SeriesLines.h"
#include "core/SlidingWindow.h"
#include "core/WordFolding.h"
#include "core/WordSink.h"
#include "core/WordTable.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

class ReadyReports;

/// What one text's window counts came to, handed over at its end when no report is written.
struct TextCounts {
  TextSummary summary;
  // How many trials had each number of types (hapaxes), by that number, up to the highest seen.
  std::vector<std::uint64_t> typeDistribution;
  std::vector<std::uint64_t> hapaxDistribution;
  // Each trial's types and hapaxes, with SeriesKept::InMemory only.
  std::vector<std::uint32_t> typeSeries;
  std::vector<std::uint32_t> hapaxSeries;
  // The types after every K-th token, with a growth step K (RunState::SetGrowthStep).
  std::vector<std::uint32_t> growth;
};

/// Where the series of each text go while it is read.
enum class SeriesKept {
  InReports,  // as report lines (a SeriesOutput: TextReports, which FinishText makes ready)
  InMemory,   // as numbers, which EndText hands over (4 bytes a trial each)
  Not,        // nowhere: the sums and distributions are all that is counted
};

/// The sliding-window statistics of one processing run. Words enter one at a time; every
/// position where the window holds L words is a trial, which notes the window's types (distinct
/// words) and hapaxes (words that occur once). Nothing is ever recounted: each word costs one
/// table lookup and a few counter updates. Memory does not grow with the text: the series go
/// to temporary files as the trials come, and the distributions are counts.
///
/// The counting needs nothing of the report writer. What writes reports (the constructor that
/// makes a state's TextReports, BeginReports, FinishText, ReportsUnder) is defined with the
/// writer, in RunStateReports.cpp (lexidrift_core, not the engine's library).
class RunState : public WordSink {
 public:
  /// `lagSize` must be at least 1. With `caseSensitive` false, words compare by Unicode
  /// default case folding, so "The" and "the" are one word.
  /// `series` says where each text's series go; with InReports, their lines go into `lines`,
  /// which must then be given, and its texts end with EndText (only the TextReports of the
  /// constructor below are written by BeginReports and FinishText).
  RunState(std::int32_t lagSize, std::string lagText, bool caseSensitive, SeriesKept series,
           std::unique_ptr<SeriesOutput> lines);
  /// With the report writer: InReports writes reports (TextReports).
  RunState(std::int32_t lagSize, std::string lagText, bool caseSensitive = true,
           SeriesKept series = SeriesKept::InReports);
  ~RunState() override;

  /// Begins a text whose reports will be named `base` and a suffix each (ReportBase, or a name
  /// under another folder), `states` being what is known of those names already (or nullptr):
  /// its series are kept beside their reports while it is read. Without it they wait in memory,
  /// or in the system's temp folder.
  void BeginReports(const std::string& base, const ReportNameStates* states);

  /// Takes the next word of the current text, given by its units (the cutter gives batches).
  void AddWord(std::u16string_view word) override;
  /// Takes several words at once; the same as AddWord on each, only faster. Takes over the
  /// buffers of long words that are new to the run.
  void AddWords(const WordBatch& batch) override;
  /// A text of many bytes has its long words foreseen (ForeseeLongWords).
  void ExpectBytes(std::uint64_t bytes) override;
  /// A text counted in chunks of its words has them hashed where they are counted.
  bool WantsHashes() const override { return !(chunks_ && wordChunks_); }
  /// A text counted in byte ranges (SetTextThreads) is cut where it is counted.
  RangeCounter* Ranges() override { return wordChunks_ ? nullptr : chunks_.get(); }
  void NoRanges() override;

  /// Writes the four reports of the text just read, next to `path` (the input path as listed),
  /// and makes ready for the next text. Throws RunError when a report cannot be written; the
  /// reports written before it stay, the others are as they were.
  TextSummary FinishText(const std::string& path);
  /// Ends the text just read, its reports named `base` and a suffix each made ready to be put in
  /// place in `ready`, and makes ready for the next text. With `messages`, throws RunCancelled
  /// when the run is cancelled while the distributions are made; nothing of the text is then
  /// in place.
  TextSummary FinishText(const std::string& base, ReadyReports& ready,
                         RunMessages* messages = nullptr);

  /// Ends the text just read without writing anything and makes ready for the next text
  /// (a state whose series are not InReports ends its texts here; a SeriesOutput of the caller's
  /// is told, TextEnded, before its lines are cleared).
  TextCounts EndText();

  /// Forgets the text being read, as if it had not begun (after a failure in its midst); the
  /// id sink is not told.
  void DiscardText();

  /// Passes every word id on to `sink` too (nothing to detach it). For measures beyond the
  /// window's.
  void SetIdSink(WordIdSink* sink) { idSink_ = sink; }
  /// From the next text on, notes the vocabulary growth curve too: the types of the text so far
  /// after every `step`-th token (0: none), as a report (the fifth, ReportKind::Growth) or in
  /// memory (TextCounts::growth) as the series go. Costs one lookup a token.
  void SetGrowthStep(std::uint64_t step);
  /// Reports go under the folder `folder` (--reports), not next to their inputs: the folders
  /// they go into are made where they are missing, and nothing under `folder` is written
  /// through. Empty: next to the inputs.
  void ReportsUnder(const std::string& folder);

  /// The current text's figures so far (of a text counted in chunks: once it has ended).
  TextSummary Summary() const;

  /// A text may take up to `threads` cores, when no id sink and no growth curve need one word
  /// table for the whole text (ChunkedWindow): a text of UTF-8 or UTF-16 of at least
  /// kRangedBytes bytes (ExpectBytes) is cut and counted in byte ranges on `threads` threads
  /// (with reports from kReportCores on, and less two from kWriterCores on);
  /// a text of a code page of at least kChunkedBytes, when its series go into reports and
  /// `threads` is at least kWordChunkThreads, is counted in chunks of the words this thread is
  /// given on `threads` - 2 threads (one cuts, one joins). 0 or 1: never. The reports and
  /// figures are the same either way.
  void SetTextThreads(unsigned threads) { textThreads_ = threads; }
  /// From the next text on, chunks of `words` words of any text, on all the threads (0: as the
  /// text's size and L decide). For checks of chunk boundaries.
  void SetChunkWords(std::size_t words) { chunkWordsSet_ = words; }
  /// From the next text on, ranges of at least `bytes` bytes of any text that may be cut so
  /// (0: as the text's size and L decide). For checks of range boundaries.
  void SetRangeBytes(std::size_t bytes) { rangeBytesSet_ = bytes; }
  /// Below this many bytes a text is counted on the thread that gives its words (or two).
  static constexpr std::uint64_t kRangedBytes = std::uint64_t{4} << 20;
  static constexpr std::uint64_t kChunkedBytes = std::uint64_t{16} << 20;
  static constexpr unsigned kWordChunkThreads = 8;
  /// A text whose series go into reports is cut in ranges from kReportCores cores on, and from
  /// kWriterCores on leaves two of them to their writing.
  static constexpr unsigned kReportCores = 4;
  static constexpr unsigned kWriterCores = 6;
  /// A range's bytes (or 64 a word of L where that is more), and the words of a chunk (or 8 x L)
  /// after its lead-in of L - 1 words; with a lag size above kChunkedLag, lead-ins would cost
  /// too much: no chunks.
  static constexpr std::size_t kRangeBytes = std::size_t{1} << 20;
  static constexpr std::size_t kChunkWords = std::size_t{1} << 14;
  static constexpr std::int32_t kChunkedLag = 1 << 15;

 private:
  // Moves the window on by the words with these ids.
  void Enter(std::span<const std::uint32_t> ids);
  void ResetText();
  // Whether the text about to come is counted in chunks; if so, starts them.
  void BeginChunks(std::uint64_t bytes);
  // Starts the chunks of the text about to come, as ranges or as words.
  void StartChunks(unsigned threads, bool words);
  // Joins the chunks of the text just read into the text's counts and series.
  void EndChunks();
  // Looks the words up and moves the window on by them.
  void Take(const WordBatch& batch);
  // Once the first 1/64 and 1/32 of a large text are read, makes room in the word table for
  // as many long words as the text will bring at the pace they came, so that the table does
  // not grow all the way up (in the delimited modes most words that join two across a line break
  // are new: millions in a large text).
  void ForeseeLongWords(std::span<const std::string_view> words);

  const std::int32_t lagSize_;
  const std::string lagText_;
  const bool caseSensitive_;
  const SeriesKept series_;

  WordIdSink* idSink_ = nullptr;
  WordTable wordTable_;
  // By word id: occurrences in the window, 4 bytes each. Grown by remapping, so that growing
  // copies nothing and the new counts are the system's fresh zeros.
  GrowingBuffer h_;
  std::uint32_t* Counts() { return reinterpret_cast<std::uint32_t*>(h_.data()); }
  std::uint64_t TokenTotal() const { return window_.trials * static_cast<std::uint64_t>(lagSize_); }
  SlidingWindow window_;
  std::vector<std::uint32_t> ids_;  // scratch for a batch's ids
  std::string unitBytes_;           // the word bytes of a word given by its units
  WordFolding folding_;
  struct LongWordForecast {
    std::uint64_t textBytes = 0;   // the text's size; 0 when there is nothing (more) to foresee
    std::uint64_t seenBytes = 0;   // its words' bytes so far, with a separator each
    std::uint64_t firstBytes = 0;  // those at the first look, 0 before it
    std::size_t atStart = 0;       // the table's long words when the text began
    std::size_t atFirst = 0;       // and at the first look
  } forecast_;

  std::uint64_t wordCount_ = 0;
  // The current text's series, as report lines (InReports) or as numbers (InMemory).
  std::unique_ptr<SeriesOutput> reports_;
  std::vector<std::uint32_t> typeValues_;
  std::vector<std::uint32_t> hapaxValues_;
  // The growth curve: by word id, the number of the last text that had the word; the text's
  // number, its types and tokens so far.
  void NoteGrowth(std::span<const std::uint32_t> ids);
  std::uint64_t growthStep_ = 0;
  std::vector<std::uint32_t> lastText_;
  std::uint32_t textNumber_ = 1;
  std::uint32_t textTypes_ = 0;
  std::uint64_t untilGrowthLine_ = 0;  // tokens until the next line
  std::vector<std::uint32_t> growthValues_;
  // The text being counted in chunks, if it is.
  unsigned textThreads_ = 1;
  std::size_t chunkWordsSet_ = 0;
  std::size_t rangeBytesSet_ = 0;
  std::unique_ptr<ChunkedWindow> chunks_;
  bool wordChunks_ = false;     // chunks_ takes the words given here
  bool wordsMayChunk_ = false;  // a text not cut in ranges may be counted in chunks of words
};

}  // namespace lexidrift
