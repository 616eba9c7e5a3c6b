#pragma once

#include <string>
#include <vector>

namespace lexidrift::test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

/// Runs `program` with `arguments` and no standard input, and collects what it printed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace lexidrift::test
