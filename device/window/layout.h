#pragma once

#include <cstdint>

// Where the desktop window puts the screen. Every adapter's screen is shown in the display
// shape of its row in the adapters table (4:3 for all of them): VGA's square pixels at an
// integer scale, the EGA modes' tall pixels stretched to that shape (with an integer number
// of window rows per screen row where that comes within 5 % of the shape's height). Pixels
// are repeated, never blended.

struct pictureplace {
    int x, y, width, height;  // the picture's rectangle inside the window, in window pixels
};

// The rectangle for a window of windowwidth x windowheight pixels: the largest integer
// horizontal scale whose picture fits, centred; a window too small for scale 1 gets the
// largest rectangle of the display shape that fits.
pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height);

// The integer scale of the window's first size for a screen of width x height: the largest
// whose picture fits in the desktop area given (at least 1).
int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height);

// The height on the display of a picture of this width that shows a
// screen of width x height, in the shape its adapter's row gives (square pixels for a screen
// of no adapter's size).
int displayheight(int picturewidth, int16_t width, int16_t height);

// The screen pixel that a window pixel shows, along one side, as the scaler draws it, for a
// picture of picturesize window pixels from picturestart showing screensize pixels: before
// the picture a negative number, past it screensize or more.
int screenpixelof(int windowpixel, int picturestart, int picturesize, int screensize);
