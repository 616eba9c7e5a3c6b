// lexidrift: the desktop program.

#include "ui/Hlavni.h"

int main(int argc, char** argv) { return lexidrift::RunProgram(argc, argv); }
