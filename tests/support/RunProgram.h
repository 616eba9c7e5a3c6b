#pragma once

#if defined(_WIN32)
#include <cstdint>
#else
#include <sys/resource.h>
#include <sys/types.h>
#endif

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lexidrift::test {

#if defined(_WIN32)
// Windows has neither: a process id, and the value of a limit (which RunProgram refuses there).
using pid_t = unsigned long;
using rlim_t = std::uint64_t;
#endif

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
  long peakMemoryKb = 0;  // the child's own peak resident set, from wait4
};

/// Where the program's standard output goes.
enum class Output {
  Collected,   // a pipe, read into ProgramResult::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // no descriptor 1 at all
  BrokenPipe,  // a pipe whose reading end is closed
};

struct ProgramOptions {
  std::optional<std::string> input;  // standard input through a pipe; /dev/null without it
  Output output = Output::Collected;
  /// The output pipe's capacity (F_SETPIPE_SZ, rounded up to a page), if not the system's.
  int outputPipeBytes = 0;
  std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, {value, value}) in the child
  std::string workingFolder;                   // the child's, if not this process's
  /// A child still running after this long is killed, and RunProgram throws.
  std::chrono::seconds timeout = std::chrono::minutes(10);
  /// Called with the child's process id once it has started, before anything it prints is read:
  /// a child that prints more than a pipe holds waits in its writing until this returns.
  std::function<void(pid_t)> whileRunning;
};

/// Runs `program` with `arguments` and collects what it printed; SIGPIPE has its default action.
/// Throws std::runtime_error if the child cannot be started or outlives `options.timeout`.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});

}  // namespace lexidrift::test
