#include "lexidrift/UsableCores.h"

#include <sched.h>
#include <unistd.h>

namespace lexidrift {

unsigned UsableCores() {
#if defined(__linux__)
  // A job of a cluster or a container sees every core of its machine online but may use few.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

}  // namespace lexidrift
