#include "device/terminal/cells.h"

#include <algorithm>
#include <cstddef>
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

// Calls visit(index, pixel) for every pixel that is not black, and for some black ones
// beside them: a frame is mostly black, so eight black pixels at a time are passed over,
// and the eight of a group with any lit pixel all visited, without a test for each. The
// callers count black for nothing.
template <typename visitor>
static void forlitpixels(const uint8_t* pixels, size_t count, visitor visit) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, pixels + i, sizeof eight);
        if (eight != 0) {
            for (size_t k = i; k < i + 8; k++) {
                visit(k, pixels[k]);
            }
        }
    }
    for (; i < count; i++) {
        visit(i, pixels[i]);
    }
}

// The colours of a frame from the rarest to the most frequent (a tie to the higher number):
// what is drawn over the surface, markers, numbers and axes, is rarer than the surface.
static void rankcolors(const uint8_t* picture, size_t count, uint8_t rank[16]) {
    size_t counts[16] = {0};
    forlitpixels(picture, count, [&](size_t, uint8_t pixel) { counts[pixel & 15]++; });
    counts[0] = 0;  // black is never a cell's colour
    for (int color = 0; color < 16; color++) {
        int rarer = 0;
        for (int other = 0; other < 16; other++) {
            rarer +=
                counts[other] < counts[color] || (counts[other] == counts[color] && other > color);
        }
        rank[color] = static_cast<uint8_t>(rarer);
    }
}

// The lit colour of a cell that is rarest in the whole frame.
static uint8_t rarestcolor(unsigned colors, const uint8_t rank[16]) {
    uint8_t best = 0;
    for (int color = 1; color < 16; color++) {
        if ((colors & (1u << color)) && (best == 0 || rank[color] < rank[best])) {
            best = static_cast<uint8_t>(color);
        }
    }
    return best;
}

// Which dot along a side of n dots lies over each of its size pixels (dotspan's inverse).
static void dotsof(int n, int size, std::vector<int>* dots) {
    dots->assign(size_t(size), n - 1);
    for (int i = n - 1; i >= 0; i--) {
        int first, end;
        dotspan(i, n, size, &first, &end);
        for (int p = first; p < end && p < size; p++) {
            (*dots)[size_t(p)] = i;
        }
    }
}

// One row of cells: the colours under each dot gathered as a set of bits, one pass over
// the pixels, then each cell's lit dots and colour.
static void reducecellrow(cellreducer* reducer, int row) {
    int across = cellmodewidth(reducer->mode), down = cellmodeheight(reducer->mode);
    int dotcolumns = reducer->columns * across;
    std::vector<uint16_t>& dotcolors = reducer->dotcolors;
    dotcolors.assign(size_t(dotcolumns) * down, 0);
    // Only the lit pixels count: black lights no dot and is never a cell's colour.
    const int* dotcolumn = reducer->dotcolumn.data();
    for (int dy = 0; dy < down; dy++) {
        int y0, y1;
        dotspan(row * down + dy, reducer->rows * down, reducer->height, &y0, &y1);
        uint16_t* colors = dotcolors.data() + size_t(dy) * dotcolumns;
        for (int y = y0; y < y1; y++) {
            const uint8_t* line = reducer->picture.data() + size_t(y) * reducer->width;
            forlitpixels(line, size_t(reducer->width), [&](size_t x, uint8_t pixel) {
                uint16_t& under = colors[dotcolumn[x]];
                under = uint16_t(under | 1u << (pixel & 15));
            });
        }
    }
    for (int column = 0; column < reducer->columns; column++) {
        unsigned dots = 0, colors = 0;
        for (int dy = 0; dy < down; dy++) {
            for (int dx = 0; dx < across; dx++) {
                unsigned under = dotcolors[size_t(dy) * dotcolumns + column * across + dx];
                if (under & ~1u) {
                    dots |= 1u << (dy * across + dx);
                }
                colors |= under;
            }
        }
        reducer->cells[size_t(row) * reducer->columns + column] =
            dots == 0
                ? reducedcell{' ', 0}
                : reducedcell{cellglyph(reducer->mode, dots), rarestcolor(colors, reducer->rank)};
    }
}

