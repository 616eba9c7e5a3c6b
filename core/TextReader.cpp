#include "core/TextReader.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "core/FileIO.h"

namespace lexidrift {

namespace {

constexpr std::size_t kChunkUnits = std::size_t{1} << 16;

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

// Splits decoded chunks into lines. Lines that lie whole in a chunk go out as views of it;
// only a line cut by a chunk's end is copied.
class LineSplitter : public UnitSink {
 public:
  explicit LineSplitter(LineSink& lines) : lines_(lines) {}

  // Takes the next units; false once the text has ended at a U+0000.
  bool Units(std::u16string_view units) override {
    std::size_t i = 0;
    if (afterCr_ && !units.empty()) {
      afterCr_ = false;
      if (units[0] == u'\n') i = 1;
    }
    std::size_t start = i;
    for (; i < units.size(); ++i) {
      const char16_t unit = units[i];
      if (unit > u'\r') continue;
      if (unit == u'\n' || unit == u'\r') {
        EmitLine(units.substr(start, i - start));
        if (unit == u'\r') {
          if (i + 1 == units.size()) {
            afterCr_ = true;
          } else if (units[i + 1] == u'\n') {
            ++i;
          }
        }
        start = i + 1;
      } else if (unit == 0) {
        partial_.append(units.substr(start, i - start));
        return false;
      }
    }
    partial_.append(units.substr(start));
    return true;
  }

  // The units after the last break, if any, are the last line.
  void End() {
    if (!partial_.empty()) lines_.Line(partial_);
    partial_.clear();
  }

 private:
  void EmitLine(std::u16string_view tail) {
    if (partial_.empty()) {
      lines_.Line(tail);
    } else {
      partial_.append(tail);
      lines_.Line(partial_);
      partial_.clear();
    }
  }

  LineSink& lines_;
  std::u16string partial_;
  bool afterCr_ = false;
};

void DecodeUtf16(std::string_view bytes, bool bigEndian, UnitSink& sink) {
  std::array<char16_t, kChunkUnits> chunk;
  const std::size_t units = bytes.size() / 2;  // a last odd byte is ignored
  for (std::size_t done = 0; done < units;) {
    const std::size_t n = std::min(kChunkUnits, units - done);
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data()) + 2 * done;
    for (std::size_t i = 0; i < n; ++i, from += 2) {
      chunk[i] = bigEndian ? static_cast<char16_t>(from[0] << 8 | from[1])
                           : static_cast<char16_t>(from[1] << 8 | from[0]);
    }
    if (!sink.Units({chunk.data(), n})) return;
    done += n;
  }
}

void DecodeWithConverter(std::string_view bytes, const std::string& codepage, UnitSink& sink) {
  Converter converter = OpenConverter(codepage);
  if (!converter) return;  // a code page that was found once does not vanish
  std::array<char16_t, kChunkUnits> chunk;
  const char* source = bytes.data();
  const char* const sourceEnd = source + bytes.size();
  for (;;) {
    UChar* target = chunk.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, chunk.data() + chunk.size(), &source, sourceEnd,
                   nullptr, /*flush=*/true, &status);
    const auto produced = static_cast<std::size_t>(target - chunk.data());
    if (!sink.Units({chunk.data(), produced})) return;
    if (status != U_BUFFER_OVERFLOW_ERROR) return;
  }
}

bool IsWellFormedUtf8(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // Preflighting validates without writing anything.
  for (std::size_t done = 0; done < bytes.size();) {
    // ICU lengths are 32-bit; cut only before a byte that starts a character.
    std::size_t n = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    if (done + n < bytes.size()) {
      // A character has at most three continuation bytes: four in a row are ill-formed, and
      // backing off further could leave nothing to take (a run that never ends).
      const auto continues = [&] {
        return (static_cast<unsigned char>(bytes[done + n]) & 0xC0) == 0x80;
      };
      for (int back = 0; back < 3 && continues(); ++back) --n;
      if (continues()) return false;
    }
    status = U_ZERO_ERROR;
    u_strFromUTF8(nullptr, 0, &length, bytes.data() + done, static_cast<int32_t>(n), &status);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_ARGUMENT_ERROR) return false;
    done += n;
  }
  return true;
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

class LineCollector : public LineSink {
 public:
  void Line(std::u16string_view line) override { lines.emplace_back(line); }
  std::vector<std::u16string> lines;
};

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

void DecodeUnits(std::string_view bytes, const AnsiCodepage& ansi, UnitSink& units) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (IsWellFormedUtf8(bytes)) DecodeWithConverter(bytes, "UTF-8", units);
  } else if (StartsWith(bytes, "\xFF\xFE")) {
    DecodeUtf16(bytes.substr(2), /*bigEndian=*/false, units);
  } else if (StartsWith(bytes, "\xFE\xFF")) {
    DecodeUtf16(bytes.substr(2), /*bigEndian=*/true, units);
  } else {
    DecodeWithConverter(bytes, ansi.Name(), units);
  }
}

std::optional<std::string_view> Utf8Bytes(std::string_view bytes, const AnsiCodepage& ansi) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    return IsWellFormedUtf8(bytes) ? bytes : std::string_view();
  }
  if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF")) return std::nullopt;
  if (ansi.Name() == "UTF-8") return bytes;
  return std::nullopt;
}

void DecodeLines(std::string_view bytes, const AnsiCodepage& ansi, LineSink& lines) {
  LineSplitter splitter(lines);
  DecodeUnits(bytes, ansi, splitter);
  splitter.End();
}

std::vector<std::u16string> ReadText(const std::string& path, const AnsiCodepage& ansi) {
  const FileBytes bytes = ReadWholeFile(path);
  LineCollector collector;
  DecodeLines(bytes.view(), ansi, collector);
  return std::move(collector.lines);
}

}  // namespace lexidrift
