// The terminal backend. Supplies: graphics mode takes over the terminal (alternate screen,
// cursor hidden, raw keys) and shows each frame as coloured character cells, or as real
// pixels (kitty graphics, sixel) where the terminal answers that it can show them; the
// texts drawn with outtextxy shown as real characters at their scaled place (the text and
// cleartexts hooks). Lacks: the exact pixels in cell mode (a cell shows a few dots). Needs:
// standard input and output on one terminal that is not "dumb". Whatever ends the program,
// the terminal is given back as it was found.

#include "device/terminal/terminal.h"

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
#include "device/device.h"
#include "device/keys/termkeys.h"
#include "device/terminal/cells.h"
#include "device/terminal/terminalframe.h"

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

static const int crashsignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                   SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
static const int crashsignalcount = sizeof crashsignals / sizeof crashsignals[0];
// Everything the terminal device keeps, in one place; the signal handlers read it too.
struct terminalstate {
    bool isopen = false;
    struct termios savedtermios;
    int16_t screenwidth = 0, screenheight = 0;
    std::vector<uint8_t> lastframe;
    std::vector<uint8_t> shownframe;  // the frame the terminal shows as an image
    bool haveframe = false;
    std::vector<screentext> texts;

    cellmode mode = cellbraille;
    colordepth depth = colors16;
    pixelkind pixels = pixelsnone;
    int cellwidth = 1, cellheight = 2;  // pixels of a character cell, or its shape
    cellpainter painter;
    std::vector<reducedcell> cells;
    std::string output;

    int wakepipe[2] = {-1, -1};
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;

    struct sigaction savedcrash[crashsignalcount];
    struct sigaction savedwinch, savedtstp;
};

static terminalstate term;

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
    if (term.wakepipe[1] >= 0) {
        char byte = 'w';
        ssize_t ignored = write(term.wakepipe[1], &byte, 1);
        (void)ignored;
    }
}

