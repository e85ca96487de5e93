// The layout: where the picture stands in a window of any size, in the display shape the
// adapters table gives the screen.

#include "device/window/layout.h"

#include <cstdint>
#include <cstdlib>

#include "device/adapters.h"

// Sizes and centres a screen's picture in a window and maps window pixels back to screen pixels,
// in integer division that drops fractions. One shape conversion underlies the placing and the
// first scale, and screenpixelof works on one side of the placed rectangle. Nothing is kept
// between calls; width and height divide, so neither may be zero.
int displayheight(int picturewidth, int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return picturewidth * height / width;
    }
    return picturewidth * shown->displayheight / shown->displaywidth;
}

// The width on the display of a picture of this height: the inverse of displayheight.
static int displaywidth(int pictureheight, int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return pictureheight * width / height;
    }
    return pictureheight * shown->displaywidth / shown->displayheight;
}

// Rounds to the nearest whole number of rows per screen row, kept only within limit and 5 % of the
// ideal. At 4:3, 640x350 shown 1920 wide has ideal 1440: factor 4 gives 1400, 40 off, so it is
// taken; 1280 wide gives 1050 against 960 and stays 960.
static int verticalrows(int picturewidth, int16_t width, int16_t height, int limit) {
    int ideal = displayheight(picturewidth, width, height);
    int factor = (ideal + height / 2) / height;
    int rows = factor * height;
    if (factor >= 1 && rows <= limit && std::abs(rows - ideal) * 20 <= ideal) {
        return rows;
    }
    return ideal;
}

pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    int widthscale = windowwidth / width;
    int heightscale = windowheight / displayheight(width, width, height);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    pictureplace place;
    if (factor >= 1) {
        place.width = factor * width;
        place.height = verticalrows(place.width, width, height, windowheight);
    } else {
        place.width = windowwidth;
        // Full width would be too tall here, so the height decides the width instead.
        if (displayheight(windowwidth, width, height) > windowheight) {
            place.width = displaywidth(windowheight, width, height);
        }
        if (place.width < 1) {
            place.width = 1;
        }
        // Taken from the final width, so that both sides agree after rounding and the minimum of
        // 1.
        int shownheight = displayheight(place.width, width, height);
        place.height = shownheight < 1 ? 1 : shownheight;
    }
    place.x = (windowwidth - place.width) / 2;
    place.y = (windowheight - place.height) / 2;
    return place;
}

int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height) {
    int widthscale = desktopwidth / width;
    int heightscale = desktopheight / displayheight(width, width, height);
    int factor = widthscale < heightscale ? widthscale : heightscale;
    return factor < 1 ? 1 : factor;
}

int screenpixelof(int windowpixel, int picturestart, int picturesize, int screensize) {
    if (picturesize <= 0) {
        return -1;
    }
    // 64 bits, as the product can exceed an int.
    int64_t scaled = (int64_t(windowpixel) - picturestart) * screensize;
    int64_t quotient = scaled / picturesize;
    // Division truncates towards zero: -640 / 1280 gives 0, which would pass for the first screen
    // pixel.
    if (scaled % picturesize != 0 && scaled < 0) {
        quotient--;  // towards minus infinity: the pixel just before the picture is -1
    }
    const int64_t farthest = INT32_MAX;
    return static_cast<int>(quotient < -farthest  ? -farthest
                            : quotient > farthest ? farthest
                                                  : quotient);
}
