#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "device/backend.h"
#include "device/device.h"
#include "device/keys/termkeys.h"

// A terminal sends Esc as the lone byte that also begins every key sequence; when nothing
// follows within this time, it was the Esc key.
static const int loneesctimeoutms = 50;

// One decoder for the terminal being read; another descriptor starts afresh.
static keydecoder decoder;
static int decoderfd = -1;
static bool inputended = false;

static void startdecoderfor(int fd) {
    if (fd != decoderfd) {
        startkeydecoder(&decoder, keyfamilyofterm(std::getenv("TERM")),
                        currentdevicesettings().console != consolecp437);
        decoderfd = fd;
        inputended = false;
    }
}

// Reads what is there and decodes it; false at end of input or on a read error.
static bool readanddecode(int fd) {
    uint8_t bytes[64];
    ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (got <= 0) {
        return false;
    }
    for (ssize_t i = 0; i < got; i++) {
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
        if (key >= 0) {
            return key;
        }
        if (inputended || devicequitrequested()) {
            return keyquit;
        }
        pollfd fds[3] = {{fd, POLLIN, 0}, {devicewakefd(), POLLIN, 0}, {wakefd, POLLIN, 0}};
        int ready = poll(fds, 3, keydecoderwaiting(&decoder) ? loneesctimeoutms : -1);
        if (ready < 0) {
            if (errno != EINTR) {
                inputended = true;
            }
            continue;
        }
        if (ready == 0) {
            decodekeytimeout(&decoder);
            continue;
        }
        if (fds[1].revents != 0) {
            return keyquit;
        }
        if (fds[2].revents != 0) {
            return keywake;
        }
        if (fds[0].revents != 0 && !readanddecode(fd)) {
            decodekeytimeout(&decoder);  // a last lone Esc still counts
            inputended = true;
        }
    }
}

int readterminalkey(int fd) {
    return readterminalkeyorwake(fd, -1);
}
