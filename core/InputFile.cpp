#include "core/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lexidrift/RunErrors.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

bool IsExistingFile(const std::string& path, FileIdentity* identity) {
  platform::FileStatus status;
  if (path.empty() || path.find('\0') != std::string::npos ||
      platform::Status(path, false, status) != 0) {
    return false;
  }
  const bool link = status.kind == platform::FileKind::Link;
  if (link && platform::Status(path, true, status) != 0) return false;
  if (status.kind != platform::FileKind::Regular) return false;
  if (link) {
    int error = 0;
    const platform::Handle file = platform::OpenToRead(path, error);
    if (file == platform::kNoHandle) return false;
    platform::Close(file);
  }
  if (identity != nullptr) *identity = status.identity;
  return true;
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  if (path_.find('\0') != std::string::npos) {
    throw RunError(FileErrorMessage("open", path_, ENOENT));
  }
  int failure = 0;
  file_ = platform::OpenToRead(path_, failure);
  if (file_ == platform::kNoHandle) throw RunError(FileErrorMessage("open", path_, failure));
  platform::FileStatus status;
  failure = platform::StatusOf(file_, status);
  if (failure == 0 && status.kind == platform::FileKind::Folder) {
    failure = EISDIR;
  } else if (failure == 0 && status.kind != platform::FileKind::Regular) {
    failure = EINVAL;  // a device or FIFO put in the file's place after the list check
  }
  if (failure != 0) {
    platform::Close(file_);
    throw RunError(FileErrorMessage("open", path_, failure));
  }
  size_ = status.size;
  modifiedSeconds_ = status.modifiedSeconds;
  modifiedNanoseconds_ = status.modifiedNanoseconds;
}

InputFile::~InputFile() { platform::Close(file_); }

std::size_t InputFile::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  if (size_ != 0) {
    count =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - std::min(offset, size_)));
  }
  int error = 0;
  const std::ptrdiff_t got = platform::ReadAt(file_, to, count, offset, error);
  if (got < 0) throw RunError(FileErrorMessage("read", path_, error));
  const auto done = static_cast<std::size_t>(got);
  // It ends before its size. Where that is at its first read and the file is as it was opened,
  // its size says more than it holds (sysfs gives 4096 for a few bytes): it ends here. Elsewhere
  // it was cut short while it was read.
  if (done < count && size_ != 0 && !(offset == 0 && Unchanged())) Changed();
  if (size_ == 0) {
    // Read to its end as long as its size stays 0, as a file the system makes up as it is read
    // does: a file that had none and grows has changed, and a growing file is never read on.
    platform::FileStatus status;
    if (const int failure = platform::StatusOf(file_, status)) {
      throw RunError(FileErrorMessage("read", path_, failure));
    }
    if (status.size != 0) Changed();
  }
  return done;
}

bool InputFile::Unchanged() const {
  platform::FileStatus status;
  if (const int failure = platform::StatusOf(file_, status)) {
    throw RunError(FileErrorMessage("read", path_, failure));
  }
  return status.size == size_ && status.modifiedSeconds == modifiedSeconds_ &&
         status.modifiedNanoseconds == modifiedNanoseconds_;
}

void InputFile::CheckUnchanged() const {
  if (!Unchanged()) Changed();
}

void InputFile::Changed() const {
  throw RunError(FileErrorMessage("read", path_, "The file changed while it was read"));
}

std::size_t MemoryText::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
  std::memcpy(to, bytes_.data() + offset, n);
  return n;
}

std::size_t StringText::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
  std::memcpy(to, bytes_.data() + offset, n);
  // In UTF-8 a 0 byte is U+0000 and nothing else.
  for (char* at = to; (at = static_cast<char*>(std::memchr(at, '\0', n - (at - to))));) {
    *at++ = separator_;
  }
  return n;
}

PieceReader::PieceReader(ByteSource& source, std::size_t pieceBytes, RunMessages* messages)
    : source_(source),
      messages_(messages),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(pieceBytes_ + kMaxKept)) {}

std::string_view PieceReader::Next(std::size_t kept, std::size_t minimum) {
  if (messages_ != nullptr && messages_->CancelRequested()) throw RunCancelled{};
  kept = std::min(kept, size_);
  std::memmove(buffer_.get(), buffer_.get() + size_ - kept, kept);
  size_ = kept;
  minimum = std::min(minimum, pieceBytes_ + kMaxKept);
  while (!Last()) {
    const std::size_t room = std::min(pieceBytes_, pieceBytes_ + kMaxKept - size_);
    const std::size_t got = source_.ReadAt(offset_, buffer_.get() + size_, room);
    size_ += got;
    offset_ += got;
    if (got < room) {
      ended_ = true;  // the text ends before its size: here
      break;
    }
    if (size_ >= minimum) break;
  }
  if (messages_ != nullptr && reportProgress_) messages_->BytesRead(offset_);
  return {buffer_.get(), size_};
}

void PieceReader::Restart(std::uint64_t offset) {
  offset_ = offset;
  size_ = 0;
  ended_ = false;
}

}  // namespace lexidrift
