// The X display before and after SDL has it. Before: an X server that accepts the
// connection but never answers would hold the program in the X library's connection
// set-up for ever, deaf to every signal; so the set-up is tried first here, with a time
// limit and an ear for quit requests. After: a connection lost (the server ended, or the
// window killed by it) would make the X library end the process from inside a key wait;
// instead the loss reads as the window closed, so the program ends as Esc ends it.

#include "device/window/display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/contract/backend.h"
#include "device/system/signals.h"

// Where an X display name ("[protocol/][host]:number[.screen]") is served: a local socket
// (host empty or "unix") or TCP port 6000 + number on the host.
struct xaddress {
    bool local = true;
    std::string host;
    int number = -1;
};

static bool parsedisplay(const char* name, xaddress* address) {
    std::string text = name;
    size_t slash = text.find('/');
    if (slash != std::string::npos && slash < text.rfind(':')) {
        if (text.compare(0, slash, "unix") != 0 && text.compare(0, slash, "tcp") != 0 &&
            text.compare(0, slash, "inet") != 0) {
            return false;
        }
        text = text.substr(slash + 1);
    }
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || (colon > 0 && text[colon - 1] == ':')) {
        return false;  // DECnet and other forms: left to the X library alone
    }
    char* end = nullptr;
    long number = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || (*end != 0 && *end != '.') || number < 0 ||
        number > 59535) {
        return false;
    }
    address->host = text.substr(0, colon);
    address->local = address->host.empty() || address->host == "unix";
    address->number = static_cast<int>(number);
    return true;
}

static long long nowmilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until fd is ready for events, the deadline passes or a quit is asked for.
static displaycheck waitready(int fd, short events, long long deadline) {
    for (;;) {
        long long left = deadline - nowmilliseconds();
        if (devicequitrequested()) {
            return displayquit;
        }
        if (left <= 0) {
            return displaysilent;
        }
        pollfd waits[2] = {{fd, events, 0}, {devicewakefd(), POLLIN, 0}};
        int ready = poll(waits, waits[1].fd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return displayunreachable;
        }
        if (ready > 0 && waits[0].revents != 0) {
            return displayanswers;
        }
    }
}

static int connectlocal(int number, bool abstract) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 &&
        errno != EINPROGRESS && errno != EAGAIN) {
        close(fd);
        return -1;
    }
    return fd;
}

static int connecttcp(const std::string& host, int number) {
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (fd >= 0 && connect(fd, at->ai_addr, at->ai_addrlen) != 0 && errno != EINPROGRESS) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

static displaycheck connectdisplay(const xaddress& address, long long deadline, int* fd) {
    *fd = -1;
    if (address.local) {
        *fd = connectlocal(address.number, true);
        if (*fd < 0) {
            *fd = connectlocal(address.number, false);
        }
    } else {
        *fd = connecttcp(address.host, address.number);
    }
    if (*fd < 0) {
        return displayunreachable;
    }
    displaycheck writable = waitready(*fd, POLLOUT, deadline);
    int error = 0;
    socklen_t length = sizeof error;
    if (writable == displayanswers &&
        (getsockopt(*fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
        return displayunreachable;
    }
    return writable;
}

displaycheck checkxdisplay(const char* name, int milliseconds, int* connection) {
    *connection = -1;
    xaddress address;
    if (name == nullptr || name[0] == 0 || !parsedisplay(name, &address)) {
        return displayanswers;  // nothing here to check: the X library alone decides
    }
    long long deadline = nowmilliseconds() + milliseconds;
    int fd = -1;
    displaycheck result = connectdisplay(address, deadline, &fd);
    if (result == displayanswers) {
        // The connection set-up of the X protocol 11.0, little-endian, no authorisation:
        // any server answers it at once, with success or a refusal.
        const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup)) {
            result = displayunreachable;
        } else {
            result = waitready(fd, POLLIN, deadline);
        }
    }
    if (result == displayanswers) {
        *connection = fd;
    } else if (fd >= 0) {
        close(fd);
    }
    return result;
}

// The lost connection.

static bool connectionlost = false;
static bool lostsaid = false;

static void ioerrorexit(Display*, void*);

// Replaces the X library's own message, which names no program, by one line of ours. SDL
// holds a second connection of its own to the display (for its wake-ups), which loses the
// server too: every display that meets the error is given the exit handler below before
// the X library calls it.
static int ioerror(Display* display) {
    if (!lostsaid) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: the connection to the display %s was lost; ending\n",
                     program_invocation_short_name, name != nullptr ? name : "");
        lostsaid = true;
    }
    XSetIOErrorExitHandler(display, ioerrorexit, nullptr);
    return 0;
}

