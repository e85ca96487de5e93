// The terminal backend. Supplies: graphics mode takes over the terminal (alternate screen,
// cursor hidden, raw keys) and shows each frame as coloured character cells, or as real
// pixels (kitty graphics, sixel) where the terminal answers that it can show them; the
// texts drawn with outtextxy shown as real characters at their scaled place (the text and
// cleartexts hooks); the mouse's reports as the pointer's keys (mouse.cpp). Lacks: the exact
// pixels in cell mode (a cell shows a few dots). Needs: standard input on a terminal that is
// not "dumb", and standard output on a terminal too, or redirected (to a file, a pipe): then
// the picture goes to standard input's terminal, the help and the report to standard output
// as ever. Whatever ends the program, the terminal is given back as it was found. Each frame
// is followed by a status request, and the next frame waits for its answer, so that a slow
// link never holds more than one frame.

#include "device/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/keys/termkeys.h"
#include "device/posix/selfpipe.h"
#include "device/system/rawmode.h"
#include "device/system/signals.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/terminal/escapes.h"
#include "device/terminal/flow.h"
#include "device/terminal/imagefit.h"
#include "device/terminal/kitty.h"
#include "device/terminal/mouse.h"
#include "device/terminal/query.h"
#include "device/terminal/sixel.h"
#include "device/terminal/traits.h"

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

// The status request that follows each frame (flow.h); the terminal answers ESC [ 0 n once it
// has taken everything before it.
static const char statusrequest[] = "\x1b[5n";
// Once the program is to end, a terminal that takes no byte for this long has stopped
// reading: the rest of the output is given up, and the program may end.
static const int stuckms = 250;
// What still waits on a stuck terminal after that (the closing report) is given this long.
static const int stuckquitms = 250;

// Everything the terminal device keeps, in one place; the signal handlers read it too.
struct terminalstate {
    bool isopen = false;
    bool openfailed = false;  // the last opening failed though nothing refused it
    const char* program = "bezierview";
    // Where the frames go: the terminal opened anew, without blocking (so that a terminal that
    // stops reading never holds the program), or standard output itself, made non-blocking
    // while the device is open (outflags: its flags before, to give back; -1 when untouched).
    int outfd = -1;
    bool ownsoutfd = false;
    int outflags = -1;
    bool outputstuck = false;    // the terminal stopped taking output after a quit request
    bool reporttostuck = false;  // standard output is the terminal that got stuck
    // What the terminal is: its environment and the run's choices, given at configuration,
    // and the traits worked out from them and from its answers at the opening.
    terminalenvironment environment;
    terminalchoices choices;
    terminaltraits traits = terminaltraitsof({}, {}, nullptr);
    flowcontrol flow;
    int16_t screenwidth = 0, screenheight = 0;
    // The frame last presented: the core's screen, which stays as it is while a key is
    // awaited, so a new size or a return from a stop shows it again from there, uncopied.
    const uint8_t* lastframe = nullptr;
    std::vector<uint8_t> shownframe;  // the frame the terminal shows as an image
    std::vector<uint8_t> reduced;     // that frame reduced, where it does not fit
    std::vector<screentext> texts;

