#include "core/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

namespace lexidrift {

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Closes a descriptor when it goes out of scope.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

std::string FileErrorMessage(std::string_view action, std::string_view path, int errno_value) {
  std::string message = "Cannot ";
  message += action;
  message += " file \"";
  message += path;
  message += "\". ";
  message += std::generic_category().message(errno_value);
  return message;
}

bool IsExistingFile(const std::string& path) {
  struct stat info;
  return !path.empty() && !HasNul(path) && ::stat(path.c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

FileBytes ReadWholeFile(const std::string& path) {
  if (HasNul(path)) throw RunError(FileErrorMessage("open", path, ENOENT));
  // Non-blocking, so that a FIFO put in the file's place after the check cannot hang the run.
  FdGuard file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) throw RunError(FileErrorMessage("open", path, errno));
  struct stat info;
  if (::fstat(file.fd, &info) != 0) throw RunError(FileErrorMessage("open", path, errno));
  if (S_ISDIR(info.st_mode)) throw RunError(FileErrorMessage("open", path, EISDIR));
  if (!S_ISREG(info.st_mode)) throw RunError(FileErrorMessage("open", path, EINVAL));

  // Read to the end, whatever the size said: a file may grow while it is read.
  std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
  FileBytes bytes{std::make_unique_for_overwrite<char[]>(capacity), 0};
  for (;;) {
    if (bytes.size == capacity) {
      capacity *= 2;
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
    }
    const ssize_t got = ::read(file.fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RunError(FileErrorMessage("read", path, errno));
    }
    if (got == 0) break;
    bytes.size += static_cast<std::size_t>(got);
  }
  return bytes;
}

const std::array<ReportFile::NumberLine, 10000> ReportFile::kNumberLines = [] {
  std::array<NumberLine, 10000> lines{};
  for (unsigned value = 0; value < lines.size(); ++value) {
    char* end = std::to_chars(lines[value].text, lines[value].text + 4, value).ptr;
    *end++ = '\r';
    *end++ = '\n';
    lines[value].size = static_cast<char>(end - lines[value].text);
  }
  return lines;
}();

ReportFile::ReportFile(std::string path)
    : path_(std::move(path)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {
  if (HasNul(path_)) throw RunError(FileErrorMessage("create", path_, ENOENT));
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw RunError(FileErrorMessage("create", path_, errno));
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ReportFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferBytes) Flush();
    const std::size_t n = std::min(bytes.size(), kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ReportFile::WriteLabelLine(std::string_view label, std::uint64_t value) {
  Append(label);
  Append("\t");
  WriteNumberLine(value);
}

void ReportFile::WriteZeroLines(std::uint64_t count) {
  // A huge lag size asks for billions of these: fill the buffer with whole lines at once.
  static constexpr std::string_view kZeroLine = "0\r\n";
  while (count > 0) {
    if (kBufferBytes - used_ < kZeroLine.size()) Flush();
    const std::uint64_t room = (kBufferBytes - used_) / kZeroLine.size();
    const auto lines = static_cast<std::size_t>(std::min(count, room));
    char* at = buffer_.get() + used_;
    std::memcpy(at, kZeroLine.data(), kZeroLine.size());
    // Each copy doubles the run of lines already in place.
    for (std::size_t done = 1; done < lines; done *= 2) {
      std::memcpy(at + done * kZeroLine.size(), at,
                  std::min(done, lines - done) * kZeroLine.size());
    }
    used_ += lines * kZeroLine.size();
    count -= lines;
  }
}

void ReportFile::Flush() {
  const char* at = buffer_.get();
  std::size_t left = used_;
  while (left > 0) {
    const ssize_t written = ::write(fd_, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  used_ = 0;
}

void ReportFile::Close() {
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
}

void ReportFile::Fail(int errno_value) {
  used_ = 0;
  throw RunError(FileErrorMessage("write", path_, errno_value));
}

}  // namespace lexidrift
