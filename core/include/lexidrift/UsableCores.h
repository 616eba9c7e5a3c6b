#pragma once

namespace lexidrift {

/// The number of cores this process may run on (as `taskset`, a cgroup's cpuset or a cluster's
/// allocation leave it, and as `nproc` counts them), else of those online: the jobs a run takes
/// unless told otherwise.
unsigned UsableCores();

}  // namespace lexidrift
