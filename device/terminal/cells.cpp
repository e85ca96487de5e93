#include "device/terminal/cells.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "device/text/cp437.h"

cellmode defaultcellmode(const char* termname, bool cp437) {
    static const char* const pcfamily[] = {"linux", "vt", "ansi", "cons", "pcansi", "sun", "wy"};
    if (cp437) {
        return cellhalf;
    }
    for (const char* name : pcfamily) {
        if (termname != nullptr && std::strncmp(termname, name, std::strlen(name)) == 0) {
            return cellhalf;
        }
    }
    return cellbraille;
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
// the bottom row (7, 8); the table holds each cell's bits in that order, made once.
struct braillebits {
    uint8_t ofdots[256];
    braillebits() {
        static const unsigned dotbits[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
        for (unsigned dots = 0; dots < 256; dots++) {
            unsigned bits = 0;
            for (int i = 0; i < 8; i++) {
                bits |= (dots & (1u << i)) ? dotbits[i] : 0;
            }
            ofdots[dots] = uint8_t(bits);
        }
    }
};

static uint32_t brailleglyph(unsigned dots) {
    static const braillebits table;
    unsigned bits = table.ofdots[dots & 255];
    return bits == 0 ? ' ' : 0x2800 + bits;
}

const cellmoderow cellmodes[4] = {
    {.mode = cellhalf, .name = "half", .across = 1, .down = 2, .glyph = halfglyph},
    {.mode = cellquadrant, .name = "quadrant", .across = 2, .down = 2, .glyph = quadrantglyph},
    {.mode = cellsextant, .name = "sextant", .across = 2, .down = 3, .glyph = sextantglyph},
    {.mode = cellbraille, .name = "braille", .across = 2, .down = 4, .glyph = brailleglyph},
};

static const cellmoderow& rowof(cellmode mode) {
    return cellmodes[mode >= cellhalf && mode <= cellbraille ? mode : cellhalf];
}

int cellmodewidth(cellmode mode) {
    return rowof(mode).across;
}

int cellmodeheight(cellmode mode) {
    return rowof(mode).down;
}

uint32_t cellglyph(cellmode mode, unsigned dots) {
    return rowof(mode).glyph(dots);
}

bool cellmodeofname(const char* name, cellmode* mode) {
    for (const cellmoderow& row : cellmodes) {
        if (name != nullptr && std::strcmp(name, row.name) == 0) {
            *mode = row.mode;
            return true;
        }
    }
    return false;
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

// The pixels the texts' characters drew in the rows of pixels from y0 to y1, left out so
// that they do not show as a blot beside the real characters.
static void removetextpixels(const std::vector<screentext>& texts, int width, int height, int y0,
                             int y1, uint8_t* picture) {
    for (const screentext& text : texts) {
        uint8_t color = text.color & 15;
        int top = std::max(y0, int(text.y)), bottom = std::min(y1, text.y + 8);
        for (size_t k = 0; k < text.text.size() && top < bottom; k++) {
            if (color == 0 || !charactershown(text, k, width, height)) {
                continue;
            }
            int x0 = text.x + 8 * static_cast<int>(k);
            for (int y = top; y < bottom; y++) {
                for (int x = x0; x < x0 + 8; x++) {
                    uint8_t& pixel = picture[size_t(y) * width + x];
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

// Where in memory the byte of a group of eight pixels lies that starts at bit shift of the
// group read as one number.
static size_t byteofshift(int shift) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return size_t(7 - shift / 8);
#else
    return size_t(shift / 8);
#endif
}

// Calls visit(index, pixel) for every pixel that is not black: a frame is mostly black, so
// eight pixels are read at a time, a group of black ones passed over, and in the others
// only the lit pixels visited.
template <typename visitor>
static void forlitpixels(const uint8_t* pixels, size_t count, visitor visit) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, pixels + i, sizeof eight);
        while (eight != 0) {
            int shift = __builtin_ctzll(eight) & ~7;
            size_t k = i + byteofshift(shift);
            visit(k, pixels[k]);
            eight &= ~(uint64_t(0xff) << shift);
        }
    }
    for (; i < count; i++) {
        if (pixels[i] != 0) {
            visit(i, pixels[i]);
        }
    }
}

// The colours of a frame from the rarest to the most frequent (a tie to the higher number),
// from the lit pixels of each colour in each row of cells: what is drawn over the surface,
// markers, numbers and axes, is rarer than the surface.
static void rankcolors(const std::vector<uint32_t>& rowcounts, uint8_t rank[16]) {
    uint64_t counts[16] = {0};
    for (size_t i = 0; i < rowcounts.size(); i++) {
        counts[i % 16] += rowcounts[i];
    }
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

// The lit colour of a cell that is rarest in the whole frame: the ranks are all different,
// so the cell's colours as a set of ranks has the rarest one as its lowest bit.
static uint8_t rarestcolor(unsigned colors, const uint8_t rank[16], const uint8_t colorofrank[16]) {
    unsigned ranks = 0;
    for (colors &= 0xfffeu; colors != 0; colors &= colors - 1) {
        ranks |= 1u << rank[__builtin_ctz(colors)];
    }
    return ranks == 0 ? 0 : colorofrank[__builtin_ctz(ranks)];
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

// Half blocks and quadrants have so few dots that a dot lit by any pixel turns a dense
// wireframe into a solid blot; there a dot must be well covered, or be the cell's best
// covered, so that every cell with a line in it stays lit and no line vanishes.
static bool coarsecells(cellmode mode) {
    return mode == cellhalf || mode == cellquadrant;
}

// How many columns of pixels lie under each column of dots: with the height of its row of
// dots, the pixels a dot covers. Counted once for the grid, not for every row of cells.
static void countdotwidths(cellreducer* reducer) {
    int dotcolumns = reducer->columns * cellmodewidth(reducer->mode);
    reducer->dotwidths.assign(size_t(dotcolumns), 0);
    for (int x = 0; x < reducer->width; x++) {
        reducer->dotwidths[size_t(reducer->dotcolumn[size_t(x)])]++;
    }
}

// The lit pixels under each dot of a row of cells, cleared, and the pixel rows under each of
// its rows of dots.
static void startlitcounts(cellreducer* reducer, int row) {
    int across = cellmodewidth(reducer->mode), down = cellmodeheight(reducer->mode);
    reducer->dotcounts.resize(size_t(reducer->columns) * across * down);
    std::memset(reducer->dotcounts.data(), 0, reducer->dotcounts.size() * sizeof(int));
    for (int dy = 0; dy < down; dy++) {
        int y0, y1;
        dotspan(row * down + dy, reducer->rows * down, reducer->height, &y0, &y1);
        reducer->dotheights[dy] = y1 - y0;
    }
}

// One line of pixels under a row of dots: the colours under each dot, and where asked the
// lit pixels of each colour (for the frame's ranking) and under each dot (for the coarse
// cells), in one pass.
template <bool countcolors, bool countdots>
static void gatherline(const uint8_t* line, int width, const int* dotcolumn, uint16_t* colors,
                       uint32_t* colorcounts, int* dotcounts) {
    forlitpixels(line, size_t(width), [&](size_t x, uint8_t pixel) {
        int dot = dotcolumn[x];
        colors[dot] = uint16_t(colors[dot] | 1u << (pixel & 15));
        if constexpr (countcolors) {
            colorcounts[pixel & 15]++;
        }
        if constexpr (countdots) {
            dotcounts[dot] += (pixel & 15) != 0;
        }
    });
}

// Of the dots lit by some pixel, those whose pixels are lit to at least the share below,
// and the best covered ones: openings between the lines show where a dot is only crossed.
static unsigned coveredots(const cellreducer& reducer, int column, unsigned dots) {
    const int sharenumerator = 1, sharedenominator = 2;
    int across = cellmodewidth(reducer.mode), down = cellmodeheight(reducer.mode);
    size_t dotcolumns = size_t(reducer.columns) * across;
    const int* counts = reducer.dotcounts.data() + size_t(column) * across;
    const int* widths = reducer.dotwidths.data() + size_t(column) * across;
    int best = 0;
    for (int dy = 0; dy < down; dy++) {
        for (int dx = 0; dx < across; dx++) {
            best = std::max(best, counts[dy * dotcolumns + dx]);
        }
    }
    unsigned kept = 0;
    for (int dy = 0; dy < down; dy++) {
        for (int dx = 0; dx < across; dx++) {
            int count = counts[dy * dotcolumns + dx];
            int area = widths[dx] * reducer.dotheights[dy];
            bool covered = count * sharedenominator >= area * sharenumerator;
            if (count > 0 && (count == best || covered)) {
                kept |= 1u << (dy * across + dx);
            }
        }
    }
    return kept & dots;
}

// One row of cells: the colours under each dot gathered as a set of bits, one pass over
// the pixels, then each cell's lit dots and colour.
static void reducecellrow(cellreducer* reducer, int row) {
    int across = cellmodewidth(reducer->mode), down = cellmodeheight(reducer->mode);
    int dotcolumns = reducer->columns * across;
    std::vector<uint16_t>& dotcolors = reducer->dotcolors;
    // Cleared as bytes: an element-wise fill of the row is a tenth of the reduction's time.
    dotcolors.resize(size_t(dotcolumns) * down);
    std::memset(dotcolors.data(), 0, dotcolors.size() * sizeof dotcolors[0]);
    // Only the lit pixels count: black lights no dot and is never a cell's colour.
    const int* dotcolumn = reducer->dotcolumn.data();
    // Each pixel row counts once towards the frame's colours, under the first dot over it.
    uint32_t* counts = reducer->rowcounts.data() + size_t(row) * 16;
    std::fill(counts, counts + 16, 0u);
    bool coarse = coarsecells(reducer->mode);
    if (coarse) {
        startlitcounts(reducer, row);
    }
    for (int dy = 0; dy < down; dy++) {
        int y0, y1, next, nextend;
        dotspan(row * down + dy, reducer->rows * down, reducer->height, &y0, &y1);
        dotspan(row * down + dy + 1, reducer->rows * down, reducer->height, &next, &nextend);
        uint16_t* colors = dotcolors.data() + size_t(dy) * dotcolumns;
        int* lit = coarse ? reducer->dotcounts.data() + size_t(dy) * dotcolumns : nullptr;
        for (int y = y0; y < y1; y++) {
            const uint8_t* line = reducer->picture.data() + size_t(y) * reducer->width;
            int width = reducer->width;
            if (coarse) {
                (y < next ? gatherline<true, true>
                          : gatherline<false, true>)(line, width, dotcolumn, colors, counts, lit);
            } else {
                (y < next ? gatherline<true, false>
                          : gatherline<false, false>)(line, width, dotcolumn, colors, counts, lit);
            }
        }
    }
    for (int column = 0; column < reducer->columns; column++) {
        unsigned dots = 0, colors = 0, bit = 0;
        const uint16_t* cell = dotcolors.data() + size_t(column) * across;
        for (int dy = 0; dy < down; dy++, cell += dotcolumns) {
            for (int dx = 0; dx < across; dx++, bit++) {
                unsigned under = cell[dx];
                dots |= unsigned(under > 1u) << bit;  // a colour other than black lit it
                colors |= under;
            }
        }
        if (coarse && dots != 0) {
            dots = coveredots(*reducer, column, dots);
        }
        size_t index = size_t(row) * reducer->columns + column;
        reducer->cells[index] = {dots == 0 ? ' ' : cellglyph(reducer->mode, dots), 0};
        reducer->cellcolors[index] = uint16_t(colors);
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

// The rows of pixels under a row of cells.
static void rowband(const cellreducer& reducer, int row, int* y0, int* y1) {
    int down = cellmodeheight(reducer.mode);
    int end, last;
    dotspan(row * down, reducer.rows * down, reducer.height, y0, &end);
    dotspan(row * down + down - 1, reducer.rows * down, reducer.height, &last, y1);
}

// Takes the pixels under a row of cells into the picture, the texts' left out, and tells
// whether they are as the last frame (of the same grid) had them. Band by band, so that the
// pixels are still at hand when the row is reduced.
static bool takeband(cellreducer* reducer, const uint8_t* pixels,
                     const std::vector<screentext>& texts, int row, bool samegrid) {
    int y0, y1;
    rowband(*reducer, row, &y0, &y1);
    size_t from = size_t(y0) * reducer->width, to = size_t(y1) * reducer->width;
    std::memcpy(reducer->picture.data() + from, pixels + from, to - from);
    removetextpixels(texts, reducer->width, reducer->height, y0, y1, reducer->picture.data());
    return samegrid && std::memcmp(reducer->before.data() + from, reducer->picture.data() + from,
                                   to - from) == 0;
}

void reduceterminal(cellreducer* reducer, const uint8_t* pixels, int width, int height,
                    cellmode mode, cellarea area, int termcolumns,
                    const std::vector<screentext>& texts, std::vector<reducedcell>* cells) {
    bool samegrid = reducer->valid && reducer->width == width && reducer->height == height &&
                    reducer->mode == mode && reducer->columns == area.columns &&
                    reducer->rows == area.rows;
    std::swap(reducer->picture, reducer->before);
    reducer->picture.resize(size_t(width) * height);
    reducer->width = width, reducer->height = height, reducer->mode = mode;
    reducer->columns = area.columns, reducer->rows = area.rows;
    reducer->cells.resize(size_t(area.columns) * area.rows);
    reducer->cellcolors.resize(size_t(area.columns) * area.rows);
    reducer->rowcounts.resize(size_t(area.rows) * 16);
    reducer->reduced.assign(size_t(area.rows), false);
    if (!samegrid) {
        dotsof(area.columns * cellmodewidth(mode), width, &reducer->dotcolumn);
        countdotwidths(reducer);
    }
    for (int row = 0; row < area.rows; row++) {
        if (!takeband(reducer, pixels, texts, row, samegrid)) {
            reducecellrow(reducer, row);
            reducer->reduced[size_t(row)] = true;
        }
    }
    // A cell's colour hangs on the whole frame's: where the ranking changed, every cell
    // takes its colour again, else only those of the rows reduced again.
    uint8_t rank[16], colorofrank[16];
    rankcolors(reducer->rowcounts, rank);
    for (int color = 0; color < 16; color++) {
        colorofrank[rank[color]] = uint8_t(color);
    }
    bool samerank = samegrid && std::memcmp(rank, reducer->rank, sizeof rank) == 0;
    std::memcpy(reducer->rank, rank, sizeof rank);
    for (int row = 0; row < area.rows; row++) {
        if (samerank && !reducer->reduced[size_t(row)]) {
            continue;
        }
        for (size_t i = size_t(row) * area.columns; i < size_t(row + 1) * area.columns; i++) {
            reducedcell& cell = reducer->cells[i];
            cell.color =
                cell.glyph == ' ' ? 0 : rarestcolor(reducer->cellcolors[i], rank, colorofrank);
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
