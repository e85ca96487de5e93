#include "device/record/gif.h"

// The WebAssembly build has no giflib: a recording is the native programs' work.

static bool nogif(std::string* error) {
    *error = "GIF files are not written by the WebAssembly build";
    return false;
}

bool startgif(FILE*, const gifscreen&, std::string* error) {
    return nogif(error);
}

bool addgifframe(const uint8_t*, int, std::string* error) {
    return nogif(error);
}

bool endgif(std::string*) {
    return true;
}

uint8_t gifaspectbyte(int16_t, int16_t) {
    return 0;
}
