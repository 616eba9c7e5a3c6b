#pragma once

// Cutting: a text read a piece at a time, decoded and cut into words by its input mode in one
// pass, the words passed on in batches.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/InputFile.h"
#include "core/TextReader.h"
#include "core/WordSink.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

class RunMessages;

/// Reads a text from `source` a piece at a time, decodes it and cuts it into words by `mode`,
/// passing them on in batches of word bytes (WordSink::AddWords). Memory does not grow with the
/// text, only with its longest word. A long text is read and cut on a second thread while this
/// one takes the words (on this one alone when no thread can start, or without `secondThread`).
/// With `messages`, reports the bytes read and stops with RunCancelled when asked to. Throws
/// RunError when reading fails, DecodeError when ICU does.
void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages = nullptr, std::size_t pieceBytes = kPieceBytes,
             bool secondThread = true);

// A text cut in byte ranges, each on a thread of its own: a range begins and ends at places
// where the text may be cut, after a unit that ends a word whatever came before it and that
// leaves nothing for what follows to depend on (CutsAfter). Cutting the ranges one after the
// other gives the words of the whole text, in order.

/// The bytes of a text after its mark, and how they are cut.
struct TextBytes {
  Encoding encoding;
  InputMode mode;
  std::uint64_t begin;  // after the mark
  std::uint64_t end;    // the source's size
};

/// What cuts and counts a whole text in byte ranges, each on a thread of its own (ChunkedWindow).
class RangeCounter {
 public:
  virtual ~RangeCounter() = default;
  /// Cuts and counts `text` of `source` as CutText would cut it. With `messages`, reports the
  /// bytes counted and stops with RunCancelled when asked to.
  virtual void CountRanges(ByteSource& source, const TextBytes& text, RunMessages* messages) = 0;
};

/// Whether a text so encoded may be cut in byte ranges: UTF-8 and UTF-16 may, a code page
/// (which may have shift states or units of several bytes) may not.
bool CutsInRanges(Encoding encoding, const AnsiCodepage& ansi);

/// Whether a text in `mode` may be cut just after `unit`: for word runs any ASCII separator but
/// U+0000, in mode 2 a line feed, in the delimited modes the delimiter.
bool CutsAfter(InputMode mode, char16_t unit);

/// The first place where `text` may be cut after a unit that begins at `from` or later; its
/// end if there is none.
std::uint64_t NextCut(ByteSource& source, const TextBytes& text, std::uint64_t from);

/// Cuts ranges of one text, one after the other, in its buffers, which it keeps.
class RangeCutter {
 public:
  /// Cuts `text` of `source`, passing the words on to `words` (with their hashes or not),
  /// reading `pieceBytes` at a time.
  RangeCutter(ByteSource& source, const TextBytes& text, WordSink& words, bool hashes,
              std::size_t pieceBytes = kPieceBytes);
  RangeCutter(const RangeCutter&) = delete;
  RangeCutter& operator=(const RangeCutter&) = delete;
  ~RangeCutter();

  /// Cuts the range from `begin` to `end`, both places NextCut gives (or the text's begin or
  /// end). A range that ends the text ends it as CutText does. Returns whether the text ended
  /// at a U+0000 in it. A marked UTF-8 text is cut as UTF-8: check it first (IsWellFormed).
  bool Cut(std::uint64_t begin, std::uint64_t end);
  /// Whether the bytes from `begin` to `end` are well-formed UTF-8 (read past U+0000 too).
  bool IsWellFormed(std::uint64_t begin, std::uint64_t end);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace lexidrift
