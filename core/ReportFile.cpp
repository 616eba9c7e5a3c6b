#include "core/ReportFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "core/FileIO.h"

namespace lexidrift {

namespace {

// The names of the temporaries that exist, for a signal handler to remove: a fixed table, as a
// handler may not allocate. A name is noted before its file is made and dropped after the file
// is renamed or removed, so that no moment leaves a temporary unnoted.
constexpr int kSlots = 64;
enum SlotState : int { kFree, kFilling, kNoted };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
TemporarySlot gTemporaries[kSlots];

}  // namespace

int NoteTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gTemporaries[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(gTemporaries[i].path, path.c_str(), path.size() + 1);
    gTemporaries[i].state.store(kNoted);
    return i;
  }
  return -1;  // more temporaries than any run makes at once
}

void ForgetTemporary(int slot) {
  if (slot >= 0) gTemporaries[slot].state.store(kFree);
}

namespace {

extern "C" void RemoveTemporariesAndRaise(int signal) {
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.state.load() == kNoted) ::unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

// The folder part of `path` with its slash, or "" for a name in the working folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file `path` leads to: the first name along its chain of symbolic links that is no link
// (it may not exist). A chain too long is left to fail as creating it would.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), link, sizeof link);
    if (size < 0 || static_cast<std::size_t>(size) == sizeof link) return path;
    const std::string_view target(link, static_cast<std::size_t>(size));
    path = target.starts_with('/') ? std::string(target) : Folder(path) + std::string(target);
  }
  return path;
}

std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/";
}

// Makes a new empty file in `folder` under a hidden name of its own, created as a report would
// be (mode 0666 less the umask), and notes it. Returns its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder, std::string& name, int& slot) {
  static std::atomic<std::uint64_t> counter{0};
  const auto seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(::getpid()) << 20;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = (seed + counter.fetch_add(1)) * 0x9E3779B97F4A7C15u;
    name = folder + ".lexidrift-";
    for (int i = 0; i < 8; ++i, bits >>= 5) name += "abcdefghijklmnopqrstuvwxyz234567"[bits & 31];
    slot = NoteTemporary(name);
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    ForgetTemporary(slot);
    slot = -1;
    errno = error;
    if (error != EEXIST) break;
  }
  name.clear();
  return -1;
}

bool IsRegularOrAbsent(const std::string& path, struct stat& info, bool& exists) {
  exists = ::stat(path.c_str(), &info) == 0;
  return !exists || S_ISREG(info.st_mode);
}

}  // namespace

void RemoveTemporariesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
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

ReportFile::ReportFile(std::string path, Moment moment)
    : path_(std::move(path)),
      moment_(moment),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {
  if (path_.find('\0') != std::string::npos) Fail("create", ENOENT);
  target_ = FollowLinks(path_);
  struct stat info;
  bool exists;
  if (!path_.empty() && IsRegularOrAbsent(target_, info, exists)) {
    if (moment_ == Moment::Now && exists) {
      // Whatever would stop the report being created (a read-only file) stops it now.
      const int check = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (check < 0) Fail("create", errno);
      ::close(check);
    }
    fd_ = CreateTemporary(Folder(target_), temporary_, slot_);
    if (fd_ >= 0) {
      way_ = Way::Rename;
      if (exists) ::fchmod(fd_, info.st_mode & 07777);  // the report keeps its permissions
      return;
    }
  }
  if (moment_ == Moment::Now) {
    // A device or FIFO, or a folder where no temporary can be made: in place, as ever.
    way_ = Way::Direct;
    OpenDirect();
    return;
  }
  way_ = Way::Copy;
  fd_ = CreateTemporary(SystemTempFolder(), temporary_, slot_);
  if (fd_ < 0) Fail("create", errno);
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary(slot_);
  }
}

void ReportFile::OpenDirect() {
  // Never blocking: a FIFO without reader fails at once with ENXIO instead of waiting.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd_ < 0) Fail("create", errno);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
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
  std::size_t left = writeError_ == 0 ? used_ : 0;
  used_ = 0;
  while (left > 0) {
    const ssize_t written = ::write(fd_, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      // The lines of a Later report fail at the report's moment, not while the text is read.
      if (moment_ == Moment::Later && !committed_) {
        writeError_ = errno;
        return;
      }
      Fail("write", errno);
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
}

void ReportFile::CopyInto(int to) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) Fail("write", errno);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.get(), kBufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("write", errno);
    if (got == 0) return;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written =
          ::write(to, buffer_.get() + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) Fail("write", errno);
      done += written;
    }
  }
}

void ReportFile::Commit() {
  if (path_.find('\0') != std::string::npos) Fail("create", ENOENT);
  if (way_ == Way::Rename && moment_ == Moment::Later) {
    // The report is created now, at its moment: whatever stands in its way fails as then.
    target_ = FollowLinks(path_);
    struct stat info;
    bool exists;
    if (!IsRegularOrAbsent(target_, info, exists) || Folder(target_) != Folder(temporary_)) {
      way_ = Way::Copy;
    } else if (exists) {
      const int check = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (check < 0) Fail("create", errno);
      ::close(check);
    }
  }
  if (way_ == Way::Copy) {
    // Rename cannot serve (a device or FIFO at the report's name, or no temporary beside it):
    // the lines are copied into the report, created now.
    Flush();
    const int temporary = fd_;
    fd_ = -1;
    try {
      OpenDirect();
    } catch (...) {
      fd_ = temporary;
      throw;
    }
    const int report = fd_;
    fd_ = temporary;
    if (writeError_ != 0) {
      ::close(report);
      Fail("write", writeError_);
    }
    try {
      CopyInto(report);
    } catch (...) {
      ::close(report);
      throw;
    }
    committed_ = true;
    if (::close(report) != 0) Fail("write", errno);
    return;
  }
  if (writeError_ != 0) Fail("write", writeError_);
  committed_ = true;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("write", errno);
  if (way_ == Way::Direct) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail("create", errno);
  ForgetTemporary(slot_);
  temporary_.clear();
}

void ReportFile::Fail(std::string_view action, int errno_value) {
  used_ = 0;
  throw RunError(FileErrorMessage(action, path_, errno_value));
}

}  // namespace lexidrift
