#pragma once

#include "device/arguments.h"
#include "device/contract/settings.h"

// The device options of the command line (the table in options.cpp) and the environment
// variable BEZIERVIEW_LANG into the settings. Returns -1 when the program is to go on;
// otherwise the status to exit with at once: 0 after --help or --version (printed), 2 after
// a bad option (the message printed).
int parsedeviceoptions(int argc, char** argv, const char* program, devicesettings* settings);

// The rules of the viewer's table, in its order: what --help, the parser and the bash
// completion are made of.
const optionrules& deviceoptionrules();
