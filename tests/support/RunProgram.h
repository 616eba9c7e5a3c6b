#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lexidrift::test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
};

/// Where the program's standard output goes.
enum class Output {
  Collected,   // into ProgramResult::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  Closed,      // no descriptor 1 at all
  BrokenPipe,  // a pipe whose reading end is closed
};

struct ProgramOptions {
  std::optional<std::string> input;  // standard input through a pipe; /dev/null without it
  Output output = Output::Collected;
  std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, {value, value}) in the child
};

/// Runs `program` with `arguments` and collects what it printed; SIGPIPE has its default action.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});

}  // namespace lexidrift::test
