#include "core/NamedTemporaries.h"

#include <atomic>
#include <cstring>

#include "core/platform/Platform.h"
#include "lexidrift/TemporariesOnSignals.h"

namespace lexidrift {

namespace {

// The names of the temporaries that exist, for a signal handler to remove: a fixed table, as a
// handler may not allocate. A name is noted before it is given and dropped once it is renamed
// or removed, so that no moment leaves a named temporary unnoted. Most temporaries have a name
// only for the moment between linking and renaming.
constexpr int kSlots = 64;
constexpr std::size_t kMaxPath = 4096;
enum SlotState : int { kFree, kFilling, kNoted };
struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[kMaxPath];
};
TemporarySlot gTemporaries[kSlots];

std::atomic<bool> gEnding{false};  // the program is being ended: no name is given any more
std::atomic<int> gNaming{0};       // moments of naming under way

}  // namespace

bool BeginNaming() {
  gNaming.fetch_add(1);
  if (!gEnding.load()) return true;
  gNaming.fetch_sub(1);
  return false;
}

void EndNaming() { gNaming.fetch_sub(1); }

int NoteTemporary(const std::string& path) {
  if (path.size() >= kMaxPath) return -1;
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

// Runs where the program is ended from outside (a signal handler on POSIX).
void RemoveTemporaries() {
  gEnding.store(true);
  // Moments under way on other threads end within microseconds; one of this thread's, stopped
  // by the signal, never does, so the wait is bounded (a tenth of a second).
  for (int waited = 0; waited < 1000 && gNaming.load() > 0; ++waited) platform::PauseNow(100);
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.state.load() == kNoted) platform::RemoveFileNow(slot.path);
  }
}

}  // namespace

void RemoveTemporariesOnSignals() { platform::OnEndingEvents(RemoveTemporaries); }

}  // namespace lexidrift
