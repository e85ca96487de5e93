#include "device/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/backend.h"
#include "device/cells.h"
#include "device/device.h"
#include "device/terminalframe.h"
#include "device/termkeys.h"

// The terminal device: graphics mode takes over the terminal (alternate screen, cursor
// hidden, raw keys) and shows each frame as coloured character cells, or as real pixels
// where the terminal answers that it can show them. Whatever ends the program, the terminal
// is given back as it was found.

enum pixelkind { pixelsnone, pixelskitty, pixelssixel };

static const int queryanswerms = 250;
static const int aspectwidth = 4, aspectheight = 3;  // every adapter mode fills a 4:3 screen

// Alternate screen (with the cursor saved), cursor hidden, no wrap at the right margin.
static const char entersequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// Everything undone, in the opposite order. It begins with a string terminator, in case an
// image was cut off in the middle.
static const char leavesequence[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// The kitty images go first, told only to a terminal that takes them.
static const char kittyleavesequence[] =
    "\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

static bool isopen = false;
static struct termios savedtermios;
static int16_t screenwidth = 0, screenheight = 0;
static std::vector<uint8_t> lastframe;
static std::vector<uint8_t> shownframe;  // the frame the terminal shows as an image
static bool haveframe = false;
static std::vector<screentext> texts;

static cellmode mode = cellbraille;
static colordepth depth = colors16;
static pixelkind pixels = pixelsnone;
static int cellwidth = 1, cellheight = 2;  // pixels of a character cell, or its shape
static cellpainter painter;
static std::vector<reducedcell> cells;
static std::string output;

static int wakepipe[2] = {-1, -1};
static volatile sig_atomic_t resized = 0;
static volatile sig_atomic_t continued = 0;

static const int crashsignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                   SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
static const int crashsignalcount = sizeof crashsignals / sizeof crashsignals[0];
static struct sigaction savedcrash[crashsignalcount];
static struct sigaction savedwinch, savedtstp;

// Writes everything, waiting while the terminal is slow; gives up when it is gone.
static void writeall(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(1, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= size_t(written);
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out = {1, POLLOUT, 0};
            poll(&out, 1, 100);
        } else if (!(written < 0 && errno == EINTR)) {
            return;
        }
    }
}

static void writetext(const char* text) {
    writeall(text, std::strlen(text));
}

static void wake() {
    if (wakepipe[1] >= 0) {
        char byte = 'w';
        ssize_t ignored = write(wakepipe[1], &byte, 1);
        (void)ignored;
    }
}

