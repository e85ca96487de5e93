#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/terminal/cells.h"

// The bytes that show a frame on a terminal as character cells. Pure: the cells of a frame
// and what the terminal shows now in, bytes out; the terminal device writes them.

enum colordepth { colors16, colors24bit };

// 24-bit colour when COLORTERM says the terminal takes it, else the 16 ANSI colours.
colordepth colordepthofenv(const char* colorterm);

// The VGA palette, 0 to 255 per channel.
struct rgb {
    uint8_t r, g, b;
};
rgb vgacolor(int color);
// The ANSI colour number (0..7, +8 bright) showing VGA colour c: VGA counts blue as 1 and
// red as 4, ANSI the other way round.
int ansicolor(int color);

// A cell of a frame that differs from what the terminal shows, and what it shows there.
struct changedcell {
    size_t index;
    reducedcell shown;
};

// What the terminal shows of the picture, so that a frame sends only the cells that
// changed. An invalid painter repaints everything (first frame, new size).
struct cellpainter {
    colordepth depth;
    bool cp437;  // characters as code-page-437 bytes (a console that is not UTF-8)
    int termcolumns;
    cellarea area;
    std::vector<reducedcell> shown;
    bool valid;
    bool canrepeat;  // the terminal repeats the last character (REP), off at the start
    // The terminal erases in the background colour set (on at the start): where it does not,
    // a repaint writes every cell of the area, the blank ones as black spaces, instead of
    // leaving them to the erase, which would show the terminal's own background there.
    bool erasesincolour;
    std::vector<changedcell> changed;  // a frame's changed cells, kept for their room
};

// Attributes reset and the picture's black background, which the erase then spreads: true
// black in 24-bit colour, since a terminal's palette black need not be black (Konsole's is
// #232627), else the palette's.
void appendblackscreen(colordepth depth, std::string* out);

// Whether the terminal erases in the background colour set, as xterm and nearly every
// terminal emulator do: not GNU screen (STY set, or a TERM of screen outside tmux), whose
// erase shows the terminal's own background unless told otherwise, nor a terminal unknown.
// tmux erases in colour itself, whatever terminal it draws on.
bool termerasesincolour(const char* termname, bool intmux, bool inscreen);

// Whether the terminal named by TERM repeats the last character, whatever it is, on CSI n b:
// kitty, foot, and xterm itself (realxterm: xterm says so in XTERM_VERSION, and no
// multiplexer stands between); not every terminal that calls itself xterm, nor tmux, which
// repeats only ASCII characters, nor screen, rxvt or the Linux console.
bool termrepeats(const char* termname, bool realxterm);

void startcellpainter(cellpainter* painter, colordepth depth, int termcolumns, cellarea area,
                      bool cp437 = false);
// Appends what brings the terminal from the painter's cells to these, inside one
// synchronized update, and remembers them as shown.
void paintcells(cellpainter* painter, const std::vector<reducedcell>& cells, std::string* out);
