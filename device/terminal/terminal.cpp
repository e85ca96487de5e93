// The terminal backend. Supplies: graphics mode takes over the terminal (alternate screen,
// cursor hidden, raw keys) and shows each frame as coloured character cells, or as real
// pixels (kitty graphics, sixel) where the terminal answers that it can show them; the
// texts drawn with outtextxy shown as real characters at their scaled place (the text and
// cleartexts hooks); the mouse's reports as the pointer's keys (mouse.cpp). Lacks: the exact
// pixels in cell mode (a cell shows a few dots). Needs:
// standard input and output on one terminal that is not "dumb". Whatever ends the program,
// the terminal is given back as it was found.

#include "device/terminal/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/adapters.h"
#include "device/backend.h"
#include "device/keys/termkeys.h"
#include "device/posix/selfpipe.h"
#include "device/system/rawmode.h"
#include "device/system/signals.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/terminal/imagefit.h"
#include "device/terminal/kitty.h"
#include "device/terminal/mouse.h"
#include "device/terminal/query.h"
#include "device/terminal/sixel.h"

enum pixelkind { pixelsnone, pixelskitty, pixelssixel };

static const int queryanswerms = 250;
// An image at most this many pixels along a side, whatever size the terminal claims: a
// frame's memory and bytes stay bounded. xterm shows no sixel image larger than 1000 x 1000
// pixels unless told otherwise.
static const int largestkittyside = 4096, largestsixelside = 1000;

