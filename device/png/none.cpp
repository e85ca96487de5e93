#include <string>

#include "device/png/png.h"

// The WebAssembly build has no libpng: frames and screenshots as files are the native
// programs' work, and the page saves its own PNG from the canvas's colour numbers.

static int16_t nopng(std::string* error) {
    *error = "PNG files are not written or read by the WebAssembly build";
    return 0;
}

int16_t writescreenpng(const char*, const uint8_t*, int16_t, int16_t, std::string* error) {
    return nopng(error);
}

int16_t readscreenpng(const char*, std::vector<uint8_t>*, int16_t*, int16_t*, std::string* error,
                      int16_t, int16_t) {
    return nopng(error);
}
