#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "device/window/window.h"

// How the files of the window backend reach one another; nothing outside this folder.

// Layout (layout.cpp): the height on the display of a picture of this width that shows a
// screen of width x height, in the shape its adapter's row gives (square pixels for a screen
// of no adapter's size).
int displayheight(int picturewidth, int16_t width, int16_t height);

// Scaler (scaler.cpp). A rectangle of the screen: columns left to right - 1, rows top to
// bottom - 1.
struct screenarea {
    int left, top, right, bottom;
};
// The frame on show: width x height colour numbers, rows top to bottom.
struct screenimage {
    const uint8_t* pixels;
    int16_t width, height;
};
// The window pixels that show a screen area: with a fractional horizontal scale, whole rows.
SDL_Rect windowrect(const screenimage& screen, const screenarea& area, const pictureplace& place);
// Draws a screen area into a 32-bit surface.
void drawpicture(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                 const screenarea& area);
// The black around the picture.
void drawborders(SDL_Surface* target, const pictureplace& place);
// The strips in which the frame after differs from the frame on show (empty when none).
std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after);

// Key map (keymap.cpp).
const int nokey = -2;  // an event that gives the program nothing
// A key pressed, in the readkey() encoding, keyquit, or nokey.
int keydowncode(const SDL_Keysym& key);
// The characters of a text input, as keys.
void textkeys(const char* text, std::deque<int>* keys);

// Waker (waker.cpp): starts the thread that turns a quit request into an SDL event, and
// returns that event's type (0 or -1 when SDL has none to give).
Uint32 startwaker();
void stopwaker();

// Display (display.cpp). Whether the X display of that name answers the connection set-up
// within the time given (a name that is not an X display's, or none, counts as answering);
// when it answers, *connection is the connection that asked, for the caller to close.
enum displaycheck { displayanswers, displaysilent, displayquit, displayunreachable };
displaycheck checkxdisplay(const char* name, int milliseconds, int* connection);
// From now on a lost connection to the window's X display sets xconnectionlost() instead
// of ending the process, and is said on standard error.
void watchxconnection(SDL_Window* window);
bool xconnectionlost();