    pixelkind pixels = pixelsnone;  // what the present size shows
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

static long millisecondsnow() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The terminal stopped reading while the program is to end: everything after this is given
// up, and what still waits on standard output, the same terminal, gets a short while.
static void notestuck(bool inhandler) {
    term.outputstuck = true;
    if (!inhandler && term.reporttostuck) {
        endquitwithin(stuckquitms);
    }
}

// Writes everything, waiting while the terminal is slow, for as long as it takes unless the
// program is to end (or a signal handler writes, which cannot wait long): then a terminal that
// takes nothing for stuckms is stuck, and the rest is given up. Gives up when it is gone.
static bool writeall(const char* bytes, size_t count, bool inhandler = false) {
    long idlesince = -1;
    while (count > 0 && !term.outputstuck) {
        ssize_t written = write(term.outfd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= size_t(written);
            idlesince = -1;
            continue;
        }
        if (!(written < 0 && (errno == EAGAIN || errno == EINTR))) {
            return false;
        }
        bool hurry = inhandler || devicequitrequested();
        long now = millisecondsnow();
        idlesince = idlesince < 0 || !hurry ? now : idlesince;
        if (hurry && now - idlesince >= stuckms) {
            notestuck(inhandler);
            break;
        }
        pollfd ends[2] = {{term.outfd, POLLOUT, 0}, {hurry ? -1 : devicewakefd(), POLLIN, 0}};
        poll(ends, 2, hurry ? 20 : -1);
    }
    return count == 0;
}

static void writetext(const char* text) {
    writeall(text, std::strlen(text));
}

// The screen's part of giving the terminal back; only async-signal-safe calls, since a stop
// or a fatal signal runs it too, without waiting for the output to drain.
static void leavescreen(bool inhandler) {
    if (term.mousereporting) {
        writeall(mousereportingoff, sizeof mousereportingoff - 1, inhandler);
    }
    if (term.kittykeys) {
        writeall(keyboardpop, sizeof keyboardpop - 1, inhandler);
    }
    if (term.traits.images == pixelskitty) {
        writeall(kittyleavesequence, sizeof kittyleavesequence - 1, inhandler);
    } else {
        writeall(leavesequence, sizeof leavesequence - 1, inhandler);
    }
    if (term.outflags >= 0) {
        fcntl(term.outfd, F_SETFL, term.outflags);
    }
}

static void leavescreenfromhandler() {
    leavescreen(true);
}

// The settings wait for the output to drain, unless the terminal stopped reading.
static void giveback() {
    leavescreen(false);
    leaverawmode(term.outputstuck);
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
    if (term.outflags >= 0) {
        fcntl(term.outfd, F_SETFL, term.outflags | O_NONBLOCK);
    }
    writeall(entersequence, sizeof entersequence - 1, true);
    if (term.kittykeys) {
        writeall(keyboardpush, sizeof keyboardpush - 1, true);
    }
    if (term.mousereporting) {
        writeall(mousereportingon, sizeof mousereportingon - 1, true);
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
    setterminalhooks(leavescreenfromhandler, enterscreen);
}

static void restorehandlers() {
    setterminalhooks(nullptr, nullptr);
    sigaction(SIGWINCH, &term.savedwinch, nullptr);
}

// Asks once what the terminal can show; a terminal that does not answer within the time
// allowed is taken to show character cells only. Keys typed meanwhile still count: the key
// decoder takes every byte and leaves out the answers. The time to the answer is the
// terminal's round trip.
static terminalanswers askterminal() {
    if (term.traits.askkittyimages) {
        writetext(kittyquery);
    }
    writetext(keyboardquery);
    writetext(statusquery);
    writetext(attributesquery);
    std::string answer;
    long start = millisecondsnow();
    long deadline = start + queryanswerms;
    for (;;) {
        long left = deadline - millisecondsnow();
        terminalanswers parsed = {parsequeryanswer(answer), -1};
        if (parsed.answer.answered) {
            parsed.roundtripms = int(millisecondsnow() - start);
        }
        if (parsed.answer.answered || left <= 0) {
            return parsed;
        }
        size_t room = terminalkeyroom(256);
        if (room == 0) {
            return parsed;  // the answer is behind more keys than wait to be taken
        }
        pollfd in = {0, POLLIN, 0};
        if (poll(&in, 1, int(left)) > 0) {
            char bytes[256];
            ssize_t got = read(0, bytes, room);
            if (got <= 0) {
                return parsed;
            }
            answer.append(bytes, size_t(got));
            feedterminalkeys(0, reinterpret_cast<const uint8_t*>(bytes), size_t(got));
        }
    }
}

// Whether two descriptors are one terminal.
static bool sameterminal(int fd, int other) {
    struct stat one, two;
    return fstat(fd, &one) == 0 && fstat(other, &two) == 0 && S_ISCHR(one.st_mode) &&
           one.st_rdev == two.st_rdev;
}

// The terminal to draw on, opened anew for writing without blocking: standard output's, or
// where standard output is redirected (to a file, a pipe), standard input's, the terminal
// the keys are typed on. -1 when it cannot be opened.
static int openframeterminal() {
    const char* path = ttyname(isatty(1) ? 1 : 0);
    return path != nullptr ? open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
}

// Why the terminal cannot serve here, or null when it may.
static const char* terminalrefusal() {
    if (!isatty(0)) {
        return "standard input is not a terminal";
    }
    if (!isatty(1)) {
        int fd = openframeterminal();
        if (fd < 0) {
            return "standard output is not a terminal, and standard input's cannot be written";
        }
        close(fd);
    }
    if (!term.traits.usable) {
        return "TERM is unset or dumb";
    }
    return term.openfailed ? "the terminal cannot be used" : nullptr;
}

// The frames' terminal for an opening: opened anew, else standard output made non-blocking
// for the while (a terminal owned by another user, as after su, cannot be opened again).
static bool takeoutput() {
    term.outfd = openframeterminal();
    term.ownsoutfd = term.outfd >= 0;
    term.outflags = -1;
    if (term.outfd < 0 && isatty(1)) {
        term.outfd = 1;
        term.outflags = fcntl(1, F_GETFL);
        if (term.outflags < 0 || fcntl(1, F_SETFL, term.outflags | O_NONBLOCK) != 0) {
            term.outflags = -1;
        }
    }
    term.outputstuck = false;
    term.reporttostuck = isatty(1) && sameterminal(1, term.outfd);
    return term.outfd >= 0;
}

static void giveoutputback() {
    if (term.outflags >= 0) {
        fcntl(term.outfd, F_SETFL, term.outflags);
        term.outflags = -1;
    }
    if (term.ownsoutfd) {
        close(term.outfd);
    }
    term.outfd = -1;
    term.ownsoutfd = false;
}

// Real pixels where the terminal shows them and the frame fits at its own size or a whole
// multiple of it; below its own size the texts would blur, so cells show it then, unless
// BEZIERVIEW_IMAGE=reduced asks for the image reduced to fit. Without the cell's size in
// pixels no image can be placed.
static pixelkind choosepixels(int columns, int rows, bool knowncellsize) {
    pixelkind canshow = term.traits.images;
    if (canshow == pixelsnone || !knowncellsize) {
        return pixelsnone;
    }
    const adapter& shown = *adapterofsize(term.screenwidth, term.screenheight);
    // A sixel image that reached the last row would scroll the screen.
    int usablerows = canshow == pixelssixel && rows > 1 ? rows - 1 : rows;
    int largest = canshow == pixelssixel ? largestsixelside : largestkittyside;
    term.place = fitimage(columns, usablerows, term.cellwidth, term.cellheight, term.screenwidth,
                          shown.displaywidth, shown.displayheight, largest);
    if (term.place.scale == 0 && term.traits.reducedimage) {
        term.place = fitimagereduced(columns, usablerows, term.cellwidth, term.cellheight,
                                     shown.displaywidth, shown.displayheight, largest);
        return term.place.width > 0 ? canshow : pixelsnone;
    }
    return term.place.scale > 0 ? canshow : pixelsnone;
}

// The picture's cells on a terminal of columns x rows, and the whole rows of them that the
// texts may reach, as the painter's area: at most one cell for each pixel of the screen
// along either side, whatever size the terminal claims (memory and bytes stay those of a
// terminal as large as the picture), centred on it.
static cellarea fitcells(int columns, int rows) {
    const adapter& shown = *adapterofsize(term.screenwidth, term.screenheight);
    int usedcolumns = std::min(columns, int(term.screenwidth));
    int usedrows = std::min(rows, int(term.screenheight));
    int left = (columns - usedcolumns) / 2, top = (rows - usedrows) / 2;
    term.picturearea = fitcellarea(usedcolumns, usedrows, term.cellwidth, term.cellheight,
                                   shown.displaywidth, shown.displayheight);
    return {left, top + term.picturearea.top, usedcolumns, term.picturearea.rows};
}

// The picture's place for the terminal's present size.
static void fitpicture() {
    struct winsize size = {};
    int columns = 80, rows = 24;
    if (ioctl(term.outfd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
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
    cellarea area = term.pixels != pixelsnone ? term.place.area : fitcells(columns, rows);
    startcellpainter(&term.painter, term.traits.depth, columns, area, term.choices.cp437);
    term.painter.canrepeat = term.traits.canrepeat;
    term.painter.erasesincolour = term.traits.erasesincolour;
    term.shownframe.clear();
}

// ---- Output flow control (flow.h) ------------------------------------------------------

static void startoutputflow() {
    term.flow = startflow(term.traits.answersstatus, terminalstatusreports());
}

// Whether the next frame must wait; what the terminal sent meanwhile is decoded first.
static bool framemustwait() {
    if (!term.flow.answers) {
        return false;
    }
    pollterminalkeys(0);
    return framewaits(&term.flow, terminalstatusreports(), millisecondsnow());
}

// The request after a frame of this many bytes.
static void askafterframe(size_t bytes) {
    if (asksafterframe(term.flow) && writeall(statusrequest, sizeof statusrequest - 1)) {
        noterequest(&term.flow, bytes, term.traits.roundtripms, millisecondsnow());
    }
}

static void noteoverdueanswers() {
    if (term.flow.stalledonce) {
        std::fprintf(stderr,
                     "%s: the terminal did not answer a status request in time; frames were "
                     "sent without waiting for it\n",
                     term.program);
    }
}

// -----------------------------------------------------------------------------------------

static void paintframe() {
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
    // A frame that does not fit is shown reduced, a view of it: the image painted at its size.
    const uint8_t* image = term.lastframe;
    int imagewidth = term.screenwidth, imageheight = term.screenheight;
    if (term.pixels != pixelsnone && term.place.scale == 0) {
        scaleframe(term.lastframe, term.screenwidth, term.screenheight, term.place.width,
                   term.place.height, &term.reduced);
        image = term.reduced.data();
        imagewidth = term.place.width, imageheight = term.place.height;
    }
    if (term.pixels == pixelskitty) {
        paintkitty(image, imagewidth, imageheight, term.place, !term.painter.valid, &term.output,
                   term.traits.depth);
        term.painter.valid = true;
    } else if (term.pixels == pixelssixel) {
        paintsixel(image, imagewidth, imageheight, area, term.place.width, term.place.height,
                   !term.painter.valid, &term.output, term.traits.depth);
        term.painter.valid = true;
    } else {
        if (term.traits.images == pixelskitty && !term.painter.valid) {
            term.output += kittydeleteall;  // the images of a larger size
        }
        reduceterminal(&term.reducer, term.lastframe, term.screenwidth, term.screenheight,
                       term.traits.cells, term.picturearea, area.columns, term.texts, &term.cells);
        size_t before = term.output.size();
        paintcells(&term.painter, term.cells, &term.output);
        if (term.output.size() - before == sizeof syncbegin - 1 + sizeof syncend - 1) {
            term.output.resize(before);  // nothing changed
        }
    }
}

static void drawframe() {
    if (term.lastframe == nullptr) {
        return;
    }
    if (framemustwait()) {
        return;
    }
    if (term.resized) {
        term.resized = 0;
        fitpicture();
    }
    paintframe();
    if (!term.output.empty()) {
        writeall(term.output.data(), term.output.size());
        askafterframe(term.output.size());
    }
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
        giveoutputback();
    }
}

static int terminalopen(int16_t width, int16_t height) {
    term.openfailed = false;
    if (term.isopen || terminalrefusal() != nullptr) {
        return 0;
    }
    term.openfailed = true;
    if (!takeoutput()) {
        return 0;
    }
    if (!openselfpipe(&term.wakepipe)) {
        giveoutputback();
        return 0;
    }
    catchsignals();
    if (!enterrawmode(rawgraphics)) {
        closeselfpipe(&term.wakepipe);
        giveoutputback();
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
    term.resized = 0;
    term.continued = 0;
    term.pixels = pixelsnone;
    term.kittykeys = false;
    term.traits = terminaltraitsof(term.environment, term.choices, nullptr);
    term.isopen = true;
    installhandlers();
    writetext(entersequence);
    terminalanswers answers = askterminal();
    term.traits = terminaltraitsof(term.environment, term.choices, &answers);
    if (term.traits.kittykeys) {
        writetext(keyboardpush);
        term.kittykeys = true;
    }
    handkeytraits(term.traits);
    startoutputflow();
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

// A new size or a return from a stop redraws the frame, and so does the answer to the last
// frame's request when a frame waits for it; keys go to the program, all but Ctrl-Z, which is
// no key of the program's.
static int terminalreadkey() {
    const int ctrlz = 26;
    for (;;) {
        int pointerkey = takepointerkey(&term.pointer);
        if (pointerkey != nokey) {
            return pointerkey;
        }
        if (term.flow.pending && !framemustwait()) {
            drawframe();
        }
        int key = readterminalkeyorwake(0, term.wakepipe.ends[0],
                                        framewaitleft(term.flow, millisecondsnow()));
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
        bool redraw = term.resized || term.continued || term.flow.pending;
        if (term.continued) {
            term.continued = 0;
            term.painter.valid = false;
            pointerinput(&term.pointer, {.action = pointercancel});  // a release lost meanwhile
            startoutputflow();  // requests sent before the stop may have been answered to the shell
        }
        if (redraw) {
            drawframe();
        }
    }
}

// Back to the text screen: the alternate screen left gives back what the terminal showed
// before, and the closing report follows it; a terminal without one is cleared, as the
// graphics adapter left it.
static void terminalclose() {
    if (!term.isopen) {
        return;
    }
    term.isopen = false;
    giveback();
    stopmouse();
    term.kittykeys = false;
    setescunambiguous(false);
    if (!term.traits.alternatescreen) {
        writetext("\x1b[H\x1b[2J");
    }
    restorehandlers();
    closeselfpipe(&term.wakepipe);
    giveoutputback();
    term.texts.clear();
    noteoverdueanswers();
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

// The console's code page decides the characters the cells may use and how the keys arrive;
// the environment and the picture's choices, what the terminal is. The console's keys are read
// by its traits too, before any opening.
static void terminalconfigure(const devicesettings& settings) {
    term.environment = currentterminalenvironment();
    term.choices = {settings.terminalcells, settings.reducedimage,
                    settings.console == consolecp437};
    term.traits = terminaltraitsof(term.environment, term.choices, nullptr);
    handkeytraits(term.traits);
    term.program = settings.program;
    term.openfailed = false;
}

const backend terminalbackend = {
    .name = "terminal",
    .description = "draws in the terminal that standard input is",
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
