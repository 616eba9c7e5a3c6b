#include "lexidrift/TextWords.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "core/InputFile.h"
#include "core/TextReader.h"
#include "core/platform/Platform.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/ReportSet.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/UsableCores.h"

namespace lexidrift {

namespace {

constexpr std::size_t kPassPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 16;
constexpr std::size_t kIcuUnits = std::size_t{1} << 14;

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

[[noreturn]] void ThrowIcuError(const std::string& codepage, UErrorCode status) {
  throw DecodeError("The code page " + codepage + " failed (" + u_errorName(status) + ")");
}

Converter OpenConverter(const std::string& codepage) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(codepage.c_str(), &status));
  if (U_FAILURE(status)) ThrowIcuError(codepage, status);
  return converter;
}

// Code pages whose characters read the same wherever a read begins: no shift state.
bool IsStateless(const std::string& codepage) {
  const Converter converter = OpenConverter(codepage);
  switch (ucnv_getType(converter.get())) {
    case UCNV_ISO_2022:
    case UCNV_HZ:
    case UCNV_UTF7:
    case UCNV_IMAP_MAILBOX:
    case UCNV_SCSU:
    case UCNV_BOCU1:
    case UCNV_EBCDIC_STATEFUL:
    case UCNV_LMBCS_1:
      return false;
    default:
      return true;
  }
}

// The decoded units of a text from byte `start` on, each with the offset of the first byte of
// its character, passed to `take(unit, offset)` until it returns false, the text ends at
// U+0000 or the bytes end. Returns the offset where the text ended.
class UnitStream {
 public:
  UnitStream(ByteSource& source, Encoding encoding, const AnsiCodepage& ansi, std::size_t piece)
      : source_(source), encoding_(encoding), ansi_(ansi), piece_(piece) {}

  template <class Take>
  std::uint64_t Run(std::uint64_t start, Take take) {
    switch (encoding_) {
      case Encoding::Utf16Le:
      case Encoding::Utf16Be:
        return Utf16(start, take);
      case Encoding::Utf8Marked:
        return Utf8(start, take);
      case Encoding::Unmarked:
        return ansi_.IsUtf8() ? Utf8(start, take) : Icu(start, take);
    }
    return start;
  }

 private:
  // Reads the bytes at `offset` into `buffer`, `kept` bytes of the last read first; returns the
  // bytes now held.
  std::size_t Fill(std::uint64_t offset, std::vector<char>& buffer) {
    buffer.resize(piece_);
    return source_.ReadAt(offset, buffer.data(), piece_);
  }

  template <class Take>
  std::uint64_t Utf16(std::uint64_t offset, Take& take) {
    const bool big = encoding_ == Encoding::Utf16Be;
    std::vector<char> buffer;
    for (;;) {
      const std::size_t got = Fill(offset, buffer) & ~std::size_t{1};
      if (got == 0) return offset;
      const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
      for (std::size_t i = 0; i < got; i += 2, offset += 2) {
        const auto unit = big ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                              : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
        if (unit == kEndOfText || !take(unit, offset)) return offset;
      }
    }
  }

  template <class Take>
  std::uint64_t Utf8(std::uint64_t offset, Take& take) {
    std::vector<char> buffer;
    for (;;) {
      const std::size_t got = Fill(offset, buffer);
      if (got == 0) return offset;
      const bool last = got < piece_;
      const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
      std::size_t i = 0;
      while (i < got) {
        const Utf8Sequence sequence = ReadUtf8(bytes + i, bytes + got);
        if (sequence.cut && !last) break;  // read again from its start
        const char32_t c = sequence.codePoint;
        if (c == kEndOfText) return offset + i;
        if (c < 0x10000) {
          if (!take(static_cast<char16_t>(c), offset + i)) return offset + i;
        } else if (!take(static_cast<char16_t>(0xD7C0 + (c >> 10)), offset + i) ||
                   !take(static_cast<char16_t>(0xDC00 | (c & 0x3FF)), offset + i)) {
          return offset + i;
        }
        i += sequence.length;
      }
      offset += i;
      if (last && i == got) return offset;
    }
  }

