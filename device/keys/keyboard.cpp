#include "device/keys/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/backend.h"
#include "device/console.h"
#include "device/device.h"
#include "device/internal.h"
#include "device/keys/pckeys.h"
#include "device/posix/posix.h"

// Keys come from the key script when there is one; otherwise from the backend showing the
// graphics, or from standard input before graphics (and headless). A key of two codes is
// handed over as 0 and then, on the next call, its second code, whichever source the next
// call would otherwise read: the help screen may take the 0 from the console and leave the
// second code for the key loop.

static std::vector<uint8_t> scriptcodes;
static bool usescript = false;
static size_t scriptposition = 0;
static int pendingcode = -1;
static bool ended = false;  // Esc from now on: end of input, the window closed, a signal
static bool fromuser = false;

void resetkeyboard(const std::vector<uint8_t>* script) {
    usescript = script != nullptr;
    scriptcodes = script != nullptr ? *script : std::vector<uint8_t>();
    scriptposition = 0;
    pendingcode = -1;
    ended = false;
    fromuser = false;
}

bool userkeysread() {
    return fromuser;
}

// A byte of standard input that is not a terminal; keyquit at its end or on a quit request.
static int readinputbyte() {
    while (!devicequitrequested()) {
        struct pollfd waits[2] = {{0, POLLIN, 0}, {devicewakefd(), POLLIN, 0}};
        int ready = poll(waits, waits[1].fd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR) {
            return keyquit;
        }
        if (ready <= 0 || waits[0].revents == 0) {
            continue;
        }
        unsigned char byte = 0;
        ssize_t got = read(0, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            return keyquit;
        }
    }
    return keyquit;
}

// A 0 byte and the byte after it are one key, as in a key script, so that the frame before
// it is completed once, not twice.
static int readinputkey() {
    return readpckey(readinputbyte);
}

// The backend that reads the console's keys: the one named in the settings, or for auto the
// first row that may serve here, of those that read them at all; null for standard input.
static const backend* consolekeybackend() {
    const char* name = currentdevicesettings().device;
    if (std::strcmp(name, "auto") != 0) {
        const backend* named = backendnamed(name);
        return named != nullptr && named->consolekey != nullptr ? named : nullptr;
    }
    for (int i = 0; i < backendcount; i++) {
        const backend* candidate = backends[i];
        if (candidate->consolekey != nullptr && candidate->probe != nullptr && candidate->probe()) {
            return candidate;
        }
    }
    return nullptr;
}

int readconsolekey() {
    const backend* console = consolekeybackend();
    if (console != nullptr) {
        return console->consolekey();
    }
    if (!isatty(0)) {
        return readinputkey();
    }
    enterrawmode(rawconsole);
    int key = readterminalkey(0);
    leaverawmode();
    return key;
}

static int readscriptcode() {
    return scriptposition < scriptcodes.size() ? scriptcodes[scriptposition++] : -1;
}

static int readscriptkey() {
    int key = readpckey(readscriptcode);
    return key < 0 ? keyesc : key;
}

static int readsourcekey() {
    if (usescript) {
        return readscriptkey();
    }
    fromuser = true;
    const backend* shown = currentbackend();
    if (shown == nullptr && consolewindowopen()) {
        return consolewindowkey();  // no terminal to read: the window shows the console
    }
    return shown != nullptr ? shown->readkey() : readconsolekey();
}

static int16_t nextcode() {
    if (ended || devicequitrequested()) {
        return keyesc;
    }
    int key = readsourcekey();
    if (key == keyquit || devicequitrequested()) {
        ended = true;
        return keyesc;
    }
    if (key >= keyextended) {
        pendingcode = (key - keyextended) & 0xFF;
        return 0;
    }
    return static_cast<int16_t>(key & 0xFF);
}

int16_t getch() {
    consoleflush();
    int16_t code = 0;
    if (pendingcode >= 0 && !devicequitrequested()) {
        code = static_cast<int16_t>(pendingcode);
        pendingcode = -1;
    } else {
        pendingcode = -1;
        completeframe();
        code = nextcode();
    }
    traceline("getch %d", code);
    return code;
}
