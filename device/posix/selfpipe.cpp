/*
 * Opens, wakes, drains and closes a pipe whose ends are -1 while it is not open, which the other
 * functions test before using them.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "device/posix/selfpipe.h"

bool openselfpipe(selfpipe* pipe) {
    if (::pipe(pipe->ends) != 0) {
        pipe->ends[0] = pipe->ends[1] = -1;
        return false;
    }
    for (int end : pipe->ends) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void closeselfpipe(selfpipe* pipe) {
    for (int& end : pipe->ends) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
}

void wakeselfpipe(const selfpipe& pipe) {
    if (pipe.ends[1] >= 0) {
        // A handler may interrupt code about to read errno, so write() must not change it.
        int saved = errno;
        char byte = 'w';
        ssize_t ignored = write(pipe.ends[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
}

void drainselfpipe(const selfpipe& pipe) {
    char bytes[64];
    // Ends at EAGAIN once empty, as the read end is non-blocking.
    while (pipe.ends[0] >= 0 && read(pipe.ends[0], bytes, sizeof bytes) > 0) {
    }
}
