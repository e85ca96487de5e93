#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The screen's pixels reduced to the character cells of a terminal. Each cell is split into
// a small grid of dots (2 x 4 for braille, 2 x 3 sextants, 2 x 2 quadrants, 1 x 2 half
// blocks); a dot is lit when any pixel under it is not black, so a line one pixel wide
// never averages away (in half blocks and quadrants only when its pixels are half lit or
// it is the cell's best lit dot, so that the wireframe's openings show and every cell a
// line crosses stays lit), and the cell takes the colour, among those of its pixels, that is
// rarest in the whole frame: markers, numbers and axes drawn over the surface stay in their
// colour where the surface's colour is in most cells.

enum cellmode { cellhalf, cellquadrant, cellsextant, cellbraille };

// One row per cell mode, in the order of the enum: its name (as BEZIERVIEW_CELLS takes it),
// its dots across and down a cell, and the character showing a cell's lit dots (bit
// row * across + column), as a code point.
struct cellmoderow {
    cellmode mode;
    const char* name;
    int across, down;
    uint32_t (*glyph)(unsigned dots);
};
extern const cellmoderow cellmodes[4];

int cellmodewidth(cellmode mode);   // dots across a cell
int cellmodeheight(cellmode mode);  // dots down a cell
uint32_t cellglyph(cellmode mode, unsigned dots);
// "half", "quadrant", "sextant", "braille"; false for any other name.
bool cellmodeofname(const char* name, cellmode* mode);
// The cells a terminal shows when nothing names them: half blocks where only the PC's own
// characters can be counted on (the Linux console, a console in code page 437, the hardware
// terminals' names), else braille, which nearly every font has or borrows. Sextants are in
// few fonts; only terminals that draw them themselves (kitty, foot, WezTerm) show them.
cellmode defaultcellmode(const char* termname, bool cp437);

// Where the picture stands on the terminal: columns x rows cells from (left, top).
struct cellarea {
    int left, top, columns, rows;
};

// The largest area of whole cells that shows a picture of the given display aspect
// (width / height, 4:3 for every adapter mode) on a terminal of termcolumns x termrows
// cells of cellwidth x cellheight pixels, centred.
cellarea fitcellarea(int termcolumns, int termrows, int cellwidth, int cellheight, int aspectwidth,
                     int aspectheight);

// A text drawn on the screen, shown as real characters over the reduced picture.
struct screentext {
    int16_t x, y;  // top-left pixel of its first 8 x 8 character
    int16_t color;
    std::string text;
};

struct reducedcell {
    uint32_t glyph;  // code point; ' ' for a cell with nothing lit
    uint8_t color;   // colour number of the glyph, 0 when nothing is lit
    bool operator==(const reducedcell& other) const {
        return glyph == other.glyph && color == other.color;
    }
    bool operator!=(const reducedcell& other) const { return !(*this == other); }
};

// What the last frame was reduced to, so that a frame reduces again only the rows of cells
// whose pixels changed.
struct cellreducer {
    std::vector<uint8_t> picture, before;  // the frame's pixels, the texts' left out
    std::vector<reducedcell> cells;        // the picture's cells, without the texts
    std::vector<int> dotcolumn;            // the column of dots over each column of pixels
    std::vector<uint16_t> dotcolors;       // the colours under each dot of a row of cells
    std::vector<int> dotcounts;            // lit pixels under each dot of a row of cells
    std::vector<int> dotwidths;            // the columns of pixels under each column of dots
    int dotheights[4] = {0};               // the rows of pixels under each row of dots
    std::vector<uint16_t> cellcolors;      // the colours lit in each cell, as a set of bits
    std::vector<uint32_t> rowcounts;       // lit pixels of each colour in each row of cells
    std::vector<bool> reduced;             // the rows reduced again for this frame
    int width = 0, height = 0, columns = 0, rows = 0;
    cellmode mode = cellbraille;
    uint8_t rank[16] = {0};
    bool valid = false;
};

// Reduces width x height pixels (colour numbers) to the area's columns x rows cells, and
// gives whole rows of termcolumns cells with the picture at the area's left. The pixels of
// the texts' characters are left out of the picture, and each character takes the cell at
// its scaled place, one cell after another; a text that would pass the terminal's right
// edge moves left to end there.
void reduceterminal(cellreducer* reducer, const uint8_t* pixels, int width, int height,
                    cellmode mode, cellarea area, int termcolumns,
                    const std::vector<screentext>& texts, std::vector<reducedcell>* cells);
// The same for a terminal as wide as the picture, without a last frame.
void reducecells(const uint8_t* pixels, int width, int height, cellmode mode, int columns, int rows,
                 const std::vector<screentext>& texts, std::vector<reducedcell>* cells);

// The code point a character of the screen font shows: its code-page-437 character.
uint32_t textglyph(uint8_t code);
