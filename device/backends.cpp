#include "device/backends.h"

#include <cstring>

#ifdef BEZIER_CANVAS
#include "device/canvas/canvas.h"
#endif
#ifdef BEZIER_GDI
#include "device/gdi/gdi.h"
#endif
#include "device/headless/headless.h"
#include "device/screenshot/screenshot.h"
#ifdef BEZIER_CONSOLE
#include "device/terminal/winconsole.h"
#endif
#ifdef BEZIER_TERMINAL
#include "device/terminal/terminal.h"
#endif
#ifdef BEZIER_WINDOW
#include "device/window/loader.h"
#endif

#if defined(BEZIER_WINDOW)
// The Linux window, a module, calls the screenshot rule back through the program's export
// list (window/exports.list); naming the rule here, beside the window's row, keeps it in
// every program that has the window. (The Windows window links the rule's room itself.)
extern std::string (*const windowscreenshotrule)(const char*, const uint8_t*, int16_t, int16_t);
std::string (*const windowscreenshotrule)(const char*, const uint8_t*, int16_t,
                                          int16_t) = savescreenshot;
#endif

// The one place that knows every backend by name. auto tries the automatic rows in this
// order, each that does not refuse: in a web page its canvas; a window when a display
// opens, else the terminal when standard input and output are one. Headless is not
// automatic: auto never chooses it.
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
#ifdef BEZIER_GDI
    &gdibackend,
#endif
#ifdef BEZIER_CONSOLE
    &consolebackend,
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
