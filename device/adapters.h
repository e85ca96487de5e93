#pragma once

#include <cstdint>
#include <string>

#include "device/device.h"
#include "device/layout/layout.h"

// The adapters the linked EGA/VGA driver serves, one row each: the word --adapter takes, the
// screen, the driver and mode numbers initgraph reports, and the shape of a pixel on the
// display, which every mode fills to the same 4:3 shape (so the EGA's pixels are taller than
// wide). The first row is the default.
struct adapter {
    adapterkind kind;
    const char* name;
    int16_t width, height;                // the screen in pixels
    int16_t driver, mode;                 // initgraph's numbers
    int16_t pixelwidth, pixelheight;      // one pixel's width to its height on the display
    int16_t displaywidth, displayheight;  // the display's shape
};

inline constexpr adapter adapters[] = {
    {adaptervga, "vga", 640, 480, 9, 2, 1, 1, 4, 3},
    {adapterega, "ega", 640, 350, 3, 1, 35, 48, 4, 3},
    {adapterega64, "ega64", 640, 200, 4, 1, 5, 12, 4, 3},
};

constexpr int adaptercount = sizeof adapters / sizeof adapters[0];

// The most pixels of any adapter's screen.
constexpr int adaptermaxpixels() {
    int most = 0;
    for (const adapter& a : adapters) {
        most = a.width * a.height > most ? a.width * a.height : most;
    }
    return most;
}

// The row of a kind; an unknown kind is taken as the default.
const adapter& adapterof(adapterkind kind);
// The row of a name as --adapter takes it, or null.
const adapter* adapternamed(const char* name);
// The row whose screen is width x height, or null.
const adapter* adapterofsize(int width, int height);
// The shape a screen of width x height fills on the display: its adapter's, or square pixels
// for a screen of no adapter's size. Inline, for the window module, which takes only
// adapterofsize from the program.
inline screenshape displayshape(int width, int height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return {width, height, width, height};
    }
    return {width, height, shown->displaywidth, shown->displayheight};
}
// The names joined by a separator and, before the last, another: "vga, ega or ega64".
std::string adapternames(const char* separator, const char* last);
