// Sends Ctrl+C to the console of a process, as a user pressing it there would: leaves this
// program's own console, attaches to that process's, ignores the event itself and generates it
// for every process of that console. Usage: lexidrift-console-event PID

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto process = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  ::FreeConsole();
  if (!::AttachConsole(process)) return 3;
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const bool sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
  ::FreeConsole();
  return sent ? 0 : 4;
}
