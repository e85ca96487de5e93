#include "device/choice.h"

#include <cstring>
#include <string>

#include "device/backends.h"
#include "device/system/signals.h"
#include "device/windowconsole.h"

static const backend* forcedbackend = nullptr;

// Where the graphics open when the user asked the program to end before they were shown and
// nothing can show them now (a hang-up at the help screen: the terminal is gone). The run
// then ends as after Esc, its frame drawn where nobody sees it, rather than with the message
// of graphics that could not be opened.
static int unseenopen(int16_t, int16_t) {
    return 1;
}
static void unseenpresent(const uint8_t*) {}
static void unseenclose() {}
static int unseenreadkey() {
    return keyquit;
}
static const backend unseenbackend = {
    .name = "unseen",
    .description = "shows nothing: the program was asked to end",
    .open = unseenopen,
    .present = unseenpresent,
    .close = unseenclose,
    .readkey = unseenreadkey,
};

void overridebackend(const backend* chosen) {
    forcedbackend = chosen;
}

bool backendoverridden() {
    return forcedbackend != nullptr;
}

static bool isauto(const char* device) {
    return device == nullptr || std::strcmp(device, "auto") == 0;
}

// The rows a device name lets serve, in the order they are tried: the named one, or every
// automatic row. Calls visit(row) for each until it answers true; returns that row or null.
template <typename visitor>
static const backend* firstrow(const char* device, visitor visit) {
    if (!isauto(device)) {
        const backend* named = backendnamed(device);
        return named != nullptr && visit(named) ? named : nullptr;
    }
    for (int i = 0; i < backendcount; i++) {
        if (backends[i]->automatic && visit(backends[i])) {
            return backends[i];
        }
    }
    return nullptr;
}

static const char* refusalof(const backend* b) {
    return b->refusal != nullptr ? b->refusal() : nullptr;
}

// A row's reason, in the words of the message: "no terminal (standard input is not a
// terminal)", or for a row that gives none "the NAME device cannot be opened".
static void addreason(const backend* b, std::string* why) {
    const char* reason = refusalof(b);
    std::string said = reason != nullptr && reason[0] != 0
                           ? std::string("no ") + b->name + " (" + reason + ")"
                           : std::string("the ") + b->name + " device cannot be opened";
    *why += (why->empty() ? "" : "; ") + said;
}

const backend* openbackendfor(const char* device, int16_t width, int16_t height, std::string* why) {
    why->clear();
    if (forcedbackend != nullptr) {
        if (forcedbackend->open(width, height)) {
            return forcedbackend;
        }
        addreason(forcedbackend, why);
        return nullptr;
    }
    // The window already open for the console is the graphics' too; one that would not open
    // for it is not tried again.
    if (consolewindow() != nullptr) {
        return consolewindow();
    }
    const backend* opened = firstrow(device, [&](const backend* candidate) {
        bool refused =
            (candidate->drawsconsole && consolewindowrefused()) || refusalof(candidate) != nullptr;
        if (!refused && candidate->open(width, height)) {
            return true;
        }
        addreason(candidate, why);
        return false;
    });
    if (opened == nullptr && devicequitrequested()) {
        why->clear();
        return &unseenbackend;
    }
    if (opened == nullptr && why->empty()) {
        *why = std::string("the ") + device + " device cannot be opened";
    }
    return opened;
}

bool everyrowrefuses(const char* device, std::string* why) {
    why->clear();
    if (forcedbackend != nullptr || consolewindow() != nullptr) {
        return false;
    }
    const backend* serving = firstrow(device, [&](const backend* candidate) {
        bool refused =
            (candidate->drawsconsole && consolewindowrefused()) || refusalof(candidate) != nullptr;
        if (!refused) {
            return true;
        }
        addreason(candidate, why);
        return false;
    });
    return serving == nullptr && !why->empty();
}

const backend* consolekeybackend(const char* device) {
    return firstrow(device, [](const backend* candidate) {
        return candidate->consolekey != nullptr && refusalof(candidate) == nullptr;
    });
}

const backend* consoledrawingbackend(const char* device) {
    return firstrow(device, [](const backend* candidate) { return candidate->drawsconsole; });
}
