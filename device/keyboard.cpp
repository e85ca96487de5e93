#include "device/keyboard.h"

#include <vector>

#include "device/graphics.h"
#include "device/keys/pckeys.h"
#include "device/keys/termkeys.h"
#include "device/system/rawmode.h"
#include "device/system/signals.h"
#include "device/system/terminalio.h"
#include "device/textout.h"
#include "device/windowconsole.h"

// Keys come from the key script when there is one; otherwise from the backend showing the
// graphics, or from standard input before graphics (and headless). A key of two codes is
// handed over as 0 and then, on the next call, its second code, whichever source the next
// call would otherwise read: the help screen may take the 0 from the console and leave the
// second code for the key loop.

static std::vector<uint8_t> scriptcodes;
static bool usescript = false;
static bool userafterscript = false;
static size_t scriptposition = 0;
static int pendingcode = -1;
static bool ended = false;  // Esc from now on: end of input, the window closed, a signal
static bool fromuser = false;
static const backend* consolekeysource = nullptr;

void resetkeyboard(const std::vector<uint8_t>* script, const backend* consolekeys, bool userafter) {
    consolekeysource = consolekeys;
    usescript = script != nullptr;
    userafterscript = userafter;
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
static int readpipedbyte() {
    int byte = readinputbyte();
    return byte >= 0 ? byte : keyquit;
}

// A 0 byte and the byte after it are one key, as in a key script, so that the frame before
// it is completed once, not twice.
static int readinputkey() {
    return readpckey(readpipedbyte);
}

int readconsolekey() {
    if (consolekeysource != nullptr) {
        return consolekeysource->consolekey();
    }
    // A terminal that cannot be made raw is read as bytes: in WebAssembly under node every
    // standard stream says it is a terminal, /dev/null and pipes among them.
    if (consoleterminal()) {
        consoleshowbeforekey();  // before raw mode, so that the terminal ends its lines
    }
    if (!consoleterminal() || !enterrawmode(rawconsole)) {
        return readinputkey();
    }
    int key = readterminalkey(0);
    leaverawmode();
    return key;
}

static int readscriptcode() {
    return scriptposition < scriptcodes.size() ? scriptcodes[scriptposition++] : -1;
}

// At the script's end every key is Esc, unless the user's keys are to follow it.
static int readsourcekey() {
    if (usescript) {
        int key = readpckey(readscriptcode);
        if (key >= 0) {
            return key;
        }
        if (!userafterscript) {
            return keyesc;
        }
        usescript = false;
    }
    fromuser = true;
    const backend* shown = currentbackend();
    if (shown == nullptr && consolewindowopen()) {
        return consolewindowkey();  // no terminal to read: the window shows the console
    }
    return shown != nullptr && shown->readkey != nullptr ? shown->readkey() : readconsolekey();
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

bool secondcodewaiting() {
    return pendingcode >= 0 && !devicequitrequested();
}

int16_t takesecondcode() {
    int16_t code = static_cast<int16_t>(pendingcode);
    pendingcode = -1;
    return code;
}

int16_t nextkeycode() {
    pendingcode = -1;
    return nextcode();
}
