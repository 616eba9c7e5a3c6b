#pragma once

// The plain path of reading a text: the whole text in memory, decoded in one go and split into
// lines. Tests hold the run's streamed decoding to it; it shares none of that code.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextReader.h"

namespace lexidrift {

/// Receives the lines of a text, in order. A view is valid only during the call.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Line(std::u16string_view line) = 0;
};

/// Keeps every line it is given, in order.
class LineCollector : public LineSink {
 public:
  void Line(std::u16string_view line) override { lines.emplace_back(line); }
  std::vector<std::u16string> lines;
};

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

/// A whole file's bytes.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

/// Reads a file whole, opened read-only. Throws RunError ("Cannot open file" or "Cannot read
/// file") when it cannot.
FileBytes ReadWholeFile(const std::string& path);

/// Reads a file whole and returns its lines. Throws RunError when the file cannot be read.
std::vector<std::u16string> ReadText(const std::string& path, const AnsiCodepage& ansi);

}  // namespace lexidrift
