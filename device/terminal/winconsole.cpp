// The terminal backend of Windows builds: the console, with virtual-terminal output
// (ENABLE_VIRTUAL_TERMINAL_PROCESSING) for the escape sequences the POSIX terminal backend
// writes. Supplies: graphics mode takes over the console (alternate screen, cursor hidden,
// raw keys) and shows each frame as coloured character cells, through the same cell reducer
// and painter as terminal.cpp; the texts drawn with outtextxy as real characters; a resized
// console drawn anew. Lacks: the exact pixels (a cell shows a few dots), images (consoles
// answer no queries here). Needs: standard input and output on a console that takes
// virtual-terminal output (Windows 10 and later, Windows Terminal, wine). Its own file, since
// the POSIX terminal backend's termios, signals and poll have no Windows counterparts worth
// the indirection; the keys come through the system room as a terminal's bytes
// (device/system/console.h) and the same decoder.

#include "device/terminal/winconsole.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/backend.h"
#include "device/keys/termkeys.h"
#include "device/system/rawmode.h"
#include "device/system/terminalio.h"
#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"
#include "device/terminal/traits.h"

// Alternate screen, cursor hidden, no wrap at the right margin; and all of it undone.
static const char entersequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
static const char leavesequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

struct consolestate {
    bool isopen = false;
    bool cp437 = false;
    const char* cellsnamed = nullptr;  // the cell mode named in the settings, or null
    colordepth depth = colors16;
    bool openfailed = false;
    int16_t screenwidth = 0, screenheight = 0;
    const uint8_t* lastframe = nullptr;
    std::vector<screentext> texts;
    cellmode mode = cellhalf;
    cellarea picturearea = {};
    cellreducer reducer;
    cellpainter painter;
    std::vector<reducedcell> cells;
    std::string output;
    DWORD savedoutputmode = 0;
    UINT savedcodepage = 0;
    HANDLE resizewake = nullptr;  // never set: a console's resize comes as its wake
    int columns = 0, rows = 0;
};

static consolestate con;

static HANDLE consoleoutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

static void writeall(const char* bytes, size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(consoleoutput(), bytes, DWORD(count), &written, nullptr) || written == 0) {
            return;
        }
        bytes += written;
        count -= written;
    }
}

static void writetext(const char* text) {
    writeall(text, std::strlen(text));
}

// The screen's part of giving the console back, for the control handler too.
static void leavescreen() {
    writetext(leavesequence);
}

