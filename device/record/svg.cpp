#include "device/record/svg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/text/font.h"

enum svgkind : uint8_t { kindline, kindpixel, kindcharacter };

struct svgcall {
    svgkind kind;
    uint8_t color;
    uint8_t code;  // of a character
    int16_t x1, y1, x2, y2;
};

static std::vector<svgcall> calls;

void clearsvgpicture() {
    calls.clear();
}

void addsvgline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    calls.push_back({kindline, static_cast<uint8_t>(color & 15), 0, x1, y1, x2, y2});
}

void addsvgpixel(int16_t x, int16_t y, uint8_t color) {
    calls.push_back({kindpixel, static_cast<uint8_t>(color & 15), 0, x, y, x, y});
}

// A blank glyph adds no pixel and is left out.
void addsvgcharacter(int16_t x, int16_t y, uint8_t code, uint8_t color) {
    const uint8_t* rows = fontglyph(code);
    for (int row = 0; row < 8; row++) {
        if (rows[row] != 0) {
            calls.push_back({kindcharacter, static_cast<uint8_t>(color & 15), code, x, y, x, y});
            return;
        }
    }
}

// The colour of a number as #RRGGBB.
static void writecolour(FILE* out, const svgscreen& screen, uint8_t color) {
    const uint8_t* rgb = screen.palette[color & 15];
    std::fprintf(out, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
}

// Path data written short: a minus sign parts a number from the one before it, so only a
// number with none needs a space first.
struct pathwriter {
    FILE* out;
    bool afternumber = false;
};

static void pathcommand(pathwriter& path, const char* command) {
    std::fputs(command, path.out);
    path.afternumber = false;
}

static void pathnumber(pathwriter& path, int value) {
    if (path.afternumber && value >= 0) {
        std::fputc(' ', path.out);
    }
    std::fprintf(path.out, "%d", value);
    path.afternumber = true;
}

// A filled path with no stroke, said outright: one renderer (ImageMagick's own) strokes a
// path that names no stroke, which covers a unit square whole.
static void openfill(FILE* out, const svgscreen& screen, uint8_t color) {
    std::fputs("<path fill=\"", out);
    writecolour(out, screen, color);
    std::fputs("\" stroke=\"none\" d=\"", out);
}

static void unitsquare(pathwriter& path, int x, int y) {
    pathcommand(path, "M");
    pathnumber(path, x);
    pathnumber(path, y);
    pathcommand(path, "h1v1h-1z");
}

// A glyph's set pixels as rectangles: each run of set pixels in a row, with the rows below
// it that have the very same run, so that a stem is one rectangle.
struct glyphblock {
    int x, y, width, height;
};

static std::vector<glyphblock> glyphblocks(uint8_t code) {
    const uint8_t* rows = fontglyph(code);
    uint8_t left[8];
    std::copy(rows, rows + 8, left);
    std::vector<glyphblock> blocks;
    for (int row = 0; row < 8; row++) {
        for (int column = 0; column < 8;) {
            if (!(left[row] & (0x80 >> column))) {
                column++;
                continue;
            }
            int start = column;
            while (column < 8 && (rows[row] & (0x80 >> column))) {
                column++;
            }
            // The run as a mask of its columns, and whether a row holds it as a whole run.
            uint8_t run = static_cast<uint8_t>((0xFF >> start) & ~(0xFF >> column));
            auto holds = [&](int other) {
                uint8_t edges = static_cast<uint8_t>((run >> 1 | run << 1) & ~run);
                return (rows[other] & run) == run && (rows[other] & edges) == 0 &&
                       (left[other] & run) == run;
            };
            int height = 1;
            while (row + height < 8 && holds(row + height)) {
                height++;
            }
            for (int k = 0; k < height; k++) {
                left[row + k] = static_cast<uint8_t>(left[row + k] & ~run);
            }
            blocks.push_back({start, row, column - start, height});
        }
    }
    return blocks;
}

static void writeheader(FILE* out, const svgscreen& screen) {
    // The display is as wide as the screen has pixels; its height keeps each pixel's shape.
    long displayheight =
        (2L * screen.height * screen.pixelheight + screen.pixelwidth) / (2L * screen.pixelwidth);
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "version=\"1.1\" width=\"%d\" "
                 "height=\"%ld\" viewBox=\"0 0 %d %d\" preserveAspectRatio=\"none\" "
                 "shape-rendering=\"crispEdges\">\n",
                 screen.width, displayheight, screen.width, screen.height);
}

