#pragma once

#include "device/backend.h"

extern const backend windowbackend;

// The module's entry, looked up by name by the program that loads it: the backend.
extern "C" const backend* bezierviewwindowbackend();
