#pragma once

#include <windows.h>

#include <cstdint>

#include "device/keys/pointer.h"

// The window messages of the mouse, its wheel, a touch screen and a pen as the pointer
// translator's events (keys/pointer.h), in the screen's pixels through the window's layout.
// The mouse comes as the mouse messages (the left button the primary one); each touch or pen
// contact as the pointer messages of its own pointer, a finger with a fingertip's reach (the
// window answers them, so that Windows makes no mouse of them); a lost focus, mouse capture
// or pointer capture ends what is down.

// Where the window shows the screen.
struct gdipointerplace {
    int clientwidth = 0, clientheight = 0;  // the window's client area
    int clientleft = 0, clienttop = 0;      // its top left corner on the desktop
    int16_t width = 0, height = 0;          // the screen's
};

// The screen pixel that a place in the client area shows (outside the screen's pixels where
// the picture does not reach).
void gdiscreenpixel(const gdipointerplace& place, int clientx, int clienty, int* x, int* y);

// The id the mouse has among the pointers; a touch's is its pointer id, 0 to 65535.
const int64_t gdimousepointer = -1;

// The pointer's event in a window message: false when the message gives none (not the
// pointer's, or a wheel turned less than a notch so far). wheelrest keeps the turn short of
// a notch (WHEEL_DELTA) until the wheel turns on the same way.
bool gdipointerevent(const gdipointerplace& place, int* wheelrest, UINT message, WPARAM wparam,
                     LPARAM lparam, pointerevent* event);
// A message that presses a mouse button or puts a finger or the pen down.
bool gdipointerpress(UINT message);
// A message of the pointer's that the window answers itself instead of Windows's default.
bool gdipointeranswers(UINT message);
