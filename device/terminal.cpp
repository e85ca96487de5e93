#include "device/backend.h"

// The terminal device. Until it is built, graphics cannot be shown in a terminal.
static int terminalopen(int16_t, int16_t) {
    return 0;
}
static void terminalpresent(const uint8_t*) {}
static int terminalreadkey() {
    return keyquit;
}
static void terminalclose() {}

const backend terminalbackend = {"terminal", terminalopen, terminalpresent, terminalreadkey,
                                 terminalclose};
