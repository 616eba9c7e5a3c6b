#pragma once

// For the POSIX files of the platform layer: names that exist for a moment only (a file made and
// removed again at once), removed by the handler of the ending signals if one comes in between.

#include "core/platform/Platform.h"

namespace lexidrift::platform {

/// NoteMoment's answer once the program is being ended: the moment must not begin.
inline constexpr int kEnding = -2;

/// Notes `name` in the open folder `folder` until ForgetMoment(slot); -1 where it cannot be,
/// kEnding where the program is being ended.
int NoteMoment(Handle folder, const char* name);
void ForgetMoment(int slot);

}  // namespace lexidrift::platform