  template <class Take>
  std::uint64_t Icu(std::uint64_t offset, Take& take) {
    const Converter converter = OpenConverter(ansi_.Name());
    std::vector<char> buffer;
    std::vector<UChar> units(kIcuUnits);
    std::vector<int32_t> offsets(kIcuUnits);
    for (;;) {
      const std::size_t got = Fill(offset, buffer);
      const bool last = got < piece_;
      const char* source = buffer.data();
      const char* const end = source + got;
      for (;;) {
        // The bytes the converter holds of a character begun before: its units give -1.
        UErrorCode status = U_ZERO_ERROR;
        const std::uint64_t at = offset + static_cast<std::uint64_t>(source - buffer.data());
        const std::int32_t pending = ucnv_toUCountPending(converter.get(), &status);
        status = U_ZERO_ERROR;
        UChar* target = units.data();
        ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, end,
                       offsets.data(), last, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
          ThrowIcuError(ansi_.Name(), status);
        }
        const auto made = static_cast<std::size_t>(target - units.data());
        for (std::size_t k = 0; k < made; ++k) {
          const std::uint64_t unitAt = offsets[k] < 0
                                           ? at - static_cast<std::uint64_t>(std::max(pending, 0))
                                           : at + static_cast<std::uint64_t>(offsets[k]);
          if (units[k] == kEndOfText || !take(units[k], unitAt)) return unitAt;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
      }
      offset += got;
      if (last) return offset;
    }
  }

  ByteSource& source_;
  Encoding encoding_;
  const AnsiCodepage& ansi_;
  std::size_t piece_;
};

// Cuts a stream of units into words by the input mode, as the run's cutter does: `word(begin,
// end)` gets each word's first unit and the unit after it (the number of each in the stream and
// the byte offset of its character). The word as counted is in Counted() during the call when
// the cutter keeps it.
class WordCutter {
 public:
  struct Place {
    std::uint64_t unit = 0;
    std::uint64_t byte = 0;
  };

  WordCutter(InputMode mode, bool keep) : mode_(mode), keep_(keep), delimiter_(Delimiter(mode)) {}

  /// Begins at a word that is not the text's first: after a delimiter, or a line break.
  void AfterWord() {
    sinceBreak_ = mode_ == InputMode::SpaceDelimited || mode_ == InputMode::TabDelimited;
  }

  const std::u16string& Counted() const { return counted_; }

  template <class Word>
  void Unit(char16_t unit, Place at, Word& word) {
    if (beginPending_) {
      begin_ = at;
      beginPending_ = false;
    }
    switch (mode_) {
      case InputMode::StandardText:
      case InputMode::ArabicText:
        return Run(unit, at, word);
      case InputMode::WordPerLine:
        return Line(unit, at, word);
      case InputMode::SpaceDelimited:
      case InputMode::TabDelimited:
        return Delimited(unit, at, word);
    }
  }

  template <class Word>
  void End(Place at, Word& word) {
    if (beginPending_) begin_ = at;
    switch (mode_) {
      case InputMode::StandardText:
      case InputMode::ArabicText:
        if (inWord_ && length_ > 0) word(begin_, at);
        break;
      case InputMode::WordPerLine:
        if (at.unit > begin_.unit) word(begin_, at);
        break;
      case InputMode::SpaceDelimited:
      case InputMode::TabDelimited:
        if (sinceBreak_) Append(u'\r'), Append(u'\n');
        if (length_ > 0) word(begin_, at);
        break;
    }
  }

 private:
  void Append(char16_t unit) {
    ++length_;
    if (keep_) counted_ += unit;
  }
  void Clear() {
    length_ = 0;
    counted_.clear();
  }
  template <class Word>
  void Emit(Place at, Word& word) {
    word(begin_, at);
    Clear();
    beginPending_ = true;
  }