static void drainwake() {
    char bytes[64];
    while (read(wakepipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Raw keys, but Ctrl-C still interrupts (and acts as Esc); Ctrl-Z and Ctrl-\ become plain
// keys, so the program is neither stopped nor dumped with the terminal taken over.
static int makeraw() {
    struct termios raw = savedtermios;
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    return tcsetattr(0, TCSANOW, &raw);
}

// Only async-signal-safe calls: this also runs from the crash and stop handlers, which do
// not wait for the output to drain (the terminal may not be reading).
static void giveback(int when = TCSADRAIN) {
    if (pixels == pixelskitty) {
        writeall(kittyleavesequence, sizeof kittyleavesequence - 1);
    } else {
        writeall(leavesequence, sizeof leavesequence - 1);
    }
    tcsetattr(0, when, &savedtermios);
}

static void oncrash(int signalnumber) {
    if (isopen) {
        isopen = false;
        giveback(TCSANOW);
    }
    for (int i = 0; i < crashsignalcount; i++) {
        if (crashsignals[i] == signalnumber) {
            sigaction(signalnumber, &savedcrash[i], nullptr);
        }
    }
    raise(signalnumber);
}

static void onwinch(int) {
    int saved = errno;
    resized = 1;
    wake();
    errno = saved;
}

// Stopped from outside (kill -TSTP): the terminal is given back while the program sleeps
// and taken again when it goes on.
static void onstop(int) {
    int saved = errno;
    if (isopen) {
        giveback(TCSANOW);
    }
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction mine;
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    if (isopen) {
        makeraw();
        writeall(entersequence, sizeof entersequence - 1);
        continued = 1;
        resized = 1;  // the size may have changed meanwhile
        wake();
    }
    errno = saved;
}

static void installhandlers() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = oncrash;
    for (int i = 0; i < crashsignalcount; i++) {
        sigaction(crashsignals[i], &action, &savedcrash[i]);
    }
    action.sa_handler = onwinch;
    sigaction(SIGWINCH, &action, &savedwinch);
    action.sa_handler = onstop;
    sigaction(SIGTSTP, &action, &savedtstp);
}

static void restorehandlers() {
    for (int i = 0; i < crashsignalcount; i++) {
        sigaction(crashsignals[i], &savedcrash[i], nullptr);
    }
    sigaction(SIGWINCH, &savedwinch, nullptr);
    sigaction(SIGTSTP, &savedtstp, nullptr);
}

static bool makewakepipe() {
    if (pipe(wakepipe) != 0) {
        wakepipe[0] = wakepipe[1] = -1;
        return false;
    }
    for (int end : wakepipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

static void closewakepipe() {
    for (int& end : wakepipe) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
}

static long millisecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Asks once what the terminal can show; a terminal that does not answer within the time
// allowed is taken to show character cells only. The Linux console would print the kitty
// query. Keys typed meanwhile still count: the key decoder takes every byte and leaves
// out the answers.
static queryanswer askterminal() {
    const char* term = std::getenv("TERM");
    if (std::strcmp(term, "linux") != 0) {
        writetext(kittyquery);
    }
    writetext(attributesquery);
    std::string answer;
    long deadline = millisecondsnow() + queryanswerms;
    for (;;) {
        long left = deadline - millisecondsnow();
        queryanswer parsed = parsequeryanswer(answer);
        if (parsed.answered || left <= 0) {
            return parsed;
        }
        pollfd in = {0, POLLIN, 0};
        if (poll(&in, 1, int(left)) > 0) {
            char bytes[256];
            ssize_t got = read(0, bytes, sizeof bytes);
            if (got <= 0) {
                return parsed;
            }
            answer.append(bytes, size_t(got));
            feedterminalkeys(0, reinterpret_cast<const uint8_t*>(bytes), size_t(got));
        }
    }
}

// A console in code page 437 has the half blocks only.
static bool cp437console() {
    return currentdevicesettings().console == consolecp437;
}

// Braille shows 2 x 4 dots a cell in nearly every font; the Linux console's fonts have
// only the half blocks. BEZIERVIEW_CELLS names another mode.
static cellmode choosecellmode() {
    cellmode chosen = cellbraille;
    if (cp437console()) {
        return cellhalf;
    }
    if (cellmodeofname(std::getenv("BEZIERVIEW_CELLS"), &chosen)) {
        return chosen;
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "linux") == 0) {
        return cellhalf;
    }
    return cellbraille;
}

static bool terminalusable() {
    const char* term = std::getenv("TERM");
    return isatty(0) && isatty(1) && term != nullptr && term[0] != 0 &&
           std::strcmp(term, "dumb") != 0;
}

// The picture's place for the terminal's present size.
static void fitpicture() {
    struct winsize size = {};
    int columns = 80, rows = 24;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    cellwidth = 1, cellheight = 2;
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        cellwidth = size.ws_xpixel / columns;
        cellheight = size.ws_ypixel / rows;
        if (cellwidth < 1 || cellheight < 1) {
            cellwidth = 1, cellheight = 2;
        }
    }
    // A sixel image that reached the last row would scroll the screen.
    int usablerows = pixels == pixelssixel && rows > 1 ? rows - 1 : rows;
    cellarea area =
        fitcellarea(columns, usablerows, cellwidth, cellheight, aspectwidth, aspectheight);
    startcellpainter(&painter, depth, columns, rows, area, cp437console());
}

static void drawframe() {
    if (!haveframe) {
        return;
    }
    if (resized) {
        resized = 0;
        fitpicture();
    }
    output.clear();
    const cellarea& area = painter.area;
    if (pixels != pixelsnone && painter.valid && shownframe == lastframe) {
        return;  // an image is sent whole, so only when the frame differs
    }
    if (pixels != pixelsnone) {
        shownframe = lastframe;
    }
    if (pixels == pixelskitty) {
        paintkitty(lastframe.data(), screenwidth, screenheight, area, !painter.valid, &output);
        painter.valid = true;
    } else if (pixels == pixelssixel) {
        paintsixel(lastframe.data(), screenwidth, screenheight, area, area.columns * cellwidth,
                   area.rows * cellheight, !painter.valid, &output);
        painter.valid = true;
    } else {
        reducecells(lastframe.data(), screenwidth, screenheight, mode, area.columns, area.rows,
                    texts, &cells);
        paintcells(&painter, cells, &output);
    }
    writeall(output.data(), output.size());
}

static void restoreatexit() {
    if (isopen) {
        isopen = false;
        giveback();
        restorehandlers();
    }
}

static int terminalopen(int16_t width, int16_t height) {
    if (isopen || !terminalusable() || tcgetattr(0, &savedtermios) != 0) {
        return 0;
    }
    if (!makewakepipe()) {
        return 0;
    }
    if (makeraw() != 0) {
        closewakepipe();
        return 0;
    }
    static bool atexitset = false;
    if (!atexitset) {
        std::atexit(restoreatexit);
        atexitset = true;
    }
    screenwidth = width;
    screenheight = height;
    lastframe.assign(size_t(width) * height, 0);
    haveframe = false;
    texts.clear();
    depth = colordepthofenv(std::getenv("COLORTERM"));
    mode = choosecellmode();
    resized = 0;
    continued = 0;
    pixels = pixelsnone;
    isopen = true;
    installhandlers();
    writetext(entersequence);
    queryanswer answer = askterminal();
    bool forcedcells = std::getenv("BEZIERVIEW_CELLS") != nullptr;
    pixels = forcedcells    ? pixelsnone
             : answer.kitty ? pixelskitty
             : answer.sixel ? pixelssixel
                            : pixelsnone;
    fitpicture();
    if (pixels == pixelssixel && cellwidth == 1 && cellheight == 2) {
        pixels = pixelsnone;  // without the cell size in pixels a sixel image cannot be fitted
        fitpicture();
    }
    return 1;
}

static void terminalpresent(const uint8_t* screen) {
    if (!isopen) {
        return;
    }
    std::memcpy(lastframe.data(), screen, lastframe.size());
    haveframe = true;
    drawframe();
}

// A new size or a return from a stop redraws the frame; keys go to the program.
static int terminalreadkey() {
    for (;;) {
        int key = readterminalkeyorwake(0, wakepipe[0]);
        if (key != keywake) {
            return key;
        }
        drainwake();
        if (continued) {
            continued = 0;
            painter.valid = false;
        }
        drawframe();
    }
}

// Back to the text screen, empty, as the graphics adapter left it.
static void terminalclose() {
    if (!isopen) {
        return;
    }
    isopen = false;
    giveback();
    writetext("\x1b[H\x1b[2J");
    restorehandlers();
    closewakepipe();
    texts.clear();
}

void terminaltext(int16_t x, int16_t y, const char* text, int16_t color) {
    if (isopen && text != nullptr) {
        texts.push_back({x, y, color, text});
    }
}

void terminalcleartexts() {
    texts.clear();
}

const backend terminalbackend = {"terminal", terminalopen, terminalpresent, terminalreadkey,
                                 terminalclose};
