#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The screen's pixels reduced to the character cells of a terminal. Each cell is split into
// a small grid of dots (2 x 4 for braille, 2 x 3 sextants, 2 x 2 quadrants, 1 x 2 half
// blocks); a dot is lit when any pixel under it is not black, so a line one pixel wide
// never averages away, and the cell takes the colour most of its non-black pixels have.

enum cellmode { cellhalf, cellquadrant, cellsextant, cellbraille };

int cellmodewidth(cellmode mode);   // dots across a cell
int cellmodeheight(cellmode mode);  // dots down a cell
// The character showing the lit dots of a cell (bit row * width + column), as a code point.
uint32_t cellglyph(cellmode mode, unsigned dots);
// "half", "quadrant", "sextant", "braille"; false for any other name.
bool cellmodeofname(const char* name, cellmode* mode);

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

// Reduces width x height pixels (colour numbers) to columns x rows cells, row by row.
// The pixels of the texts' characters are left out of the picture, and each character
// takes the cell at its scaled place, one cell after another, those past the right edge
// cut off.
void reducecells(const uint8_t* pixels, int width, int height, cellmode mode, int columns, int rows,
                 const std::vector<screentext>& texts, std::vector<reducedcell>* cells);

// The code point a character of the screen font shows: its code-page-437 character.
uint32_t textglyph(uint8_t code);
