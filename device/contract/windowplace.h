#pragma once

#include <climits>
#include <cstdint>

#include "device/contract/adapters.h"
#include "device/layout/layout.h"

// Where a desktop window puts the screen, by the shared rule of device/layout/: every
// adapter's screen is shown in the display shape of its row in the adapters table (4:3 for
// all of them): VGA's square pixels at an integer scale, the EGA modes' tall pixels
// stretched to that shape (with an integer number of window rows per screen row where that
// comes within 5 % of the shape's height). At a whole scale pixels are repeated, never
// blended. Inline, for both desktop windows (SDL's module and Windows's GDI window), which
// take nothing of the core's libraries.

// The height on the display of a picture of this width that shows a screen of width x
// height, in the shape its adapter's row gives (square pixels for a screen of no adapter's
// size).
inline int displayheight(int picturewidth, int16_t width, int16_t height) {
    return shapeheight(picturewidth, displayshape(width, height));
}

// The rectangle for a window of windowwidth x windowheight pixels: the largest integer
// horizontal scale whose picture fits, centred; a window too small for scale 1 gets the
// largest rectangle of the display shape that fits.
inline pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    return wholescaleplace(windowwidth, windowheight, displayshape(width, height));
}

// Where a desktop window shows the screen: the picture at the largest whole scale where that
// fills most of the window, else the largest that fits, drawn sharp (device/layout/sharp.h)
// unless nearest-neighbour is asked for.
inline pictureplace windowpictureplace(int windowwidth, int windowheight, int16_t width,
                                       int16_t height) {
    return fillingplace(windowwidth, windowheight, displayshape(width, height));
}

// The integer scale of the window's first size for a screen of width x height: the largest
// whose picture fits in the desktop area given (at least 1).
inline int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height) {
    int factor = wholescale(desktopwidth, desktopheight, displayshape(width, height));
    return factor < 1 ? 1 : factor;
}

// The screen pixel that a window pixel shows, along one side, as the scaler draws it, for a
// picture of picturesize window pixels from picturestart showing screensize pixels: before
// the picture a negative number, past it screensize or more.
inline int screenpixelof(int windowpixel, int picturestart, int picturesize, int screensize) {
    if (picturesize <= 0) {
        return -1;
    }
    int64_t scaled = (int64_t(windowpixel) - picturestart) * screensize;
    int64_t quotient = scaled / picturesize;
    if (scaled % picturesize != 0 && scaled < 0) {
        quotient--;  // towards minus infinity: the pixel just before the picture is -1
    }
    const int64_t farthest = INT32_MAX;
    return static_cast<int>(quotient < -farthest  ? -farthest
                            : quotient > farthest ? farthest
                                                  : quotient);
}
