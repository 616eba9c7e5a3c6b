// lexidrift: the desktop program.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "Startup.h"
#include "lexidrift/TemporariesOnSignals.h"

namespace {

// What --help prints: no display is needed to read it.
constexpr char kUsage[] =
    "Usage: lexidrift [--help | --version]\n"
    "Opens Lexidrift's main window, which measures how vocabulary richness varies along\n"
    "texts: list them, choose the input mode and the lag size, and press Process.\n"
    "\n"
    "  --help     prints this and exits\n"
    "  --version  prints the version and exits\n"
    "\n"
    "The options every Qt program takes (-platform NAME, -style NAME, ...) are accepted\n"
    "too. The same run from the command line, for scripts and clusters, is lexidrift-batch\n"
    "(lexidrift-batch --help; man lexidrift-batch).\n";

bool Print(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // Over `ulimit -f` a report's write fails with "File too large" in the error box, not a kill.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // Interrupted, the program leaves no temporary report behind.
  lexidrift::RemoveTemporariesOnSignals();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return Print("lexidrift " LEXIDRIFT_VERSION "\n") ? 0 : 1;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Print(kUsage) ? 0 : 1;
  }
  return lexidrift::RunDesktopProgram(argc, argv);
}
