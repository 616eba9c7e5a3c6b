// lexidrift: the desktop program.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "Startup.h"
#include "lexidrift/TemporariesOnSignals.h"

int main(int argc, char** argv) {
  // Over `ulimit -f` a report's write fails with "File too large" in the error box, not a kill.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // Interrupted, the program leaves no temporary report behind.
  lexidrift::RemoveTemporariesOnSignals();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return std::puts("lexidrift " LEXIDRIFT_VERSION) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  return lexidrift::RunDesktopProgram(argc, argv);
}