static void drainwake() {
    char bytes[64];
    while (read(term.wakepipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Raw keys, but Ctrl-C still interrupts (and acts as Esc); Ctrl-Z and Ctrl-\ become plain
// keys, so the program is neither stopped nor dumped with the terminal taken over.
static int makeraw() {
    struct termios raw = term.savedtermios;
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
    if (term.pixels == pixelskitty) {
        writeall(kittyleavesequence, sizeof kittyleavesequence - 1);
    } else {
        writeall(leavesequence, sizeof leavesequence - 1);
    }
    tcsetattr(0, when, &term.savedtermios);
}

static void oncrash(int signalnumber) {
    if (term.isopen) {
        term.isopen = false;
        giveback(TCSANOW);
    }
    for (int i = 0; i < crashsignalcount; i++) {
        if (crashsignals[i] == signalnumber) {
            sigaction(signalnumber, &term.savedcrash[i], nullptr);
        }
    }
    raise(signalnumber);
}

static void onwinch(int) {
    int saved = errno;
    term.resized = 1;
    wake();
    errno = saved;
}

// Stopped from outside (kill -TSTP): the terminal is given back while the program sleeps
// and taken again when it goes on.
static void onstop(int) {
    int saved = errno;
    if (term.isopen) {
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
    if (term.isopen) {
        makeraw();
        writeall(entersequence, sizeof entersequence - 1);
        term.continued = 1;
        term.resized = 1;  // the size may have changed meanwhile
        wake();
    }
    errno = saved;
}

static void installhandlers() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = oncrash;
    for (int i = 0; i < crashsignalcount; i++) {
        sigaction(crashsignals[i], &action, &term.savedcrash[i]);
    }
    action.sa_handler = onwinch;
    sigaction(SIGWINCH, &action, &term.savedwinch);
    action.sa_handler = onstop;
    sigaction(SIGTSTP, &action, &term.savedtstp);
}

static void restorehandlers() {
    for (int i = 0; i < crashsignalcount; i++) {
        sigaction(crashsignals[i], &term.savedcrash[i], nullptr);
    }
    sigaction(SIGWINCH, &term.savedwinch, nullptr);
    sigaction(SIGTSTP, &term.savedtstp, nullptr);
}

static bool makewakepipe() {
    if (pipe(term.wakepipe) != 0) {
        term.wakepipe[0] = term.wakepipe[1] = -1;
        return false;
    }
    for (int end : term.wakepipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

static void closewakepipe() {
    for (int& end : term.wakepipe) {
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
    const char* termname = std::getenv("TERM");
    if (std::strcmp(termname, "linux") != 0) {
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
    const char* termname = std::getenv("TERM");
    if (termname != nullptr && std::strcmp(termname, "linux") == 0) {
        return cellhalf;
    }
    return cellbraille;
}

static bool terminalusable() {
    const char* termname = std::getenv("TERM");
    return isatty(0) && isatty(1) && termname != nullptr && termname[0] != 0 &&
           std::strcmp(termname, "dumb") != 0;
}

// The picture's place for the terminal's present size.
static void fitpicture() {
    struct winsize size = {};
    int columns = 80, rows = 24;
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    term.cellwidth = 1, term.cellheight = 2;
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        term.cellwidth = size.ws_xpixel / columns;
        term.cellheight = size.ws_ypixel / rows;
        if (term.cellwidth < 1 || term.cellheight < 1) {
            term.cellwidth = 1, term.cellheight = 2;
        }
    }
    // A sixel image that reached the last row would scroll the screen.
    int usablerows = term.pixels == pixelssixel && rows > 1 ? rows - 1 : rows;
    cellarea area = fitcellarea(columns, usablerows, term.cellwidth, term.cellheight, aspectwidth,
                                aspectheight);
    startcellpainter(&term.painter, term.depth, columns, area, cp437console());
}

static void drawframe() {
    if (!term.haveframe) {
        return;
    }
    if (term.resized) {
        term.resized = 0;
        fitpicture();
    }
    term.output.clear();
    const cellarea& area = term.painter.area;
    if (term.pixels != pixelsnone && term.painter.valid && term.shownframe == term.lastframe) {
        return;  // an image is sent whole, so only when the frame differs
    }
    if (term.pixels != pixelsnone) {
        term.shownframe = term.lastframe;
    }
    if (term.pixels == pixelskitty) {
        paintkitty(term.lastframe.data(), term.screenwidth, term.screenheight, area,
                   !term.painter.valid, &term.output);
        term.painter.valid = true;
    } else if (term.pixels == pixelssixel) {
        paintsixel(term.lastframe.data(), term.screenwidth, term.screenheight, area,
                   area.columns * term.cellwidth, area.rows * term.cellheight, !term.painter.valid,
                   &term.output);
        term.painter.valid = true;
    } else {
        reducecells(term.lastframe.data(), term.screenwidth, term.screenheight, term.mode,
                    area.columns, area.rows, term.texts, &term.cells);
        paintcells(&term.painter, term.cells, &term.output);
    }
    writeall(term.output.data(), term.output.size());
}

static void restoreatexit() {
    if (term.isopen) {
        term.isopen = false;
        giveback();
        restorehandlers();
    }
}

static int terminalopen(int16_t width, int16_t height) {
    if (term.isopen || !terminalusable() || tcgetattr(0, &term.savedtermios) != 0) {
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
    term.screenwidth = width;
    term.screenheight = height;
    term.lastframe.assign(size_t(width) * height, 0);
    term.haveframe = false;
    term.texts.clear();
    term.depth = colordepthofenv(std::getenv("COLORTERM"));
    term.mode = choosecellmode();
    term.resized = 0;
    term.continued = 0;
    term.pixels = pixelsnone;
    term.isopen = true;
    installhandlers();
    writetext(entersequence);
    queryanswer answer = askterminal();
    bool forcedcells = std::getenv("BEZIERVIEW_CELLS") != nullptr;
    term.pixels = forcedcells    ? pixelsnone
                  : answer.kitty ? pixelskitty
                  : answer.sixel ? pixelssixel
                                 : pixelsnone;
    fitpicture();
    if (term.pixels == pixelssixel && term.cellwidth == 1 && term.cellheight == 2) {
        term.pixels =
            pixelsnone;  // without the cell size in term.pixels a sixel image cannot be fitted
        fitpicture();
    }
    return 1;
}

static void terminalpresent(const uint8_t* screen) {
    if (!term.isopen) {
        return;
    }
    std::memcpy(term.lastframe.data(), screen, term.lastframe.size());
    term.haveframe = true;
    drawframe();
}

// A new size or a return from a stop redraws the frame; keys go to the program.
static int terminalreadkey() {
    for (;;) {
        int key = readterminalkeyorwake(0, term.wakepipe[0]);
        if (key != keywake) {
            return key;
        }
        drainwake();
        if (term.continued) {
            term.continued = 0;
            term.painter.valid = false;
        }
        drawframe();
    }
}

// Back to the text screen, empty, as the graphics adapter left it.
static void terminalclose() {
    if (!term.isopen) {
        return;
    }
    term.isopen = false;
    giveback();
    writetext("\x1b[H\x1b[2J");
    restorehandlers();
    closewakepipe();
    term.texts.clear();
}

static void terminaltext(int16_t x, int16_t y, const char* text, int16_t color) {
    if (term.isopen && text != nullptr) {
        term.texts.push_back({x, y, color, text});
    }
}

static void terminalcleartexts() {
    term.texts.clear();
}

// auto draws in the terminal only when both ends of the program are one.
static int terminalprobe() {
    return isatty(0) && isatty(1);
}

const backend terminalbackend = {
    "terminal",         "draws in the terminal when standard input and output are one",
    terminalopen,       terminalpresent,
    terminalreadkey,    terminalclose,
    terminalprobe,      terminaltext,
    terminalcleartexts, nullptr,
};
