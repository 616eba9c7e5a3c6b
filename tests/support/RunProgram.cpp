#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "tests/support/TempDir.h"

namespace lexidrift::test {

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
  TempDir outputs;
  const std::string outPath = outputs / "out";
  const std::string errPath = outputs / "err";

  // Every descriptor is made before the fork; the child only moves them into place.
  int input[2] = {-1, -1};
  if (options.input) {
    // Small inputs only: all of it goes into the pipe's buffer before the child starts.
    if (::pipe2(input, O_CLOEXEC) != 0 ||
        ::write(input[1], options.input->data(), options.input->size()) !=
            static_cast<ssize_t>(options.input->size())) {
      throw std::runtime_error("cannot feed standard input");
    }
    ::close(input[1]);
  } else {
    input[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  int output = -1;
  int brokenPipe[2] = {-1, -1};
  switch (options.output) {
    case Output::Collected:
      output = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      break;
    case Output::DevFull:
      output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case Output::Closed:
      break;
    case Output::BrokenPipe:
      if (::pipe2(brokenPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
      ::close(brokenPipe[0]);
      output = brokenPipe[1];
      break;
  }
  const int error = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    if (output >= 0) {
      ::dup2(output, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    ::dup2(error, STDERR_FILENO);
    for (const auto& [resource, value] : options.limits) {
      const rlimit limit{value, value};
      if (::setrlimit(resource, &limit) != 0) ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  if (output >= 0) ::close(output);
  ::close(error);

  int status = 0;
  ::waitpid(pid, &status, 0);
  ProgramResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (options.output == Output::Collected) result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace lexidrift::test
