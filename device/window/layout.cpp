// The layout: where the picture stands in a window of any size, by the shared rule, in the
// display shape the adapters table gives the screen.

#include <cstdint>

#include "device/adapters.h"
#include "device/layout/layout.h"
#include "device/window/parts.h"

// A screen of no adapter's size is shown with square pixels.
static screenshape shapeof(int16_t width, int16_t height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return {width, height, width, height};
    }
    return {width, height, shown->displaywidth, shown->displayheight};
}

int displayheight(int picturewidth, int16_t width, int16_t height) {
    return shapeheight(picturewidth, shapeof(width, height));
}

pictureplace placepicture(int windowwidth, int windowheight, int16_t width, int16_t height) {
    return wholescaleplace(windowwidth, windowheight, shapeof(width, height));
}

int startscale(int desktopwidth, int desktopheight, int16_t width, int16_t height) {
    int factor = wholescale(desktopwidth, desktopheight, shapeof(width, height));
    return factor < 1 ? 1 : factor;
}
