#include "core/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lexidrift {

namespace {
// Closes a descriptor when it goes out of scope.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw RunError(FileErrorMessage("open", path, ENOENT));
  // Non-blocking, so that a FIFO put in the file's place cannot hang the run.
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

}  // namespace lexidrift
