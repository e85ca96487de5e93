#include "device/device.h"
#include "device/internal.h"

// The adapters the linked EGA/VGA driver serves: the screen each gives and the driver and
// mode numbers initgraph reports for it.
struct adapter {
    adapterkind kind;
    int16_t width, height;
    int16_t driver, mode;
};

static const adapter adapters[] = {
    {adaptervga, 640, 480, 9, 2},
    {adapterega, 640, 350, 3, 1},
    {adapterega64, 640, 200, 4, 1},
};

// An unknown kind is taken as VGA, the default.
static const adapter& adapterof(adapterkind kind) {
    for (const adapter& a : adapters) {
        if (a.kind == kind) {
            return a;
        }
    }
    return adapters[0];
}

int16_t adapterwidth(adapterkind kind) {
    return adapterof(kind).width;
}

int16_t adapterheight(adapterkind kind) {
    return adapterof(kind).height;
}

void adaptercodes(adapterkind kind, int16_t* driver, int16_t* mode) {
    *driver = adapterof(kind).driver;
    *mode = adapterof(kind).mode;
}
