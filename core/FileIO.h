#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lexidrift {

/// An I/O failure that ends a processing run. Its message names the file and the operating
/// system's reason, e.g. `Cannot open file "a.txt". No such file or directory`.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// `Cannot <action> file "<path>". <reason for errno_value>`
std::string FileErrorMessage(std::string_view action, std::string_view path, int errno_value);

/// True if `path` names a regular file, after following symbolic links. Folders, FIFOs,
/// sockets and devices are not files here: a FIFO would hang a run and a device never ends.
bool IsExistingFile(const std::string& path);

/// A whole file's bytes.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

/// Reads the whole file, opened read-only. Throws RunError ("Cannot open file" or
/// "Cannot read file") when it cannot.
FileBytes ReadWholeFile(const std::string& path);

/// A report being written: created or truncated on construction, written through one large
/// buffer, closed by Close(). Every failure throws RunError naming the report.
class ReportFile {
 public:
  explicit ReportFile(std::string path);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  /// Appends the decimal `value` and CR LF. Inline: a series report is mostly these, and values
  /// below 10,000 are copied whole from a table.
  void WriteNumberLine(std::uint64_t value) {
    if (kBufferBytes - used_ < 24) Flush();
    char* at = buffer_.get() + used_;
    if (value < kNumberLines.size()) {
      std::memcpy(at, kNumberLines[value].text, sizeof kNumberLines[value].text);
      used_ += kNumberLines[value].size;
      return;
    }
    at = std::to_chars(at, at + 20, value).ptr;
    at[0] = '\r';
    at[1] = '\n';
    used_ = static_cast<std::size_t>(at + 2 - buffer_.get());
  }
  /// Appends `label`, a tab, the decimal `value` and CR LF.
  void WriteLabelLine(std::string_view label, std::uint64_t value);
  /// Appends `count` lines of "0".
  void WriteZeroLines(std::uint64_t count);
  /// Writes what is buffered and closes the file; throws RunError if any of it failed.
  void Close();

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  // "0\r\n" to "9999\r\n", each in eight bytes.
  struct NumberLine {
    char text[7];
    char size;
  };
  static const std::array<NumberLine, 10000> kNumberLines;

  void Append(std::string_view bytes);
  void Flush();
  [[noreturn]] void Fail(int errno_value);

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace lexidrift
