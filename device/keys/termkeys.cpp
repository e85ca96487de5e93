#include "device/keys/termkeys.h"

#include <time.h>

#include "device/keys/terminaldecoder.h"
#include "device/system/signals.h"
#include "device/system/terminalio.h"

// A terminal sends Esc as the lone byte that also begins every key sequence; when nothing
// follows within this time, it was the Esc key. Over a network the bytes of one key may come
// apart, by about as much as the network's round trip: where the terminal's round trip was
// measured the wait is a few of them, and a remote session without a measure waits longest;
// a terminal that sends Esc as a sequence of its own (the kitty keyboard protocol) needs no
// wait at all, and a lone byte only begins a sequence.
static const int loneesctimeoutms = 50;
static const int remoteesctimeoutms = 500;
static const int roundtripsperwait = 2;
static bool escunambiguous = false;
static bool remotesession = false;
static keyfamily family = keyfamilyxterm;
static int roundtripms = -1;
static bool terminalutf8 = true;
static bool mousewanted = false;

// One decoder for the terminal being read; another descriptor starts afresh.
static keydecoder decoder;
static int decoderfd = -1;
static bool inputended = false;

static void startdecoderfor(int fd) {
    if (fd != decoderfd) {
        startkeydecoder(&decoder, family, terminalutf8);
        decoderfd = fd;
        inputended = false;
    }
}

void setterminalkeysutf8(bool utf8) {
    terminalutf8 = utf8;
}

void setterminalkeyfamily(keyfamily terminalfamily) {
    if (terminalfamily != family) {
        decoderfd = -1;  // the next read starts a decoder of this family
    }
    family = terminalfamily;
}

void setremotesession(bool remote) {
    remotesession = remote;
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

void setterminalroundtrip(int milliseconds) {
    roundtripms = milliseconds;
}

int sequencewaitms(bool unambiguous, bool remote, int roundtrip) {
    if (unambiguous) {
        return -1;
    }
    if (roundtrip < 0) {
        return remote ? remoteesctimeoutms : loneesctimeoutms;
    }
    int wait = roundtrip < remoteesctimeoutms ? roundtrip * roundtripsperwait : remoteesctimeoutms;
    return wait < loneesctimeoutms     ? loneesctimeoutms
           : wait > remoteesctimeoutms ? remoteesctimeoutms
                                       : wait;
}

// How long to wait for the rest of a begun sequence; -1 for as long as it takes.
static int sequencetimeoutms() {
    return sequencewaitms(escunambiguous, remotesession, roundtripms);
}

// In microseconds, so that a wait measured against it ends no earlier than asked (whole
// milliseconds could end one up to a millisecond short).
static long long microsecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The shorter of two waits, -1 being none.
static int shorterwait(int a, int b) {
    return a < 0 ? b : b < 0 ? a : a < b ? a : b;
}

// A byte gives at most one key, and the lone-Esc timeout two more: this many bytes may be
// read and decoded without a key finding the queue full. None when the queue is full: the
// rest waits in the terminal's own buffer until the keys are taken, so no key is lost.
static size_t bytesthatfit(size_t wanted) {
    const int timeoutkeys = 2;
    int room = keydecoderqueue - decoder.count - timeoutkeys;
    return room <= 0 ? 0 : size_t(room) < wanted ? size_t(room) : wanted;
}

size_t terminalkeyroom(size_t wanted) {
    return bytesthatfit(wanted);
}

// Reads what is there, as much as the queue takes, and decodes it; false at end of input or
// on a read error.
static bool readanddecode(int fd) {
    uint8_t bytes[64];
    size_t fits = bytesthatfit(sizeof bytes);
    if (fits == 0) {
        return true;
    }
    long got = readterminal(fd, bytes, fits);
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

void pollterminalkeys(int fd) {
    startdecoderfor(fd);
    while (!inputended && bytesthatfit(1) > 0 && waitforterminal(fd, 0, -1) == terminalready) {
        if (!readanddecode(fd)) {
            inputended = true;
        }
    }
}

unsigned long terminalstatusreports() {
    return decoder.statusreports;
}

// The reader behind both: keys in order, keyquit at the end; keywake for what the caller asked
// to be woken by (wakefd readable, a status report, its time up).
static int readkeyorwake(int fd, int wakefd, int timeoutms, bool wakeonreport) {
    startdecoderfor(fd);
    long long deadline = timeoutms >= 0 ? microsecondsnow() + timeoutms * 1000LL : -1;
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
        long long leftus = deadline < 0 ? -1 : deadline - microsecondsnow();
        if (deadline >= 0 && leftus <= 0) {
            return keywake;
        }
        int left = deadline < 0 ? -1 : int((leftus + 999) / 1000);
        int sequencewait = keydecoderwaiting(&decoder) ? sequencetimeoutms() : -1;
        terminalwait waited = waitforterminal(fd, shorterwait(sequencewait, left), wakefd);
        if (waited == terminalfailed) {
            inputended = true;
        }
        if (waited == terminalfailed || waited == terminalinterrupted) {
            continue;
        }
        if (waited == terminaltimeout) {
            if (sequencewait >= 0 && (left < 0 || sequencewait <= left)) {
                decodekeytimeout(&decoder);
            }
            continue;
        }
        if (waited == terminalquit) {
            return keyquit;
        }
        if (waited == terminalwoken) {
            return keywake;
        }
        unsigned long reports = decoder.statusreports;
        if (!readanddecode(fd)) {
            decodekeytimeout(&decoder);  // a last lone Esc still counts
            inputended = true;
        }
        if (wakeonreport && decoder.statusreports != reports && decoder.count == 0) {
            return keywake;
        }
    }
}

int readterminalkeyorwake(int fd, int wakefd, int timeoutms) {
    return readkeyorwake(fd, wakefd, timeoutms, true);
}

int readterminalkey(int fd) {
    return readkeyorwake(fd, -1, -1, false);
}
