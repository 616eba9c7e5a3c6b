// CutText: a text read a piece at a time, decoded and cut in one pass by the loops of its input
// mode, its words written into a WordBuffer and passed on in batches, so that the run state can
// look several words up at once. UTF-8 texts are cut as bytes, never widened: the words go out
// in their word bytes, which for well-formed UTF-8 are the text's own bytes.

#include "core/TextCutter.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/BatchRing.h"
#include "core/Scans.h"
#include "core/WordBuffer.h"
#include "lexidrift/InputModes.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/RunMessages.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

namespace {

// A text this long is cut on a second thread while this one counts its words.
constexpr std::size_t kCutAheadBytes = std::size_t{1} << 20;

// The UTF-8 path reads one- and two-byte characters as words' and skips every longer one.
static_assert(
    !IsWordChar(0x0800) && detail::kFirstSeparatorAbove <= 0x0800,
    "a character of three bytes or more is now a word character: the UTF-8 path misses it");

// The delimited modes find the units they treat specially by looking for those up to U+0020.
static_assert(
    u'\r' <= 0x20 && u'\n' <= 0x20 && kEndOfText <= 0x20 &&
        [] {
          for (const InputModeRow& row : kInputModes) {
            if (!CutsWordRuns(row.mode) && Delimiter(row.mode) > 0x20) return false;
          }
          return true;
        }(),
    "a delimited mode's delimiter, CR, LF or the end of text lies above U+0020, where the "
    "delimited modes do not look");

constexpr auto kAsciiWordChar = [] {
  std::array<bool, 128> table{};
  for (unsigned unit = 0; unit < 128; ++unit) table[unit] = IsWordChar(static_cast<char16_t>(unit));
  return table;
}();

// What an ill-formed UTF-8 sequence decodes to: U+FFFD.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Cuts a text into words by the loops of one mode, fed either with UTF-8 bytes (CutUtf8) or with
// decoded pieces (Units); what a piece leaves unfinished (a word, a CR before a possible LF, a
// lead surrogate) goes on in the next. Its words go into the buffer it owns.
class ModeCutter : public UnitSink {
 public:
  ModeCutter(WordSink* sink, BatchRing* ring) : words_(sink, ring) {}

  // A piece of a UTF-8 text; returns the bytes it used, all but the start of a character cut
  // by the piece's end unless `last`. Sets Ended() at U+0000.
  virtual std::size_t CutUtf8(std::string_view text, bool last) = 0;
  // Ends the text and passes on what is left.
  virtual void End() = 0;
  // Begins again, at the text's start or after a place where it may be cut (CutsAfter).
  virtual void Restart(bool afterCut) {
    static_cast<void>(afterCut);
    ended_ = false;
  }
  // Ends a range that ends at such a place: passes on the words, the last one ended there.
  void EndRange() { words_.End(); }

  // The text ended at a U+0000 in the bytes given to CutUtf8.
  bool Ended() const { return ended_; }
  WordBuffer& Words() { return words_; }

 protected:
  WordBuffer words_;
  bool ended_ = false;
};

// Modes 0 and 1: maximal runs of word characters; line breaks are separators like others.
template <bool kArabic>
class WordRunCutter final : public ModeCutter {
 public:
  using ModeCutter::ModeCutter;

  // Only one- and two-byte characters can be word characters (all lie below U+0800), so
  // everything else, ill-formed bytes included, separates words whatever it decodes to, and is
  // skipped a byte at a time: the bytes of a longer or ill-formed sequence are never ASCII and
  // never start a two-byte character. A word's bytes are the text's own, but for the Arabic
  // folding.
  std::size_t CutUtf8(std::string_view text, bool last) override {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* at = begin;
    const unsigned char* const end = at + text.size();
    char* out = words_.Cursor();
    while (at < end) {
      // Sixteen ASCII bytes without U+0000 at once; anything else goes one character at a time.
      if (scan::kBlocks && end - at >= 16) {
        __builtin_prefetch(at + 1024);
        std::uint32_t letters;
        if (scan::AsciiLetterBlock(at, letters)) {
          out = words_.PutAsciiBlock(reinterpret_cast<const char*>(at), letters, out);
          at += 16;
          continue;
        }
      }
      const unsigned byte = *at;
      if (byte < 0x80) {
        ++at;
        if (kAsciiWordChar[byte]) {
          out = words_.Room(out);
          *out++ = static_cast<char>(byte);
        } else if (byte == kEndOfText) {
          ended_ = true;
          break;
        } else {
          out = words_.EndWord(out);
        }
        continue;
      }
      if (byte >= 0xC2 && byte <= 0xDF) {
        if (end - at < 2 && !last) break;  // its second byte comes with the next piece
        if (end - at >= 2 && (at[1] & 0xC0) == 0x80) {
          const auto unit = static_cast<char16_t>((byte & 0x1F) << 6 | (at[1] & 0x3F));
          at += 2;
          out = IsWordChar(unit) ? Append(out, unit) : words_.EndWord(out);
          continue;
        }
      }
      ++at;
      out = words_.EndWord(out);
    }
    words_.SetCursor(out);
    return static_cast<std::size_t>(at - begin);
  }