// The first column of a text: its scaled place, moved left where the text would pass the
// terminal's right edge, so that a line of the screen's width stays whole on a terminal of
// that many columns.
static int textcolumn(const screentext& text, int shown, const cellarea& area, int width,
                      int termcolumns) {
    int column = area.left + static_cast<int>(int64_t(text.x) * area.columns / width);
    if (column + shown > termcolumns) {
        column = termcolumns - shown;
    }
    return column < 0 ? 0 : column;
}

static void placetexts(const std::vector<screentext>& texts, int width, int height,
                       const cellarea& area, int termcolumns, std::vector<reducedcell>* cells) {
    for (const screentext& text : texts) {
        uint8_t color = text.color & 15;
        if (color == 0) {
            continue;  // black on the black screen shows nothing
        }
        int shown = 0;
        while (size_t(shown) < text.text.size() &&
               charactershown(text, size_t(shown), width, height)) {
            shown++;
        }
        int row = static_cast<int>(int64_t(text.y + 4) * area.rows / height);
        int first = textcolumn(text, shown, area, width, termcolumns);
        for (int k = 0; k < shown && first + k < termcolumns; k++) {
            uint8_t code = static_cast<uint8_t>(text.text[size_t(k)]);
            if (code != ' ') {
                (*cells)[size_t(row) * termcolumns + first + k] = {textglyph(code), color};
            }
        }
    }
}

// Whether the rows of pixels under a row of cells are as the last frame had them.
static bool rowunchanged(const cellreducer& reducer, const std::vector<uint8_t>& before, int row) {
    int down = cellmodeheight(reducer.mode);
    int y0, y1, last, end;
    dotspan(row * down, reducer.rows * down, reducer.height, &y0, &y1);
    dotspan(row * down + down - 1, reducer.rows * down, reducer.height, &last, &end);
    size_t from = size_t(y0) * reducer.width, to = size_t(end) * reducer.width;
    return std::memcmp(before.data() + from, reducer.picture.data() + from, to - from) == 0;
}

void reduceterminal(cellreducer* reducer, const uint8_t* pixels, int width, int height,
                    cellmode mode, cellarea area, int termcolumns,
                    const std::vector<screentext>& texts, std::vector<reducedcell>* cells) {
    bool samegrid = reducer->valid && reducer->width == width && reducer->height == height &&
                    reducer->mode == mode && reducer->columns == area.columns &&
                    reducer->rows == area.rows;
    std::swap(reducer->picture, reducer->before);
    reducer->picture.assign(pixels, pixels + size_t(width) * height);
    removetextpixels(texts, width, height, &reducer->picture);
    uint8_t rank[16];
    rankcolors(reducer->picture.data(), reducer->picture.size(), rank);
    samegrid = samegrid && std::memcmp(rank, reducer->rank, sizeof rank) == 0;
    std::memcpy(reducer->rank, rank, sizeof rank);
    reducer->width = width, reducer->height = height, reducer->mode = mode;
    reducer->columns = area.columns, reducer->rows = area.rows;
    reducer->cells.resize(size_t(area.columns) * area.rows);
    if (!samegrid) {
        dotsof(area.columns * cellmodewidth(mode), width, &reducer->dotcolumn);
    }
    for (int row = 0; row < area.rows; row++) {
        if (!samegrid || !rowunchanged(*reducer, reducer->before, row)) {
            reducecellrow(reducer, row);
        }
    }
    reducer->valid = true;
    cells->assign(size_t(termcolumns) * area.rows, reducedcell{' ', 0});
    for (int row = 0; row < area.rows; row++) {
        std::copy_n(reducer->cells.begin() + ptrdiff_t(row) * area.columns, area.columns,
                    cells->begin() + ptrdiff_t(row) * termcolumns + area.left);
    }
    placetexts(texts, width, height, area, termcolumns, cells);
}

void reducecells(const uint8_t* pixels, int width, int height, cellmode mode, int columns, int rows,
                 const std::vector<screentext>& texts, std::vector<reducedcell>* cells) {
    cellreducer reducer;
    reduceterminal(&reducer, pixels, width, height, mode, {0, 0, columns, rows}, columns, texts,
                   cells);
}
