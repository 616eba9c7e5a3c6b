#pragma once

// The input modes: how each is named and described wherever it is offered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lexidrift/TextRules.h"

namespace lexidrift {

/// One row per input mode: what names and describes it wherever it is offered.
struct InputModeRow {
  InputMode mode;
  std::string_view caption;  // the window's drop-down list
  std::string_view brief;    // the batch command's --help and the shell completion
  std::string_view manual;   // the manual page, as roff text
};

/// Every input mode, in the order of the window's drop-down list: a row's index is the mode's
/// number (the drop-down index, `--mode N`).
inline constexpr std::array kInputModes = {
    InputModeRow{InputMode::StandardText, "Standard text (UTF-8)", "standard text",
                 "Standard text: a word is a longest run of letters within a line."},
    InputModeRow{InputMode::ArabicText, "Arabic text (UTF-8), vocalisation insensitive",
                 "Arabic text",
                 "Arabic text: as mode 0, with the variants of alef taken as one letter and the "
                 "vowel marks left out."},
    InputModeRow{InputMode::WordPerLine, "Words delimited by new lines (UTF-8)",
                 "one word per line", "One word per line: every line is a word."},
    InputModeRow{InputMode::SpaceDelimited, "Words delimited by white spaces (UTF-8)",
                 "words separated by spaces",
                 "Words separated by spaces: the text is cut at every space; a line break does "
                 "not separate words."},
    InputModeRow{InputMode::TabDelimited, "Words delimited by tabs (UTF-8)",
                 "words separated by tabs",
                 "Words separated by tabs: the text is cut at every tab."},
};

namespace detail {
// True for the enumerators of InputMode: a case for each and no default, so that a mode added to
// the enum and not here is a -Wswitch warning (an error in the CI builds).
constexpr bool IsEnumerated(InputMode mode) {
  switch (mode) {
    case InputMode::StandardText:
    case InputMode::ArabicText:
    case InputMode::WordPerLine:
    case InputMode::SpaceDelimited:
    case InputMode::TabDelimited:
      return true;
  }
  return false;
}
}  // namespace detail

static_assert(
    [] {
      for (std::size_t i = 0; i < kInputModes.size(); ++i) {
        const InputModeRow& row = kInputModes[i];
        if (row.mode != static_cast<InputMode>(i) || row.caption.empty() || row.brief.empty() ||
            row.manual.empty()) {
          return false;
        }
      }
      return !detail::IsEnumerated(static_cast<InputMode>(kInputModes.size()));
    }(),
    "kInputModes needs one row per input mode, in the enum's order, every text given");

/// The mode for a drop-down index, or nothing for any other index (no selection is -1).
std::optional<InputMode> InputModeFromIndex(int index);

}  // namespace lexidrift
