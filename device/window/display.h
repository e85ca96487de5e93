#pragma once

#include <SDL.h>

// Whether the X display of that name answers the connection set-up
// within the time given (a name that is not an X display's, or none, counts as answering);
// when it answers, *connection is the connection that asked, for the caller to close.
enum displaycheck { displayanswers, displaysilent, displayquit, displayunreachable };
displaycheck checkxdisplay(const char* name, int milliseconds, int* connection);
// A refused wake-up that SDL sent a window just closed (BadWindow on X_SendEvent) is let
// pass in silence; every other X error goes where it went. Before SDL starts, and again with
// the window.
void filterxerrors();
// From now on a lost connection to the window's X display sets xconnectionlost() instead
// of ending the process, and is said on standard error.
void watchxconnection(SDL_Window* window);
bool xconnectionlost();
// Waits up to the time given for the window's X display to send something or the wake
// descriptor given (-1: none) to become readable, for the caller to pump SDL's events then;
// false at once where the window is not on X, for the caller to wait through SDL. SDL's own
// wait would have SDL wake it through a second connection of its own to the display, which
// is not the window's: when the server is gone, that one's error ends the process in the X
// library's exit(), before the closing report.
bool waitforxdisplay(int milliseconds, int wakefd);
// Whether a window manager runs on the window's X display (one that says so, as every
// current one does, through _NET_SUPPORTING_WM_CHECK); true where the display is not X's.
bool xwindowmanagerruns(SDL_Window* window);
// A key already down when the window gets the focus (the Return that started the program,
// Esc held in another window) counts once released and pressed again: X repeats it, and SDL
// 2.26 takes the first repeat for a press. From the window's opening, SDL hands over the X
// events, by which the keys below follow X's key codes: the keys down when the focus came
// (X's KeymapNotify just after it), each presses' and release's code.
void followxkeysheldatfocus();
// Each SDL_SYSWMEVENT and SDL_KEYUP, in the queue's order.
void followxkeys(const SDL_Event& event);
// Whether the SDL_KEYDOWN being handled is of a key held since the focus came.
bool xkeyheldsincefocus();
