// What every POSIX system does alike; Linux.cpp and Posix.cpp add what differs.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/platform/Platform.h"
#include "core/platform/PosixMoments.h"

namespace lexidrift::platform {

namespace {

// Wraps POSIX calls so that failures come back as errno values, or as kNoHandle or -1 with `error`
// set. Paths, open files and names within an open folder have parallel functions that share their
// core: the Status functions end in Fill, Open and OpenIn in OpenAt. The second half deals with
// the program's end: NoteMoment and ForgetMoment keep a table of files that have a name only
// briefly, and the handler installed by OnEndingEvents empties that table, runs the caller's
// cleanup and raises the signal again. The table and the cleanup pointer are the state shared with
// that handler.
int Fd(Handle handle) { return static_cast<int>(handle); }

// True for the devices that take any bytes and keep none, known by their device numbers.
bool Discards(const struct stat& info) {
  // Looked up once, at the first character device asked about. Device numbers are compared rather
  // than paths, so another node or a link leading to the same device is recognised too.
  static const std::vector<dev_t> devices = [] {
    std::vector<dev_t> found;
    for (const char* path : {"/dev/null", "/dev/zero", "/dev/full"}) {
      struct stat device;
      // A device missing from this system, or a plain file in its place, is left out of the list.
      if (::stat(path, &device) == 0 && S_ISCHR(device.st_mode)) found.push_back(device.st_rdev);
    }
    return found;
  }();
  for (const dev_t device : devices) {
    if (info.st_rdev == device) return true;
  }
  return false;
}

void Fill(const struct stat& info, FileStatus& status) {
  status.kind = S_ISREG(info.st_mode)    ? FileKind::Regular
                : S_ISDIR(info.st_mode)  ? FileKind::Folder
                : S_ISLNK(info.st_mode)  ? FileKind::Link
                : S_ISFIFO(info.st_mode) ? FileKind::Fifo
                : S_ISSOCK(info.st_mode) ? FileKind::Socket
                : S_ISCHR(info.st_mode)  ? FileKind::CharacterDevice
                : S_ISBLK(info.st_mode)  ? FileKind::BlockDevice
                                         : FileKind::Other;
  // The kind is tested first because st_rdev means something only for device files.
  status.discards = S_ISCHR(info.st_mode) && Discards(info);
  status.size = static_cast<std::uint64_t>(info.st_size);
#if defined(__APPLE__)
  status.modifiedSeconds = info.st_mtimespec.tv_sec;
  status.modifiedNanoseconds = info.st_mtimespec.tv_nsec;
#else
  status.modifiedSeconds = info.st_mtim.tv_sec;
  status.modifiedNanoseconds = info.st_mtim.tv_nsec;
#endif
  status.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
  // Drops the file type bits and keeps the permissions with set-user-ID, set-group-ID and sticky:
  // 0100644 becomes 0644.
  status.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(info.st_uid);
}

}  // namespace

int Status(const std::string& path, bool followLinks, FileStatus& status) {
  struct stat info;
  // lstat describes the link itself, so FileKind::Link can come out only when links are not
  // followed; a dangling link then succeeds, where stat gives ENOENT.
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    return errno;
  }
  Fill(info, status);
  return 0;
}

// Asks the descriptor, not a path, so the answer is about the opened file even if its name has
// since been moved or removed.
int StatusOf(Handle file, FileStatus& status) {
  struct stat info;
  if (::fstat(Fd(file), &info) != 0) return errno;
  Fill(info, status);
  return 0;
}

