#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace lexidrift::test {

/// Keeps the calling thread, and the threads it starts, to at most `count` of the cores it may
/// use (the first of them), until its end. On Windows the whole process is kept so.
class CoresAtMost {
 public:
#if defined(_WIN32)
  explicit CoresAtMost(int count) {
    DWORD_PTR system = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &before_, &system);
    DWORD_PTR fewer = 0;
    for (int cpu = 0, kept = 0; cpu < 64 && kept < count; ++cpu) {
      if ((before_ >> cpu & 1) != 0) {
        fewer |= DWORD_PTR{1} << cpu;
        ++kept;
      }
    }
    ::SetProcessAffinityMask(::GetCurrentProcess(), fewer);
  }
  ~CoresAtMost() { ::SetProcessAffinityMask(::GetCurrentProcess(), before_); }
#else
  explicit CoresAtMost(int count) {
    ::sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &fewer);
        ++kept;
      }
    }
    ::sched_setaffinity(0, sizeof fewer, &fewer);
  }
  ~CoresAtMost() { ::sched_setaffinity(0, sizeof before_, &before_); }
#endif
  CoresAtMost(const CoresAtMost&) = delete;
  CoresAtMost& operator=(const CoresAtMost&) = delete;

 private:
#if defined(_WIN32)
  DWORD_PTR before_ = 0;
#else
  cpu_set_t before_;
#endif
};

}  // namespace lexidrift::test
