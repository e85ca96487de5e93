#pragma once

#include <SDL.h>

// Starts the thread that turns a quit request into an SDL event, and
// returns that event's type (0 or -1 when SDL has none to give).
Uint32 startwaker();
void stopwaker();
