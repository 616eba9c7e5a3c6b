#pragma once

// Texts inside JSON Lines files: one JSON object a line, the text a string at a key of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/Platform.h"
#include "lexidrift/InputSettings.h"

namespace lexidrift {

/// One text of a JSON Lines file.
struct JsonLinesText {
  std::uint64_t line = 0;  // from 1
  std::string text;        // its characters in UTF-8
  std::string name;        // its id, or PATH:LINE
  std::string fileName;    // the id or the line number, made safe as a file name's start
};

/// Reads a JSON Lines file a piece at a time, so that memory holds one line at most, and hands
/// out its texts in order. Lines end at LF (a CR before it is dropped); a final line without one
/// counts, an empty one after the last LF does not. Any line that is not a JSON object, lacks
/// the text's key (or the id's), or holds something else there than a string (or, for the id,
/// a string or a number) ends the reading with RunError: `Cannot read file "P". Line N: REASON`.
/// The file is read up to its size when opened, and a file whose size or modification time is
/// then no longer that, or that ends before it, fails with "The file changed while it was read":
/// its lines may be no state the file was ever in. A file of size 0 (/proc) is read to its end as
/// long as its size stays 0.
class JsonLinesReader {
 public:
  /// Throws RunError if the file cannot be opened.
  JsonLinesReader(std::string path, const JsonLinesKeys& keys);
  ~JsonLinesReader();
  JsonLinesReader(const JsonLinesReader&) = delete;
  JsonLinesReader& operator=(const JsonLinesReader&) = delete;

  /// The next text, or nothing once the file has ended.
  std::optional<JsonLinesText> Next();
  /// Passes over the next line without reading it as JSON: false once the file has ended.
  bool Skip() { return ReadLine(); }

  /// The file's size when opened, and the bytes read of it so far.
  std::uint64_t Size() const { return size_; }
  std::uint64_t BytesRead() const { return bytesRead_; }

 private:
  struct Parser;
  // The next line into line_, false at the end.
  bool ReadLine();
  [[noreturn]] void Fail(std::string_view reason) const;
  // The next bytes of the file into buffer_ (none at its end); throws RunError.
  void ReadMore();
  [[noreturn]] void Changed() const;

  std::string path_;
  JsonLinesKeys keys_;
  platform::Handle file_ = platform::kNoHandle;
  std::uint64_t size_ = 0;        // to read: where it ends
  std::uint64_t statedSize_ = 0;  // what its status said when opened
  std::int64_t modifiedSeconds_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
  std::unique_ptr<Parser> parser_;
  std::string buffer_;     // bytes read and not yet taken as lines
  std::size_t taken_ = 0;  // of buffer_
  bool ended_ = false;     // the file has no more bytes
  std::string line_;       // with room after it for the parser to read past its end
  std::uint64_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
};

/// `name` made safe as the start of a file name: its bytes kept, but "/", "%", control
/// characters and a leading "." written as %XX, and a name of more than 160 bytes cut there
/// with "~" and 16 hex digits of its hash after it, so that long names stay apart.
std::string SafeFileName(std::string_view name);

}  // namespace lexidrift
