// Acts on the console of a process as its user would, or reads it: leaves this program's own
// console and attaches to that process's. Usage: lexidrift-console-event PID ctrl-c|screen
// - ctrl-c: Ctrl+C for every process of that console (this one ignores it);
// - screen: waits for a whole progress line on the console's cursor line (see Screen).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* text, int size) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

// Watches the console's cursor line, at most a minute, until it holds a whole progress line (one
// ending in "MB/s"). Prints the console's output modes seen meanwhile (hex, in order, on a line),
// that line, then every line seen holding an escape ("\x1b" or "[K"), a line each.
int Screen(HANDLE out) {
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return 5;
  std::string modes;
  DWORD lastMode = ~DWORD{0};
  std::string found;
  std::string escapes;
  const ULONGLONG until = ::GetTickCount64() + 60000;
  while (found.empty() && ::GetTickCount64() < until) {
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleMode(console, &mode) || !::GetConsoleScreenBufferInfo(console, &info)) {
      return 6;  // the console is gone: its program ended
    }
    if (mode != lastMode) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%lx ", static_cast<unsigned long>(mode));
      modes += hex;
      lastMode = mode;
    }
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()),
                                       COORD{0, info.dwCursorPosition.Y}, &read)) {
      return 6;
    }
    while (read > 0 && row[read - 1] == L' ') --read;
    const std::string line = Utf8(row.data(), static_cast<int>(read));
    if (line.find('\x1b') != std::string::npos || line.find("[K") != std::string::npos) {
      escapes += line + "\n";
    }
    if (line.size() >= 4 && line.compare(line.size() - 4, 4, "MB/s") == 0) found = line;
    ::Sleep(1);
  }
  if (found.empty()) return 7;
  const std::string shown = modes + "\n" + found + "\n" + escapes;
  DWORD written = 0;
  ::WriteFile(out, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const auto process = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::FreeConsole();
  // A program just started may not have its console yet: tried for ten seconds.
  bool attached = false;
  for (int tries = 0; !attached && tries < 1000; ++tries) {
    attached = ::AttachConsole(process) != 0;
    if (!attached) ::Sleep(10);
  }
  if (!attached) return 3;
  int status = 2;
  if (std::strcmp(argv[2], "ctrl-c") == 0) {
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    status = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : 4;
  } else if (std::strcmp(argv[2], "screen") == 0) {
    status = Screen(out);
  }
  ::FreeConsole();
  return status;
}
