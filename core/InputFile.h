#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/Platform.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

class RunMessages;

/// Which file a listed path names: files are the same when their identities are.
using platform::FileIdentity;

/// True if `path` names a regular file, after following symbolic links; a link counts only
/// when its target can be opened for reading. Folders, FIFOs, sockets and devices are not
/// files here: a FIFO would hang a run and a device never ends. Fills `identity` if given.
bool IsExistingFile(const std::string& path, FileIdentity* identity = nullptr);

/// Where a text's bytes come from. Nothing past Size() is ever read.
class ByteSource {
 public:
  /// A Size() that says: read until the source ends.
  static constexpr std::uint64_t kToTheEnd = UINT64_MAX;

  virtual ~ByteSource() = default;
  /// The size to read: a file's size when it was opened, so that a growing file has an end; or
  /// kToTheEnd.
  virtual std::uint64_t Size() const = 0;
  /// Reads up to `count` bytes from `offset` into `to`; fewer only where the text ends.
  virtual std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t count) = 0;
};

/// An input file, opened read-only and never blocking (a FIFO put in its place cannot hang the
/// run). A file whose size is 0 when opened (/proc/cpuinfo and its kind) is read to its end, as
/// long as its size stays 0. Every failure throws RunError naming the file: "Cannot open file"
/// or "Cannot read file", and "The file changed while it was read" where it ends before its
/// size, or does not end where its size said. A file that ends before its size at its first read
/// and is otherwise as it was opened (sysfs says 4096 bytes for a few) ends there.
class InputFile : public ByteSource {
 public:
  explicit InputFile(std::string path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  std::uint64_t Size() const override { return size_ == 0 ? kToTheEnd : size_; }
  /// Its size when opened.
  std::uint64_t SizeWhenOpened() const { return size_; }
  /// Its modification time when opened.
  std::int64_t ModifiedSeconds() const { return modifiedSeconds_; }
  std::int64_t ModifiedNanoseconds() const { return modifiedNanoseconds_; }
  std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t count) override;
  /// Throws when the file's size or modification time is no longer what it was when opened:
  /// what was read may be no state the file was ever in. Called once the text is read.
  void CheckUnchanged() const;

 private:
  [[noreturn]] void Changed() const;
  // Its size and modification time are what they were when opened.
  bool Unchanged() const;

  std::string path_;
  platform::Handle file_ = platform::kNoHandle;
  std::uint64_t size_ = 0;
  std::int64_t modifiedSeconds_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
};

/// A text held in memory, for tests and fuzzers.
class MemoryText : public ByteSource {
 public:
  explicit MemoryText(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t count) override;

 private:
  std::string_view bytes_;
};

/// A text given as a string, not read from a file (a JSON string, a Python str): its UTF-8
/// as it is, but for U+0000, which ends no text here and is read as `separator` (the input
/// mode's, NulInString) so that it separates words as NUL from PDF or OCR extraction should.
class StringText : public ByteSource {
 public:
  StringText(std::string_view utf8, char separator) : bytes_(utf8), separator_(separator) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t count) override;

 private:
  std::string_view bytes_;
  char separator_;
};

/// Reads a source piece by piece through one buffer of fixed size. A decoder that cannot use
/// the last bytes of a piece yet (a character cut in two) keeps them: they come first in the
/// next piece. Reports the bytes read and asks whether to cancel at every piece, when given
/// `messages`.
class PieceReader {
 public:
  PieceReader(ByteSource& source, std::size_t pieceBytes, RunMessages* messages);

  /// The next piece, starting with the last `kept` bytes of the one before (at most
  /// kMaxKept), holding at least `minimum` bytes unless the text ends first. Empty at the end.
  /// Throws RunCancelled when the run is to stop.
  std::string_view Next(std::size_t kept = 0, std::size_t minimum = 1);
  /// True when no byte of the text follows the last piece.
  bool Last() const { return ended_ || offset_ == source_.Size(); }
  /// Reads on from `offset`, as if no piece had been read after it.
  void Restart(std::uint64_t offset);
  /// Reports progress to the messages, or not (a first pass over a text keeps quiet).
  void ReportProgress(bool report) { reportProgress_ = report; }

  static constexpr std::size_t kMaxKept = 8;

 private:
  ByteSource& source_;
  RunMessages* const messages_;
  const std::size_t pieceBytes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;  // of the current piece
  std::uint64_t offset_ = 0;
  bool ended_ = false;  // a read came short: the source ended
  bool reportProgress_ = true;
};

}  // namespace lexidrift
