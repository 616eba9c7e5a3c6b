#pragma once

namespace lexidrift {

/// Makes every signal that would end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...)
/// remove the temporaries that have a name before it ends the program as it would have (its exit
/// status the signal's). A signal the program ignores or handles itself stays so. Temporaries
/// without a name need nothing: they vanish with the program, however it ends.
void RemoveTemporariesOnSignals();

}  // namespace lexidrift
