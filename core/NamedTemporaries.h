#pragma once

// The names of the temporaries that exist for a moment, for the signal handlers to remove
// (RemoveTemporariesOnSignals).

#include <string>

namespace lexidrift {

/// Notes the name of a temporary that exists for a moment, for the signal handlers to remove;
/// returns where it is noted (-1: it could not be), for ForgetTemporary once it is gone.
int NoteTemporary(const std::string& path);
void ForgetTemporary(int slot);

}  // namespace lexidrift
