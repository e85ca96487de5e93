#include "device/record/gif.h"

// The WebAssembly and Windows builds have no giflib: a GIF recording is the Linux programs'
// work.

static bool nogif(std::string* error) {
    *error = "this build writes no GIF files";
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
