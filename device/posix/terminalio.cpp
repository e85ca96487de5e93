/*
 * Reads keys from the terminal, waits for them and tells what standard input and output are
 * connected to. Both waiting functions poll the input together with the descriptor from
 * devicewakefd(), so that a quit request ends a wait that has no time limit. Results are returned
 * as codes, with interruptions kept apart from failures.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "device/system/signals.h"
#include "device/system/terminalio.h"

bool inputisterminal() {
    return isatty(0) != 0;
}

bool outputisterminal() {
    return isatty(1) != 0;
}

// True for a regular file or a character device that is no terminal, such as /dev/null; a pipe
// gives false.
bool outputisfile() {
    struct stat output;
    return fstat(1, &output) == 0 &&
           (S_ISREG(output.st_mode) || (S_ISCHR(output.st_mode) && !isatty(1)));
}

// Opened anew by name: standard input itself may be open for reading only.
bool writeinputterminal(const char* bytes, size_t count) {
    const char* path = isatty(0) ? ttyname(0) : nullptr;
    int fd = path != nullptr ? open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    if (fd < 0) {
        return false;
    }
    while (count > 0) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped.
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        bytes += written;
        count -= size_t(written);
    }
    close(fd);
    return count == 0;
}

// Without a wake descriptor the read itself waits, and a signal ends it (EINTR).
int readinputbyte() {
    while (!devicequitrequested()) {
        struct pollfd waits[2] = {{0, POLLIN, 0}, {devicewakefd(), POLLIN, 0}};
        waits[0].revents = waits[1].fd >= 0 ? 0 : POLLIN;
        int ready = waits[1].fd >= 0 ? poll(waits, 2, -1) : 1;
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        // A signal or the wake descriptor alone leads back to the loop's test of the quit flag,
        // without a read that could block.
        if (ready <= 0 || waits[0].revents == 0) {
            continue;
        }
        unsigned char byte = 0;
        ssize_t got = read(0, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            return -1;
        }
    }
    return -1;
}

terminalwait waitforterminal(int fd, int timeoutms, int wakefd) {
    // poll() skips a negative descriptor and leaves its revents 0, so either wake descriptor may
    // be -1.
    pollfd fds[3] = {{fd, POLLIN, 0}, {devicewakefd(), POLLIN, 0}, {wakefd, POLLIN, 0}};
    int ready = poll(fds, 3, timeoutms);
    if (ready < 0) {
        return errno == EINTR ? terminalinterrupted : terminalfailed;
    }
    if (ready == 0) {
        return terminaltimeout;
    }
    // Quit is tested first, so it wins over a wake or a key that came with it.
    if (fds[1].revents != 0) {
        return terminalquit;
    }
    if (fds[2].revents != 0) {
        return terminalwoken;
    }
    return terminalready;
}

long readterminal(int fd, uint8_t* bytes, size_t count) {
    ssize_t got = read(fd, bytes, count);
    if (got < 0) {
        // -1 means try again, -2 a real failure; 0 is left for the end of input.
        return errno == EINTR || errno == EAGAIN ? -1 : -2;
    }
    return long(got);
}

void showconsoletext(bool) {}