int StatusIn(Handle folder, const char* name, bool followLinks, FileStatus& status) {
  struct stat info;
  if (::fstatat(Fd(folder), name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  Fill(info, status);
  return 0;
}

namespace {

// Translates OpenFlags for both Open and OpenIn; `folder` is a descriptor or AT_FDCWD, and counts
// only for relative paths. For example kWrite | kCreate | kTruncate (22) opens with O_WRONLY,
// O_CREAT, O_TRUNC, O_CLOEXEC and O_NONBLOCK, the last being cleared again after the open.
Handle OpenAt(int folder, const char* path, unsigned flags, int& error) {
  // Without kRead or kWrite the file is opened to read.
  int how = (flags & kRead) != 0 && (flags & kWrite) != 0 ? O_RDWR
            : (flags & kWrite) != 0                       ? O_WRONLY
                                                          : O_RDONLY;
  how |= O_CLOEXEC;
  if ((flags & kCreate) != 0) how |= O_CREAT;
  if ((flags & kExclusive) != 0) how |= O_EXCL;
  if ((flags & kTruncate) != 0) how |= O_TRUNC;
  // Keeps the open from waiting at a FIFO. The flag stays set on a file opened only to read.
  if ((flags & kMayBlock) == 0) how |= O_NONBLOCK;
  if ((flags & kNoFollow) != 0) how |= O_NOFOLLOW;
  const int fd = ::openat(folder, path, how, 0666);
  if (fd < 0) {
    error = errno;
    // The BSDs say EMLINK for a link refused by O_NOFOLLOW.
    if (error == EMLINK && (flags & kNoFollow) != 0) error = ELOOP;
    return kNoHandle;
  }
  // A file opened to write without waiting for a FIFO's reader then waits as writes do.
  if ((flags & (kWrite | kMayBlock)) == kWrite) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

Handle Open(const std::string& path, unsigned flags, int& error) {
  return OpenAt(AT_FDCWD, path.c_str(), flags, error);
}

Handle OpenIn(Handle folder, const char* name, unsigned flags, int& error) {
  return OpenAt(Fd(folder), name, flags, error);
}

// Uses pread, which leaves the file's position alone, so reads at different offsets do not disturb
// one another.
std::ptrdiff_t ReadAt(Handle file, char* to, std::size_t count, std::uint64_t offset, int& error) {
  std::size_t done = 0;
  while (done < count) {
    // A short read is continued where it stopped: of 10 bytes at offset 100, if 4 arrive, the next
    // call asks for 6 at offset 104.
    const ssize_t got =
        ::pread(Fd(file), to + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      // Bytes already read in earlier rounds are not reported; the whole call counts as failed.
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t Read(Handle file, char* to, std::size_t count, int& error) {
  for (;;) {
    // One successful read is enough here: a pipe or terminal hands over what it has, and waiting
    // to fill `count` could block.
    const ssize_t got = ::read(Fd(file), to, count);
    if (got >= 0) return got;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

std::ptrdiff_t Write(Handle file, const char* at, std::size_t size, int& error) {
  for (;;) {
    const ssize_t written = ::write(Fd(file), at, size);
    if (written >= 0) return written;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

// Goes on after partial writes: if 6 of 10 bytes are taken, `at` moves by 6 and 4 remain. After a
// failure, an earlier part may already be in the file.
int WriteAll(Handle file, const char* at, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(Fd(file), at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int Close(Handle file) {
  if (file == kNoHandle) return 0;
  return ::close(Fd(file)) == 0 ? 0 : errno;
}

Handle StandardStream(int stream) {
  // F_GETFD changes nothing and fails on a closed descriptor, which makes it a test for an open
  // stream.
  return ::fcntl(stream, F_GETFD) == -1 ? kNoHandle : Handle{stream};
}

bool IsTerminal(int stream) { return ::isatty(stream) != 0; }

// POSIX has no text mode: only the file size limit to mind.
void PrepareCommandLine() { ::signal(SIGXFSZ, SIG_IGN); }

bool TerminalTakesEscapes(int stream) { return IsTerminal(stream); }

int Truncate(Handle file, std::uint64_t size) {
  return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int SetMode(Handle file, std::uint32_t mode) {
  return ::fchmod(Fd(file), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

std::uint32_t EffectiveUser() { return static_cast<std::uint32_t>(::geteuid()); }

int MayWrite(const std::string& path) {
  // AT_EACCESS checks with the effective user, as a real open would and as EffectiveUser reports;
  // without it the real user would be checked.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int MayWriteIn(Handle folder, const char* name) {
  return ::faccessat(Fd(folder), name, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int ReadLink(const std::string& path, std::string& target) {
  char link[PATH_MAX];
  const ssize_t size = ::readlink(path.c_str(), link, sizeof link);
  if (size < 0) return errno;
  // readlink cuts a long target silently and adds no terminator, so a completely filled buffer may
  // hold only part of the target and is refused.
  if (static_cast<std::size_t>(size) == sizeof link) return ENAMETOOLONG;
  target.assign(link, static_cast<std::size_t>(size));
  return 0;
}

int Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameIn(Handle folder, const char* from, const char* to) {
  return ::renameat(Fd(folder), from, Fd(folder), to) == 0 ? 0 : errno;
}

int RemoveIn(Handle folder, const char* name) {
  return ::unlinkat(Fd(folder), name, 0) == 0 ? 0 : errno;
}

int MakeFolder(const std::string& path) {
  // EEXIST counts as success even when the name belongs to something other than a folder.
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

int MakeFolderIn(Handle folder, const char* name) {
  return ::mkdirat(Fd(folder), name, 0777) == 0 || errno == EEXIST ? 0 : errno;
}

std::string WorkingFolder() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

bool IsAbsolute(const std::string& path) { return path.starts_with('/'); }

bool IsSeparator(char c) { return c == '/'; }

std::size_t LastSeparator(std::string_view path) { return path.rfind('/'); }

std::string TempFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset, giving "/tmp/". A TMPDIR that already ends in a slash
  // gets a second one, which POSIX paths allow.
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/";
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void RemoveFileNow(const char* path) { ::unlink(path); }

// Calls only nanosleep, which a signal handler may use. `microseconds` must stay below 1000000, as
// the nanoseconds field has to be under a full second; the handler's 100 become 100000 ns.
void PauseNow(unsigned microseconds) {
  const timespec pause{0, static_cast<long>(microseconds) * 1000};
  ::nanosleep(&pause, nullptr);
}

void* MapMemory(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
  // test for nullptr.
  return memory == MAP_FAILED ? nullptr : memory;
}

void UnmapMemory(void* memory, std::size_t bytes) {
  if (memory != nullptr) ::munmap(memory, bytes);
}

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(::getpid()); }

std::string HostName() {
  char name[256] = {};
  // The last byte is withheld from the call and stays zero, so a name cut to fit still ends
  // properly.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool ProcessRuns(std::uint64_t pid) {
  // These numbers must not reach kill: 0 would address the caller's own process group, and one
  // above INT_MAX could turn negative and address a group or every process.
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return true;
  // Signal 0 sends nothing and only checks. EPERM means the process exists but belongs to someone
  // else, so only ESRCH counts as not running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

int NamesInFolder(const std::string& path, std::vector<std::string>& names) {
  DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
  if (folder == nullptr) return errno;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(folder);
  return 0;
}

AddressSpace AddressSpaceNow() {
  AddressSpace space;
  rlimit limit{};
  // Without a limit, `used` is not looked up either and both fields stay 0.
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return space;
  space.limit = static_cast<std::uint64_t>(limit.rlim_cur);
  // The pages of the address space in use, first of /proc/self/statm where the system has it.
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    unsigned long long pages = 0;
    if (std::fscanf(statm, "%llu", &pages) == 1) {
      // statm counts pages, so 1000 pages of 4096 bytes make 4096000 bytes.
      space.used = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }
    std::fclose(statm);
  }
  return space;
}

std::uint64_t ThreadStackBytes() {
  rlimit stack{};
  constexpr std::uint64_t kDefault = std::uint64_t{8} << 20;
  if (::getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY) return kDefault;
  // The soft stack limit stands for a thread's stack, with 64 KB as the least; an unlimited or
  // unknown limit gives 8 MB above.
  return std::max<std::uint64_t>(static_cast<std::uint64_t>(stack.rlim_cur), 64 << 10);
}

void LimitHeapArenas(unsigned arenas) {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::max(arenas, 1u)));
#else
  (void)arenas;
#endif
}

std::size_t OpenFilesAllowed() {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(files.rlim_cur);
}

namespace {

// A fixed table, as a signal handler may not allocate.
constexpr int kMoments = 16;
// A slot goes from kFree to kFilling to kNoted and back to kFree. Its folder and name may be read
// only while it is kNoted, since they are being written during kFilling.
enum MomentState : int { kFree, kFilling, kNoted };
struct Moment {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[256];
};
Moment gMoments[kMoments];
std::atomic<bool> gMomentsEnding{false};  // the program is being ended: no moment begins

}  // namespace

// Call it before the file is created, and ForgetMoment once its name is gone. Returns the slot,
// kEnding when the program is ending and nothing may be created, or -1 when the name is too long
// or the table full; the caller can then still go on, but unprotected.
int NoteMoment(Handle folder, const char* name) {
  const std::size_t size = std::strlen(name);
  if (size >= sizeof gMoments[0].name) return -1;
  for (int i = 0; i < kMoments; ++i) {
    int expected = kFree;
    // The exchange lets just one thread take a free slot; the losers try the next.
    if (!gMoments[i].state.compare_exchange_strong(expected, kFilling)) continue;
    gMoments[i].folder = Fd(folder);
    std::memcpy(gMoments[i].name, name, size + 1);
    gMoments[i].state.store(kNoted);
    // Checked after the slot is published, while the handler sets this flag before it scans.
    // Whichever comes first, either the handler sees the slot or this thread sees the flag;
    // checking before publishing would leave a gap between the two.
    if (gMomentsEnding.load()) {
      gMoments[i].state.store(kFree);
      return kEnding;
    }
    return i;
  }
  return -1;
}

void ForgetMoment(int slot) {
  if (slot >= 0) gMoments[slot].state.store(kFree);
}

namespace {

void (*gCleanup)() = nullptr;

extern "C" void CleanUpAndRaise(int signal) {
  const int savedErrno = errno;
  gMomentsEnding.store(true);
  // Moments under way on other threads end within microseconds; one of this thread's, stopped
  // by the signal, never does, so the wait is bounded (a tenth of a second).
  const auto underWay = [] {
    for (const Moment& moment : gMoments) {
      // A slot still being filled counts too, as its thread is about to publish it or withdraw.
      if (moment.state.load() != kFree) return true;
    }
    return false;
  };
  for (int waited = 0; waited < 1000 && underWay(); ++waited) PauseNow(100);
  for (Moment& moment : gMoments) {
    // What is still noted after the wait may have a file under its name. Where the file was not
    // yet created or is already removed, the call fails without harm.
    if (moment.state.load() == kNoted) ::unlinkat(moment.folder, moment.name, 0);
  }
  gCleanup();
  struct sigaction action {};
  // With the default action back, the raised signal ends the program itself, so the parent process
  // sees the signal as the cause.
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
  // Pending until the handler returns; a fault then happens again, now with its default action.
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void OnEndingEvents(void (*cleanup)()) {
  // Set before any handler is installed, as a signal may arrive right after and the handler calls
  // this pointer unchecked.
  gCleanup = cleanup;
  // Every signal whose default ends the program; those stopping it or ignored by default are
  // left alone.
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#if defined(SIGIO)
  signals.push_back(SIGIO);
#endif
#if defined(SIGPWR)
  signals.push_back(SIGPWR);
#endif
#if defined(SIGSTKFLT)
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  for (const int signal : signals) {
    struct sigaction old {};
    // Only signals still at their default are taken over. One ignored from the start, as SIGHUP is
    // under nohup, or SIGXFSZ after PrepareCommandLine, stays ignored. SA_SIGINFO is tested first
    // because such a handler is kept in sa_sigaction, not sa_handler.
    if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = CleanUpAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace lexidrift::platform