  template <class Word>
  void Run(char16_t unit, Place at, Word& word) {
    if (IsWordChar(unit)) {
      if (!inWord_) {
        inWord_ = true;
        begin_ = at;
        Clear();
      }
      const char16_t kept = mode_ == InputMode::ArabicText ? FoldArabic(unit) : unit;
      if (kept != u'\0') Append(kept);
    } else if (inWord_) {
      inWord_ = false;
      if (length_ > 0) word(begin_, at);
      Clear();
    }
  }

  template <class Word>
  void Line(char16_t unit, Place at, Word& word) {
    if (unit == u'\n' && afterCr_) {
      afterCr_ = false;
      beginPending_ = true;
      return;
    }
    afterCr_ = unit == u'\r';
    if (IsLineBreak(unit)) return Emit(at, word);
    Append(unit);
  }

  template <class Word>
  void Delimited(char16_t unit, Place at, Word& word) {
    if (unit == u'\n' && afterCr_) {
      afterCr_ = false;
      return;
    }
    afterCr_ = unit == u'\r';
    if (IsLineBreak(unit)) {
      Append(u'\r');
      Append(u'\n');
      sinceBreak_ = false;
      return;
    }
    sinceBreak_ = true;
    if (unit == delimiter_) return Emit(at, word);
    Append(unit);
  }

  const InputMode mode_;
  const bool keep_;
  const char16_t delimiter_;
  Place begin_;
  bool beginPending_ = true;
  bool inWord_ = false;
  bool afterCr_ = false;
  bool sinceBreak_ = false;  // units since the last line break (the delimited modes)
  std::uint64_t length_ = 0;
  std::u16string counted_;
};

std::u16string FoldCase(const std::u16string& word) {
  std::u16string folded(3 * word.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), word.data(),
                    static_cast<int32_t>(word.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) {
    throw DecodeError(std::string("Case folding failed (") + u_errorName(status) + ")");
  }
  folded.resize(static_cast<std::size_t>(length));
  return folded;
}

// The encoding of the text in `file` and where its units begin.
Encoding EncodingOf(InputFile& file, std::uint64_t& start) {
  char first[kLongestMark] = {};
  const std::size_t got = file.ReadAt(0, first, kLongestMark);
  std::size_t mark = 0;
  const Encoding encoding = DetectEncoding({first, got}, mark);
  start = mark;
  return encoding;
}

// Where a text's parts begin for `parts` threads (fewer when the places sought are not found):
// the first at `start`, the others near equal shares of the bytes up to `size`, each at a unit
// where the cutter is as it is after a word: in the standard and Arabic modes at a character
// below U+0080 other than a letter (it ends any word before it); in the others just after a
// line feed (mode 2) or the delimiter (modes 3 and 4). Below U+0080 a UTF-8 byte is always its
// own character, whatever the bytes before it.
std::vector<std::uint64_t> PartStarts(ByteSource& file, Encoding encoding, InputMode mode,
                                      std::uint64_t start, std::uint64_t size,
                                      std::uint64_t parts) {
  constexpr std::size_t kSought = std::size_t{1} << 16;  // bytes looked at for each
  const bool wide = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
  const bool big = encoding == Encoding::Utf16Be;
  const bool before = mode == InputMode::StandardText || mode == InputMode::ArabicText;
  const char16_t after = mode == InputMode::WordPerLine ? u'\n' : Delimiter(mode);
  std::vector<std::uint64_t> starts{start};
  std::vector<char> buffer(kSought);
  for (std::uint64_t k = 1; k < parts; ++k) {
    std::uint64_t at = start + (size - start) / parts * k;
    if (wide) at -= (at - start) % 2;
    if (at <= starts.back()) continue;
    const std::size_t got = file.ReadAt(at, buffer.data(), kSought);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    const std::size_t step = wide ? 2 : 1;
    for (std::size_t i = 0; i + step <= got; i += step) {
      const unsigned unit = !wide ? bytes[i]
                            : big ? unsigned(bytes[i] << 8 | bytes[i + 1])
                                  : unsigned(bytes[i + 1] << 8 | bytes[i]);
      if (unit >= 0x80) continue;
      if (before ? !IsAsciiLetter(unit) : unit == after) {
        const std::uint64_t found = at + i + (before ? 0 : step);
        if (found < size) starts.push_back(found);
        break;
      }
    }
  }
  return starts;
}

