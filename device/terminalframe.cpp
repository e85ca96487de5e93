/*
 * Turns a picture into the bytes that show it on a terminal, as coloured character cells, as a
 * kitty image or as sixels, and reads a terminal's reply to the two queries. The painters append
 * to the caller's string and write nothing to the terminal themselves. Cell painting keeps state
 * between frames: startcellpainter sets it up, then paintcells compares a new frame with the cells
 * recorded as shown and sends the differences, so its output must reach the terminal whole and in
 * order. The two image painters keep no state and send the full picture at every call.
 */
#include "device/terminalframe.h"

#include "device/cp437.h"
#include "device/palette.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

// Between these two sequences the terminal holds back its display, so that an erase and the
// repainting after it appear as one change.
static const char syncbegin[] = "\x1b[?2026h";
static const char syncend[] = "\x1b[?2026l";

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

// VGA has blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps them; bit
// 3, the bright half, is kept. VGA 12 gives 1 + 8 = 9.
int ansicolor(int color) {
    static const int ansiofvga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansiofvga[color & 7] + (color & 8);
}

// The first byte tells the length and each later one carries six bits: U+2588 becomes E2 96 88.
void appendutf8(uint32_t codepoint, std::string* out) {
    if (codepoint < 0x80) {
        out->push_back(static_cast<char>(codepoint));
    } else if (codepoint < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (codepoint >> 6)));
        out->push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    } else if (codepoint < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (codepoint >> 12)));
        out->push_back(static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (codepoint >> 18)));
        out->push_back(static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (codepoint & 0x3F)));
    }
}

static int utf8length(uint32_t codepoint) {
    return codepoint < 0x80 ? 1 : codepoint < 0x800 ? 2 : codepoint < 0x10000 ? 3 : 4;
}

// The code-page-437 byte showing a character, '?' for one it does not have.
static char cp437byte(uint32_t codepoint) {
    if (codepoint >= 32 && codepoint < 127) {
        return static_cast<char>(codepoint);
    }
    for (int code = 1; code < 256; code++) {
        if (cp437unicode(static_cast<uint8_t>(code)) == codepoint) {
            return static_cast<char>(code);
        }
    }
    return '?';
}

static void appendglyph(const cellpainter& painter, uint32_t codepoint, std::string* out) {
    if (painter.cp437) {
        out->push_back(cp437byte(codepoint));
    } else {
        appendutf8(codepoint, out);
    }
}

// Must agree with what appendglyph writes, since rewritecost weighs these lengths against a cursor
// jump.
static int glyphlength(const cellpainter& painter, uint32_t codepoint) {
    return painter.cp437 ? 1 : utf8length(codepoint);
}

static void appendnumber(int value, std::string* out) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    *out += digits;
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
        // ANSI 0..7 become 30..37 and 8..15 become 90..97: VGA 12 is ANSI 9 and gives 91.
        appendnumber((ansi < 8 ? 30 : 90) + (ansi & 7), out);
    }
    out->push_back('m');
}

// Attributes reset and the picture's black background, which the erase then spreads.
static void appendblackscreen(colordepth depth, std::string* out) {
    *out += depth == colors24bit ? "\x1b[0;48;2;0;0;0m" : "\x1b[0;40m";
    *out += "\x1b[2J";
}

static void appendcursorto(int row, int column, std::string* out) {
    *out += "\x1b[";
    appendnumber(row + 1, out);
    out->push_back(';');
    appendnumber(column + 1, out);
    out->push_back('H');
}

// Must run before the first paintcells. Clearing valid makes the next frame erase the screen and
// start from blanks, whatever was shown before.
void startcellpainter(cellpainter* painter, colordepth depth, int termcolumns, int termrows,
                      cellarea area, bool cp437) {
    painter->depth = depth;
    painter->cp437 = cp437;
    painter->termcolumns = termcolumns;
    painter->termrows = termrows;
    painter->area = area;
    painter->shown.clear();
    painter->valid = false;
}

// Where the cursor stands and which colour is set while a frame is written; -1 unknown.
struct paintstate {
    int row, column, color;
};

// Above any jump's cost, which moveto puts at 6 bytes or less, so a gap holding a glyph of another
// colour is jumped over, not rewritten.
static const int unreachable = 1 << 20;

// What it costs to write the unchanged cells from the cursor up to column instead of
// jumping over them: spaces show only the background, other cells need the colour set.
static int rewritecost(const cellpainter& painter, const paintstate& state, int row, int column) {
    int cost = 0;
    // The caller has checked that state.column is not negative; it goes straight into the index.
    for (int c = state.column; c < column; c++) {
        const reducedcell& cell = painter.shown[size_t(row) * painter.area.columns + c];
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
        // ESC [ C takes 3 bytes and moves by one; a wider gap adds its digits, so 12 columns cost
        // 5. On a tie the cells are rewritten.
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
        // Another row, a move to the left or an unknown column needs the full address, counted
        // from the screen's corner and not the area's.
        appendcursorto(painter.area.top + row, painter.area.left + column, out);
    }
    state->row = row;
    state->column = column;
}

