#include "device/terminal/cells.h"

#include <cstring>

#include "device/text/cp437.h"

int cellmodewidth(cellmode mode) {
    return mode == cellhalf ? 1 : 2;
}

int cellmodeheight(cellmode mode) {
    switch (mode) {
        case cellhalf:
        case cellquadrant:
            return 2;
        case cellsextant:
            return 3;
        case cellbraille:
            return 4;
    }
    return 2;
}

bool cellmodeofname(const char* name, cellmode* mode) {
    static const struct {
        const char* name;
        cellmode mode;
    } names[] = {{"half", cellhalf},
                 {"quadrant", cellquadrant},
                 {"sextant", cellsextant},
                 {"braille", cellbraille}};
    for (const auto& entry : names) {
        if (name != nullptr && std::strcmp(name, entry.name) == 0) {
            *mode = entry.mode;
            return true;
        }
    }
    return false;
}

static const uint32_t fullblock = 0x2588;

static uint32_t halfglyph(unsigned dots) {
    static const uint32_t glyphs[4] = {' ', 0x2580, 0x2584, fullblock};
    return glyphs[dots & 3];
}

static uint32_t quadrantglyph(unsigned dots) {
    static const uint32_t glyphs[16] = {' ',    0x2598, 0x259D, 0x2580,   0x2596, 0x258C,
                                        0x259E, 0x259B, 0x2597, 0x259A,   0x2590, 0x259C,
                                        0x2584, 0x2599, 0x259F, fullblock};
    return glyphs[dots & 15];
}

// The sextants count their six dots as a binary number, leaving out the four patterns that
// the older block characters already had.
static uint32_t sextantglyph(unsigned dots) {
    dots &= 63;
    const unsigned lefthalf = 21, righthalf = 42;
    if (dots == 0) {
        return ' ';
    }
    if (dots == lefthalf) {
        return 0x258C;
    }
    if (dots == righthalf) {
        return 0x2590;
    }
    if (dots == 63) {
        return fullblock;
    }
    return 0x1FB00 + dots - 1 - (dots > lefthalf ? 1 : 0) - (dots > righthalf ? 1 : 0);
}