  bool Units(std::u16string_view units) override {
    const char16_t* at = units.data();
    const char16_t* const end = at + units.size();
    char* out = words_.Cursor();
    while (at < end) {
      // Sixteen ASCII units without U+0000 go through the byte path at once.
      if (scan::kBlocks && end - at >= 16) {
        char bytes[16];
        std::uint32_t letters;
        if (scan::AsciiLetterUnitBlock(at, bytes, letters)) {
          out = words_.PutAsciiBlock(bytes, letters, out);
          at += 16;
          continue;
        }
      }
      const char16_t unit = *at++;
      if (IsWordChar(unit)) {
        out = Append(out, unit);
      } else if (unit == kEndOfText) {
        words_.SetCursor(out);
        ended_ = true;
        return false;
      } else {
        out = words_.EndWord(out);
      }
    }
    words_.SetCursor(out);
    return true;
  }

  void End() override {
    words_.SetCursor(words_.EndWord(words_.Cursor()));
    words_.End();
  }

 private:
  char* Append(char* out, char16_t unit) {
    if (kArabic) {
      unit = FoldArabic(unit);
      if (unit == u'\0') return out;  // a dropped mark
    }
    return PutShortUnit(unit, words_.Room(out));
  }
};

// The modes that do not cut word runs see lines: CR, LF or CR LF end one, and a U+0000 ends the
// text. Every line is a word in mode 2; in the delimited modes the lines run on with CR LF and
// the delimiter ends a word.
class LineCutter final : public ModeCutter {
 public:
  LineCutter(InputMode mode, WordSink* sink, BatchRing* ring)
      : ModeCutter(sink, ring),
        mode_(mode),
        delimiter_(Delimiter(mode)),
        blockDelimiter_(
            static_cast<unsigned char>(mode == InputMode::WordPerLine ? u'\n' : delimiter_)) {}

  // The bytes between the units treated specially (CR, LF, U+0000 and the delimiter, all ASCII)
  // are the words' bytes as they are, but for an ill-formed sequence, which becomes the bytes of
  // the U+FFFD it decodes to.
  std::size_t CutUtf8(std::string_view text, bool last) override {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* at = begin;
    const unsigned char* const end = at + text.size();
    char* out = words_.Cursor();
    while (at < end) {
      // Sixteen ASCII bytes without a line break or U+0000 at once.
      if (scan::kBlocks && end - at >= 16) {
        std::uint32_t delimiters;
        if (scan::LineBlock(at, blockDelimiter_, delimiters)) {
          out = words_.PutDelimitedBlock(reinterpret_cast<const char*>(at), delimiters, out);
          afterCr_ = false;
          lineHasUnits_ = true;
          at += 16;
          continue;
        }
      }
      const unsigned char* const stop = scan::FindControlSpaceOrNonAscii(at, end);
      if (stop != at) {
        out =
            AppendRun(out, reinterpret_cast<const char*>(at), reinterpret_cast<const char*>(stop));
        at = stop;
        if (at == end) break;
      }
      if (*at >= 0x80) {
        const Utf8Sequence sequence = ReadUtf8(at, end);
        if (sequence.cut && !last) break;  // the rest comes with the next piece
        const char* const bytes =
            sequence.wellFormed ? reinterpret_cast<const char*>(at) : kReplacement;
        out = AppendRun(out, bytes, bytes + (sequence.wellFormed ? sequence.length : 3));
        at += sequence.length;
        continue;
      }
      const auto unit = static_cast<char16_t>(*at++);
      out = LineUnit(out, unit);
      if (unit == kEndOfText) {
        ended_ = true;
        break;
      }
    }
    words_.SetCursor(out);
    return static_cast<std::size_t>(at - begin);
  }

