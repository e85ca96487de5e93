#include "device/backend.h"

// The desktop window. Until it is built, no window can be opened in this build.
static int windowopen(int16_t, int16_t) {
    return 0;
}
static void windowpresent(const uint8_t*) {}
static int windowreadkey() {
    return keyquit;
}
static void windowclose() {}

const backend windowbackend = {"window", windowopen, windowpresent, windowreadkey, windowclose};
