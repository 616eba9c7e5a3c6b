#pragma once

// Decoding: a text's bytes to UTF-16 units, by its byte-order mark or the ANSI code page, either
// streamed a piece at a time (the run) or from a whole text in memory (the plain path).

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/TextRules.h"

namespace lexidrift {

/// The code page that decodes files without a byte-order mark. Linux has no ANSI code page;
/// UTF-8, its system encoding, stands in for it unless a legacy one (windows-1252...) is named.
class AnsiCodepage {
 public:
  /// UTF-8, with every ill-formed sequence replaced by U+FFFD.
  AnsiCodepage();
  /// The code page ICU knows by `name`, or nothing if it knows none.
  static std::optional<AnsiCodepage> Find(const std::string& name);

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return name_ == "UTF-8"; }

 private:
  explicit AnsiCodepage(std::string name) : name_(std::move(name)) {}
  std::string name_;  // ICU's canonical name
};

/// A decoder failed (ICU gave an error status); the run names the file with it.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Receives the lines of a text, in order. A view is valid only during the call.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Line(std::u16string_view line) = 0;
};

/// Receives a decoded text in pieces. A view is valid only during the call.
class UnitSink {
 public:
  virtual ~UnitSink() = default;
  /// Takes the next units; returns false once the text has ended (at U+0000).
  virtual bool Units(std::u16string_view units) = 0;
};

/// Decodes UTF-8 into `out` (room for one unit per byte), each maximal ill-formed subpart as
/// one U+FFFD, and clears `wellFormed` on any. Stops before a character cut by the end of
/// `bytes` unless `last`. Returns the bytes used; `units` is set to the units written.
std::size_t DecodeUtf8(std::string_view bytes, bool last, char16_t* out, std::size_t& units,
                       bool& wellFormed);

/// Reads the rest of a UTF-8 text from `reader` (`piece` is the first piece, after the mark)
/// and says whether all of it is well-formed. Reads to the end even past U+0000.
bool IsWellFormedUtf8(PieceReader& reader, std::string_view piece);

/// Decodes the rest of a text from `reader` in `encoding` (`piece` is its first piece, after
/// the mark) and passes the units on, a piece at a time, until the sink says the text ended.
/// Throws DecodeError when ICU fails.
void DecodeText(PieceReader& reader, std::string_view piece, Encoding encoding,
                const AnsiCodepage& ansi, UnitSink& units);

// The plain path: a whole text in memory, decoded in one go. Tests hold the streamed run to it.

/// Decodes a text's bytes as the run does, without splitting lines or stopping at U+0000.
void DecodeUnits(std::string_view bytes, const AnsiCodepage& ansi, UnitSink& units);

/// Decodes a text's bytes and splits them into lines:
/// - the encoding comes from the byte-order mark (EF BB BF UTF-8, FF FE UTF-16LE, FE FF
///   UTF-16BE; the mark is skipped), else from `ansi`;
/// - after the UTF-8 mark any ill-formed byte makes the whole text empty; after a UTF-16 mark
///   every two bytes are one unit, unchanged, and a last odd byte is ignored; without a mark
///   the code page replaces what it cannot map;
/// - a line ends at CR, LF or CR LF; the text ends at its end or its first U+0000; a break at
///   the very end starts no further line.
void DecodeLines(std::string_view bytes, const AnsiCodepage& ansi, LineSink& lines);

/// Reads a file whole and returns its lines. Throws RunError when the file cannot be read.
std::vector<std::u16string> ReadText(const std::string& path, const AnsiCodepage& ansi);

}  // namespace lexidrift