// Alternate screen (with the cursor saved), cursor hidden, no wrap at the right margin.
static const char entersequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// Everything undone, in the opposite order. It begins with a string terminator, in case an
// image was cut off in the middle.
static const char leavesequence[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// The kitty images go first, told only to a terminal that takes them.
static const char kittyleavesequence[] =
    "\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
static const char kittydeleteall[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The kitty keyboard protocol, progressive enhancement 1: Esc and the keys with Ctrl or Alt
// come as sequences of their own, so a lone Esc byte is never the Esc key and the bytes of a
// key may arrive as far apart as the network makes them. Pushed on the alternate screen and
// popped before leaving it, since the terminal keeps one stack of modes for each screen.
static const char keyboardpush[] = "\x1b[>1u";
static const char keyboardpop[] = "\x1b\\\x1b[<u";

// Everything the terminal device keeps, in one place; the signal handlers read it too.
struct terminalstate {
    bool isopen = false;
    bool cp437 = false;       // the console is in code page 437, not UTF-8
    bool openfailed = false;  // the last opening failed though nothing refused it
    int16_t screenwidth = 0, screenheight = 0;
    // The frame last presented: the core's screen, which stays as it is while a key is
    // awaited, so a new size or a return from a stop shows it again from there, uncopied.
    const uint8_t* lastframe = nullptr;
    std::vector<uint8_t> shownframe;  // the frame the terminal shows as an image
    std::vector<screentext> texts;

    cellmode mode = cellbraille;
    colordepth depth = colors16;
    pixelkind canshow = pixelsnone;  // what the terminal answered it can show
    pixelkind pixels = pixelsnone;   // what the present size shows
    imageplace place = {};
    bool kittykeys = false;             // the keyboard protocol is pushed
    int cellwidth = 1, cellheight = 2;  // pixels of a character cell, or its shape
    cellarea picturearea = {};          // the picture's cells; texts may reach the whole rows
    cellreducer reducer;
    cellpainter painter;
    std::vector<reducedcell> cells;
    std::string output;

    pointerstate pointer;         // the mouse's keys wait there until taken
    bool mousereporting = false;  // turned on while the graphics are shown

    selfpipe wakepipe;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;

    struct sigaction savedwinch;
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

// The screen's part of giving the terminal back; only async-signal-safe calls, since a stop
// or a fatal signal runs it too, without waiting for the output to drain.
static void leavescreen() {
    if (term.mousereporting) {
        writeall(mousereportingoff, sizeof mousereportingoff - 1);
    }
    if (term.kittykeys) {
        writeall(keyboardpop, sizeof keyboardpop - 1);
    }
    if (term.canshow == pixelskitty) {
        writeall(kittyleavesequence, sizeof kittyleavesequence - 1);
    } else {
        writeall(leavesequence, sizeof leavesequence - 1);
    }
}

static void giveback() {
    leavescreen();
    leaverawmode();
}

static void onwinch(int) {
    int saved = errno;
    term.resized = 1;
    wakeselfpipe(term.wakepipe);
    errno = saved;
}

// Back from a stop (kill -TSTP): the raw settings are in force again; the screen is taken
// again and the frame drawn anew, since the size may have changed meanwhile.
static void enterscreen() {
    writeall(entersequence, sizeof entersequence - 1);
    if (term.kittykeys) {
        writeall(keyboardpush, sizeof keyboardpush - 1);
    }
    if (term.mousereporting) {
        writeall(mousereportingon, sizeof mousereportingon - 1);
    }
    term.continued = 1;
    term.resized = 1;
    wakeselfpipe(term.wakepipe);
}

static void installhandlers() {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onwinch;
    sigaction(SIGWINCH, &action, &term.savedwinch);
    setterminalhooks(leavescreen, enterscreen);
}

static void restorehandlers() {
    setterminalhooks(nullptr, nullptr);
    sigaction(SIGWINCH, &term.savedwinch, nullptr);
}

static long millisecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

static bool startswith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// tmux and screen take a kitty graphics command for a window title and keep it; neither
// shows kitty images of its own.
static bool inmultiplexer() {
    const char* tmux = std::getenv("TMUX");
    const char* termname = std::getenv("TERM");
    return (tmux != nullptr && tmux[0] != 0) || startswith(termname, "tmux") ||
           startswith(termname, "screen");
}

// Asks once what the terminal can show; a terminal that does not answer within the time
// allowed is taken to show character cells only. The Linux console would print the kitty
// query. Keys typed meanwhile still count: the key decoder takes every byte and leaves
// out the answers.
static queryanswer askterminal() {
    const char* termname = std::getenv("TERM");
    if (std::strcmp(termname, "linux") != 0 && !inmultiplexer()) {
        writetext(kittyquery);
    }
    writetext(keyboardquery);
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
    return term.cp437;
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

// Why the terminal cannot serve here, or null when it may.
static const char* terminalrefusal() {
    const char* termname = std::getenv("TERM");
    if (!isatty(0)) {
        return "standard input is not a terminal";
    }
    if (!isatty(1)) {
        return "standard output is not a terminal";
    }
    if (termname == nullptr || termname[0] == 0 || std::strcmp(termname, "dumb") == 0) {
        return "TERM is unset or dumb";
    }
    return term.openfailed ? "the terminal cannot be used" : nullptr;
}

// Real pixels where the terminal shows them and the frame fits at its own size or a whole
// multiple of it; below its own size the texts would blur, so cells show it then. Without
// the cell's size in pixels no image can be placed.
static pixelkind choosepixels(int columns, int rows, bool knowncellsize) {
    if (term.canshow == pixelsnone || !knowncellsize) {
        return pixelsnone;
    }
    const adapter& shown = *adapterofsize(term.screenwidth, term.screenheight);
    // A sixel image that reached the last row would scroll the screen.
    int usablerows = term.canshow == pixelssixel && rows > 1 ? rows - 1 : rows;
    term.place = fitimage(columns, usablerows, term.cellwidth, term.cellheight, term.screenwidth,
                          shown.displaywidth, shown.displayheight,
                          term.canshow == pixelssixel ? largestsixelside : largestkittyside);
    return term.place.scale > 0 ? term.canshow : pixelsnone;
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
    bool knowncellsize = false;
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0 && size.ws_xpixel / columns >= 1 &&
        size.ws_ypixel / rows >= 1) {
        term.cellwidth = size.ws_xpixel / columns;
        term.cellheight = size.ws_ypixel / rows;
        knowncellsize = true;
    }
    term.pixels = choosepixels(columns, rows, knowncellsize);
    cellarea area = term.place.area;
    if (term.pixels == pixelsnone) {
        const adapter& shown = *adapterofsize(term.screenwidth, term.screenheight);
        term.picturearea = fitcellarea(columns, rows, term.cellwidth, term.cellheight,
                                       shown.displaywidth, shown.displayheight);
        area = {0, term.picturearea.top, columns, term.picturearea.rows};
    }
    startcellpainter(&term.painter, term.depth, columns, area, cp437console());
    bool realxterm = std::getenv("XTERM_VERSION") != nullptr && !inmultiplexer();
    term.painter.canrepeat = !cp437console() && termrepeats(std::getenv("TERM"), realxterm);
    term.shownframe.clear();
}

static void drawframe() {
    if (term.lastframe == nullptr) {
        return;
    }
    if (term.resized) {
        term.resized = 0;
        fitpicture();
    }
    term.output.clear();
    const cellarea& area = term.painter.area;
    size_t framesize = size_t(term.screenwidth) * term.screenheight;
    if (term.pixels != pixelsnone && term.painter.valid && term.shownframe.size() == framesize &&
        std::memcmp(term.shownframe.data(), term.lastframe, framesize) == 0) {
        return;  // an image is sent whole, so only when the frame differs
    }
    if (term.pixels != pixelsnone) {
        term.shownframe.assign(term.lastframe, term.lastframe + framesize);
    }
    if (term.pixels == pixelskitty) {
        paintkitty(term.lastframe, term.screenwidth, term.screenheight, term.place,
                   !term.painter.valid, &term.output);
        term.painter.valid = true;
    } else if (term.pixels == pixelssixel) {
        paintsixel(term.lastframe, term.screenwidth, term.screenheight, area, term.place.width,
                   term.place.height, !term.painter.valid, &term.output);
        term.painter.valid = true;
    } else {
        if (term.canshow == pixelskitty && !term.painter.valid) {
            term.output += kittydeleteall;  // the images of a larger size
        }
        reduceterminal(&term.reducer, term.lastframe, term.screenwidth, term.screenheight,
                       term.mode, term.picturearea, area.columns, term.texts, &term.cells);
        paintcells(&term.painter, term.cells, &term.output);
    }
    writeall(term.output.data(), term.output.size());
}

// The mouse: reporting on once the terminal has answered, its reports read as keys of the
// pointer, its keys given before the next read.
static void startmouse(int16_t width, int16_t height) {
    startpointer(&term.pointer, width, height);
    writetext(mousereportingon);
    term.mousereporting = true;
    setterminalmouse(true);
}

static void stopmouse() {
    term.mousereporting = false;
    setterminalmouse(false);
}

// The picture's place as the frame is painted: cells, or an image of the place's pixels,
// which a sixel image takes from its first cell's corner and kitty from the offsets.
static mouseplace picturemouseplace() {
    if (term.pixels == pixelsnone) {
        const cellarea& area = term.picturearea;
        return {area.left, area.top, area.columns, area.rows, 1, 1};
    }
    const imageplace& place = term.place;
    bool offset = term.pixels == pixelskitty;
    return {place.area.left * term.cellwidth + (offset ? place.offsetx : 0),
            place.area.top * term.cellheight + (offset ? place.offsety : 0),
            place.width,
            place.height,
            term.cellwidth,
            term.cellheight};
}

static void restoreatexit() {
    if (term.isopen) {
        term.isopen = false;
        giveback();
        restorehandlers();
    }
}

static int terminalopen(int16_t width, int16_t height) {
    term.openfailed = false;
    if (term.isopen || terminalrefusal() != nullptr) {
        return 0;
    }
    term.openfailed = true;
    if (!openselfpipe(&term.wakepipe)) {
        return 0;
    }
    catchsignals();
    if (!enterrawmode(rawgraphics)) {
        closeselfpipe(&term.wakepipe);
        return 0;
    }
    term.openfailed = false;
    static bool atexitset = false;
    if (!atexitset) {
        std::atexit(restoreatexit);
        atexitset = true;
    }
    term.screenwidth = width;
    term.screenheight = height;
    term.lastframe = nullptr;
    term.texts.clear();
    term.depth = colordepthofenv(std::getenv("COLORTERM"));
    term.mode = choosecellmode();
    term.resized = 0;
    term.continued = 0;
    term.pixels = term.canshow = pixelsnone;
    term.kittykeys = false;
    term.isopen = true;
    installhandlers();
    writetext(entersequence);
    queryanswer answer = askterminal();
    bool forcedcells = std::getenv("BEZIERVIEW_CELLS") != nullptr;
    term.canshow = forcedcells    ? pixelsnone
                   : answer.kitty ? pixelskitty
                   : answer.sixel ? pixelssixel
                                  : pixelsnone;
    if (answer.kittykeys) {
        writetext(keyboardpush);
        term.kittykeys = true;
        setescunambiguous(true);
    }
    fitpicture();
    startmouse(width, height);
    return 1;
}

static void terminalpresent(const uint8_t* screen) {
    if (!term.isopen) {
        return;
    }
    term.lastframe = screen;
    drawframe();
}

// Ctrl-Z stops the program as the terminal's own suspend key would: the whole process
// group, so that the shell sees the job stopped. The stop handler gives the terminal back.
static void suspend() {
    kill(0, SIGTSTP);
}

// A new size or a return from a stop redraws the frame; keys go to the program, all but
// Ctrl-Z, which is no key of the program's.
static int terminalreadkey() {
    const int ctrlz = 26;
    for (;;) {
        int pointerkey = takepointerkey(&term.pointer);
        if (pointerkey != nokey) {
            return pointerkey;
        }
        int key = readterminalkeyorwake(0, term.wakepipe.ends[0]);
        if (key == keymouse) {
            feedmousereport(&term.pointer, lastterminalmouse(), picturemouseplace());
            continue;
        }
        if (key == ctrlz) {
            suspend();
            continue;
        }
        if (key != keywake) {
            return key;
        }
        drainselfpipe(term.wakepipe);
        if (term.continued) {
            term.continued = 0;
            term.painter.valid = false;
            pointerinput(&term.pointer, {.action = pointercancel});  // a release lost meanwhile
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
    stopmouse();
    term.kittykeys = false;
    setescunambiguous(false);
    writetext("\x1b[H\x1b[2J");
    restorehandlers();
    closeselfpipe(&term.wakepipe);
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

static void terminalpointertargets(const pointermarkers& markers) {
    setpointermarkers(&term.pointer, markers);
}

// The console's code page decides the characters the cells may use and how the keys arrive.
static void terminalconfigure(const devicesettings& settings) {
    term.cp437 = settings.console == consolecp437;
    term.openfailed = false;
}

const backend terminalbackend = {
    .name = "terminal",
    .description = "draws in the terminal when standard input and output are one",
    .open = terminalopen,
    .present = terminalpresent,
    .close = terminalclose,
    .readkey = terminalreadkey,
    .automatic = true,
    .refusal = terminalrefusal,
    .configure = terminalconfigure,
    .text = terminaltext,
    .cleartexts = terminalcleartexts,
    .pointertargets = terminalpointertargets,
};