  // The units between the special ones are taken a run at a time.
  bool Units(std::u16string_view units) override {
    const char16_t* at = units.data();
    const char16_t* const end = at + units.size();
    char* out = words_.Cursor();
    while (at < end) {
      const char16_t* const stop = scan::FindControlOrSpace(at, end);
      if (stop != at) {
        afterCr_ = false;
        lineHasUnits_ = true;
        for (; at != stop; ++at) out = PutUnit(*at, words_.Room(out));
        if (at == end) break;
      }
      const char16_t unit = *at++;
      out = LineUnit(PutLoneLead(out), unit);
      if (unit == kEndOfText) {
        words_.SetCursor(out);
        ended_ = true;
        return false;
      }
    }
    words_.SetCursor(out);
    return true;
  }

  // After a line's end in mode 2, after a delimiter in the others, where the line has units.
  void Restart(bool afterCut) override {
    ModeCutter::Restart(afterCut);
    afterCr_ = false;
    lineHasUnits_ = afterCut && mode_ != InputMode::WordPerLine;
    lead_ = 0;
  }

  void End() override {
    char* out = PutLoneLead(words_.Cursor());
    if (mode_ == InputMode::WordPerLine) {
      if (lineHasUnits_) out = words_.EmitWord(out);
    } else {
      if (lineHasUnits_) out = AppendLineBreak(out);
      out = words_.EndWord(out);
    }
    words_.SetCursor(out);
    words_.End();
  }

 private:
  // A unit up to U+0020: a line break, the delimiter, the text's end or a unit like others.
  char* LineUnit(char* out, char16_t unit) {
    if (IsLineBreak(unit)) {
      if (afterCr_ && unit == u'\n') {
        afterCr_ = false;
        return out;
      }
      afterCr_ = unit == u'\r';
      lineHasUnits_ = false;
      // Every line is a word in mode 2; in the delimited modes it goes on with CR LF.
      return mode_ == InputMode::WordPerLine ? words_.EmitWord(out) : AppendLineBreak(out);
    }
    if (unit == kEndOfText) return out;
    afterCr_ = false;
    lineHasUnits_ = true;
    if (unit == delimiter_ && mode_ != InputMode::WordPerLine) return words_.EmitWord(out);
    return PutShortUnit(unit, words_.Room(out));
  }

  char* AppendRun(char* out, const char* first, const char* last) {
    afterCr_ = false;
    lineHasUnits_ = true;
    return words_.AppendRun(out, first, last);
  }

  char* AppendLineBreak(char* out) {
    out = PutShortUnit(u'\r', words_.Room(out));
    return PutShortUnit(u'\n', words_.Room(out));
  }

  // Writes the bytes of one unit of a UTF-16 text; a lead surrogate waits for what follows it.
  char* PutUnit(char16_t unit, char* out) {
    if (lead_ != 0) {
      if (IsTrailSurrogate(unit)) {
        out = PutCodePoint(PairedCodePoint(lead_, unit), out);
        lead_ = 0;
        return out;
      }
      out = PutCodePoint(std::exchange(lead_, char16_t{0}), out);
    }
    if (IsLeadSurrogate(unit)) {
      lead_ = unit;
      return out;
    }
    return PutCodePoint(unit, out);
  }

  // A lead surrogate that waited and was followed by no trail is a word's unit of its own.
  char* PutLoneLead(char* out) {
    if (lead_ == 0) return out;
    return PutCodePoint(std::exchange(lead_, char16_t{0}), words_.Room(out));
  }

