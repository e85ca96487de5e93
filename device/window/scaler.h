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
// Where the SDL window shows the screen: the picture at the largest whole scale where that
// fills most of the window, else the largest that fits, drawn sharp (see drawpicture).
pictureplace windowpictureplace(int windowwidth, int windowheight, int16_t width, int16_t height);
// Whether a picture of a fractional scale is drawn sharp (the default) or with each window
// pixel the nearest screen pixel's copy.
void keepnearestneighbour(bool nearest);
// The window pixels that show a screen area: with a fractional horizontal scale, whole rows.
SDL_Rect windowrect(const screenimage& screen, const screenarea& area, const pictureplace& place);
// Draws a screen area into a 32-bit surface: at a whole horizontal scale every window pixel
// is a copy of one screen pixel; at a fractional one, as the next whole scale above would
// draw it shrunk smoothly to the size (the layout's sharpscale).
void drawpicture(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                 const screenarea& area);
// The black around the picture.
void drawborders(SDL_Surface* target, const pictureplace& place);
// The strips in which the frame after differs from the frame on show (empty when none).
std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after);
