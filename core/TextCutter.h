#pragma once

// Cutting: a text read a piece at a time, decoded and cut into words by its input mode in one
// pass, the words passed on in batches.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/GrowingBuffer.h"
#include "core/InputFile.h"
#include "core/TextReader.h"
#include "core/TextRules.h"
#include "core/WordBytes.h"

namespace lexidrift {

class RunMessages;

/// Words in their word bytes (WordBytes.h), as the run's cutter passes them on.
struct WordBatch {
  std::span<const std::string_view> words;
  std::span<const std::uint64_t> hashes;  // WordTable::Hash of each word
  /// The buffers of the words too long for the cutter's own, each holding one of `words`
  /// whole; the receiver may take them over (or change their bytes) instead of copying.
  std::span<GrowingBuffer> longWords;
};

/// Receives the words of a text, in order. A view is valid only during the call.
class WordSink {
 public:
  virtual ~WordSink() = default;
  virtual void AddWord(std::u16string_view word) = 0;
  /// Told before a text's words come: how many bytes the text has (ByteSource::Size), so that
  /// memory may be made ready for them. Only a hint.
  virtual void ExpectBytes(std::uint64_t bytes) { static_cast<void>(bytes); }
  /// Takes several words at once, in order; the same as AddWord on each.
  virtual void AddWords(const WordBatch& batch) {
    for (const std::string_view word : batch.words) AddWord(WordUnits(word));
  }
};

/// Reads a text from `source` a piece at a time, decodes it and cuts it into words by `mode`,
/// passing them on in batches of word bytes (WordSink::AddWords). Memory does not grow with the
/// text, only with its longest word. A long text is read and cut on a second thread while this
/// one takes the words (on this one alone when no thread can start). With `messages`, reports the
/// bytes read and stops with RunCancelled when asked to. Throws RunError when reading fails,
/// DecodeError when ICU does.
void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages = nullptr, std::size_t pieceBytes = kPieceBytes);

}  // namespace lexidrift
