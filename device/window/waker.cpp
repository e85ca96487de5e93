// The waker: a quit request (SIGINT, SIGTERM, SIGHUP) makes the device's wake descriptor
// readable; a thread of its own turns that into an SDL event, so that the wait for a key
// is one blocking wait.

#include "device/window/waker.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "device/contract/backend.h"
#include "device/system/signals.h"

// The waker's own state: its thread, and the pipe that tells it to stop.
struct wakerstate {
    std::thread thread;
    int stoppipe[2] = {-1, -1};
};

static wakerstate waker;

static void watchwake(int wakefd, int stopfd, Uint32 eventtype) {
    pollfd fds[2] = {{wakefd, POLLIN, 0}, {stopfd, POLLIN, 0}};
    for (;;) {
        int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            SDL_Event event;
            SDL_zero(event);
            event.type = eventtype;
            SDL_PushEvent(&event);
        }
        return;
    }
}

Uint32 startwaker() {
    Uint32 eventtype = SDL_RegisterEvents(1);
    int wakefd = devicewakefd();
    if (wakefd < 0 || eventtype == static_cast<Uint32>(-1) || pipe(waker.stoppipe) != 0) {
        return eventtype;
    }
    waker.thread = std::thread(watchwake, wakefd, waker.stoppipe[0], eventtype);
    return eventtype;
}

void stopwaker() {
    if (waker.thread.joinable()) {
        char byte = 0;
        ssize_t written = write(waker.stoppipe[1], &byte, 1);
        (void)written;
        waker.thread.join();
    }
    for (int& fd : waker.stoppipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}
