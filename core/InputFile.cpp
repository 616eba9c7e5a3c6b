#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/RunErrors.h"
#include "core/RunMessages.h"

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
}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - std::min(offset, size_)));
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd_, to + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RunError(FileErrorMessage("read", path_, errno));
    }
    if (got == 0) break;  // the file shrank: its text ends here
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t MemoryText::ReadAt(std::uint64_t offset, char* to, std::size_t count) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, bytes_.size() - offset);
  std::memcpy(to, bytes_.data() + offset, n);
  return n;
}

PieceReader::PieceReader(ByteSource& source, std::size_t pieceBytes, RunMessages* messages)
    : source_(source),
      messages_(messages),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(pieceBytes_ + kMaxKept + 8)) {}

std::string_view PieceReader::Next(std::size_t kept, std::size_t minimum) {
  if (messages_ != nullptr && messages_->CancelRequested()) throw RunCancelled{};
  kept = std::min(kept, size_);
  std::memmove(buffer_.get(), buffer_.get() + size_ - kept, kept);
  size_ = kept;
  minimum = std::min(minimum, pieceBytes_ + kMaxKept);
  while (!Last()) {
    const std::size_t room = std::min(pieceBytes_, pieceBytes_ + kMaxKept - size_);
    const std::size_t got = source_.ReadAt(offset_, buffer_.get() + size_, room);
    if (got == 0) {
      offset_ = source_.Size();  // the file shrank: its text ends here
      break;
    }
    size_ += got;
    offset_ += got;
    if (size_ >= minimum) break;
  }
  if (messages_ != nullptr && reportProgress_) messages_->BytesRead(offset_);
  return {buffer_.get(), size_};
}

void PieceReader::Restart(std::uint64_t offset) {
  offset_ = offset;
  size_ = 0;
}

}  // namespace lexidrift
