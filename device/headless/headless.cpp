// The headless backend. Supplies: a screen that lives only in memory (frames reach files
// through the core's frame recorder). Lacks: any display, and keys of its own: they come
// from the console (standard input). auto never chooses it.

#include "device/headless/headless.h"

static int headlessopen(int16_t, int16_t) {
    return 1;
}
static void headlesspresent(const uint8_t*) {}
static void headlessclose() {}

const backend headlessbackend = {
    .name = "headless",
    .description = "keeps the screen in memory only",
    .open = headlessopen,
    .present = headlesspresent,
    .close = headlessclose,
};
