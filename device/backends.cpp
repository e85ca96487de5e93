#include <cstring>

#include "device/backend.h"
#ifdef BEZIER_CANVAS
#include "device/canvas/canvas.h"
#endif
#include "device/headless/headless.h"
#ifdef BEZIER_TERMINAL
#include "device/terminal/terminal.h"
#endif
#ifdef BEZIER_WINDOW
#include "device/windowloader.h"
#endif

// The one place that knows every backend by name. auto tries the rows in this order, each
// whose probe says it may serve here: in a web page its canvas; a window when a display
// opens, else the terminal when standard input and output are one. Headless has no probe:
// auto never chooses it.
const backend* const backends[] = {
    &headlessbackend,
#ifdef BEZIER_CANVAS
    &canvasbackend,
#endif
#ifdef BEZIER_WINDOW
    &windowloaderbackend,
#endif
#ifdef BEZIER_TERMINAL
    &terminalbackend,
#endif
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
