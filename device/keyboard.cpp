#include "device/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "device/backend.h"
#include "device/console.h"
#include "device/device.h"
#include "device/internal.h"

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

void resetkeyboard(const std::vector<uint8_t>* script) {
    usescript = script != nullptr;
    scriptcodes = script != nullptr ? *script : std::vector<uint8_t>();
    scriptposition = 0;
    pendingcode = -1;
    ended = false;
}

// Standard input as a terminal: raw only while a key is awaited, so that the terminal is
// never left raw behind the program's back. Signals still arrive (ISIG stays), as Esc.
static struct termios savedterminal;
static bool terminalsaved = false;
static bool terminalraw = false;

void restoreconsole() {
    if (terminalraw) {
        tcsetattr(0, TCSANOW, &savedterminal);
        terminalraw = false;
    }
}

static void rawconsole() {
    if (!terminalsaved) {
        if (tcgetattr(0, &savedterminal) != 0) {
            return;
        }
        terminalsaved = true;
        std::atexit(restoreconsole);
    }
    struct termios raw = savedterminal;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) {
        terminalraw = true;
    }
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

// A 0 byte starts a key of two codes, as in a key script: the next byte is its second code,
// so that the pair is one key and the frame before it is completed once, not twice.
static int readinputkey() {
    int key = readinputbyte();
    if (key != 0) {
        return key;
    }
    int second = readinputbyte();
    return second == keyquit ? 0 : keyextended + second;
}

int readconsolekey() {
#ifdef __EMSCRIPTEN__
    // The page is the console too: its keys start the program as they drive it.
    devicekind kind = currentdevicesettings().kind;
    if (kind == devicecanvas || kind == deviceauto) {
        return canvasbackend.readkey();
    }
#endif
    if (!isatty(0)) {
        return readinputkey();
    }
    rawconsole();
    int key = readterminalkey(0);
    restoreconsole();
    return key;
}

static int readscriptkey() {
    if (scriptposition >= scriptcodes.size()) {
        return 27;
    }
    int code = scriptcodes[scriptposition++];
    if (code == 0 && scriptposition < scriptcodes.size()) {
        return keyextended + scriptcodes[scriptposition++];
    }
    return code;
}

static int readsourcekey() {
    if (usescript) {
        return readscriptkey();
    }
    const backend* shown = currentbackend();
    return shown != nullptr ? shown->readkey() : readconsolekey();
}

static int16_t nextcode() {
    if (ended || devicequitrequested()) {
        return 27;
    }
    int key = readsourcekey();
    if (key == keyquit || devicequitrequested()) {
        ended = true;
        return 27;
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
