/*
 * Case-folds the words of a batch and hashes the results. ASCII words are folded byte by byte;
 * others go from word bytes to UTF-16 units, through ICU and back. The buffers are members reused
 * from call to call, so folded words must be used before the next call overwrites them.
 */
#include "core/WordFolding.h"

#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "core/WordBytes.h"
#include "core/WordTable.h"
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
    // Below 'A' the subtraction wraps to a huge unsigned value, so one comparison tests both ends:
    // 'C' gives 2 and gains 32, '[' gives 26 and stays.
    bytes[i] = static_cast<char>(byte + ((static_cast<unsigned>(byte - 'A') < 26u) << 5));
  }
}

}  // namespace

std::u16string_view WordFolding::FoldUnits(std::u16string_view word) {
  // Full case folding maps a character to at most three units and depends on nothing around
  // it, so a long word is folded in pieces that end between characters: ICU's lengths are
  // 32-bit. The buffer grows by doubling and is never cleared.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t length = 0;
  for (std::size_t done = 0; done < word.size();) {
    std::size_t n = std::min(kPiece, word.size() - done);
    // A lead surrogate at the cut is left to the next piece, so that its pair is folded as one
    // character.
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

void WordFolding::AppendFolded(std::string_view word, std::string& out) {
  if (IsAscii(word)) {
    const std::size_t at = out.size();
    out += word;
    FoldAscii(out.data() + at, word.size());
    return;
  }
  units_.clear();
  AppendWordUnits(word, units_);
  const std::u16string_view folded = FoldUnits(units_);
  const std::size_t at = out.size();
  // Grows to the worst case first, then trims to the end that PutWordBytes returns.
  out.resize(at + kMaxWordBytesPerUnit * folded.size());
  out.resize(static_cast<std::size_t>(PutWordBytes(folded, out.data() + at) - out.data()));
}

WordBatch WordFolding::Fold(const WordBatch& batch) {
  // Folding changes the words, and so their hashes.
  bytes_.clear();
  ends_.clear();
  for (const std::string_view word : batch.words) {
    // Address and size together tell whether the word lies in one of the batch's long-word
    // buffers. ASCII folding keeps the length, so such a word can be folded there without a copy.
    const auto own = std::find_if(
        batch.longWords.begin(), batch.longWords.end(), [&](const GrowingBuffer& buffer) {
          return buffer.data() == word.data() && buffer.size() == word.size();
        });
    if (own != batch.longWords.end() && IsAscii(word)) {
      FoldAscii(own->data(), own->size());
      ends_.push_back(kKept);
    } else {
      AppendFolded(word, bytes_);
      ends_.push_back(bytes_.size());
    }
  }
  // The views are made only now, since bytes_ may have moved while it grew. Ends of 3, kKept, 8
  // give bytes 0 to 3, the batch's own word, then bytes 3 to 8.
  words_.clear();
  hashes_.clear();
  for (std::size_t i = 0, start = 0; i < ends_.size(); ++i) {
    if (ends_[i] == kKept) {
      words_.push_back(batch.words[i]);
    } else {
      words_.emplace_back(bytes_.data() + start, ends_[i] - start);
      start = ends_[i];
    }
    hashes_.push_back(WordTable::Hash(words_.back()));
  }
  return {words_, hashes_, batch.longWords};
}

}  // namespace lexidrift
