#include "core/NamedTemporaries.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "lexidrift/TemporariesOnSignals.h"

namespace lexidrift {

namespace {

// The names of the temporaries that exist, for a signal handler to remove: a fixed table, as a
// handler may not allocate. A name is noted before it is given and dropped once it is renamed
// or removed, so that no moment leaves a named temporary unnoted. Most temporaries have a name
// only for the moment between linking and renaming.
constexpr int kSlots = 64;
enum SlotState : int { kFree, kFilling, kNoted };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
TemporarySlot gTemporaries[kSlots];

}  // namespace

int NoteTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gTemporaries[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(gTemporaries[i].path, path.c_str(), path.size() + 1);
    gTemporaries[i].state.store(kNoted);
    return i;
  }
  return -1;  // more temporaries than any run makes at once
}

void ForgetTemporary(int slot) {
  if (slot >= 0) gTemporaries[slot].state.store(kFree);
}

namespace {

extern "C" void RemoveTemporariesAndRaise(int signal) {
  const int savedErrno = errno;
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.state.load() == kNoted) ::unlink(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(signal, &action, nullptr);
  // Pending until the handler returns; a fault then happens again, now with its default action.
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void RemoveTemporariesOnSignals() {
  // Every signal whose default ends the program; those stopping it or ignored by default are
  // left alone.
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,   SIGTRAP,   SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2,   SIGPIPE,
                              SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                              SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  for (const int signal : signals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
        old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace lexidrift
