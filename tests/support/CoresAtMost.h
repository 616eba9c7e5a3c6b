#pragma once

#include <sched.h>

namespace lexidrift::test {

/// Keeps the calling thread, and the threads it starts, to at most `count` of the cores it may
/// use (the first of them), until its end.
class CoresAtMost {
 public:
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
  CoresAtMost(const CoresAtMost&) = delete;
  CoresAtMost& operator=(const CoresAtMost&) = delete;

 private:
  cpu_set_t before_;
};

}  // namespace lexidrift::test
