// lexidrift: the desktop program.

#include "ui/Startup.h"

int main(int argc, char** argv) { return lexidrift::RunDesktopProgram(argc, argv); }
