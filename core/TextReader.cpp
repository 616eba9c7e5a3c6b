#include "core/TextReader.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Scans.h"

namespace lexidrift {

namespace {

// Units a decoder passes on at a time, and bytes it gives ICU at a time: far below the 2^31
// that ICU's 32-bit lengths allow.
constexpr std::size_t kChunkUnits = std::size_t{1} << 16;
constexpr std::size_t kIcuPieceBytes = std::size_t{1} << 20;

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

[[noreturn]] void ThrowIcuError(const std::string& codepage, UErrorCode status) {
  throw DecodeError("The code page " + codepage + " failed (" + u_errorName(status) + ")");
}

// Decodes through an ICU converter, fed a piece at a time; it keeps a character cut by a
// piece's end until the next. Every failure status is an error, never an empty text.
class IcuDecoder {
 public:
  explicit IcuDecoder(const std::string& codepage)
      : codepage_(codepage),
        converter_(OpenConverter(codepage)),
        chunk_(std::make_unique_for_overwrite<char16_t[]>(kChunkUnits)) {
    if (!converter_) ThrowIcuError(codepage, U_FILE_ACCESS_ERROR);
  }

  // Passes `bytes` on; false once the sink says the text ended.
  bool Decode(std::string_view bytes, bool last, UnitSink& sink) {
    do {
      const std::size_t n = std::min(bytes.size(), kIcuPieceBytes);
      const char* source = bytes.data();
      const char* const sourceEnd = source + n;
      const bool flush = last && n == bytes.size();
      for (;;) {
        UChar* target = chunk_.get();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter_.get(), &target, chunk_.get() + kChunkUnits, &source, sourceEnd,
                       nullptr, flush, &status);
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
          ThrowIcuError(codepage_, status);
        }
        const auto produced = static_cast<std::size_t>(target - chunk_.get());
        if (!sink.Units({chunk_.get(), produced})) return false;
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
      }
      bytes.remove_prefix(n);
    } while (!bytes.empty());
    return true;
  }

 private:
  std::string codepage_;
  Converter converter_;
  std::unique_ptr<char16_t[]> chunk_;
};

// Two bytes a unit, unchanged, in `out` (room for half the bytes); returns the bytes used.
std::size_t DecodeUtf16(std::string_view bytes, bool bigEndian, char16_t* out) {
  const std::size_t units = bytes.size() / 2;
  const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < units; ++i, from += 2) {
    out[i] = bigEndian ? static_cast<char16_t>(from[0] << 8 | from[1])
                       : static_cast<char16_t>(from[1] << 8 | from[0]);
  }
  return 2 * units;
}

// Checks UTF-8 and clears `wellFormed` at the first ill-formed sequence. Stops before a
// character cut by the end of `text` unless `last`; returns the bytes checked.
std::size_t CheckUtf8(std::string_view text, bool last, bool& wellFormed) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Sixteen ASCII bytes at once.
    if (scan::kBlocks && n - i >= 16 && scan::IsAsciiBlock(bytes + i)) {
      i += 16;
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8(bytes + i, bytes + n);
    if (sequence.cut && !last) return i;  // cut by the piece's end: kept for the next
    if (!sequence.wellFormed) {
      wellFormed = false;
      return n;
    }
    i += sequence.length;
  }
  return n;
}

// Decodes the pieces of `reader` with `decode(piece, last, out)`, which returns the bytes it
// used and writes the units into `out` (room for one a byte), and passes the units on.
template <class Decode>
void DecodePieces(PieceReader& reader, std::string_view piece, UnitSink& sink, Decode decode) {
  std::unique_ptr<char16_t[]> units;
  std::size_t capacity = 0;
  while (!piece.empty()) {
    if (capacity < piece.size()) {
      capacity = piece.size();
      units = std::make_unique_for_overwrite<char16_t[]>(capacity);
    }
    std::size_t produced = 0;
    const std::size_t used = decode(piece, reader.Last(), units.get(), produced);
    for (std::size_t done = 0; done < produced; done += kChunkUnits) {
      if (!sink.Units({units.get() + done, std::min(kChunkUnits, produced - done)})) return;
    }
    piece = reader.Next(piece.size() - used);
  }
}

}  // namespace

AnsiCodepage::AnsiCodepage() : name_("UTF-8") {}

std::optional<AnsiCodepage> AnsiCodepage::Find(const std::string& name) {
  Converter converter = OpenConverter(name);
  if (!converter || name.empty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const char* canonical = ucnv_getName(converter.get(), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return AnsiCodepage(canonical);
}

bool IsWellFormedUtf8(PieceReader& reader, std::string_view piece) {
  bool wellFormed = true;
  while (!piece.empty() && wellFormed) {
    const std::size_t used = CheckUtf8(piece, reader.Last(), wellFormed);
    piece = reader.Next(piece.size() - used);
  }
  return wellFormed;
}

void DecodeText(PieceReader& reader, std::string_view piece, Encoding encoding,
                const AnsiCodepage& ansi, UnitSink& units) {
  if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
    const bool bigEndian = encoding == Encoding::Utf16Be;
    // A last odd byte waits for its partner, and at the very end is ignored.
    DecodePieces(reader, piece, units,
                 [bigEndian](std::string_view bytes, bool last, char16_t* out, std::size_t& n) {
                   const std::size_t used = DecodeUtf16(bytes, bigEndian, out);
                   n = used / 2;
                   return last ? bytes.size() : used;
                 });
    return;
  }
  // The run cuts UTF-8 from its bytes (TextCutter.cpp); here ICU replaces each maximal
  // ill-formed subpart by U+FFFD as the plain path does.
  IcuDecoder decoder(encoding == Encoding::Unmarked ? ansi.Name() : "UTF-8");
  while (!piece.empty()) {
    if (!decoder.Decode(piece, reader.Last(), units)) return;
    piece = reader.Next();
  }
}

}  // namespace lexidrift
