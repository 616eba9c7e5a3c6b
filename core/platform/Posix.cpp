// What a POSIX system without Linux's own calls gets (macOS and the BSDs): memory grown by a new
// mapping and a copy, the cores online, folders opened to read, and unnamed files made by
// removing a fresh name at once (they cannot be named again: their bytes are copied instead).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/HiddenNames.h"
#include "core/platform/Platform.h"
#include "core/platform/PosixMoments.h"

namespace lexidrift::platform {

namespace {
int Fd(Handle handle) { return static_cast<int>(handle); }
}  // namespace

void* GrowMemory(void* memory, std::size_t bytes, std::size_t newBytes) {
  void* grown = MapMemory(newBytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, memory, bytes < newBytes ? bytes : newBytes);
  UnmapMemory(memory, bytes);
  return grown;
}

void AdviseHugePages(void*, std::size_t) {}

unsigned UsableCores() {
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

void AdviseSequential(Handle) {}

int Reserve(Handle file, std::uint64_t size) {
  if (size == 0) return 0;
#if defined(__APPLE__)
  fstore_t store{F_ALLOCATEALL, F_PEOFPOSMODE, 0, static_cast<off_t>(size), 0};
  return ::fcntl(Fd(file), F_PREALLOCATE, &store) == 0 || errno == ENOTSUP ? 0 : errno;
#else
  const int error = ::posix_fallocate(Fd(file), 0, static_cast<off_t>(size));
  return error == EINVAL || error == EOPNOTSUPP ? 0 : error;
#endif
}

int CreatedMode() {
  // Only umask tells, and only by changing it: set back at once, before any thread exists that
  // could create a file meanwhile (the first call comes from the run's start).
  static const int mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~static_cast<int>(mask);
  }();
  return mode;
}

Handle OpenFolder(const std::string& path, int& error) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoHandle : Handle{fd};
}

Handle OpenFolderIn(Handle folder, const char* name, int& error) {
  // Never waiting for a FIFO at the name: O_DIRECTORY refuses it, O_NONBLOCK makes sure.
  const int fd =
      ::openat(Fd(folder), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) error = errno == EMLINK ? ELOOP : errno;
  return fd < 0 ? kNoHandle : Handle{fd};
}

Handle CreateUnnamedIn(Handle folder, int& error) {
  // Named as every temporary beside a report is (.lexidrift-HOST-PID-N), so that one left by a
  // process ended by SIGKILL meanwhile is removed by a later run on this host; its numbers start
  // far from those of the other temporaries.
  static std::atomic<std::uint64_t> counter{std::uint64_t{1} << 41};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = HiddenName(counter.fetch_add(1));
    // Noted for the moment it has a name, for a signal that ends the program meanwhile.
    const int slot = NoteMoment(folder, name.c_str());
    if (slot == kEnding) {
      error = EINTR;
      return kNoHandle;
    }
    const int fd = ::openat(Fd(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int failure = errno;
    if (fd >= 0) ::unlinkat(Fd(folder), name.c_str(), 0);
    ForgetMoment(slot);
    if (fd >= 0) return fd;
    if (failure != EEXIST) {
      error = failure;
      return kNoHandle;
    }
  }
  error = EEXIST;
  return kNoHandle;
}

bool NamesUnnamedFiles() { return false; }

int NameIn(Handle, Handle, const char*) { return EOPNOTSUPP; }

}  // namespace lexidrift::platform
