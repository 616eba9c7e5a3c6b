#include "tests/reference/PlainText.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/platform/Platform.h"
#include "lexidrift/RunErrors.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

namespace {

// Closes a file when it goes out of scope.
struct FileGuard {
  platform::Handle file;
  ~FileGuard() { platform::Close(file); }
};

// Splits decoded chunks into lines. Lines that lie whole in a chunk go out as views of it;
// only a line cut by a chunk's end is copied.
class LineSplitter : public UnitSink {
 public:
  explicit LineSplitter(LineSink& lines) : lines_(lines) {}

  bool Units(std::u16string_view units) override {
    std::size_t i = 0;
    if (afterCr_ && !units.empty()) {
      afterCr_ = false;
      if (units[0] == u'\n') i = 1;
    }
    std::size_t start = i;
    for (; i < units.size(); ++i) {
      const char16_t unit = units[i];
      if (IsLineBreak(unit)) {
        EmitLine(units.substr(start, i - start));
        if (unit == u'\r') {
          if (i + 1 == units.size()) {
            afterCr_ = true;
          } else if (units[i + 1] == u'\n') {
            ++i;
          }
        }
        start = i + 1;
      } else if (unit == kEndOfText) {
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

// The plain check: ICU's preflight of the whole text, a gigabyte at a time.
bool IsWellFormedUtf8(std::string_view bytes) {
  int32_t length = 0;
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
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(nullptr, 0, &length, bytes.data() + done, static_cast<int32_t>(n), &status);
    if (status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_ARGUMENT_ERROR) return false;
    done += n;
  }
  return true;
}

// The units of `bytes` in `codepage`, by ICU in one call.
std::u16string DecodeWithIcu(std::string_view bytes, const std::string& codepage) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* const converter = ucnv_open(codepage.c_str(), &status);
  if (U_FAILURE(status)) throw DecodeError("The code page " + codepage + " cannot be opened");
  // At most one unit a byte, and room for the terminating U+0000 ICU writes.
  std::u16string units(bytes.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) throw DecodeError("The code page " + codepage + " failed");
  units.resize(static_cast<std::size_t>(length));
  return units;
}

}  // namespace

void DecodeUnits(std::string_view bytes, const AnsiCodepage& ansi, UnitSink& units) {
  std::size_t markBytes = 0;
  const Encoding encoding = DetectEncoding(bytes, markBytes);
  bytes.remove_prefix(markBytes);
  std::u16string text;
  if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
    const bool bigEndian = encoding == Encoding::Utf16Be;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      text += bigEndian ? static_cast<char16_t>(from[i] << 8 | from[i + 1])
                        : static_cast<char16_t>(from[i + 1] << 8 | from[i]);
    }
  } else if (encoding == Encoding::Utf8Marked) {
    if (IsWellFormedUtf8(bytes)) text = DecodeWithIcu(bytes, "UTF-8");
  } else {
    text = DecodeWithIcu(bytes, ansi.Name());
  }
  units.Units(text);
}

void DecodeLines(std::string_view bytes, const AnsiCodepage& ansi, LineSink& lines) {
  LineSplitter splitter(lines);
  DecodeUnits(bytes, ansi, splitter);
  splitter.End();
}

FileBytes ReadWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw RunError(FileErrorMessage("open", path, ENOENT));
  // Non-blocking, so that a FIFO put in the file's place cannot hang the run.
  int error = 0;
  const FileGuard file{platform::OpenToRead(path, error)};
  if (file.file == platform::kNoHandle) throw RunError(FileErrorMessage("open", path, error));
  platform::FileStatus info;
  if ((error = platform::StatusOf(file.file, info)) != 0) {
    throw RunError(FileErrorMessage("open", path, error));
  }
  if (info.kind == platform::FileKind::Folder) {
    throw RunError(FileErrorMessage("open", path, EISDIR));
  }
  if (info.kind != platform::FileKind::Regular) {
    throw RunError(FileErrorMessage("open", path, EINVAL));
  }

  // Read to the end, whatever the size said: a file may grow while it is read.
  std::size_t capacity = static_cast<std::size_t>(info.size) + 1;
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0};
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
    const std::ptrdiff_t got =
        platform::Read(file.file, bytes.data.get() + bytes.size, capacity - bytes.size, error);
    if (got < 0) throw RunError(FileErrorMessage("read", path, error));
    if (got == 0) break;
    bytes.size += static_cast<std::size_t>(got);
  }
  return bytes;
}

std::vector<std::u16string> ReadText(const std::string& path, const AnsiCodepage& ansi) {
  const FileBytes bytes = ReadWholeFile(path);
  LineCollector collector;
  DecodeLines(bytes.view(), ansi, collector);
  return std::move(collector.lines);
}

}  // namespace lexidrift
