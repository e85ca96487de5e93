// The cell painter: the reduced cells of a frame as the characters and colours that bring
// the terminal from what it shows to them, only the cells that changed.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/contract/palette.h"
#include "device/terminal/cellpainter.h"

#include "device/terminal/escapes.h"
#include "device/text/cp437.h"
#include "device/text/utf8.h"

colordepth colordepthofenv(const char* colorterm) {
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return colors24bit;
    }
    return colors16;
}

rgb vgacolor(int color) {
    const uint8_t* channels = vgapalette[color & 15];
    return {channels[0], channels[1], channels[2]};
}

int ansicolor(int color) {
    static const int ansiofvga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansiofvga[color & 7] + (color & 8);
}

// The code-page-437 byte showing a character, '?' for one it does not have.
static char cp437byte(uint32_t codepoint) {
    int code = cp437glyphcode(codepoint);
    return code >= 0 ? static_cast<char>(code) : '?';
}

static void appendglyph(const cellpainter& painter, uint32_t codepoint, std::string* out) {
    if (painter.cp437) {
        out->push_back(cp437byte(codepoint));
    } else {
        appendutf8(codepoint, out);
    }
}

static int glyphlength(const cellpainter& painter, uint32_t codepoint) {
    return painter.cp437 ? 1 : utf8length(codepoint);
}

static void appendforeground(colordepth depth, int color, std::string* out) {
    *out += "\x1b[";
    if (depth == colors24bit) {
        rgb c = vgacolor(color);
        *out += "38;2;";
        appendnumber(c.r, out);
        out->push_back(';');
        appendnumber(c.g, out);
        out->push_back(';');
        appendnumber(c.b, out);
    } else {
        int ansi = ansicolor(color);
        appendnumber((ansi < 8 ? 30 : 90) + (ansi & 7), out);
    }
    out->push_back('m');
}

void appendblackscreen(colordepth depth, std::string* out) {
    *out += depth == colors24bit ? "\x1b[0;48;2;0;0;0m" : "\x1b[0;40m";
    *out += "\x1b[2J";
}

static bool startswith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool termrepeats(const char* termname, bool realxterm) {
    return startswith(termname, "xterm-kitty") || startswith(termname, "foot") ||
           (realxterm && startswith(termname, "xterm"));
}

bool termerasesincolour(const char* termname, bool intmux, bool inscreen) {
    if (intmux) {
        return true;
    }
    if (inscreen || termname == nullptr) {
        return false;
    }
    static const char* const erasing[] = {"xterm", "kitty", "foot",  "alacritty", "wezterm",
                                          "rxvt",  "linux", "st",    "mlterm",    "konsole",
                                          "vte",   "gnome", "iterm", "contour",   "tmux"};
    for (const char* name : erasing) {
        if (startswith(termname, name)) {
            return true;
        }
    }
    return false;
}

void startcellpainter(cellpainter* painter, colordepth depth, int termcolumns, cellarea area,
                      bool cp437) {
    painter->depth = depth;
    painter->cp437 = cp437;
    painter->termcolumns = termcolumns;
    painter->area = area;
    painter->shown.clear();
    painter->valid = false;
    painter->canrepeat = false;
    painter->erasesincolour = true;
}

// Where the cursor stands and which colour is set while a frame is written; -1 unknown.
struct paintstate {
    int row, column, color;
};

static const int unreachable = 1 << 20;

// What it costs to write the unchanged cells from the cursor up to column instead of
// jumping over them: spaces show only the background, other cells need the colour set.
static int rewritecost(const cellpainter& painter, const paintstate& state, int row, int column) {
    int cost = 0;
    for (int c = state.column; c < column; c++) {
        const reducedcell& cell = painter.shown[size_t(row) * painter.area.columns + c];
        if (cell.glyph == 0) {
            return unreachable;  // not written yet: nothing known there to write again
        }
        if (cell.glyph == ' ') {
            cost += 1;
        } else if (cell.color == state.color) {
            cost += glyphlength(painter, cell.glyph);
        } else {
            return unreachable;
        }
    }
    return cost;
}

static void moveto(const cellpainter& painter, paintstate* state, int row, int column,
                   std::string* out) {
    if (state->row == row && state->column == column) {
        return;
    }
    if (state->row == row && state->column >= 0 && column > state->column) {
        int gap = column - state->column;
        int jump = gap == 1 ? 3 : 3 + (gap < 10 ? 1 : gap < 100 ? 2 : 3);
        if (rewritecost(painter, *state, row, column) <= jump) {
            for (int c = state->column; c < column; c++) {
                appendglyph(painter, painter.shown[size_t(row) * painter.area.columns + c].glyph,
                            out);
            }
        } else {
            *out += "\x1b[";
            if (gap > 1) {
                appendnumber(gap, out);
            }
            out->push_back('C');
        }
    } else {
        appendcursorto(painter.area.top + row, painter.area.left + column, out);
    }
    state->row = row;
    state->column = column;
}

static void writecell(cellpainter* painter, paintstate* state, const reducedcell& cell,
                      std::string* out) {
    if (cell.glyph != ' ' && cell.color != state->color) {
        appendforeground(painter->depth, cell.color, out);
        state->color = cell.color;
    }
    appendglyph(*painter, cell.glyph, out);
    state->column++;
    if (painter->area.left + state->column >= painter->termcolumns) {
        state->column = -1;  // at the right margin the cursor stays put
    }
}

// How many cells from index on, in the same row, change to the same cell as index does.
static int changedrun(const cellpainter& painter, const std::vector<reducedcell>& cells,
                      size_t index, int column) {
    int run = 1;
    while (column + run < painter.area.columns && cells[index + size_t(run)] == cells[index] &&
           cells[index + size_t(run)] != painter.shown[index + size_t(run)]) {
        run++;
    }
    return run;
}