// A line of no length is its one pixel; renderers differ on the caps of such a line (rsvg
// draws none), so it is drawn as that pixel's unit square.
static bool pointline(const svgcall& call) {
    return call.kind == kindline && call.x1 == call.x2 && call.y1 == call.y2;
}

// Lines of one colour may share a path only where their strokes stay apart: a renderer fills
// a path's strokes as one shape, and where two of them cross, the crossing can light a pixel
// that neither line lights alone. So each line goes into the first path of its run whose
// lines pass no nearer to it than two cells; a line that leaves the screen's neighbourhood,
// where no cells are kept, has a path of its own, and so has one past the 64th path.
struct linegroups {
    static constexpr int margin = 3;
    int width = 0, height = 0;    // of the screen
    std::vector<uint64_t> taken;  // per cell, a bit for each path whose lines pass near it
    std::vector<std::vector<const svgcall*>> paths;
    std::vector<const svgcall*> apart;
};

// The cells near a line, each given to the visitor: the cells of points along it a quarter
// pixel apart, each with its eight neighbours. Two lines' strokes (a pixel wide, square ends)
// meet only where such points of each are less than two cells apart, and then the cells of
// the two overlap. False, with no cell visited, when the line leaves the kept cells.
template <typename visit>
static bool nearcells(const linegroups& groups, const svgcall& call, visit&& visitor) {
    int low = 1 - linegroups::margin;
    if (std::min(call.x1, call.x2) < low || std::min(call.y1, call.y2) < low ||
        std::max(call.x1, call.x2) >= groups.width - low ||
        std::max(call.y1, call.y2) >= groups.height - low) {
        return false;
    }
    size_t stride = static_cast<size_t>(groups.width + 2 * linegroups::margin);
    int steps = 4 * std::max(std::abs(call.x2 - call.x1), std::abs(call.y2 - call.y1));
    for (int k = 0; k <= steps; k++) {
        double fraction = steps == 0 ? 0 : static_cast<double>(k) / steps;
        // The path is moved by half a pixel: whole coordinates are pixel centres.
        int x = static_cast<int>(std::floor(call.x1 + (call.x2 - call.x1) * fraction + 0.5));
        int y = static_cast<int>(std::floor(call.y1 + (call.y2 - call.y1) * fraction + 0.5));
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                visitor(static_cast<size_t>(y + dy + linegroups::margin) * stride +
                        static_cast<size_t>(x + dx + linegroups::margin));
            }
        }
    }
    return true;
}

static void groupline(linegroups& groups, const svgcall& call) {
    uint64_t near = 0;
    if (!nearcells(groups, call, [&](size_t cell) { near |= groups.taken[cell]; }) ||
        near == ~uint64_t{0}) {
        groups.apart.push_back(&call);
        return;
    }
    size_t path = static_cast<size_t>(std::countr_one(near));
    if (path == groups.paths.size()) {
        groups.paths.emplace_back();
    }
    groups.paths[path].push_back(&call);
    nearcells(groups, call, [&](size_t cell) { groups.taken[cell] |= uint64_t{1} << path; });
}

// The order of a path's lines changes none of its pixels: each next one is the line, of the
// next few, whose start lies nearest to where the last ended, so that the moves between them
// are short (the few keep a picture of millions of lines quick to write).
static void shortenmoves(std::vector<const svgcall*>& lines) {
    constexpr size_t lookahead = 256;
    for (size_t k = 1; k < lines.size(); k++) {
        const svgcall& last = *lines[k - 1];
        size_t nearest = k;
        long best = -1;
        for (size_t m = k; m < lines.size() && m < k + lookahead; m++) {
            long distance = std::labs(lines[m]->x1 - last.x2) + std::labs(lines[m]->y1 - last.y2);
            if (best < 0 || distance < best) {
                best = distance;
                nearest = m;
            }
        }
        std::swap(lines[k], lines[nearest]);
    }
}