// The console window's size in character cells.
static void consolesize(int* columns, int* rows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    *columns = 80;
    *rows = 25;
    if (GetConsoleScreenBufferInfo(consoleoutput(), &info)) {
        *columns = info.srWindow.Right - info.srWindow.Left + 1;
        *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
}

// The half blocks are in every console font; BEZIERVIEW_CELLS names another mode.
static cellmode choosecellmode() {
    cellmode chosen = cellhalf;
    if (!con.cp437 && cellmodeofname(con.cellsnamed, &chosen)) {
        return chosen;
    }
    return cellhalf;
}

// A console cell is about twice as tall as wide.
static void fitpicture() {
    consolesize(&con.columns, &con.rows);
    const adapter& shown = *adapterofsize(con.screenwidth, con.screenheight);
    con.picturearea =
        fitcellarea(con.columns, con.rows, 1, 2, shown.displaywidth, shown.displayheight);
    cellarea area = {0, con.picturearea.top, con.columns, con.picturearea.rows};
    startcellpainter(&con.painter, con.depth, con.columns, area, con.cp437);
    con.painter.canrepeat = false;
}

static void drawframe() {
    if (con.lastframe == nullptr) {
        return;
    }
    int columns = 0, rows = 0;
    consolesize(&columns, &rows);
    if (columns != con.columns || rows != con.rows) {
        fitpicture();
    }
    con.output.clear();
    reduceterminal(&con.reducer, con.lastframe, con.screenwidth, con.screenheight, con.mode,
                   con.picturearea, con.painter.area.columns, con.texts, &con.cells);
    paintcells(&con.painter, con.cells, &con.output);
    writeall(con.output.data(), con.output.size());
}

static const char* consolerefusal() {
    if (!inputisterminal()) {
        return "standard input is not a console";
    }
    if (!outputisterminal()) {
        return "standard output is not a console";
    }
    return con.openfailed ? "the console takes no virtual-terminal output" : nullptr;
}

static void restoreconsole() {
    SetConsoleMode(consoleoutput(), con.savedoutputmode);
    if (con.savedcodepage != 0) {
        SetConsoleOutputCP(con.savedcodepage);
    }
}

static void restoreatexit() {
    if (con.isopen) {
        con.isopen = false;
        leavescreen();
        leaverawmode();
        restoreconsole();
    }
}

static int consoleopen(int16_t width, int16_t height) {
    con.openfailed = false;
    if (con.isopen || consolerefusal() != nullptr) {
        return 0;
    }
    con.openfailed = true;
    if (!GetConsoleMode(consoleoutput(), &con.savedoutputmode) ||
        !SetConsoleMode(consoleoutput(), con.savedoutputmode | ENABLE_PROCESSED_OUTPUT |
                                             ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        return 0;
    }
    if (!enterrawmode(rawgraphics)) {
        SetConsoleMode(consoleoutput(), con.savedoutputmode);
        return 0;
    }
    if (con.resizewake == nullptr) {
        con.resizewake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    con.openfailed = false;
    static bool atexitset = false;
    if (!atexitset) {
        std::atexit(restoreatexit);
        atexitset = true;
    }
    con.savedcodepage = con.cp437 ? 0 : GetConsoleOutputCP();
    if (!con.cp437) {
        SetConsoleOutputCP(CP_UTF8);
    }
    con.screenwidth = width;
    con.screenheight = height;
    con.lastframe = nullptr;
    con.texts.clear();
    con.mode = choosecellmode();
    con.isopen = true;
    setterminalhooks(leavescreen, nullptr);
    writetext(entersequence);
    fitpicture();
    return 1;
}

static void consolepresent(const uint8_t* screen) {
    if (con.isopen) {
        con.lastframe = screen;
        drawframe();
    }
}

static int consolereadkey() {
    int wake = con.resizewake == nullptr ? -1 : int(reinterpret_cast<intptr_t>(con.resizewake));
    for (;;) {
        int key = readterminalkeyorwake(0, wake);
        if (key != keywake) {
            return key;
        }
        con.painter.valid = false;
        drawframe();
    }
}

static void consoleclose() {
    if (!con.isopen) {
        return;
    }
    con.isopen = false;
    leavescreen();
    leaverawmode();
    setterminalhooks(nullptr, nullptr);
    writetext("\x1b[H\x1b[2J");
    restoreconsole();
    con.texts.clear();
}

static void consoletext(int16_t x, int16_t y, const char* text, int16_t color) {
    if (con.isopen && text != nullptr) {
        con.texts.push_back({x, y, color, text});
    }
}

static void consolecleartexts() {
    con.texts.clear();
}

// The console's own rule for the cells (half blocks unless named) over the terminal's traits,
// which give the colours and the keys.
static void consoleconfigure(const devicesettings& settings) {
    con.cp437 = settings.console == consolecp437;
    con.cellsnamed = settings.terminalcells;
    terminaltraits traits = terminaltraitsof(currentterminalenvironment(),
                                             {settings.terminalcells, false, con.cp437}, nullptr);
    con.depth = traits.depth;
    handkeytraits(traits);
    con.openfailed = false;
}

const backend consolebackend = {
    .name = "terminal",
    .description = "draws in the console when standard input and output are one",
    .open = consoleopen,
    .present = consolepresent,
    .close = consoleclose,
    .readkey = consolereadkey,
    .automatic = true,
    .refusal = consolerefusal,
    .configure = consoleconfigure,
    .text = consoletext,
    .cleartexts = consolecleartexts,
};
