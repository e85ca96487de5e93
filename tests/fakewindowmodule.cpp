// A stand-in for the window module, built in two forms that the loader must refuse: one
// built for another layout of the backends' row (whose window would open and end at once,
// had it been taken), and one whose row has no hooks (which would crash the first call).
// Loading either says so on standard error, so that a test sees whether it was loaded.

#include <unistd.h>

#include <cstdint>

#include "device/contract/backend.h"

__attribute__((constructor)) static void sayloaded() {
    const char said[] = "the fake window module is loaded\n";
    ssize_t ignored = write(2, said, sizeof said - 1);
    (void)ignored;
}

#ifdef FAKE_OTHER_LAYOUT
static int fakeopen(int16_t, int16_t) {
    return 1;
}
static void fakepresent(const uint8_t*) {}
static void fakeclose() {}
static int fakereadkey() {
    return 27;
}

static const uint32_t fakeinterface = backendinterface + 1;
static const backend fakerow = {.name = "window",
                                .description = "a window of another layout",
                                .open = fakeopen,
                                .present = fakepresent,
                                .close = fakeclose,
                                .readkey = fakereadkey};
#else
static const uint32_t fakeinterface = backendinterface;
static const backend fakerow = {.name = "window",
                                .description = "a window without hooks",
                                .open = nullptr,
                                .present = nullptr,
                                .close = nullptr};
#endif

extern "C" uint32_t bezierviewwindowinterface() {
    return fakeinterface;
}

extern "C" const backend* bezierviewwindowbackend() {
    return &fakerow;
}