  const InputMode mode_;
  const char16_t delimiter_;
  // The byte that ends a word in a block: in mode 2 a line break, which no block holds.
  const unsigned char blockDelimiter_;
  bool afterCr_ = false;       // a CR ended the last piece; an LF next is part of its break
  bool lineHasUnits_ = false;  // the current line has units, so the text's end ends it
  char16_t lead_ = 0;          // a lead surrogate that ended the last piece of units
};

// The cutter of `mode`, passing its words to `sink` or through `ring`.
std::unique_ptr<ModeCutter> MakeCutter(InputMode mode, WordSink* sink, BatchRing* ring) {
  switch (mode) {
    case InputMode::StandardText:
      return std::make_unique<WordRunCutter<false>>(sink, ring);
    case InputMode::ArabicText:
      return std::make_unique<WordRunCutter<true>>(sink, ring);
    case InputMode::WordPerLine:
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      return std::make_unique<LineCutter>(mode, sink, ring);
  }
  return nullptr;
}

bool IsUtf8(Encoding encoding, const AnsiCodepage& ansi) {
  return encoding == Encoding::Utf8Marked || (encoding == Encoding::Unmarked && ansi.IsUtf8());
}

// Decodes and cuts the rest of a text from `reader` (`piece` the first) with `cutter`, up to
// its end or a U+0000.
void CutPieces(ModeCutter& cutter, PieceReader& reader, std::string_view piece, Encoding encoding,
               const AnsiCodepage& ansi) {
  if (IsUtf8(encoding, ansi)) {
    while (!piece.empty()) {
      const std::size_t used = cutter.CutUtf8(piece, reader.Last());
      if (cutter.Ended()) break;
      piece = reader.Next(piece.size() - used);
    }
  } else {
    DecodeText(reader, piece, encoding, ansi, cutter);
  }
}

// A stretch of another source's bytes.
class RangeSource : public ByteSource {
 public:
  explicit RangeSource(ByteSource& source) : source_(source) {}
  void Set(std::uint64_t begin, std::uint64_t end) {
    begin_ = begin;
    size_ = end - begin;
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t count) override {
    if (offset >= size_) return 0;
    return source_.ReadAt(begin_ + offset, to,
                          static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)));
  }

 private:
  ByteSource& source_;
  std::uint64_t begin_ = 0;
  std::uint64_t size_ = 0;
};

// Reads, decodes and cuts the whole text with `cutter`.
void Cut(ModeCutter& cutter, ByteSource& source, const AnsiCodepage& ansi, RunMessages* messages,
         std::size_t pieceBytes) {
  PieceReader reader(source, pieceBytes, messages);
  std::string_view piece = reader.Next(0, kLongestMark);
  std::size_t markBytes = 0;
  const Encoding encoding = DetectEncoding(piece, markBytes);
  piece.remove_prefix(markBytes);
  if (piece.empty()) piece = reader.Next();  // the piece held the mark alone
  if (encoding == Encoding::Utf8Marked) {
    // One ill-formed byte anywhere empties the whole text: check it all before any word goes
    // out, so that nothing has to be taken back.
    reader.ReportProgress(false);
    const bool wellFormed = IsWellFormedUtf8(reader, piece);
    reader.ReportProgress(true);
    if (!wellFormed) return cutter.End();
    reader.Restart(markBytes);
    piece = reader.Next();
  }
  CutPieces(cutter, reader, piece, encoding, ansi);
  cutter.End();
}

// Cuts on a second thread while this one passes the words on. The order of the words, and so
// every result, is the same as on one thread. False when the thread cannot start.
bool CutAhead(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
              RunMessages* messages, std::size_t pieceBytes, bool hashes) {
  BatchRing ring;
  std::exception_ptr cutFailure;
  std::thread cutting;
  try {
    cutting = std::thread([&] {
      const std::unique_ptr<ModeCutter> cutter = MakeCutter(mode, nullptr, &ring);
      if (!hashes) cutter->Words().LeaveHashes();
      try {
        Cut(*cutter, source, ansi, messages, pieceBytes);
      } catch (const BatchRing::Stopped&) {
      } catch (...) {
        cutFailure = std::current_exception();
        cutter->Words().Abandon();
      }
    });
  } catch (const std::system_error&) {
    return false;  // no thread to be had (a process limit, say): one thread does it all
  }
  try {
    // The counting thread asks too, so that a caller that can only be asked on its own thread
    // (an interpreter's) stops a long text as soon as the cutting thread does.
    ring.Drain(words, [messages] {
      if (messages != nullptr && messages->CancelRequested()) throw RunCancelled{};
    });
  } catch (...) {
    ring.Stop();
    cutting.join();
    throw;
  }
  cutting.join();
  if (cutFailure) std::rethrow_exception(cutFailure);
  return true;
}

}  // namespace

bool CutsInRanges(Encoding encoding, const AnsiCodepage& ansi) {
  return encoding != Encoding::Unmarked || ansi.IsUtf8();
}

