// The headless backend. Supplies: a screen that lives only in memory (frames reach files
// through the core's frame recorder), keys from standard input. Lacks: any display; auto
// never chooses it. Needs: nothing beyond the core and the keyboard.

#include "device/headless/headless.h"

#include "device/backend.h"
#include "device/internal.h"

static int headlessopen(int16_t, int16_t) {
    return 1;
}
static void headlesspresent(const uint8_t*) {}
static int headlessreadkey() {
    return readconsolekey();
}
static void headlessclose() {}

const backend headlessbackend = {
    "headless",      "keeps the screen in memory only",
    headlessopen,    headlesspresent,
    headlessreadkey, headlessclose,
    nullptr,         nullptr,
    nullptr,         nullptr,
};
