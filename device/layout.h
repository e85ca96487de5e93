#pragma once

#include <cstdint>
#include <cstdlib>

#include "device/adapters.h"

// Where the desktop window puts the screen. Every adapter's screen is shown in the display
// shape of its row in the adapters table (4:3 for all of them): VGA's square pixels at an
// integer scale, the EGA modes' tall pixels stretched to that shape (with an integer number
// of window rows per screen row where that comes within 5 % of the shape's height). Pixels
// are repeated, never blended. Inline rules, shared by both desktop windows (SDL's module
// and Windows's GDI window), which take them from here rather than link the core for them.

struct pictureplace {
    int x, y, width, height;  // the picture's rectangle inside the window, in window pixels
};

// The height on the display of a picture of this width that shows a
// screen of width x height, in the shape its adapter's row gives (square pixels for a screen
// of no adapter's size).
inline int displayheight(int picturewidth, int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return picturewidth * height / width;
    }
    return picturewidth * shown->displayheight / shown->displaywidth;
}

// The width on the display of a picture of this height: the inverse of displayheight.
inline int displaywidth(int pictureheight, int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return pictureheight * width / height;
    }
    return pictureheight * shown->displaywidth / shown->displayheight;
}

// Whole window rows per screen row where that comes within 5 % of the display shape.
inline int verticalrows(int picturewidth, int16_t width, int16_t height, int limit) {
    int ideal = displayheight(picturewidth, width, height);
    int factor = (ideal + height / 2) / height;
    int rows = factor * height;
    if (factor >= 1 && rows <= limit && std::abs(rows - ideal) * 20 <= ideal) {
        return rows;
    }
    return ideal;
}

// The rectangle for a window of windowwidth x windowheight pixels: the largest integer
// horizontal scale whose picture fits, centred; a window too small for scale 1 gets the
// largest rectangle of the display shape that fits.
inline pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    int widthscale = windowwidth / width;
    int heightscale = windowheight / displayheight(width, width, height);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    pictureplace place;
    if (factor >= 1) {
        place.width = factor * width;
        place.height = verticalrows(place.width, width, height, windowheight);
    } else {
        place.width = windowwidth;
        if (displayheight(windowwidth, width, height) > windowheight) {
            place.width = displaywidth(windowheight, width, height);
        }
        if (place.width < 1) {
            place.width = 1;
        }
        int shownheight = displayheight(place.width, width, height);
        place.height = shownheight < 1 ? 1 : shownheight;
    }
    place.x = (windowwidth - place.width) / 2;
    place.y = (windowheight - place.height) / 2;
    return place;
}

// The integer scale of the window's first size for a screen of width x height: the largest
// whose picture fits in the desktop area given (at least 1).
inline int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height) {
    int widthscale = desktopwidth / width;
    int heightscale = desktopheight / displayheight(width, width, height);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    return factor < 1 ? 1 : factor;
}
