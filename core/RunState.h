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
  /// A text counted in chunks has its words hashed where they are counted.
  bool WantsHashes() const override { return !chunks_; }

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

  /// A text of at least kChunkedBytes bytes (ExpectBytes) whose series go into reports may be
  /// counted on up to `threads` threads besides the one that gives its words, in chunks
  /// (ChunkedWindow), when no id sink and no growth curve need one table for the whole text.
  /// 0 or 1: never. The reports and figures are the same either way.
  void SetTextThreads(unsigned threads) { textThreads_ = threads; }
  /// From the next text on, chunks of `words` words and texts of any size (0: as the text's
  /// size and L decide). For checks of chunk boundaries.
  void SetChunkWords(std::size_t words) { chunkWordsSet_ = words; }
  /// Below this many bytes a text is counted on the thread that gives its words.
  static constexpr std::uint64_t kChunkedBytes = std::uint64_t{16} << 20;
  /// Words of a chunk (after its lead-in of L - 1 words) as the text's size decides; with a lag
  /// size above kChunkedLag, lead-ins would cost too much: no chunks.
  static constexpr std::size_t kChunkWords = std::size_t{1} << 14;
  static constexpr std::int32_t kChunkedLag = 1 << 15;

 private:
  // Moves the window on by the words with these ids.
  void Enter(std::span<const std::uint32_t> ids);
  template <SeriesKept kSeries>
  void EnterFullWindow(std::span<const std::uint32_t> ids);
  void NoteTrial(std::uint32_t types, std::uint32_t hapaxes);
  void ResetText();
  // Whether the text about to come is counted in chunks; if so, starts them.
  void BeginChunks(std::uint64_t bytes);
  // Joins the chunks of the text just read into the text's counts and series.
  void EndChunks();
  // Looks the words up and moves the window on by them.
  void Take(const WordBatch& batch);
  // Once the first 1/64 and 1/32 of a large text are read, makes room in the word table for
  // as many long words as the text will bring at the pace they came, so that the table does
  // not grow all the way up (in the delimited modes most words that join two across a line break
  // are new: millions in a large text).
  void ForeseeLongWords(std::span<const std::string_view> words);
  // `word` case-folded, in foldBuffer_.
  std::u16string_view Fold(std::u16string_view word);
  // Appends the word bytes of `word` (word bytes) case-folded to `out`.
  void AppendFolded(std::string_view word, std::string& out);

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
  std::vector<std::uint32_t> window_;       // word ids; a ring once it holds L
  std::size_t oldest_ = 0;                  // where the ring's oldest id is
  std::unique_ptr<char16_t[]> foldBuffer_;  // scratch for case folding
  std::size_t foldCapacity_ = 0;
  std::vector<std::uint32_t> ids_;  // scratch for a batch's ids
  std::string unitBytes_;           // the word bytes of a word given by its units
  // Words made here by folding: their bytes one after the other, then their views and hashes. A
  // word left where it was given has no end in `ends`.
  struct MadeWords {
    std::string bytes;
    std::vector<std::size_t> ends;  // in bytes, or kKept
    std::vector<std::string_view> words;
    std::vector<std::uint64_t> hashes;
    static constexpr std::size_t kKept = SIZE_MAX;
    void Clear();
    // The words, those kept taken from `given`, with the long words' buffers.
    WordBatch Batch(std::span<const std::string_view> given, std::span<GrowingBuffer> longWords);
  };
  MadeWords folded_;
  struct LongWordForecast {
    std::uint64_t textBytes = 0;   // the text's size; 0 when there is nothing (more) to foresee
    std::uint64_t seenBytes = 0;   // its words' bytes so far, with a separator each
    std::uint64_t firstBytes = 0;  // those at the first look, 0 before it
    std::size_t atStart = 0;       // the table's long words when the text began
    std::size_t atFirst = 0;       // and at the first look
  } forecast_;
  std::u16string units_;  // scratch for folding

  std::uint32_t types_ = 0;
  std::uint32_t hapaxes_ = 0;
  std::uint64_t wordCount_ = 0;
  std::uint64_t tokenTotal_ = 0;
  std::uint64_t typeSum_ = 0;
  std::uint64_t hapaxSum_ = 0;
  // Distributions grow to the highest count seen; the rest, up to L, are zeros.
  std::vector<std::uint64_t> typeDist_;
  std::vector<std::uint64_t> hapaxDist_;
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
  std::unique_ptr<ChunkedWindow> chunks_;
};

}  // namespace lexidrift
