#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lexidrift/RunErrors.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  if (path_.find('\0') != std::string::npos) {
    throw RunError(FileErrorMessage("open", path_, ENOENT));
  }
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw RunError(FileErrorMessage("open", path_, errno));
  struct stat info;
  int failure = 0;
  if (::fstat(fd_, &info) != 0) {
    failure = errno;
  } else if (S_ISDIR(info.st_mode)) {
    failure = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    failure = EINVAL;  // a device or FIFO put in the file's place after the list check
  }
  if (failure != 0) {
    ::close(fd_);
    throw RunError(FileErrorMessage("open", path_, failure));
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  modified_ = info.st_mtim;
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  if (size_ != 0) {
    count =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - std::min(offset, size_)));
  }
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RunError(FileErrorMessage("read", path_, errno));
    }
    if (got == 0) {
      // It ends before its size. Where that is at its first read and the file is as it was
      // opened, its size says more than it holds (sysfs gives 4096 for a few bytes): it ends
      // here. Elsewhere it was cut short while it was read.
      if (size_ != 0 && !(offset == 0 && Unchanged())) Changed();
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  if (size_ == 0) {
    // Read to its end as long as its size stays 0, as a file the system makes up as it is read
    // does: a file that had none and grows has changed, and a growing file is never read on.
    struct stat info;
    if (::fstat(fd_, &info) != 0) throw RunError(FileErrorMessage("read", path_, errno));
    if (info.st_size != 0) Changed();
  }
  return done;
}

bool InputFile::Unchanged() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw RunError(FileErrorMessage("read", path_, errno));
  return static_cast<std::uint64_t>(info.st_size) == size_ &&
         info.st_mtim.tv_sec == modified_.tv_sec && info.st_mtim.tv_nsec == modified_.tv_nsec;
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
