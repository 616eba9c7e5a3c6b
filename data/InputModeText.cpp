// Prints the input modes for what the build writes from their table (core/InputModes.h):
// `completion`, the choices the bash completion offers after --mode, each quoted; `manual`, the
// INPUT MODES section of lexidrift-batch(1) for help2man, less its closing paragraph.

#include <cstdio>
#include <string>
#include <string_view>

#include "core/InputModes.h"

int main(int argc, char** argv) {
  using lexidrift::kInputModes;
  const std::string_view what = argc == 2 ? argv[1] : "";
  std::string text;
  if (what == "completion") {
    for (std::size_t i = 0; i < kInputModes.size(); ++i) {
      text += (i > 0 ? " \"" : "\"") + std::to_string(i) + "  ";
      text += kInputModes[i].brief;
      text += '"';
    }
    text += '\n';
  } else if (what == "manual") {
    text = "[INPUT MODES]\n";
    for (std::size_t i = 0; i < kInputModes.size(); ++i) {
      text += ".TP\n.B " + std::to_string(i) + '\n';
      text += kInputModes[i].manual;
      text += '\n';
    }
  } else {
    std::fputs("usage: lexidrift_input_mode_text completion|manual\n", stderr);
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