// Braille numbers its dots down the left column (1, 2, 3), down the right (4, 5, 6), then
// the bottom row (7, 8).
static uint32_t brailleglyph(unsigned dots) {
    static const unsigned dotbits[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
    unsigned bits = 0;
    for (int i = 0; i < 8; i++) {
        if (dots & (1u << i)) {
            bits |= dotbits[i];
        }
    }
    return bits == 0 ? ' ' : 0x2800 + bits;
}

uint32_t cellglyph(cellmode mode, unsigned dots) {
    switch (mode) {
        case cellhalf:
            return halfglyph(dots);
        case cellquadrant:
            return quadrantglyph(dots);
        case cellsextant:
            return sextantglyph(dots);
        case cellbraille:
            return brailleglyph(dots);
    }
    return ' ';
}

uint32_t textglyph(uint8_t code) {
    return code == 0 ? ' ' : cp437unicode(code);
}

static int rounddiv(int64_t numerator, int64_t denominator) {
    return static_cast<int>((2 * numerator + denominator) / (2 * denominator));
}

cellarea fitcellarea(int termcolumns, int termrows, int cellwidth, int cellheight, int aspectwidth,
                     int aspectheight) {
    int rows = termrows;
    int columns =
        rounddiv(int64_t(rows) * cellheight * aspectwidth, int64_t(cellwidth) * aspectheight);
    if (columns > termcolumns) {
        columns = termcolumns;
        rows = rounddiv(int64_t(columns) * cellwidth * aspectheight,
                        int64_t(cellheight) * aspectwidth);
        rows = rows > termrows ? termrows : rows;
    }
    columns = columns < 1 ? 1 : columns;
    rows = rows < 1 ? 1 : rows;
    return {(termcolumns - columns) / 2, (termrows - rows) / 2, columns, rows};
}

// A character of the 8 x 8 font is drawn only when its whole cell is on the screen, and a
// text that starts left of the screen not at all.
static bool charactershown(const screentext& text, size_t index, int width, int height) {
    int x = text.x + 8 * static_cast<int>(index);
    return text.x >= 0 && x + 8 <= width && text.y >= 0 && text.y + 8 <= height;
}

// The pixels the texts' characters drew, left out so that they do not show as a blot
// beside the real characters.
static void removetextpixels(const std::vector<screentext>& texts, int width, int height,
                             std::vector<uint8_t>* picture) {
    for (const screentext& text : texts) {
        uint8_t color = text.color & 15;
        for (size_t k = 0; k < text.text.size(); k++) {
            if (color == 0 || !charactershown(text, k, width, height)) {
                continue;
            }
            int x0 = text.x + 8 * static_cast<int>(k);
            for (int y = text.y; y < text.y + 8; y++) {
                for (int x = x0; x < x0 + 8; x++) {
                    uint8_t& pixel = (*picture)[size_t(y) * width + x];
                    if ((pixel & 15) == color) {
                        pixel = 0;
                    }
                }
            }
        }
    }
}

// The pixels under dot i of n along a side of size pixels: every pixel lies under some
// dot, and every dot over at least one pixel.
static void dotspan(int i, int n, int size, int* first, int* end) {
    *first = static_cast<int>(int64_t(i) * size / n);
    int next = static_cast<int>(int64_t(i + 1) * size / n);
    *end = next > *first ? next : *first + 1;
}

static uint8_t mostfrequentcolor(const int counts[16]) {
    uint8_t best = 0;
    for (int color = 1; color < 16; color++) {
        if (counts[color] > 0 && counts[color] >= counts[best]) {
            best = static_cast<uint8_t>(color);
        }
    }
    return best;
}

static reducedcell reducecell(const uint8_t* picture, int width, int height, cellmode mode,
                              int columns, int rows, int column, int row) {
    int across = cellmodewidth(mode), down = cellmodeheight(mode);
    int counts[16] = {0};
    unsigned dots = 0;
    for (int dy = 0; dy < down; dy++) {
        int y0, y1;
        dotspan(row * down + dy, rows * down, height, &y0, &y1);
        for (int dx = 0; dx < across; dx++) {
            int x0, x1;
            dotspan(column * across + dx, columns * across, width, &x0, &x1);
            bool lit = false;
            for (int y = y0; y < y1; y++) {
                const uint8_t* line = picture + size_t(y) * width;
                for (int x = x0; x < x1; x++) {
                    int color = line[x] & 15;
                    counts[color]++;
                    lit = lit || color != 0;
                }
            }
            if (lit) {
                dots |= 1u << (dy * across + dx);
            }
        }
    }
    if (dots == 0) {
        return {' ', 0};
    }
    counts[0] = 0;
    return {cellglyph(mode, dots), mostfrequentcolor(counts)};
}

static void placetexts(const std::vector<screentext>& texts, int width, int height, int columns,
                       int rows, std::vector<reducedcell>* cells) {
    for (const screentext& text : texts) {
        uint8_t color = text.color & 15;
        if (color == 0) {
            continue;  // black on the black screen shows nothing
        }
        int firstcolumn = static_cast<int>(int64_t(text.x) * columns / width);
        int row = static_cast<int>(int64_t(text.y + 4) * rows / height);
        for (size_t k = 0; k < text.text.size(); k++) {
            int column = firstcolumn + static_cast<int>(k);
            uint8_t code = static_cast<uint8_t>(text.text[k]);
            if (column >= columns) {
                break;
            }
            if (code != ' ' && charactershown(text, k, width, height)) {
                (*cells)[size_t(row) * columns + column] = {textglyph(code), color};
            }
        }
    }
}

void reducecells(const uint8_t* pixels, int width, int height, cellmode mode, int columns, int rows,
                 const std::vector<screentext>& texts, std::vector<reducedcell>* cells) {
    static std::vector<uint8_t> picture;
    const uint8_t* source = pixels;
    if (!texts.empty()) {
        picture.assign(pixels, pixels + size_t(width) * height);
        removetextpixels(texts, width, height, &picture);
        source = picture.data();
    }
    cells->resize(size_t(columns) * rows);
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            (*cells)[size_t(row) * columns + column] =
                reducecell(source, width, height, mode, columns, rows, column, row);
        }
    }
    placetexts(texts, width, height, columns, rows, cells);
}
