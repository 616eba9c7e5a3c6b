// lexidrift: the desktop program.

#include "core/ReportFile.h"
#include "ui/Hlavni.h"

int main(int argc, char** argv) {
  lexidrift::RemoveTemporariesOnSignals();
  return lexidrift::RunProgram(argc, argv);
}
