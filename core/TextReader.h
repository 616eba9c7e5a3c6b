#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

 private:
  explicit AnsiCodepage(std::string name) : name_(std::move(name)) {}
  std::string name_;  // ICU's canonical name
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
  /// Takes the next units; returns false to stop the decoding.
  virtual bool Units(std::u16string_view units) = 0;
};

/// Decodes a file's bytes as DecodeLines does, in pieces, without splitting lines and without
/// stopping at U+0000.
void DecodeUnits(std::string_view bytes, const AnsiCodepage& ansi, UnitSink& units);

/// The bytes to read as UTF-8 when the text is UTF-8, by its mark or by `ansi`: after the mark,
/// and empty if they are not well-formed. Nothing when the text is in another encoding.
std::optional<std::string_view> Utf8Bytes(std::string_view bytes, const AnsiCodepage& ansi);

/// Decodes a file's bytes and splits them into lines:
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
