#pragma once

// Unicode default case folding of the words a cutter passes on, so that "The" and "the" are
// one word.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/GrowingBuffer.h"
#include "core/WordSink.h"

namespace lexidrift {

/// Folds batches of words in their word bytes, one batch at a time; what it gives is valid
/// until the next call.
class WordFolding {
 public:
  /// The words of `batch` folded, with their hashes. A long word of ASCII is folded in its own
  /// buffer, which a word table may then take over: it is never copied. Throws DecodeError
  /// when ICU fails.
  WordBatch Fold(const WordBatch& batch);

 private:
  // `word` case-folded, in foldBuffer_.
  std::u16string_view FoldUnits(std::u16string_view word);
  // Appends the word bytes of `word` (word bytes) case-folded to `out`.
  void AppendFolded(std::string_view word, std::string& out);

  std::unique_ptr<char16_t[]> foldBuffer_;  // scratch for case folding
  std::size_t foldCapacity_ = 0;
  std::u16string units_;  // scratch for folding
  // Words made here by folding: their bytes one after the other, then their views and hashes. A
  // word left where it was given has no end in `ends_`.
  std::string bytes_;
  std::vector<std::size_t> ends_;  // in bytes, or kKept
  std::vector<std::string_view> words_;
  std::vector<std::uint64_t> hashes_;
  static constexpr std::size_t kKept = SIZE_MAX;
};

}  // namespace lexidrift