// A pass over a text's units from byte `from` to byte `to` (or its end): its words, and where
// every `stride`-th of them begins, the stride doubling when `most` are noted. `first`: `from` is
// the text's start; else a part begins there (PartStarts).
struct PartWords {
  std::uint64_t words = 0;
  std::uint64_t stride = 1;
  std::vector<std::uint64_t> positions;
  bool ended = false;  // the text ended in it: at U+0000 or at the file's end
};

// PassOver for UTF-8 in the standard and Arabic modes, straight from the bytes: a word is
// numbered at its first character that adds to it (as the cutter counts only words that have
// one), and runs of ASCII bytes are taken without a branch a byte but where a noted word begins.
PartWords PassOverUtf8Words(ByteSource& file, InputMode mode, std::uint64_t from,
                            std::optional<std::uint64_t> to, std::uint64_t stride,
                            std::size_t most) {
  static constexpr auto kLetters = [] {
    std::array<std::uint8_t, 128> letters{};
    for (unsigned b = 0; b < 128; ++b) letters[b] = IsAsciiLetter(b) ? 1 : 0;
    return letters;
  }();
  const bool arabic = mode == InputMode::ArabicText;
  PartWords part;
  part.stride = stride;
  std::uint64_t words = 0;
  std::uint64_t noted = 0;  // the number of the next word to note: a multiple of the stride
  const auto note = [&](std::uint64_t begin) {
    if (part.positions.size() == most) {
      // Every other offset: the stride doubles, the memory stays.
      for (std::size_t i = 0; 2 * i < part.positions.size(); ++i) {
        part.positions[i] = part.positions[2 * i];
      }
      part.positions.resize(part.positions.size() / 2);
      part.stride *= 2;
    }
    if (noted % part.stride == 0) {
      part.positions.push_back(begin);
      noted += part.stride;
    } else {
      noted += part.stride / 2;  // the stride before, which this word is a multiple of
    }
  };
  std::uint32_t inWord = 0;  // 1 within a word
  bool counted = true;       // the word has a character that adds to it (is numbered)
  std::uint64_t begin = 0;   // where the word began
  std::vector<char> buffer(kPassPieceBytes);
  std::uint64_t offset = from;
  for (;;) {
    // Whole pieces, so that a sequence is read with the bytes after it; the part's own up to
    // `to` (where a character below U+0080 stands, which ends any sequence before it).
    const std::size_t got = file.ReadAt(offset, buffer.data(), kPassPieceBytes);
    const bool last = got < kPassPieceBytes;  // the file ends here
    const bool partEnds = to && *to - offset <= got;
    const std::size_t stop = partEnds ? static_cast<std::size_t>(*to - offset) : got;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    std::size_t i = 0;
    while (i < stop) {
      if (bytes[i] < 0x80 && bytes[i] != 0 && (counted || inWord == 0)) {
        // ASCII: a letter after anything else begins a word, numbered at once.
        do {
          const std::uint32_t letter = kLetters[bytes[i]];
          words += letter & ~inWord;
          inWord = letter;
          if (words > noted) note(offset + i);  // the word numbered `noted` begins here
          ++i;
        } while (i < stop && bytes[i] < 0x80 && bytes[i] != 0);
        counted = true;
        continue;
      }
      const Utf8Sequence sequence = ReadUtf8(bytes + i, bytes + got);
      if (sequence.cut && !last) break;  // read again from its start
      const char32_t c = sequence.codePoint;
      if (c == kEndOfText) {
        part.ended = true;
        part.words = words;
        return part;
      }
      // A character beyond the BMP, as its two surrogates, is never a word character.
      const char16_t unit = c < 0x10000 ? static_cast<char16_t>(c) : char16_t{0xD800};
      if (!IsWordChar(unit)) {
        inWord = 0;
      } else {
        if (inWord == 0) {
          inWord = 1;
          counted = false;
          begin = offset + i;
        }
        if (!counted && (!arabic || FoldArabic(unit) != u'\0')) {
          counted = true;
          if (words++ == noted) note(begin);
        }
      }
      i += sequence.length;
    }
    offset += i;
    if (partEnds && i >= stop) {  // the part's end, before the text's
      part.words = words;
      return part;
    }
    if (last && i >= got) {
      part.ended = true;
      part.words = words;
      return part;
    }
  }
}

