#include "device/window/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

// The module is looked for beside the program (the build tree), then in the installed
// module folder, named relative to the installed program. A program with the window linked
// in (the tests and benchmarks) exports the module's entry itself and uses its own copy.

static const char modulename[] = "bezierview-window.so";

struct windowmodule {
    bool tried = false;
    const backend* loaded = nullptr;
    std::string reason;  // why the module could not be loaded, or the window not opened
};

static windowmodule module;

static std::string programfolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "./";
    }
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

template <typename entry>
static entry lookup(void* handle, const char* name) {
    return reinterpret_cast<entry>(dlsym(handle, name));
}

// The module's handle, or null with the reason recorded. A module that is there but cannot
// be loaded (SDL missing) says so; otherwise the places looked in are named.
static void* openmodule() {
    std::string folder = programfolder();
    const std::string places[] = {folder + modulename,
                                  folder + BEZIER_WINDOW_MODULE_FOLDER + "/" + modulename};
    for (const std::string& place : places) {
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            return handle;
        }
        if (access(place.c_str(), F_OK) == 0) {
            const char* error = dlerror();
            module.reason = "the window module cannot be loaded: " +
                            std::string(error != nullptr ? error : place);
            return nullptr;
        }
    }
    module.reason = "the window module " + std::string(modulename) + " is neither in " + folder +
                    " nor in " + folder + BEZIER_WINDOW_MODULE_FOLDER;
    return nullptr;
}

static const backend* loadwindow() {
    if (module.tried) {
        return module.loaded;
    }
    module.tried = true;
    void* handle = RTLD_DEFAULT;
    auto entry = lookup<const backend* (*)()>(handle, "bezierviewwindowbackend");
    if (entry == nullptr) {
        handle = openmodule();
        if (handle == nullptr) {
            return nullptr;
        }
        entry = lookup<const backend* (*)()>(handle, "bezierviewwindowbackend");
    }
    module.loaded = entry != nullptr ? entry() : nullptr;
    if (module.loaded == nullptr) {
        module.reason = "the window module has no window backend";
    }
    return module.loaded;
}

// Why the window could not be opened the last time it was tried; null when it was not
// tried, or opened.
static const char* loaderrefusal() {
    return module.reason.empty() ? nullptr : module.reason.c_str();
}

static int loaderopen(int16_t width, int16_t height) {
    const backend* window = loadwindow();
    if (window == nullptr) {
        return 0;
    }
    if (window->open(width, height)) {
        module.reason.clear();
        return 1;
    }
    const char* why = window->refusal != nullptr ? window->refusal() : nullptr;
    module.reason = why != nullptr ? why : "the window cannot be opened";
    return 0;
}

static void loaderpresent(const uint8_t* pixels) {
    module.loaded->present(pixels);
}

static int loaderreadkey() {
    return module.loaded->readkey();
}

static void loaderclose() {
    module.loaded->close();
}

static void loadercaption(const char* text) {
    if (module.loaded->caption != nullptr) {
        module.loaded->caption(text);
    }
}

// A new start may try a window that did not open again; a module that did not load stays
// unloaded.
static void loaderconfigure(const devicesettings&) {
    if (module.loaded != nullptr) {
        module.reason.clear();
    }
}

// auto tries the window first; whether a display is there, only opening it tells. The
// window shows the console itself for a program started with no terminal.
const backend windowloaderbackend = {
    .name = "window",
    .description = "opens a window when there is a display",
    .open = loaderopen,
    .present = loaderpresent,
    .close = loaderclose,
    .readkey = loaderreadkey,
    .automatic = true,
    .refusal = loaderrefusal,
    .configure = loaderconfigure,
    .drawsconsole = true,
    .caption = loadercaption,
};
