#pragma once

#include "device/contract/backend.h"

extern const backend windowbackend;

// The module's entry, looked up by name by the program that loads it: the backend.
extern "C" const backend* bezierviewwindowbackend();
// The layout of the row this module was built with (backendinterface), asked before the entry:
// a program built with another one refuses the module rather than read its row wrongly.
extern "C" uint32_t bezierviewwindowinterface();
