#pragma once

// A text's words read back from its file: where every so many words begin (a sparse index of
// byte offsets, its memory bounded whatever the text's size), and any stretch of words decoded
// again from there by the rules the run counts them by (mode, case, code page).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lexidrift/InputSettings.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

struct ReportSet;

/// How a text was read: what decides which words a read-back gives.
struct TextWordRules {
  InputMode mode = InputMode::StandardText;
  bool caseSensitive = true;
  AnsiCodepage ansiCodepage;
};

/// A stretch of a text's words and the text they stand in, as decoded from the file.
struct WordStretch {
  struct Word {
    std::size_t begin = 0;  // units of `text`: where the word stands in it
    std::size_t end = 0;
    std::u16string counted;  // the word as the run counts it (Arabic marks, case folded)
  };
  std::uint64_t first = 0;  // the number of its first word in the text, from 0
  std::u16string text;      // from the first word's start to the last one's end
  std::vector<Word> words;
};

/// The types and hapaxes (words that occur once) among `count` words of `stretch` from its
/// word `from`, compared as the run compares them.
struct WindowCounts {
  std::uint32_t types = 0;
  std::uint32_t hapaxes = 0;
};
WindowCounts CountWindow(const WordStretch& stretch, std::size_t from, std::size_t count);

/// A text file's words: one pass over the file notes where every Stride()-th word begins; a
/// stretch is then read from the nearest noted word before it. A UTF-8 or UTF-16 text of several
/// parts of `bytesAThread` is passed over in parts on as many threads (at most `threads`; 0: the
/// usable cores, at most kMostThreads), which note the same offsets as one pass would. The note
/// grows to at most kMostPositions offsets and then keeps every other one, so that its memory is
/// bounded at any size of text. The file's size and modification time are taken at the pass, and
/// every read afterwards throws RunError when they are no longer those. Code pages that keep a
/// state between characters (ISO-2022, UTF-7...) are read from the start every time.
class TextWords {
 public:
  static constexpr std::uint64_t kFirstStride = 4096;
  static constexpr std::size_t kMostPositions = 16384;
  static constexpr std::size_t kMostUnits = std::size_t{1} << 24;
  static constexpr unsigned kMostThreads = 8;
  static constexpr std::uint64_t kBytesAThread = std::uint64_t{16} << 20;

  /// Reads the file at `path` once. Throws RunError naming the file when it cannot be read,
  /// DecodeError when the code page fails. (Tests give a smaller stride and index.)
  TextWords(std::string path, const TextWordRules& rules, std::uint64_t firstStride = kFirstStride,
            std::size_t mostPositions = kMostPositions, unsigned threads = 0,
            std::uint64_t bytesAThread = kBytesAThread);

  const std::string& Path() const { return path_; }
  const TextWordRules& Rules() const { return rules_; }
  /// Compares words exactly or by case folding from now on: folding moves no word.
  void SetCaseSensitive(bool caseSensitive) { rules_.caseSensitive = caseSensitive; }
  /// The words of the text, as many as the run counts.
  std::uint64_t Words() const { return words_; }
  std::uint64_t Stride() const { return stride_; }
  /// The bytes the index keeps (its offsets).
  std::size_t IndexBytes() const { return positions_.capacity() * sizeof(std::uint64_t); }
  std::uint64_t FileSize() const { return size_; }
  std::int64_t ModifiedSeconds() const { return modifiedSeconds_; }

  /// Words [first, first + count) of the text (fewer at its end), with the text between them.
  /// Throws RunError when the file cannot be read or has changed since the pass, or when the
  /// units read from the noted word before `first` to the stretch's end are more than
  /// kMostUnits (a text of few, very long words).
  WordStretch Read(std::uint64_t first, std::uint64_t count) const;

 private:
  // The pass in parts beginning at `starts` (the first at the text's `start`).
  void PassOverParts(Encoding encoding, std::uint64_t start,
                     const std::vector<std::uint64_t>& starts, std::size_t mostPositions);

  std::string path_;
  TextWordRules rules_;
  std::uint64_t words_ = 0;
  std::uint64_t stride_;
  std::vector<std::uint64_t> positions_;  // the byte offset of words 0, stride, 2 stride...
  bool restartable_ = true;               // a read may begin at any noted word
  std::uint64_t size_ = 0;
  std::int64_t modifiedSeconds_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
};

/// What HoldsWordsOf compares a text with: the reports' L and tokens, and the series' types and
/// hapaxes in the first and the last window and in 62 others evenly between (in every window of
/// a shorter text). Taken from the reports on the thread that reads them, so that a text may be
/// checked on another.
struct CountedWindows {
  std::uint32_t lagSize = 0;
  std::optional<std::uint64_t> tokens;  // nothing: the text had fewer than L words
  std::vector<std::pair<std::uint64_t, WindowCounts>> windows;  // by trial
};
CountedWindows SampleWindows(const ReportSet& reports);

/// True when `words` are the words the reports counted: as many of them, and the windows of
/// `counted` with their types and hapaxes. Throws as TextWords::Read does.
bool HoldsWordsOf(const TextWords& words, const CountedWindows& counted);
bool HoldsWordsOf(const TextWords& words, const ReportSet& reports);

/// The text the reports with the common name `base` were made from, found beside them: a file
/// no newer than their type series whose name, less its last four characters, then "_" and a lag
/// text, is `base`, and whose words by one of the input modes (in their order; exact, then case
/// folded) are the ones they counted (HoldsWordsOf). Nothing when there is none; the files that
/// fail to read are passed over.
std::optional<TextWords> FindTextOf(const std::string& base, const CountedWindows& counted,
                                    const AnsiCodepage& ansi);
std::optional<TextWords> FindTextOf(const ReportSet& reports, const AnsiCodepage& ansi);

}  // namespace lexidrift
