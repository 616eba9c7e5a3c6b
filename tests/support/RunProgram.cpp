/*
 * Runs a child process on prepared descriptors, gathers what it prints and turns its end into a
 * ProgramResult. RunProgram makes the pipes, forks, lets the child move them into place and exec,
 * then closes its own copies of the child's ends so that Drain can meet the end of each pipe.
 * Drain reads both pipes in one loop, since a child stuck on one full pipe would never finish the
 * other. The deadline is set before the fork, so time spent in whileRunning counts too.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace lexidrift::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the descriptors to their ends into `texts`. False once `deadline` has passed first.
bool Drain(std::vector<std::pair<int, std::string*>> sources, Clock::time_point deadline) {
  std::vector<pollfd> fds;
  for (const auto& [fd, text] : sources) fds.push_back({fd, POLLIN, 0});
  std::size_t open = fds.size();
  while (open > 0) {
    if (Clock::now() > deadline) return false;
    // Waits at most a second, so the deadline is checked again even while the child prints
    // nothing.
    if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hang-up without data sets revents as well; the read then returns 0 and ends that source.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sources[i].second->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the entry can stay and fds keeps the same indices as
        // sources.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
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
  // Still -1 after the switch for Output::Closed, which makes the child close its descriptor 1.
  int output = -1;
  int outPipe[2] = {-1, -1};
  switch (options.output) {
    case Output::Collected:
    case Output::BrokenPipe:
      if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
      if (options.outputPipeBytes > 0 &&
          ::fcntl(outPipe[1], F_SETPIPE_SZ, options.outputPipeBytes) < 0) {
        throw std::runtime_error("cannot size the pipe");
      }
      output = outPipe[1];
      if (options.output == Output::BrokenPipe) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
      }
      break;
    case Output::DevFull:
      output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case Output::Closed:
      break;
  }
  int errPipe[2] = {-1, -1};
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");

  // Borrowed pointers into `program` and `arguments`; execv needs the null at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const auto deadline = Clock::now() + options.timeout;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    ::dup2(input[0], STDIN_FILENO);
    if (output >= 0) {
      ::dup2(output, STDOUT_FILENO);
    } else {
      ::close(STDOUT_FILENO);
    }
    ::dup2(errPipe[1], STDERR_FILENO);
    // A failure before the new program runs shows as an exit status: 126 for a limit, 125 for the
    // folder, 127 for execv.
    for (const auto& [resource, value] : options.limits) {
      const rlimit limit{value, value};
      if (::setrlimit(resource, &limit) != 0) ::_exit(126);
    }
    // Precedes execv, so a relative `program` is looked up from the new folder.
    if (!options.workingFolder.empty() && ::chdir(options.workingFolder.c_str()) != 0) ::_exit(125);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  // If the parent kept this writing end, the output pipe would never end and Drain would run into
  // the deadline.
  if (output >= 0) ::close(output);
  ::close(errPipe[1]);

  if (options.whileRunning) options.whileRunning(pid);
  ProgramResult result;
  std::vector<std::pair<int, std::string*>> sources = {{errPipe[0], &result.err}};
  if (outPipe[0] >= 0) sources.emplace_back(outPipe[0], &result.out);
  bool ended = Drain(sources, deadline);
  int status = 0;
  rusage usage{};
  // A child can close its output and live on, so its exit is polled every 5 ms under the same
  // deadline.
  while (ended && ::wait4(pid, &status, WNOHANG, &usage) == 0) {
    ended = Clock::now() <= deadline;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &usage);
    throw std::runtime_error(program + " still ran after " +
                             std::to_string(options.timeout.count()) + " s");
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.peakMemoryKb = usage.ru_maxrss;
  return result;
}

}  // namespace lexidrift::test
