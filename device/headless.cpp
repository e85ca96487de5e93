#include "device/backend.h"
#include "device/internal.h"

// The screen lives only in memory; frames reach files through the core's frame recorder, and
// keys come from standard input.
static int headlessopen(int16_t, int16_t) {
    return 1;
}
static void headlesspresent(const uint8_t*) {}
static int headlessreadkey() {
    return readconsolekey();
}
static void headlessclose() {}

const backend headlessbackend = {"headless", headlessopen, headlesspresent, headlessreadkey,
                                 headlessclose};
