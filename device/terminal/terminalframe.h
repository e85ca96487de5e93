#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/terminal/cells.h"

// The bytes that show a frame on a terminal. Pure: frames and what the terminal shows now
// in, bytes out; the terminal device writes them.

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

// What the terminal shows of the picture, so that a frame sends only the cells that
// changed. An invalid painter repaints everything (first frame, new size).
struct cellpainter {
    colordepth depth;
    bool cp437;  // characters as code-page-437 bytes (a console that is not UTF-8)
    int termcolumns;
    cellarea area;
    std::vector<reducedcell> shown;
    bool valid;
};

void startcellpainter(cellpainter* painter, colordepth depth, int termcolumns, cellarea area,
                      bool cp437 = false);
// Appends what brings the terminal from the painter's cells to these, inside one
// synchronized update, and remembers them as shown.
void paintcells(cellpainter* painter, const std::vector<reducedcell>& cells, std::string* out);

void appendutf8(uint32_t codepoint, std::string* out);

// Real pixels. kitty: the frame in the kitty graphics protocol (zlib-compressed RGB),
// scaled by the terminal onto the area; sixel: the frame scaled to imagewidth x
// imageheight pixels. Both inside one synchronized update.
void paintkitty(const uint8_t* pixels, int width, int height, cellarea area, bool clearfirst,
                std::string* out);
void paintsixel(const uint8_t* pixels, int width, int height, cellarea area, int imagewidth,
                int imageheight, bool clearfirst, std::string* out);

// The queries sent once at start: may the terminal show kitty images, then the primary
// device attributes, which every terminal answers, and last.
extern const char kittyquery[];
extern const char attributesquery[];
struct queryanswer {
    bool answered;  // the device attributes came back
    bool kitty;
    bool sixel;  // attribute 4 in the device attributes
};
queryanswer parsequeryanswer(const std::string& bytes);
