#include "core/ReportFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/FileList.h"
#include "core/NamedTemporaries.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

// The folder part of `path` with its slash, or "" for a name in the working folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows `path` along its chain of symbolic links to the first name that is no link, with its
// status in `info`, or none (`exists` false). Returns 0, or the errno that stops it: ELOOP for
// more links than the system follows (a loop), as creating the file would give.
int FollowLinks(std::string& path, struct stat& info, bool& exists) {
  constexpr int kMaxLinks = 40;  // the kernel's limit
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (::lstat(path.c_str(), &info) != 0) {
      exists = false;
      return errno == ENOENT ? 0 : errno;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return 0;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), link, sizeof link);
    if (size < 0) return errno;
    if (static_cast<std::size_t>(size) == sizeof link) return ENAMETOOLONG;
    const std::string_view target(link, static_cast<std::size_t>(size));
    path = target.starts_with('/') ? std::string(target) : Folder(path) + std::string(target);
  }
  return ELOOP;
}

// True for the devices that take any bytes and keep none: null, zero and full (major 1).
bool Discards(const struct stat& info) {
  if (!S_ISCHR(info.st_mode) || major(info.st_rdev) != 1) return false;
  const unsigned minor_number = minor(info.st_rdev);
  return minor_number == 3 || minor_number == 5 || minor_number == 7;
}

// Whatever would stop an existing report being opened for writing (a read-only file) stops it
// being replaced too. 0, or the errno.
int WritableError(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/";
}

// A fresh hidden name in `folder`, noted in `slot` for the signal handlers.
std::string NewTemporaryName(const std::string& folder, int& slot) {
  static std::atomic<std::uint64_t> counter{0};
  static const auto seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()) << 20;
  std::uint64_t bits = (seed + counter.fetch_add(1)) * 0x9E3779B97F4A7C15u;
  std::string name = folder + ".lexidrift-";
  for (int i = 0; i < 8; ++i, bits >>= 5) name += "abcdefghijklmnopqrstuvwxyz234567"[bits & 31];
  slot = NoteTemporary(name);
  return name;
}

// Tries `place` on fresh hidden names in `folder` until one is free: true with the name in `name`
// (noted in `slot`), false with errno when `place` fails for another reason or no name is free.
template <typename Place>
bool PlaceUnderFreshName(const std::string& folder, std::string& name, int& slot, Place&& place) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NewTemporaryName(folder, slot);
    if (place(name)) return true;
    const int error = errno;
    ForgetTemporary(slot);
    slot = -1;
    name.clear();
    errno = error;
    if (error != EEXIST) break;
  }
  return false;
}

// A new empty file in `folder`, as a report would be created (mode 0666 less the umask), for
// reading and writing. Unnamed where the file system allows, so that nothing outlives the
// program; elsewhere under a hidden name (`name`, noted in `slot`). -1 with errno when none can
// be made.
int CreateTemporary(const std::string& folder, std::string& name, int& slot) {
  const int fd =
      ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  int named = -1;
  PlaceUnderFreshName(folder, name, slot, [&](const std::string& candidate) {
    named = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return named >= 0;
  });
  return named;
}

// Gives the unnamed temporary `fd` a hidden name in `folder`. False with errno if it cannot.
bool NameTemporary(int fd, const std::string& folder, std::string& name, int& slot) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return PlaceUnderFreshName(folder, name, slot, [&](const std::string& candidate) {
    // The second without /proc, where the process may.
    return ::linkat(AT_FDCWD, self, AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0);
  });
}

}  // namespace

bool WriteAll(int fd, const char* at, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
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

ReportFile::ReportFile(std::string path, Links links)
    : path_(std::move(path)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {
  if (path_.find('\0') != std::string::npos) Fail("create", ENOENT);
  target_ = path_;
  struct stat info;
  bool exists = false;
  if (links == Links::Refused) {
    exists = ::lstat(path_.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) Fail("create", errno);
    if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      throw RunError(UnsafeReportNameMessage({path_, KindOfName(info.st_mode)}));
    }
  } else if (const int error = FollowLinks(target_, info, exists)) {
    Fail("create", error);
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A folder fails as creating the report would. A FIFO or device at the report's own name
    // is the user's (a reader of the report through a pipe); reached through a link, only what
    // discards its bytes is written into, and a block device never.
    const bool linked = target_ != path_;
    if (S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode) ||
        (linked && !S_ISDIR(info.st_mode) && !Discards(info))) {
      throw RunError(FileErrorMessage(
          "create", path_, "It is " + KindOfName(info.st_mode) + ", not a regular file"));
    }
    way_ = Way::Direct;
    OpenDirect();
    return;
  }
  if (exists) {
    if (const int refused = WritableError(target_)) Fail("create", refused);
  }
  fd_ = CreateTemporary(Folder(target_), temporary_, slot_);
  if (fd_ >= 0) {
    way_ = Way::Rename;
    if (exists) ::fchmod(fd_, info.st_mode & 07777);  // the report keeps its permissions
    return;
  }
  // No temporary beside it (a folder the user cannot write): rewritten in place at Commit.
  way_ = Way::Rewrite;
  OpenToRewrite();  // whatever stops that stops it now
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
  if (reportFd_ >= 0) ::close(reportFd_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary(slot_);
  }
  if (created_) ::unlink(target_.c_str());
}

