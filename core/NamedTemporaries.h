#pragma once

// The names of the temporaries that exist for a moment, for the signal handlers to remove
// (RemoveTemporariesOnSignals).

#include <cstdint>
#include <string>

#include "core/HiddenNames.h"

namespace lexidrift {

/// Notes the name of a temporary that exists for a moment, for the signal handlers to remove;
/// returns where it is noted (-1: it could not be), for ForgetTemporary once it is gone.
int NoteTemporary(const std::string& path);
void ForgetTemporary(int slot);

/// Begins a moment in which a temporary is given a name (and most lose it again at once, renamed
/// onto a report): false once the program is being ended from outside, when no name may be given
/// any more. A moment begun is ended by EndNaming. The signal handler waits for the moments under
/// way on other threads before it removes the names noted, so that with many jobs no name given
/// meanwhile is left behind.
bool BeginNaming();
void EndNaming();

}  // namespace lexidrift
