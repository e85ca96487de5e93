#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "device/contract/settings.h"
#include "device/layout/layout.h"

// The adapters the linked EGA/VGA driver serves, one row each (and every lookup inline, so
// that a backend or the window module needs no part of the core to read them): the word --adapter
// takes, the screen, the driver and mode numbers initgraph reports, and the shape of a pixel on the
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

// clang-format off
inline constexpr adapter adapters[] = {
    {.kind = adaptervga, .name = "vga", .width = 640, .height = 480, .driver = 9, .mode = 2,
     .pixelwidth = 1, .pixelheight = 1, .displaywidth = 4, .displayheight = 3},
    {.kind = adapterega, .name = "ega", .width = 640, .height = 350, .driver = 3, .mode = 1,
     .pixelwidth = 35, .pixelheight = 48, .displaywidth = 4, .displayheight = 3},
    {.kind = adapterega64, .name = "ega64", .width = 640, .height = 200, .driver = 4, .mode = 1,
     .pixelwidth = 5, .pixelheight = 12, .displaywidth = 4, .displayheight = 3},
};
// clang-format on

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
constexpr const adapter& adapterof(adapterkind kind) {
    for (const adapter& a : adapters) {
        if (a.kind == kind) {
            return a;
        }
    }
    return adapters[0];
}

// The row of a name as --adapter takes it, or null.
inline const adapter* adapternamed(const char* name) {
    for (const adapter& a : adapters) {
        if (name != nullptr && std::strcmp(a.name, name) == 0) {
            return &a;
        }
    }
    return nullptr;
}

// The row whose screen is width x height, or null.
inline const adapter* adapterofsize(int width, int height) {
    for (const adapter& a : adapters) {
        if (a.width == width && a.height == height) {
            return &a;
        }
    }
    return nullptr;
}

// The shape a screen of width x height fills on the display: its adapter's, or square pixels
// for a screen of no adapter's size. Inline, for the window module, which takes only
// nothing of the adapters from the program.
inline screenshape displayshape(int width, int height) {
    const adapter* shown = adapterofsize(width, height);
    if (shown == nullptr) {
        return {width, height, width, height};
    }
    return {width, height, shown->displaywidth, shown->displayheight};
}
// The names joined by a separator and, before the last, another: "vga, ega or ega64".
inline std::string adapternames(const char* separator, const char* last) {
    std::string names;
    for (int k = 0; k < adaptercount; k++) {
        names += k == 0 ? "" : k + 1 == adaptercount ? last : separator;
        names += adapters[k].name;
    }
    return names;
}
