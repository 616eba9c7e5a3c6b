// Linux's own calls: memory remapped as it grows and advised onto huge pages, the cores of the
// affinity mask, reading advice, space reserved with fallocate, folders opened as paths, and
// reports made as unnamed files (O_TMPFILE) given their name at the end (linkat).

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/platform/Platform.h"

namespace lexidrift::platform {

namespace {
int Fd(Handle handle) { return static_cast<int>(handle); }
}  // namespace

void* GrowMemory(void* memory, std::size_t bytes, std::size_t newBytes) {
  void* grown = ::mremap(memory, bytes, newBytes, MREMAP_MAYMOVE);
  return grown == MAP_FAILED ? nullptr : grown;
}

void AdviseHugePages(void* memory, std::size_t bytes) { ::madvise(memory, bytes, MADV_HUGEPAGE); }

unsigned UsableCores() {
  // A job of a cluster or a container sees every core of its machine online but may use few.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

void AdviseSequential(Handle file) { ::posix_fadvise(Fd(file), 0, 0, POSIX_FADV_SEQUENTIAL); }

int Reserve(Handle file, std::uint64_t size) {
  if (size == 0 || ::fallocate(Fd(file), 0, 0, static_cast<off_t>(size)) == 0) return 0;
  return errno == EOPNOTSUPP ? 0 : errno;
}

int CreatedMode() {
  static const int mode = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("Umask:"))
        return 0666 & ~static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return -1;
  }();
  return mode;
}

Handle OpenFolder(const std::string& path, int& error) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoHandle : Handle{fd};
}

Handle OpenFolderIn(Handle folder, const char* name, int& error) {
  const int fd = ::openat(Fd(folder), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoHandle : Handle{fd};
}

Handle CreateUnnamedIn(Handle folder, int& error) {
  const int fd = ::openat(Fd(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd < 0 ? kNoHandle : Handle{fd};
}

bool NamesUnnamedFiles() { return true; }

int NameIn(Handle file, Handle folder, const char* name) {
  // Through the descriptor itself where the system allows it, else through /proc.
  enum Way : int { kUntried, kEmptyPath, kProc };
  static std::atomic<int> way{kUntried};
  if (way.load(std::memory_order_relaxed) != kProc) {
    if (::linkat(Fd(file), "", Fd(folder), name, AT_EMPTY_PATH) == 0) {
      way.store(kEmptyPath, std::memory_order_relaxed);
      return 0;
    }
    if (errno != ENOENT || way.load(std::memory_order_relaxed) == kEmptyPath) return errno;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", Fd(file));
  if (::linkat(AT_FDCWD, self, Fd(folder), name, AT_SYMLINK_FOLLOW) != 0) return errno;
  way.store(kProc, std::memory_order_relaxed);
  return 0;
}

}  // namespace lexidrift::platform
