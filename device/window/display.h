#pragma once

#include <SDL.h>

// Whether the X display of that name answers the connection set-up
// within the time given (a name that is not an X display's, or none, counts as answering);
// when it answers, *connection is the connection that asked, for the caller to close.
enum displaycheck { displayanswers, displaysilent, displayquit, displayunreachable };
displaycheck checkxdisplay(const char* name, int milliseconds, int* connection);
// From now on a lost connection to the window's X display sets xconnectionlost() instead
// of ending the process, and is said on standard error.
void watchxconnection(SDL_Window* window);
bool xconnectionlost();
