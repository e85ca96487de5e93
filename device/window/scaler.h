#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "device/contract/windowplace.h"

// A rectangle of the screen: columns left to right - 1, rows top to
// bottom - 1.
struct screenarea {
    int left, top, right, bottom;
};
// The frame on show: width x height colour numbers, rows top to bottom.
struct screenimage {
    const uint8_t* pixels;
    int16_t width, height;
};
// The window pixels that show a screen area: with a fractional horizontal scale, whole rows.
SDL_Rect windowrect(const screenimage& screen, const screenarea& area, const pictureplace& place);
// Draws a screen area into a 32-bit surface.
void drawpicture(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                 const screenarea& area);
// The black around the picture.
void drawborders(SDL_Surface* target, const pictureplace& place);
// The strips in which the frame after differs from the frame on show (empty when none).
std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after);
