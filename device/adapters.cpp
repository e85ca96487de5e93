#include "device/adapters.h"

#include <cstring>

#include "device/device.h"
#include "device/internal.h"

const adapter& adapterof(adapterkind kind) {
    for (const adapter& a : adapters) {
        if (a.kind == kind) {
            return a;
        }
    }
    return adapters[0];
}

const adapter* adapternamed(const char* name) {
    for (const adapter& a : adapters) {
        if (std::strcmp(a.name, name) == 0) {
            return &a;
        }
    }
    return nullptr;
}

const adapter* adapterofsize(int width, int height) {
    for (const adapter& a : adapters) {
        if (a.width == width && a.height == height) {
            return &a;
        }
    }
    return nullptr;
}

std::string adapternames(const char* separator, const char* last) {
    std::string names;
    for (int k = 0; k < adaptercount; k++) {
        names += k == 0 ? "" : k + 1 == adaptercount ? last : separator;
        names += adapters[k].name;
    }
    return names;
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