static void writecell(cellpainter* painter, paintstate* state, const reducedcell& cell,
                      std::string* out) {
    // A space shows no foreground, so it leaves the colour as set and spares a sequence when the
    // next glyph has that colour.
    if (cell.glyph != ' ' && cell.color != state->color) {
        appendforeground(painter->depth, cell.color, out);
        state->color = cell.color;
    }
    appendglyph(*painter, cell.glyph, out);
    state->column++;
    // With left 0 and 80 columns, writing column 79 sets the column to -1, so that moveto does not
    // count on a position past the margin.
    if (painter->area.left + state->column >= painter->termcolumns) {
        state->column = -1;  // at the right margin the cursor stays put
    }
}

void paintcells(cellpainter* painter, const std::vector<reducedcell>& cells, std::string* out) {
    const cellarea& area = painter->area;
    size_t count = size_t(area.columns) * area.rows;
    *out += syncbegin;
    // On a first frame or a changed cell count the old record is useless. The screen is erased and
    // shown filled with blanks to match it, so that the comparison below finds what has to be
    // painted.
    if (!painter->valid || painter->shown.size() != count) {
        appendblackscreen(painter->depth, out);
        painter->shown.assign(count, reducedcell{' ', 0});
        painter->valid = true;
    }
    // Nothing is taken over from the last frame: the first changed cell gets a full address, and
    // the first glyph other than a space gets its colour.
    paintstate state = {-1, -1, -1};
    for (int row = 0; row < area.rows; row++) {
        for (int column = 0; column < area.columns; column++) {
            size_t index = size_t(row) * area.columns + column;
            // Where cells is shorter than the area, the rest of the screen stays as it is.
            if (index < cells.size() && cells[index] != painter->shown[index]) {
                moveto(*painter, &state, row, column, out);
                writecell(painter, &state, cells[index], out);
                painter->shown[index] = cells[index];
            }
        }
    }
    *out += syncend;
}

static void appendbase64(const uint8_t* bytes, size_t count, std::string* out) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes make four digits. Missing bytes count as zero and their digits become =, so the
    // single byte 0x4D gives TQ==.
    for (size_t i = 0; i < count; i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < count) {
            group |= uint32_t(bytes[i + 1]) << 8;
        }
        if (i + 2 < count) {
            group |= bytes[i + 2];
        }
        out->push_back(digits[(group >> 18) & 63]);
        out->push_back(digits[(group >> 12) & 63]);
        out->push_back(i + 1 < count ? digits[(group >> 6) & 63] : '=');
        out->push_back(i + 2 < count ? digits[group & 63] : '=');
    }
}