void ReportFile::OpenDirect() {
  // Never blocking: a FIFO without reader fails at once with ENXIO instead of waiting.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) Fail("create", errno);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

void ReportFile::OpenToRewrite() {
  // Opened without O_CREAT where it exists: in a sticky folder the system refuses O_CREAT on
  // another user's file (fs.protected_regular). Never truncated here: that waits until the new
  // size is reserved.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  reportFd_ = ::open(target_.c_str(), kFlags);
  if (reportFd_ < 0 && errno == ENOENT) {
    reportFd_ = ::open(target_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created_ = reportFd_ >= 0;
  }
  if (reportFd_ < 0) Fail("create", errno);
  ::fcntl(reportFd_, F_SETFL, ::fcntl(reportFd_, F_GETFL) & ~O_NONBLOCK);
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

void ReportFile::Flush() {
  const std::size_t size = std::exchange(used_, 0);
  if (size == 0) return;
  if (fd_ < 0) {
    // Lines to be rewritten in place that outgrow the buffer wait in the system's temp folder.
    fd_ = CreateTemporary(SystemTempFolder(), temporary_, slot_);
    if (fd_ >= 0 && !temporary_.empty()) {
      ::unlink(temporary_.c_str());
      ForgetTemporary(std::exchange(slot_, -1));
      temporary_.clear();
    }
  }
  if (fd_ < 0 || !WriteAll(fd_, buffer_.get(), size)) Fail("write", errno);
  written_ += size;
}

void ReportFile::CopyTemporaryInto(int to) {
  for (std::uint64_t offset = 0; offset < written_;) {
    const ssize_t got =
        ::pread(fd_, buffer_.get(),
                static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, written_ - offset)),
                static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail("write", got < 0 ? errno : EIO);
    if (!WriteAll(to, buffer_.get(), static_cast<std::size_t>(got))) Fail("write", errno);
    offset += static_cast<std::uint64_t>(got);
  }
}

void ReportFile::Commit() {
  if (way_ == Way::Direct) {
    Flush();
    if (::close(std::exchange(fd_, -1)) != 0) Fail("write", errno);
    return;
  }
  if (way_ == Way::Rename && Replace()) return;
  Rewrite();
}

bool ReportFile::Replace() {
  Flush();
  if (temporary_.empty() && !NameTemporary(fd_, Folder(target_), temporary_, slot_)) {
    return false;  // it cannot be named: its lines are copied into the report
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail("write", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
    ForgetTemporary(std::exchange(slot_, -1));
    temporary_.clear();
    return true;
  }
  const int error = errno;
  // Only this name refuses to be replaced (another user's file in a sticky folder, a mount
  // point): the report is rewritten in place from the temporary.
  if (error != EPERM && error != EBUSY && error != EXDEV) Fail("create", error);
  fd_ = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("create", error);
  ::unlink(temporary_.c_str());
  ForgetTemporary(std::exchange(slot_, -1));
  temporary_.clear();
  return false;
}

void ReportFile::Rewrite() {
  if (reportFd_ < 0) OpenToRewrite();
  if (fd_ >= 0) Flush();  // all the lines in the temporary, to be copied from there
  const std::uint64_t size = written_ + used_;
  struct stat info;
  if (::fstat(reportFd_, &info) != 0) Fail("write", errno);
  const bool regular = S_ISREG(info.st_mode);
  if (regular && size > 0) {
    // The new size is reserved before the old content is touched: a full disk or quota fails
    // here and leaves the old report whole. A file system that cannot reserve goes without.
    if (::fallocate(reportFd_, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP) {
      Fail("write", errno);
    }
  }
  created_ = false;  // from here on it is the report, whatever happens
  if (fd_ >= 0) {
    CopyTemporaryInto(reportFd_);
  } else if (!WriteAll(reportFd_, buffer_.get(), std::exchange(used_, 0))) {
    Fail("write", errno);
  }
  if (regular && ::ftruncate(reportFd_, static_cast<off_t>(size)) != 0) Fail("write", errno);
  if (::close(std::exchange(reportFd_, -1)) != 0) Fail("write", errno);
}

void ReportFile::Fail(std::string_view action, int errno_value) {
  used_ = 0;
  throw RunError(FileErrorMessage(action, path_, errno_value));
}

}  // namespace lexidrift