PartWords PassOver(ByteSource& file, Encoding encoding, const TextWordRules& rules,
                   std::uint64_t from, std::optional<std::uint64_t> to, bool first,
                   std::uint64_t stride, std::size_t most) {
  if ((rules.mode == InputMode::StandardText || rules.mode == InputMode::ArabicText) &&
      (encoding == Encoding::Utf8Marked ||
       (encoding == Encoding::Unmarked && rules.ansiCodepage.IsUtf8()))) {
    return PassOverUtf8Words(file, rules.mode, from, to, stride, most);
  }
  PartWords part;
  part.stride = stride;
  UnitStream stream(file, encoding, rules.ansiCodepage, kPassPieceBytes);
  WordCutter cutter(rules.mode, false);
  if (!first) cutter.AfterWord();
  std::uint64_t units = 0;
  std::uint64_t noted = 0;  // the number of the next word to note: a multiple of the stride
  auto word = [&](WordCutter::Place begin, WordCutter::Place) {
    if (part.words == noted) {
      if (part.positions.size() == most) {
        // Every other offset: the stride doubles, the memory stays.
        for (std::size_t i = 0; 2 * i < part.positions.size(); ++i) {
          part.positions[i] = part.positions[2 * i];
        }
        part.positions.resize(part.positions.size() / 2);
        part.stride *= 2;
      }
      if (part.words % part.stride == 0) {
        part.positions.push_back(begin.byte);
        noted += part.stride;
      } else {
        noted += part.stride / 2;  // the stride before, which this word is a multiple of
      }
    }
    ++part.words;
  };
  bool reached = false;  // the part's end, before the text's
  const std::uint64_t end = stream.Run(from, [&](char16_t unit, std::uint64_t offset) {
    if (to && offset >= *to) {
      reached = true;
      return false;
    }
    cutter.Unit(unit, {units++, offset}, word);
    return true;
  });
  part.ended = !reached;
  // A part of the standard and Arabic modes ends before a character that ends its last word.
  if (part.ended || rules.mode == InputMode::StandardText || rules.mode == InputMode::ArabicText) {
    cutter.End({units, end}, word);
  }
  return part;
}

// The offset of word `skip` from a word that begins at byte `from` (`afterWord`: not the text's
// first), in a part of the text that ends at `to` (or at its end).
std::uint64_t WordStart(ByteSource& file, Encoding encoding, const TextWordRules& rules,
                        std::uint64_t from, bool afterWord, std::uint64_t skip,
                        std::optional<std::uint64_t> to) {
  UnitStream stream(file, encoding, rules.ansiCodepage, kReadPieceBytes);
  WordCutter cutter(rules.mode, false);
  if (afterWord) cutter.AfterWord();
  std::uint64_t units = 0;
  std::uint64_t number = 0;
  std::optional<std::uint64_t> found;
  auto word = [&](WordCutter::Place begin, WordCutter::Place) {
    if (number++ == skip) found = begin.byte;
  };
  const std::uint64_t end = stream.Run(from, [&](char16_t unit, std::uint64_t offset) {
    if (to && offset >= *to) return false;
    cutter.Unit(unit, {units++, offset}, word);
    return !found;
  });
  if (!found) cutter.End({units, end}, word);
  if (!found) throw std::logic_error("a word counted in a pass over the text was not found again");
  return *found;
}

}  // namespace

