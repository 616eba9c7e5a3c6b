/*
 * Turns a number into an input mode, range-checked.
 */
#include "lexidrift/InputModes.h"

namespace lexidrift {

std::optional<InputMode> InputModeFromIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kInputModes.size())) return std::nullopt;
  // A static_assert keeps each row's index equal to its enum value.
  return static_cast<InputMode>(index);
}

}  // namespace lexidrift
