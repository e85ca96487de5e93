#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "device/contract/windowplace.h"
#include "device/layout/damage.h"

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