// Called in place of exit(): every later call of the X library on this display returns at
// once, and the key wait, which looks at this flag at least every tenth of a second, reads
// it as the window closed. Nothing is put in SDL's queue from here: that would wake SDL's
// wait through its second connection to the same dead server, whose own error would then
// end the process through the X library's exit() after all.
static void ioerrorexit(Display*, void*) {
    connectionlost = true;
}

// SDL wakes its key wait by sending an event to the window; one such wake-up still on its
// way while the window closes meets a window already gone, and the X library's default
// handler would print that harmless refusal over the user's terminal. Every other error
// goes to the handler that was there before.
static XErrorHandler previouserrorhandler = nullptr;

static int protocolerror(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return previouserrorhandler != nullptr ? previouserrorhandler(display, error) : 0;
}

// SDL keeps the handler it finds when it starts and puts it back when it ends, just before it
// closes the connection that sends its wake-ups, where a refused late one is reported: the
// filter goes in first, so that it is the handler SDL keeps and puts back.
void filterxerrors() {
    XErrorHandler before = XSetErrorHandler(protocolerror);
    if (before != protocolerror) {
        previouserrorhandler = before;
    }
}

// The window's connection to its X display, while a window is open there; -1 otherwise.
static int xconnection = -1;

void watchxconnection(SDL_Window* window) {
    connectionlost = false;
    lostsaid = false;
    xconnection = -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    xconnection = ConnectionNumber(info.info.x11.display);
    XSetIOErrorHandler(ioerror);
    XSetIOErrorExitHandler(info.info.x11.display, ioerrorexit, nullptr);
    filterxerrors();
}

bool xconnectionlost() {
    return connectionlost;
}

bool waitforxdisplay(int milliseconds, int wakefd) {
    if (xconnection < 0) {
        return false;
    }
    pollfd fds[2] = {{xconnection, POLLIN, 0}, {wakefd, POLLIN, 0}};
    poll(fds, wakefd >= 0 ? 2 : 1, milliseconds);
    return true;
}

bool xwindowmanagerruns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data);
    bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// Keys held since the focus came, by X key code; the X key codes of the last press and
// release SDL was handed, each just before its SDL event.
struct heldxkeys {
    std::bitset<256> held;
    unsigned lastpress = 0;
    unsigned lastrelease = 0;
};

static heldxkeys heldkeys;

void followxkeysheldatfocus() {
    heldkeys = heldxkeys();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void followxkeys(const SDL_Event& event) {
    if (event.type == SDL_KEYUP) {
        // SDL gives a release only when the key is up for good, not between repeats.
        heldkeys.held[heldkeys.lastrelease & 255] = false;
        return;
    }
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& xevent = event.syswm.msg->msg.x11.event;
    if (xevent.type == KeymapNotify) {
        // Just after the focus came: which keys were down then.
        for (unsigned code = 0; code < 256; ++code) {
            heldkeys.held[code] =
                (static_cast<unsigned char>(xevent.xkeymap.key_vector[code / 8]) >> (code % 8)) & 1;
        }
    } else if (xevent.type == KeyPress) {
        heldkeys.lastpress = xevent.xkey.keycode;
    } else if (xevent.type == KeyRelease) {
        heldkeys.lastrelease = xevent.xkey.keycode;
    }
}

// Each X press answers for one SDL press only: a press SDL was given otherwise (pushed into
// its queue) is never taken for an earlier held key's.
bool xkeyheldsincefocus() {
    bool held = heldkeys.lastpress >= 8 && heldkeys.held[heldkeys.lastpress & 255];
    heldkeys.lastpress = 0;
    return held;
}
