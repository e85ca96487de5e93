#include <cstring>

#include "device/backend.h"
#include "device/headless/headless.h"
#include "device/terminal/terminal.h"
#ifdef BEZIER_WINDOW
#include "device/windowloader.h"
#endif

// The one place that knows every backend by name. auto tries the rows in this order, each
// whose probe says it may serve here: a window when a display opens, else the terminal when
// standard input and output are one. Headless has no probe: auto never chooses it.
const backend* const backends[] = {
    &headlessbackend,
#ifdef BEZIER_WINDOW
    &windowloaderbackend,
#endif
    &terminalbackend,
};
const int backendcount = sizeof backends / sizeof backends[0];

const backend* backendnamed(const char* name) {
    for (const backend* b : backends) {
        if (name != nullptr && std::strcmp(b->name, name) == 0) {
            return b;
        }
    }
    return nullptr;
}
