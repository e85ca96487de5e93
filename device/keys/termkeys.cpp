#include "device/keys/termkeys.h"

#include <cstdlib>

#include "device/keys/terminaldecoder.h"
#include "device/system/console.h"
#include "device/system/signals.h"

// A terminal sends Esc as the lone byte that also begins every key sequence; when nothing
// follows within this time, it was the Esc key. Over a network the bytes of one key may come
// apart, so a remote session waits longer; a terminal that sends Esc as a sequence of its own
// (the kitty keyboard protocol) needs no wait at all, and a lone byte only begins a sequence.
static const int loneesctimeoutms = 50;
static const int remoteesctimeoutms = 500;
static bool escunambiguous = false;
static bool terminalutf8 = true;
static bool mousewanted = false;

// One decoder for the terminal being read; another descriptor starts afresh.
static keydecoder decoder;
static int decoderfd = -1;
static bool inputended = false;

static void startdecoderfor(int fd) {
    if (fd != decoderfd) {
        startkeydecoder(&decoder, keyfamilyofterm(std::getenv("TERM")), terminalutf8);
        decoderfd = fd;
        inputended = false;
    }
}

void setterminalkeysutf8(bool utf8) {
    terminalutf8 = utf8;
}

void setescunambiguous(bool unambiguous) {
    escunambiguous = unambiguous;
}

void setterminalmouse(bool wanted) {
    mousewanted = wanted;
}

mousereport lastterminalmouse() {
    return lastmousereport(&decoder);
}

// How long to wait for the rest of a begun sequence; -1 for as long as it takes.
static int sequencetimeoutms() {
    if (escunambiguous) {
        return -1;
    }
    bool remote = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    return remote ? remoteesctimeoutms : loneesctimeoutms;
}

// Reads what is there and decodes it; false at end of input or on a read error.
static bool readanddecode(int fd) {
    uint8_t bytes[64];
    long got = readterminal(fd, bytes, sizeof bytes);
    if (got == -1) {
        return true;
    }
    if (got <= 0) {
        return false;
    }
    for (long i = 0; i < got; i++) {
        decodekeybyte(&decoder, bytes[i]);
    }
    return true;
}

void feedterminalkeys(int fd, const uint8_t* bytes, size_t count) {
    startdecoderfor(fd);
    for (size_t i = 0; i < count; i++) {
        decodekeybyte(&decoder, bytes[i]);
    }
}

int readterminalkeyorwake(int fd, int wakefd) {
    startdecoderfor(fd);
    for (;;) {
        int key = nextdecodedkey(&decoder);
        if (key == keyinterrupt) {
            return keyquit;
        }
        if (key >= 0 || (key == keymouse && mousewanted)) {
            return key;
        }
        if (key == keymouse) {
            continue;  // a report nobody asked for: the next key
        }
        if (inputended || devicequitrequested()) {
            return keyquit;
        }
        terminalwait waited =
            waitforterminal(fd, keydecoderwaiting(&decoder) ? sequencetimeoutms() : -1, wakefd);
        if (waited == terminalfailed) {
            inputended = true;
        }
        if (waited == terminalfailed || waited == terminalinterrupted) {
            continue;
        }
        if (waited == terminaltimeout) {
            decodekeytimeout(&decoder);
            continue;
        }
        if (waited == terminalquit) {
            return keyquit;
        }
        if (waited == terminalwoken) {
            return keywake;
        }
        if (!readanddecode(fd)) {
            decodekeytimeout(&decoder);  // a last lone Esc still counts
            inputended = true;
        }
    }
}

int readterminalkey(int fd) {
    return readterminalkeyorwake(fd, -1);
}
