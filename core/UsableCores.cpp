/*
 * Answers with the core count that the platform layer reports.
 */
#include "lexidrift/UsableCores.h"

#include "core/platform/Platform.h"

namespace lexidrift {

unsigned UsableCores() { return platform::UsableCores(); }

}  // namespace lexidrift
