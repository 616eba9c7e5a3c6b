// RunProgram on Windows: CreateProcessW with pipes for the standard streams. Limits, a full
// device and a broken pipe as standard output are POSIX's: asking for them throws.

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "tests/support/RunProgram.h"

namespace lexidrift::test {

namespace {

// The first call has no buffer and only returns the length, the second fills the string. An empty
// text returns early, because MultiByteToWideChar fails on a length of 0.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One argument of a command line, quoted as the C run-time's parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must be quoted as well, or it would vanish from the child's argument list.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character is known, for they escape only in front
    // of a quote. Two before a quote become five, four for the pair and one for the quote; two
    // before a letter stay two.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows, so backslashes at the end are doubled, or the last one would escape
  // it.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// A pipe whose end `inherited` (0 reading, 1 writing) the child gets.
void MakePipe(HANDLE ends[2], int inherited) {
  // TRUE makes both ends inheritable, and the call at the end takes that back for this process's
  // own end. A child holding the writing end of its own input would never read to its end.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  if (!::CreatePipe(&ends[0], &ends[1], &attributes, 0)) {
    throw std::runtime_error("cannot make a pipe");
  }
  ::SetHandleInformation(ends[1 - inherited], HANDLE_FLAG_INHERIT, 0);
}

// Ends when the last writing end of the pipe is closed, and closes `from` itself, so the caller
// must not.
void ReadAll(HANDLE from, std::string* into) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
    into->append(buffer, got);
  ::CloseHandle(from);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
  if (!options.limits.empty() || options.output == Output::DevFull ||
      options.output == Output::BrokenPipe || options.outputPipeBytes > 0) {
    throw std::runtime_error("RunProgram: limits, /dev/full and broken pipes are POSIX's");
  }
  // The program must come first: CreateProcessW gets no application name below and takes it from
  // this line, in a buffer it may write to.
  std::wstring line = Quoted(Wide(program));
  for (const std::string& argument : arguments) line += L" " + Quoted(Wide(argument));

  HANDLE input[2] = {nullptr, nullptr};
  MakePipe(input, 0);
  HANDLE output[2] = {nullptr, nullptr};
  if (options.output == Output::Collected) MakePipe(output, 1);
  HANDLE error[2] = {nullptr, nullptr};
  MakePipe(error, 1);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input[0];
  startup.hStdOutput = output[1];  // none where Closed
  startup.hStdError = error[1];
  PROCESS_INFORMATION process{};
  const std::wstring folder = Wide(options.workingFolder);
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(input[0]);
  // The child has its own copies of these ends. One left open here would keep ReadAll waiting
  // after the child has exited.
  if (output[1] != nullptr) ::CloseHandle(output[1]);
  ::CloseHandle(error[1]);
  // Small inputs only, as on POSIX; then the end, so that the child reads to it.
  if (options.input) {
    DWORD written = 0;
    ::WriteFile(input[1], options.input->data(), static_cast<DWORD>(options.input->size()),
                &written, nullptr);
  }
  ::CloseHandle(input[1]);

  if (options.whileRunning) options.whileRunning(process.dwProcessId);
  ProgramResult result;
  // Both streams are drained at once: read one after the other, a child filling the error pipe
  // would stop in its write while this thread waited for the end of its output.
  std::thread errors(ReadAll, error[0], &result.err);
  if (output[0] != nullptr) ReadAll(output[0], &result.out);
  errors.join();
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(options.timeout).count();
  if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hProcess);
    throw std::runtime_error(program + " still ran after " +
                             std::to_string(options.timeout.count()) + " s");
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hProcess);
  // Statuses above 2^31 - 1 turn negative: an access violation, 0xC0000005, becomes -1073741819.
  result.exitStatus = static_cast<int>(status);
  return result;
}

}  // namespace lexidrift::test