// The rest of a run of one cell as the terminal's repeat of the character just written,
// where that is shorter than writing them.
static bool repeatcell(cellpainter* painter, paintstate* state, const reducedcell& cell, int times,
                       std::string* out) {
    int sequence = 3 + (times < 10 ? 1 : times < 100 ? 2 : 3);
    if (!painter->canrepeat || times < 1 || sequence >= times * glyphlength(*painter, cell.glyph)) {
        return false;
    }
    *out += "\x1b[";
    appendnumber(times, out);
    out->push_back('b');
    state->column += times;
    if (painter->area.left + state->column >= painter->termcolumns) {
        state->column = -1;
    }
    return true;
}

// Which changed cells a pass writes: every one, or those of one colour (and, in the first
// pass, the spaces, which need no colour).
struct passfilter {
    int color;  // -1: every changed cell
    bool spaces;
    bool takes(const reducedcell& cell) const {
        return color < 0 || (cell.glyph == ' ' ? spaces : cell.color == color);
    }
};

// What a pass wrote: how often it set a colour, and which colours, as a set of bits.
struct passcount {
    int colorchanges = 0;
    unsigned colors = 0;
    int changed[16] = {0};  // changed cells of each colour
};

static void findchanged(const cellpainter& painter, const std::vector<reducedcell>& cells,
                        std::vector<changedcell>* changed) {
    changed->clear();
    size_t count = std::min(cells.size(), painter.shown.size());
    for (size_t index = 0; index < count; index++) {
        if (cells[index] != painter.shown[index]) {
            changed->push_back({index, painter.shown[index]});
        }
    }
}

// The changed cells the filter takes, in order; a cell that a repeat already wrote is
// shown as it should be and passed over.
static void paintpass(cellpainter* painter, const std::vector<reducedcell>& cells,
                      const std::vector<changedcell>& changed, const passfilter& filter,
                      paintstate* state, passcount* count, std::string* out) {
    const int columns = painter->area.columns;
    for (const changedcell& next : changed) {
        size_t index = next.index;
        const reducedcell& cell = cells[index];
        if (cell == painter->shown[index] || !filter.takes(cell)) {
            continue;
        }
        int row = int(index / size_t(columns)), column = int(index % size_t(columns));
        moveto(*painter, state, row, column, out);
        int colorbefore = state->color;
        writecell(painter, state, cell, out);
        count->colorchanges += state->color != colorbefore;
        count->colors |= cell.glyph == ' ' ? 0u : 1u << (cell.color & 15);
        count->changed[cell.color & 15]++;
        painter->shown[index] = cell;
        int run = changedrun(*painter, cells, index, column);
        if (state->column >= 0 && repeatcell(painter, state, cell, run - 1, out)) {
            for (int k = 1; k < run; k++) {
                painter->shown[index + size_t(k)] = cell;
            }
        }
    }
}

// The changed cells colour by colour, the most frequent colour first: each colour is set
// once, and each run of a colour costs a cursor move instead.
static void paintbycolour(cellpainter* painter, const std::vector<reducedcell>& cells,
                          const std::vector<changedcell>& changed, const passcount& inorder,
                          std::string* out) {
    int order[15];
    for (int k = 0; k < 15; k++) {
        order[k] = k + 1;
    }
    std::stable_sort(order, order + 15,
                     [&](int a, int b) { return inorder.changed[a] > inorder.changed[b]; });
    paintstate state = {-1, -1, -1};
    passcount count;
    bool first = true;
    for (int color : order) {
        if (inorder.colors & (1u << color)) {
            paintpass(painter, cells, changed, {color, first}, &state, &count, out);
            first = false;
        }
    }
    if (first) {
        paintpass(painter, cells, changed, {0, true}, &state, &count, out);  // spaces only
    }
}

// A 24-bit colour takes 15 to 19 bytes, more than the cursor moves it may save: where the
// changed cells in order change colour more often than they have colours, a frame over this
// many bytes is painted colour by colour too, and the shorter kept. Below it the bytes saved
// are not worth a second painting.
static const size_t bycolourtrialbytes = 4096;

void paintcells(cellpainter* painter, const std::vector<reducedcell>& cells, std::string* out) {
    const cellarea& area = painter->area;
    size_t count = size_t(area.columns) * area.rows;
    *out += syncbegin;
    if (!painter->valid || painter->shown.size() != count) {
        appendblackscreen(painter->depth, out);
        // A cell no frame has, where the erase cannot be trusted: every cell differs from it.
        reducedcell erased = painter->erasesincolour ? reducedcell{' ', 0} : reducedcell{0, 0};
        painter->shown.assign(count, erased);
        painter->valid = true;
    }
    std::vector<changedcell>& changed = painter->changed;
    findchanged(*painter, cells, &changed);
    size_t start = out->size();
    paintstate state = {-1, -1, -1};
    passcount inorder;
    paintpass(painter, cells, changed, {-1, true}, &state, &inorder, out);
    bool trybycolour = painter->depth == colors24bit && out->size() - start > bycolourtrialbytes &&
                       inorder.colorchanges > __builtin_popcount(inorder.colors);
    if (trybycolour) {
        for (const changedcell& cell : changed) {
            painter->shown[cell.index] = cell.shown;
        }
        std::string bycolour;
        paintbycolour(painter, cells, changed, inorder, &bycolour);
        if (bycolour.size() < out->size() - start) {
            out->resize(start);
            *out += bycolour;
        }
    }
    *out += syncend;
}
