#include "device/window/loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/system/errortext.h"
#include "device/system/programfolder.h"

// The module is looked for beside the program (the build tree), then in the installed
// module folder, named relative to the installed program; only when a display is named,
// since without one the window cannot open and the module would map SDL for nothing. A
// program with the window linked in (the tests and benchmarks) exports the module's entry
// itself and uses its own copy.

static const char modulename[] = "bezierview-window.so";

struct windowmodule {
    bool tried = false;
    const backend* loaded = nullptr;
    std::string reason;  // why the module could not be loaded, or the window not opened
};

static windowmodule module;

static bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != 0;
}

static const char* nodisplay() {
    return named("DISPLAY") || named("WAYLAND_DISPLAY")
               ? nullptr
               : "no display: DISPLAY and WAYLAND_DISPLAY are unset";
}

// The program's folder as the kernel knows it. Without /proc (a chroot, a sandbox) it cannot
// be known, and no guess is made: the current folder would load whatever module lies there.
template <typename entry>
static entry lookup(void* handle, const char* name) {
    return reinterpret_cast<entry>(dlsym(handle, name));
}

static bool readat(int descriptor, void* into, size_t size, uint64_t offset) {
    return pread(descriptor, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The end of length bytes from offset, as far as a file's numbers can say it.
static uint64_t endof(uint64_t offset, uint64_t length) {
    return offset + length < offset ? UINT64_MAX : offset + length;
}

// How far into the file its headers say it reaches: the program headers, every loaded
// segment and the section headers; 0 when it is no ELF file of this program's class, which
// the dynamic loader refuses by itself, in its own words.
static uint64_t extentofelf(int descriptor, uint64_t size) {
    ElfW(Ehdr) header;
    if (!readat(descriptor, &header, sizeof header, 0)) {
        return sizeof header;
    }
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return 0;
    }
    uint64_t programheaders = endof(header.e_phoff, uint64_t(header.e_phnum) * sizeof(ElfW(Phdr)));
    uint64_t sectionheaders = endof(header.e_shoff, uint64_t(header.e_shnum) * header.e_shentsize);
    uint64_t extent = std::max(programheaders, sectionheaders);
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (extent > size || !readat(descriptor, segments.data(), segments.size() * sizeof(ElfW(Phdr)),
                                 header.e_phoff)) {
        return std::max(extent, size + 1);
    }
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type == PT_LOAD) {
            extent = std::max(extent, endof(segment.p_offset, segment.p_filesz));
        }
    }
    return extent;
}

// A file shorter than its headers say (a half-copied install) would be mapped all the same,
// and the first touch of a page past its end ends the process with SIGBUS: such a file is
// refused before the dynamic loader sees it. Read, never mapped, so the check cannot fault.
static bool moduleiswhole(const std::string& place) {
    int descriptor = open(place.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        module.reason = "the window module " + place + " cannot be read: " + systemerrortext(errno);
        if (descriptor >= 0) {
            close(descriptor);
        }
        return false;
    }
    uint64_t size = static_cast<uint64_t>(status.st_size);
    uint64_t extent = extentofelf(descriptor, size);
    close(descriptor);
    if (extent > size) {
        module.reason = "the window module " + place + " is cut short (" + std::to_string(size) +
                        " bytes, its headers need " +
                        (extent == UINT64_MAX ? std::string("more") : std::to_string(extent)) +
                        "): install it again";
        return false;
    }
    return true;
}

// The module's handle, or null with the reason recorded. A module that is there but cannot
// be loaded (cut short, SDL missing) says so; otherwise the places looked in are named.
static void* openmodule(std::string* opened) {
    std::string folder;
    std::string why;
    if (!programfolder(&folder, &why)) {
        module.reason = "the window module is not looked for: " + why;
        return nullptr;
    }
    const std::string places[] = {folder + modulename,
                                  folder + BEZIER_WINDOW_MODULE_FOLDER + "/" + modulename};
    for (const std::string& place : places) {
        if (access(place.c_str(), F_OK) != 0) {
            continue;
        }
        *opened = place;
        if (!moduleiswhole(place)) {
            return nullptr;
        }
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            module.reason = "the window module cannot be loaded: " +
                            std::string(error != nullptr ? error : place);
        }
        return handle;
    }
    module.reason = "the window module " + std::string(modulename) + " is neither in " + folder +
                    " nor in " + folder + BEZIER_WINDOW_MODULE_FOLDER;
    return nullptr;
}

static std::string hexadecimal(uint32_t number) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[number % 16]);
        number /= 16;
    } while (number != 0);
    return "0x" + text;
}

// The row of a module built for this program: the same layout of the row (asked before the
// row is read at all) and every hook the loader calls. Empty when it is one; else why not.
static std::string unfitmodule(void* handle, const std::string& place) {
    auto interface = lookup<uint32_t (*)()>(handle, "bezierviewwindowinterface");
    auto entry = lookup<const backend* (*)()>(handle, "bezierviewwindowbackend");
    if (interface == nullptr || entry == nullptr) {
        return "the window module " + place + " has no window backend";
    }
    uint32_t layout = interface();
    if (layout != backendinterface) {
        return "the window module " + place + " was built for another version of the program " +
               "(interface " + hexadecimal(layout) + ", this program's " +
               hexadecimal(backendinterface) + "): install it again";
    }
    const backend* row = entry();
    if (row == nullptr || row->open == nullptr || row->present == nullptr ||
        row->close == nullptr || row->readkey == nullptr) {
        return "the window module " + place + " has no window backend";
    }
    module.loaded = row;
    return "";
}

static const backend* loadwindow() {
    if (module.tried) {
        return module.loaded;
    }
    module.tried = true;
    void* handle = RTLD_DEFAULT;
    std::string place = "linked into the program";
    if (lookup<const backend* (*)()>(handle, "bezierviewwindowbackend") == nullptr) {
        handle = openmodule(&place);
        if (handle == nullptr) {
            return nullptr;
        }
    }
    module.reason = unfitmodule(handle, place);
    if (module.loaded == nullptr && handle != RTLD_DEFAULT) {
        dlclose(handle);
    }
    return module.loaded;
}

// No display named: the module is not loaded at all. Otherwise why the window could not be
// opened the last time it was tried; null when it was not tried, or opened.
static const char* loaderrefusal() {
    if (nodisplay() != nullptr) {
        return nodisplay();
    }
    return module.reason.empty() ? nullptr : module.reason.c_str();
}

static int loaderopen(int16_t width, int16_t height) {
    if (nodisplay() != nullptr) {
        return 0;
    }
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

static void loaderpointertargets(const pointermarkers& markers) {
    if (module.loaded->pointertargets != nullptr) {
        module.loaded->pointertargets(markers);
    }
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

// auto tries the window first when a display is named; whether it is there, only opening it
// tells. The window shows the console itself for a program started with no terminal.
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
    .pointertargets = loaderpointertargets,
    .caption = loadercaption,
};
