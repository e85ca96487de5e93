#pragma once

#include <cstdint>
#include <vector>

#include "device/layout/layout.h"

// What a new frame changes, and which device pixels of a picture show the change: what both
// desktop windows draw again of a frame and send to the display.

// A rectangle of the screen: columns left to right - 1, rows top to bottom - 1.
struct screenarea {
    int left, top, right, bottom;
};

// The frame on show: width x height colour numbers, rows top to bottom.
struct screenimage {
    const uint8_t* pixels;
    int16_t width, height;
};

// The strips in which the frame after differs from the frame on show (empty when none).
std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after);

// The device pixels of a picture at place (in the area's pixels, as place is) that show a
// screen area: at a fractional horizontal scale whole rows, and the rows that a sharp picture
// blends with the area's first and last rows.
pictureplace damagedpart(const screenimage& screen, const screenarea& area,
                         const pictureplace& place);
