#include "device/record/svg.h"

#include <cstdio>
#include <set>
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

// A glyph as one path of the runs of set pixels in its rows, in the cell's own units.
static void writeglyph(FILE* out, uint8_t code) {
    const uint8_t* rows = fontglyph(code);
    std::fprintf(out, "<path id=\"c%02x\" d=\"", code);
    for (int row = 0; row < 8; row++) {
        for (int column = 0; column < 8;) {
            if (!(rows[row] & (0x80 >> column))) {
                column++;
                continue;
            }
            int start = column;
            while (column < 8 && (rows[row] & (0x80 >> column))) {
                column++;
            }
            std::fprintf(out, "M%d %dh%dv1h-%dz", start, row, column - start, column - start);
        }
    }
    std::fputs("\"/>\n", out);
}

static void writeheader(FILE* out, const svgscreen& screen) {
    // The display is as wide as the screen has pixels; its height keeps each pixel's shape.
    long displayheight =
        (2L * screen.height * screen.pixelheight + screen.pixelwidth) / (2L * screen.pixelwidth);
    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"%d\" "
                 "height=\"%ld\" viewBox=\"0 0 %d %d\" preserveAspectRatio=\"none\" "
                 "shape-rendering=\"crispEdges\">\n",
                 screen.width, displayheight, screen.width, screen.height);
    std::set<uint8_t> codes;
    for (const svgcall& call : calls) {
        if (call.kind == kindcharacter) {
            codes.insert(call.code);
        }
    }
    if (!codes.empty()) {
        std::fputs("<defs>\n", out);
        for (uint8_t code : codes) {
            writeglyph(out, code);
        }
        std::fputs("</defs>\n", out);
    }
}

// The colour of a number as #RRGGBB.
static void writecolour(FILE* out, const svgscreen& screen, uint8_t color) {
    const uint8_t* rgb = screen.palette[color & 15];
    std::fprintf(out, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
}

// A run of calls of one kind and colour goes in one element: a group of lines, offset by
// half a pixel so that whole coordinates are pixel centres; one path of unit squares; a
// group of glyphs.
static void openrun(FILE* out, const svgscreen& screen, const svgcall& call) {
    switch (call.kind) {
        case kindline:
            std::fputs("<g stroke=\"", out);
            writecolour(out, screen, call.color);
            std::fputs("\" stroke-linecap=\"square\" transform=\"translate(0.5 0.5)\">\n", out);
            break;
        case kindpixel:
            std::fputs("<path fill=\"", out);
            writecolour(out, screen, call.color);
            std::fputs("\" d=\"", out);
            break;
        case kindcharacter:
            std::fputs("<g fill=\"", out);
            writecolour(out, screen, call.color);
            std::fputs("\">\n", out);
            break;
    }
}

static void closerun(FILE* out, svgkind kind) {
    std::fputs(kind == kindpixel ? "\"/>\n" : "</g>\n", out);
}

static void writecall(FILE* out, const svgcall& call) {
    switch (call.kind) {
        case kindline:
            // Renderers differ on the caps of a line of no length (rsvg draws none): its one
            // pixel is a stroke of unit length across it instead.
            if (call.x1 == call.x2 && call.y1 == call.y2) {
                std::fprintf(out,
                             "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" "
                             "stroke-linecap=\"butt\"/>\n",
                             call.x1 - 0.5, call.y1, call.x1 + 0.5, call.y1);
                break;
            }
            std::fprintf(out, "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", call.x1, call.y1,
                         call.x2, call.y2);
            break;
        case kindpixel:
            std::fprintf(out, "M%d %dh1v1h-1z", call.x1, call.y1);
            break;
        case kindcharacter:
            std::fprintf(out, "<use xlink:href=\"#c%02x\" x=\"%d\" y=\"%d\"/>\n", call.code,
                         call.x1, call.y1);
            break;
    }
}

bool writesvgpicture(FILE* out, const svgscreen& screen) {
    writeheader(out, screen);
    std::fprintf(out, "<rect width=\"%d\" height=\"%d\" fill=\"", screen.width, screen.height);
    writecolour(out, screen, 0);
    std::fputs("\"/>\n", out);
    for (size_t k = 0; k < calls.size(); k++) {
        const svgcall& call = calls[k];
        bool opens = k == 0 || calls[k - 1].kind != call.kind || calls[k - 1].color != call.color;
        if (opens) {
            openrun(out, screen, call);
        }
        writecall(out, call);
        bool closes = k + 1 == calls.size() || calls[k + 1].kind != call.kind ||
                      calls[k + 1].color != call.color;
        if (closes) {
            closerun(out, call.kind);
        }
    }
    std::fputs("</svg>\n", out);
    return std::ferror(out) == 0;
}