WindowCounts CountWindow(const WordStretch& stretch, std::size_t from, std::size_t count) {
  std::unordered_map<std::u16string_view, std::uint32_t> seen;
  const std::size_t end = std::min(stretch.words.size(), from + count);
  for (std::size_t i = from; i < end; ++i) ++seen[stretch.words[i].counted];
  WindowCounts counts;
  counts.types = static_cast<std::uint32_t>(seen.size());
  for (const auto& [word, times] : seen) counts.hapaxes += times == 1 ? 1 : 0;
  return counts;
}

TextWords::TextWords(std::string path, const TextWordRules& rules, std::uint64_t firstStride,
                     std::size_t mostPositions, unsigned threads, std::uint64_t bytesAThread)
    : path_(std::move(path)), rules_(rules), stride_(std::max<std::uint64_t>(firstStride, 1)) {
  mostPositions = std::max<std::size_t>(mostPositions, 2);
  InputFile file(path_);
  size_ = file.SizeWhenOpened();
  modifiedSeconds_ = file.ModifiedSeconds();
  modifiedNanoseconds_ = file.ModifiedNanoseconds();
  std::uint64_t start = 0;
  const Encoding encoding = EncodingOf(file, start);
  if (encoding == Encoding::Utf8Marked) {
    // One ill-formed byte anywhere, past a U+0000 too, leaves the text without words.
    PieceReader reader(file, kPassPieceBytes, nullptr);
    reader.Restart(start);
    if (!IsWellFormedUtf8(reader, reader.Next())) return;
  }
  if (encoding == Encoding::Unmarked && !rules_.ansiCodepage.IsUtf8()) {
    restartable_ = IsStateless(rules_.ansiCodepage.Name());
  }
  // UTF-8 and UTF-16 texts are cut into parts that are passed over on threads of their own,
  // each part beginning where a word cannot go on from the part before.
  const bool splittable = encoding != Encoding::Unmarked || rules_.ansiCodepage.IsUtf8();
  if (threads == 0) threads = std::min(UsableCores(), kMostThreads);
  const std::vector<std::uint64_t> starts =
      splittable && size_ > start
          ? PartStarts(file, encoding, rules_.mode, start, size_,
                       std::min<std::uint64_t>(
                           threads, (size_ - start) / std::max<std::uint64_t>(bytesAThread, 1)))
          : std::vector<std::uint64_t>{start};
  if (starts.size() == 1) {
    PartWords part =
        PassOver(file, encoding, rules_, start, std::nullopt, true, stride_, mostPositions);
    words_ = part.words;
    stride_ = part.stride;
    positions_ = std::move(part.positions);
  } else {
    PassOverParts(encoding, start, starts, mostPositions);
  }
  // A code page with a shift state is read from the text's start, where its state is known.
  if (positions_.empty() || !restartable_) positions_.assign(1, start);
  file.CheckUnchanged();
}