// One path of lines, each its own subpath between the centres of its end pixels: a move
// relative to where the line before ended, then the line (the first move of a path is from
// the origin).
static void writelinepath(FILE* out, std::vector<const svgcall*> lines) {
    shortenmoves(lines);
    pathwriter path{out};
    std::fputs("<path d=\"", out);
    int x = 0, y = 0;
    for (const svgcall* line : lines) {
        pathcommand(path, "m");
        pathnumber(path, line->x1 - x);
        pathnumber(path, line->y1 - y);
        pathnumber(path, line->x2 - line->x1);
        pathnumber(path, line->y2 - line->y1);
        x = line->x2;
        y = line->y2;
    }
    std::fputs("\"/>\n", out);
}

// The lines of a run: one pixel wide with square ends, in a group moved by half a pixel, in
// as few paths as keep every line's pixels its own; the run's lines of no length follow as
// unit squares (within one colour, the order of drawing changes no pixel).
static void writelines(FILE* out, const svgscreen& screen, const svgcall* run, size_t count) {
    linegroups groups;
    groups.width = screen.width;
    groups.height = screen.height;
    groups.taken.assign(static_cast<size_t>(screen.width + 2 * linegroups::margin) *
                            static_cast<size_t>(screen.height + 2 * linegroups::margin),
                        0);
    bool points = false;
    for (size_t k = 0; k < count; k++) {
        if (pointline(run[k])) {
            points = true;
        } else {
            groupline(groups, run[k]);
        }
    }
    if (!groups.paths.empty() || !groups.apart.empty()) {
        std::fputs("<g fill=\"none\" stroke=\"", out);
        writecolour(out, screen, run[0].color);
        std::fputs("\" stroke-linecap=\"square\" transform=\"translate(0.5 0.5)\">\n", out);
        for (const std::vector<const svgcall*>& lines : groups.paths) {
            writelinepath(out, lines);
        }
        for (const svgcall* line : groups.apart) {
            writelinepath(out, {line});
        }
        std::fputs("</g>\n", out);
    }
    if (points) {
        pathwriter path{out};
        openfill(out, screen, run[0].color);
        for (size_t k = 0; k < count; k++) {
            if (pointline(run[k])) {
                unitsquare(path, run[k].x1, run[k].y1);
            }
        }
        std::fputs("\"/>\n", out);
    }
}

// The single pixels of a run as one path of unit squares.
static void writepixels(FILE* out, const svgscreen& screen, const svgcall* run, size_t count) {
    pathwriter path{out};
    openfill(out, screen, run[0].color);
    for (size_t k = 0; k < count; k++) {
        unitsquare(path, run[k].x1, run[k].y1);
    }
    std::fputs("\"/>\n", out);
}

// The characters of a run as one filled path of their glyphs' rectangles, each from where
// the one before ended.
static void writecharacters(FILE* out, const svgscreen& screen, const svgcall* run, size_t count) {
    pathwriter path{out};
    openfill(out, screen, run[0].color);
    int x = 0, y = 0;
    for (size_t k = 0; k < count; k++) {
        for (const glyphblock& block : glyphblocks(run[k].code)) {
            int left = run[k].x1 + block.x, top = run[k].y1 + block.y;
            pathcommand(path, "m");
            pathnumber(path, left - x);
            pathnumber(path, top - y);
            pathcommand(path, "h");
            pathnumber(path, block.width);
            pathcommand(path, "v");
            pathnumber(path, block.height);
            pathcommand(path, "h");
            pathnumber(path, -block.width);
            x = left;
            y = top + block.height;
        }
    }
    std::fputs("\"/>\n", out);
}

// Calls in a row of one kind and colour are written together.
static void writerun(FILE* out, const svgscreen& screen, const svgcall* run, size_t count) {
    switch (run[0].kind) {
        case kindline:
            writelines(out, screen, run, count);
            break;
        case kindpixel:
            writepixels(out, screen, run, count);
            break;
        case kindcharacter:
            writecharacters(out, screen, run, count);
            break;
    }
}

bool writesvgpicture(FILE* out, const svgscreen& screen) {
    writeheader(out, screen);
    std::fprintf(out, "<rect width=\"%d\" height=\"%d\" fill=\"", screen.width, screen.height);
    writecolour(out, screen, 0);
    std::fputs("\"/>\n", out);
    for (size_t start = 0; start < calls.size();) {
        size_t end = start + 1;
        while (end < calls.size() && calls[end].kind == calls[start].kind &&
               calls[end].color == calls[start].color) {
            end++;
        }
        writerun(out, screen, calls.data() + start, end - start);
        start = end;
    }
    std::fputs("</svg>\n", out);
    return std::ferror(out) == 0;
}
