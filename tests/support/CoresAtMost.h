#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

namespace lexidrift::test {

/// Keeps the calling thread, and the threads it starts, to at most `count` of the cores it may
/// use (the first of them), until its end. On Windows, where threads take the process's
/// affinity, it is the whole process's.
class CoresAtMost {
 public:
#ifdef _WIN32
  explicit CoresAtMost(int count) {
    DWORD_PTR system = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &before_, &system);
    DWORD_PTR fewer = 0;
    int kept = 0;
    for (DWORD_PTR core = 1; core != 0 && kept < count; core <<= 1) {
      if ((before_ & core) != 0) {
        fewer |= core;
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
#ifdef _WIN32
  DWORD_PTR before_ = 0;
#else
  cpu_set_t before_;
#endif
};

}  // namespace lexidrift::test