void TextWords::PassOverParts(Encoding encoding, std::uint64_t start,
                              const std::vector<std::uint64_t>& starts, std::size_t mostPositions) {
  // Each part on its own thread and its own handle on the file: its words, and where every
  // so many of them begin, numbered from the part's first.
  const std::size_t n = starts.size();
  std::vector<PartWords> parts(n);
  std::vector<std::exception_ptr> faults(n);
  const auto onThreads = [&](const auto& work) {
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < n; ++k) {
      workers.emplace_back([&, k] {
        try {
          InputFile file(path_);
          if (file.SizeWhenOpened() != size_ || file.ModifiedSeconds() != modifiedSeconds_ ||
              file.ModifiedNanoseconds() != modifiedNanoseconds_) {
            throw RunError(FileErrorMessage("read", path_, "It changed while it was read"));
          }
          work(file, k);
        } catch (...) {
          faults[k] = std::current_exception();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& fault : faults) {
      if (fault) std::rethrow_exception(fault);
    }
  };
  onThreads([&](InputFile& file, std::size_t k) {
    parts[k] = PassOver(file, encoding, rules_, starts[k],
                        k + 1 < n ? std::optional(starts[k + 1]) : std::nullopt, k == 0, stride_,
                        mostPositions);
  });
  // The text ends in the first part that met its end (U+0000, or the file's end).
  std::size_t used = 0;
  while (used + 1 < n && !parts[used].ended) ++used;
  std::vector<std::uint64_t> firsts(used + 1);  // the number of each part's first word
  for (std::size_t k = 0; k <= used; ++k) {
    firsts[k] = words_;
    words_ += parts[k].words;
  }
  // The stride a pass over the whole would have ended with, and its words' offsets: a noted
  // word of a part, or found from the part's noted word before it.
  while ((words_ + stride_ - 1) / stride_ > mostPositions) stride_ *= 2;
  positions_.assign(static_cast<std::size_t>((words_ + stride_ - 1) / stride_), start);
  std::vector<std::vector<std::size_t>> wanted(used + 1);  // the positions each part finds
  for (std::size_t i = 0, k = 0; i < positions_.size(); ++i) {
    const std::uint64_t number = i * stride_;
    while (number >= firsts[k] + parts[k].words) ++k;
    const std::uint64_t local = number - firsts[k];
    const PartWords& part = parts[k];
    const auto noted = static_cast<std::size_t>(local / part.stride);
    positions_[i] = part.positions[noted];
    if (local % part.stride != 0) wanted[k].push_back(i);
  }
  onThreads([&](InputFile& file, std::size_t k) {
    if (k > used) return;
    const PartWords& part = parts[k];
    for (const std::size_t i : wanted[k]) {
      const std::uint64_t local = i * stride_ - firsts[k];
      const std::uint64_t from = local / part.stride * part.stride;
      positions_[i] =
          WordStart(file, encoding, rules_, positions_[i], firsts[k] + from > 0, local - from,
                    k + 1 < parts.size() ? std::optional(starts[k + 1]) : std::nullopt);
    }
  });
}

WordStretch TextWords::Read(std::uint64_t first, std::uint64_t count) const {
  WordStretch stretch;
  stretch.first = std::min(first, words_);
  if (count == 0 || first >= words_) return stretch;
  InputFile file(path_);
  if (file.SizeWhenOpened() != size_ || file.ModifiedSeconds() != modifiedSeconds_ ||
      file.ModifiedNanoseconds() != modifiedNanoseconds_) {
    throw RunError(FileErrorMessage("read", path_, "It has changed since its words were counted"));
  }
  std::uint64_t start = 0;
  const Encoding encoding = EncodingOf(file, start);
  const std::size_t at = restartable_ ? static_cast<std::size_t>(first / stride_) : 0;
  std::uint64_t number = at * stride_;
  const std::uint64_t last = std::min(words_, first + count);
  UnitStream stream(file, encoding, rules_.ansiCodepage, kReadPieceBytes);
  WordCutter cutter(rules_.mode, true);
  if (number > 0) cutter.AfterWord();
  std::uint64_t units = 0;
  std::uint64_t kept = 0;  // the stream's unit at text[0]
  std::u16string read;     // the units from the first word on (before it: dropped as read)
  auto word = [&](WordCutter::Place begin, WordCutter::Place end) {
    if (number >= first && number < last) {
      if (stretch.words.empty()) {
        read.erase(0, begin.unit - kept);
        kept = begin.unit;
      }
      std::u16string counted = cutter.Counted();
      if (!rules_.caseSensitive) counted = FoldCase(counted);
      stretch.words.push_back({begin.unit - kept, end.unit - kept, std::move(counted)});
    }
    ++number;
  };
  const std::uint64_t end = stream.Run(positions_[at], [&](char16_t unit, std::uint64_t offset) {
    cutter.Unit(unit, {units, offset}, word);
    ++units;
    read += unit;
    if (read.size() > kMostUnits) {
      throw RunError(FileErrorMessage(
          "show", path_,
          "Its words there are longer than " + std::to_string(kMostUnits) + " characters"));
    }
    return number < last;
  });
  if (number < last) cutter.End({units, end}, word);
  if (!stretch.words.empty()) read.resize(stretch.words.back().end);
  stretch.text = std::move(read);
  return stretch;
}

CountedWindows SampleWindows(const ReportSet& reports) {
  CountedWindows counted;
  counted.lagSize = reports.lagSize;
  counted.tokens = reports.Tokens();
  constexpr std::uint64_t kWindows = 64;
  const std::uint64_t trials = reports.Trials();
  for (std::uint64_t k = 0; k < std::min(trials, kWindows); ++k) {
    const std::uint64_t trial = trials <= kWindows ? k : k * (trials - 1) / (kWindows - 1);
    const auto types = reports.typeSeries.Values(trial, 1);
    const std::uint32_t typeCount = types.empty() ? 0 : types[0];
    const auto hapaxes = reports.hapaxSeries.Values(trial, 1);
    counted.windows.push_back({trial, {typeCount, hapaxes.empty() ? 0 : hapaxes[0]}});
  }
  return counted;
}

bool HoldsWordsOf(const TextWords& words, const CountedWindows& counted) {
  if (!counted.tokens) return words.Words() < counted.lagSize;
  if (words.Words() != *counted.tokens) return false;
  for (const auto& [trial, expected] : counted.windows) {
    const WindowCounts counts = CountWindow(words.Read(trial, counted.lagSize), 0, counted.lagSize);
    if (counts.types != expected.types || counts.hapaxes != expected.hapaxes) return false;
  }
  return true;
}

bool HoldsWordsOf(const TextWords& words, const ReportSet& reports) {
  return HoldsWordsOf(words, SampleWindows(reports));
}

std::optional<TextWords> FindTextOf(const ReportSet& reports, const AnsiCodepage& ansi) {
  return FindTextOf(reports.base, SampleWindows(reports), ansi);
}

std::optional<TextWords> FindTextOf(const std::string& reportBase, const CountedWindows& counted,
                                    const AnsiCodepage& ansi) {
  platform::FileStatus series;
  if (platform::Status(ReportName(reportBase, ReportKind::TypeSeries), true, series) != 0) {
    return {};
  }
  const std::size_t separator = platform::LastSeparator(reportBase);
  const std::string folder =
      separator == std::string::npos ? std::string() : reportBase.substr(0, separator + 1);
  const std::string base =
      separator == std::string::npos ? reportBase : reportBase.substr(separator + 1);
  std::vector<std::string> names;
  if (platform::NamesInFolder(folder, names) != 0) return {};
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // NAME less four characters, "_" and a lag text of at least one character.
    if (name.size() < 4 || base.size() < name.size() - 4 + 2 ||
        base.compare(0, name.size() - 4, name, 0, name.size() - 4) != 0 ||
        base[name.size() - 4] != '_') {
      continue;
    }
    const std::string path = folder + name;
    platform::FileStatus status;
    if (ReportSetBase(path) || platform::Status(path, true, status) != 0 ||
        status.kind != platform::FileKind::Regular ||
        std::pair(status.modifiedSeconds, status.modifiedNanoseconds) >
            std::pair(series.modifiedSeconds, series.modifiedNanoseconds)) {
      continue;
    }
    for (const InputModeRow& row : kInputModes) {
      try {
        TextWords words(path, {row.mode, true, ansi});
        if (words.Words() != counted.tokens.value_or(words.Words())) continue;
        if (HoldsWordsOf(words, counted)) return words;
        words.SetCaseSensitive(false);
        if (HoldsWordsOf(words, counted)) return words;
      } catch (const std::exception&) {
        break;  // unreadable: the next file
      }
    }
  }
  return {};
}

}  // namespace lexidrift