// Removes image 1, the number paintkitty gives its picture. With q=2 the terminal sends no reply,
// which would otherwise arrive among the keys.
const char kittydelete[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

static std::vector<uint8_t> compressedrgb(const uint8_t* pixels, int width, int height) {
    std::vector<uint8_t> rgbbytes(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; i++) {
        rgb c = vgacolor(pixels[i]);
        rgbbytes[3 * i] = c.r;
        rgbbytes[3 * i + 1] = c.g;
        rgbbytes[3 * i + 2] = c.b;
    }
    // The bound covers the worst case, so the buffer is large enough; compress2 then puts the true
    // length in its place, and the vector is cut to it.
    uLongf length = compressBound(rgbbytes.size());
    std::vector<uint8_t> packed(length);
    if (compress2(packed.data(), &length, rgbbytes.data(), rgbbytes.size(), 6) != Z_OK) {
        packed.clear();
        return packed;
    }
    packed.resize(length);
    return packed;
}

void paintkitty(const uint8_t* pixels, int width, int height, cellarea area, bool clearfirst,
                std::string* out) {
    std::vector<uint8_t> packed = compressedrgb(pixels, width, height);
    std::string encoded;
    appendbase64(packed.data(), packed.size(), &encoded);
    *out += syncbegin;
    if (clearfirst) {
        *out += "\x1b[0m\x1b[2J";
    }
    *out += kittydelete;
    appendcursorto(area.top, area.left, out);
    // A multiple of four, so no base64 group is split between chunks. 10000 digits go out as 4096,
    // 4096 and 1808, with m=1, m=1 and m=0; the test for at == 0 sends one chunk even when there
    // are no digits.
    const size_t chunk = 4096;
    for (size_t at = 0; at < encoded.size() || at == 0; at += chunk) {
        bool last = at + chunk >= encoded.size();
        *out += "\x1b_G";
        // The first chunk alone describes the image. f=24 and o=z must match the zlib-packed RGB
        // of compressedrgb, c and r stretch it over the area's cells, and C=1 leaves the cursor
        // where it is.
        if (at == 0) {
            *out += "a=T,f=24,o=z,i=1,q=2,C=1,s=";
            appendnumber(width, out);
            *out += ",v=";
            appendnumber(height, out);
            *out += ",c=";
            appendnumber(area.columns, out);
            *out += ",r=";
            appendnumber(area.rows, out);
            out->push_back(',');
        }
        *out += last ? "m=0;" : "m=1;";
        out->append(encoded, at, chunk);
        *out += "\x1b\\";
    }
    *out += syncend;
}

static void appendsixelrun(int bits, int run, std::string* out) {
    // Six pixels, the top one in bit 0, become a character from ? (none) to ~ (all); bits 5 gives
    // D. A repeat takes at least 3 bytes, so it pays from a run of 4.
    char sixel = static_cast<char>(63 + bits);
    if (run > 3) {
        out->push_back('!');
        appendnumber(run, out);
        out->push_back(sixel);
    } else {
        out->append(size_t(run), sixel);
    }
}

// One colour of one band of six rows, run-length coded; false when the colour is absent.
static bool appendsixelcolor(const std::vector<uint8_t>& image, int width, int height, int band,
                             int color, std::string* out) {
    std::string line;
    bool present = false;
    // No column has these bits, and run 0 keeps the first column from writing out a run that never
    // began.
    int runbits = -1, run = 0;
    for (int x = 0; x < width; x++) {
        int bits = 0;
        // The last band may have fewer than six rows; those below the image stay unset.
        for (int k = 0; k < 6 && band * 6 + k < height; k++) {
            if (image[size_t(band * 6 + k) * width + x] == color) {
                bits |= 1 << k;
            }
        }
        present = present || bits != 0;
        if (bits != runbits && run > 0) {
            appendsixelrun(runbits, run, &line);
            run = 0;
        }
        runbits = bits;
        run++;
    }
    if (!present) {
        return false;
    }
    // A trailing run of empty columns is dropped, as it would paint nothing.
    if (runbits != 0) {
        appendsixelrun(runbits, run, &line);
    }
    out->push_back('#');
    appendnumber(color, out);
    *out += line;
    // Goes back to the band's left edge, so that the next colour is laid over the same six rows.
    out->push_back('$');
    return true;
}

void paintsixel(const uint8_t* pixels, int width, int height, cellarea area, int imagewidth,
                int imageheight, bool clearfirst, std::string* out) {
    std::vector<uint8_t> image(size_t(imagewidth) * imageheight);
    for (int y = 0; y < imageheight; y++) {
        // Nearest-pixel scaling, in 64 bits so that the product cannot overflow. With height 350
        // and imageheight 700, y 699 gives row 349, still inside the picture.
        int sy = static_cast<int>(int64_t(y) * height / imageheight);
        for (int x = 0; x < imagewidth; x++) {
            int sx = static_cast<int>(int64_t(x) * width / imagewidth);
            image[size_t(y) * imagewidth + x] = pixels[size_t(sy) * width + sx] & 15;
        }
    }
    *out += syncbegin;
    if (clearfirst) {
        *out += "\x1b[0m\x1b[2J";
    }
    appendcursorto(area.top, area.left, out);
    *out += "\x1bPq\"1;1;";
    appendnumber(imagewidth, out);
    out->push_back(';');
    appendnumber(imageheight, out);
    for (int color = 0; color < 16; color++) {
        rgb c = vgacolor(color);
        out->push_back('#');
        appendnumber(color, out);
        *out += ";2;";
        // Sixel colours are percentages, so a channel of 170 becomes 66 and 255 becomes 100.
        appendnumber(c.r * 100 / 255, out);
        out->push_back(';');
        appendnumber(c.g * 100 / 255, out);
        out->push_back(';');
        appendnumber(c.b * 100 / 255, out);
    }
    for (int band = 0; band * 6 < imageheight; band++) {
        // Moves down to the next band; none is sent after the last.
        if (band > 0) {
            out->push_back('-');
        }
        for (int color = 0; color < 16; color++) {
            appendsixelcolor(image, imagewidth, imageheight, band, color, out);
        }
    }
    *out += "\x1b\\";
    *out += syncend;
}

// The number 31 is what parsequeryanswer looks for in the reply, so the two must change together.
const char kittyquery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
const char attributesquery[] = "\x1b[c";

// The device attributes: ESC [ ? attributes separated by ; then c.
static bool parseattributes(const std::string& bytes, bool* sixel) {
    size_t at = bytes.find("\x1b[?");
    // Other replies may begin the same way, or this one may still be incomplete, so a start
    // without its closing c is passed over and the search goes on.
    while (at != std::string::npos) {
        size_t end = at + 3;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            end++;
        }
        if (end < bytes.size() && bytes[end] == 'c') {
            // Semicolons at both ends let attribute 4 (sixel) match as a whole number: 62;4;22 has
            // it, 64;14 does not.
            std::string list = ";" + bytes.substr(at + 3, end - at - 3) + ";";
            *sixel = list.find(";4;") != std::string::npos;
            return true;
        }
        at = bytes.find("\x1b[?", at + 1);
    }
    return false;
}

// answered depends on the attributes reply alone; a kitty reply by itself sets kitty and leaves
// answered false.
queryanswer parsequeryanswer(const std::string& bytes) {
    queryanswer answer = {false, false, false};
    answer.answered = parseattributes(bytes, &answer.sixel);
    answer.kitty = bytes.find("\x1b_Gi=31;OK") != std::string::npos;
    return answer;
}
