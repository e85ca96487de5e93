#pragma once

#include <cstdint>
#include <cstdio>

// The picture on the screen as SVG: the drawing calls since the screen was last cleared,
// kept in the order they were made and written as the vectors they are, so that the picture
// prints sharp at any size. A line is a line between the centres of its end pixels, one
// pixel wide with square ends; a single pixel a unit square; a character the pixels of its
// glyph in the screen font. The viewBox holds the screen's pixels and the picture's size is
// the display's, so the EGA's tall pixels keep their shape.

struct svgscreen {
    int16_t width, height;            // in pixels
    int16_t pixelwidth, pixelheight;  // one pixel's width to its height on the display
    const uint8_t (*palette)[3];      // the 16 colours, red, green and blue
};

// The screen cleared: what was kept is forgotten.
void clearsvgpicture();
// Colours are numbers 0 to 15. A character is one 8 x 8 cell of the font, its top left
// pixel at (x, y).
void addsvgline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void addsvgpixel(int16_t x, int16_t y, uint8_t color);
void addsvgcharacter(int16_t x, int16_t y, uint8_t code, uint8_t color);
// The picture kept so far, as a whole SVG file; false when a write failed (errno says why).
bool writesvgpicture(FILE* file, const svgscreen& screen);
