// The layout: where the picture stands in a window of any size, by the shared rule, in the
// display shape the adapters table gives the screen.

#include "device/window/layout.h"

#include <cstdint>

#include "device/adapters.h"
#include "device/layout/layout.h"

int displayheight(int picturewidth, int16_t width, int16_t height) {
    return shapeheight(picturewidth, displayshape(width, height));
}

pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    return wholescaleplace(windowwidth, windowheight, displayshape(width, height));
}

int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height) {
    int factor = wholescale(desktopwidth, desktopheight, displayshape(width, height));
    return factor < 1 ? 1 : factor;
}
