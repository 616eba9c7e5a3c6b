// Prints from the program's tables what the build writes into the manual page and the bash
// completion: `completion`, the choices the completion offers after --mode, each quoted, from the
// input modes (lexidrift/InputModes.h); `manual`, the INPUT MODES section of lexidrift-batch(1) for
// help2man, less its closing paragraph; `measures`, the column names --measures=NAMES takes
// (lexidrift/MeasureList.h); `formats`, the names --format takes (lexidrift/TableColumns.h).

#include <cstdio>
#include <string>
#include <string_view>

#include "lexidrift/InputModes.h"
#include "lexidrift/MeasureList.h"
#include "lexidrift/TableColumns.h"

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
  } else if (what == "formats") {
    for (const std::string_view name : lexidrift::kTableFormatNames) {
      if (!text.empty()) text += ' ';
      text += name;
    }
    text += '\n';
  } else if (what == "measures") {
    for (const lexidrift::MeasureRow& row : lexidrift::kMeasures) {
      if (!text.empty()) text += ' ';
      text += row.name;
    }
    text += '\n';
  } else {
    std::fputs("usage: lexidrift_table_text completion|manual|measures|formats\n", stderr);
    return 2;
  }
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