std::uint64_t NextCut(ByteSource& source, const TextBytes& text, std::uint64_t from) {
  const bool utf16 = text.encoding == Encoding::Utf16Le || text.encoding == Encoding::Utf16Be;
  const std::uint64_t unit = utf16 ? 2 : 1;
  std::uint64_t at = std::max(from, text.begin);
  at += (at - text.begin) % unit;
  // A few bytes first, as most places are close to one; more and more in a long word.
  constexpr std::size_t kMostBytes = std::size_t{1} << 16;
  std::size_t want = 256;
  std::vector<char> bytes(want);
  while (at + unit <= text.end) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(want, (text.end - at) / unit * unit));
    const std::size_t got = source.ReadAt(at, bytes.data(), count) / unit * unit;
    if (got == 0) break;
    for (std::size_t i = 0; i < got; i += unit) {
      const auto low = static_cast<unsigned char>(bytes[i]);
      const auto high = utf16 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      const auto value = text.encoding == Encoding::Utf16Be
                             ? static_cast<char16_t>(low << 8 | high)
                             : static_cast<char16_t>(high << 8 | low);
      if (CutsAfter(text.mode, value)) return at + i + unit;
    }
    at += got;
    want = std::min(2 * want, kMostBytes);
    bytes.resize(want);
  }
  return text.end;
}

bool CutsAfter(InputMode mode, char16_t unit) {
  switch (mode) {
    case InputMode::StandardText:
    case InputMode::ArabicText:
      // Any separator: no word goes on past it and nothing before it counts after it.
      return unit < 0x80 && unit != kEndOfText && !kAsciiWordChar[unit];
    case InputMode::WordPerLine:
      // A line feed ends a line, the one of a CR LF too; a CR alone might be followed by one.
      return unit == u'\n';
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      // A word runs on over line breaks: only the delimiter ends one.
      return unit == Delimiter(mode);
  }
  return false;
}

struct RangeCutter::Parts {
  Parts(ByteSource& source, const TextBytes& bytes, WordSink& words, bool hashes,
        std::size_t pieceBytes)
      : text(bytes),
        range(source),
        reader(range, pieceBytes, nullptr),
        cutter(MakeCutter(text.mode, &words, nullptr)) {
    if (!hashes) cutter->Words().LeaveHashes();
  }
  const TextBytes text;
  RangeSource range;
  PieceReader reader;
  const std::unique_ptr<ModeCutter> cutter;
};

RangeCutter::RangeCutter(ByteSource& source, const TextBytes& text, WordSink& words, bool hashes,
                         std::size_t pieceBytes)
    : parts_(std::make_unique<Parts>(source, text, words, hashes, pieceBytes)) {}

RangeCutter::~RangeCutter() = default;

bool RangeCutter::Cut(std::uint64_t begin, std::uint64_t end) {
  Parts& p = *parts_;
  p.range.Set(begin, end);
  p.reader.Restart(0);
  p.cutter->Restart(begin > p.text.begin);
  // UTF-8 with a mark is cut as UTF-8 once it is known to be well-formed (IsWellFormed).
  const AnsiCodepage utf8;
  CutPieces(*p.cutter, p.reader, p.reader.Next(), p.text.encoding, utf8);
  if (p.cutter->Ended() || end == p.text.end) {
    p.cutter->End();
  } else {
    p.cutter->EndRange();
  }
  return p.cutter->Ended();
}

bool RangeCutter::IsWellFormed(std::uint64_t begin, std::uint64_t end) {
  Parts& p = *parts_;
  p.range.Set(begin, end);
  p.reader.Restart(0);
  return IsWellFormedUtf8(p.reader, p.reader.Next());
}

void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages, std::size_t pieceBytes, bool secondThread) {
  if (source.Size() != ByteSource::kToTheEnd) {
    words.ExpectBytes(source.Size());
    if (RangeCounter* const ranges = words.Ranges()) {
      char first[kLongestMark];
      const std::size_t got = source.ReadAt(0, first, kLongestMark);
      std::size_t markBytes = 0;
      const Encoding encoding = DetectEncoding({first, got}, markBytes);
      if (CutsInRanges(encoding, ansi)) {
        return ranges->CountRanges(source, {encoding, mode, markBytes, source.Size()}, messages);
      }
      words.NoRanges();
    }
  }
  const bool hashes = words.WantsHashes();
  if (secondThread && source.Size() >= kCutAheadBytes &&
      CutAhead(source, ansi, mode, words, messages, pieceBytes, hashes)) {
    return;
  }
  const std::unique_ptr<ModeCutter> cutter = MakeCutter(mode, &words, nullptr);
  if (!hashes) cutter->Words().LeaveHashes();
  Cut(*cutter, source, ansi, messages, pieceBytes);
}

}  // namespace lexidrift
