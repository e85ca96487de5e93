// The scaler: the screen's pixels into the window's 32-bit surface, at a whole scale every
// window pixel a copy of one screen pixel (repeated, never blended), at a fractional scale
// sharp (each screen pixel the same size, its edges blended over one window pixel).

#include "device/window/scaler.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/contract/palette.h"
#include "device/contract/windowplace.h"
#include "device/layout/sharp.h"

static bool nearestonly = false;

void keepnearestneighbour(bool nearest) {
    nearestonly = nearest;
}

static uint32_t* surfacerow(SDL_Surface* target, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                       static_cast<size_t>(y) * target->pitch);
}

static void fillrow(uint32_t* row, int count, uint32_t colour) {
    for (int i = 0; i < count; ++i) {
        row[i] = colour;
    }
}

static inline void repeatpixelsby(int factor, const uint8_t* screenrow, const uint32_t* colours,
                                  uint32_t* out, int left, int right) {
    out += left * factor;
    for (int x = left; x < right; ++x) {
        uint32_t colour = colours[screenrow[x] & 15];
        for (int k = 0; k < factor; ++k) {
            out[k] = colour;
        }
        out += factor;
    }
}

// The usual scales as constants, so that the inlined copy loop is unrolled for each.
template <int factor>
static void repeatpixels(const uint8_t* screenrow, const uint32_t* colours, uint32_t* out, int left,
                         int right) {
    repeatpixelsby(factor, screenrow, colours, out, left, right);
}

// The columns left to right - 1 of one screen row, into a window row of the picture's
// width: a whole number of window pixels per screen pixel where the scale is whole (the
// usual scales unrolled), else the nearest screen pixel for each window pixel, whole rows.
static void scalerow(int16_t screenwidth, const uint8_t* screenrow, const uint32_t* colours,
                     uint32_t* out, int width, int left, int right) {
    int factor = width % screenwidth == 0 ? width / screenwidth : 0;
    switch (factor) {
        case 1:
            return repeatpixels<1>(screenrow, colours, out, left, right);
        case 2:
            return repeatpixels<2>(screenrow, colours, out, left, right);
        case 3:
            return repeatpixels<3>(screenrow, colours, out, left, right);
        case 4:
            return repeatpixels<4>(screenrow, colours, out, left, right);
        default:
            break;
    }
    if (factor > 4) {
        return repeatpixelsby(factor, screenrow, colours, out, left, right);
    }
    for (int x = 0; x < width; ++x) {
        out[x] = colours[screenrow[static_cast<int64_t>(x) * screenwidth / width] & 15];
    }
}

// The window pixels that show a screen area, by the layout's rule of what a frame's change
// draws again.
SDL_Rect windowrect(const screenimage& screen, const screenarea& area, const pictureplace& place) {
    pictureplace part = damagedpart(screen, area, place);
    return SDL_Rect{part.x, part.y, part.width, part.height};
}

static void drawsharp(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                      const SDL_Rect& rect, int scale) {
    sharpsampler sampler =
        makesharpsampler(place.width, place.height, screen.width, screen.height, scale);
    std::vector<rgbcolour> colours(static_cast<size_t>(place.width));
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        uint32_t* row = surfacerow(target, y) + place.x;
        sharprow(sampler, screen.pixels, vgapalette, y - place.y, colours.data());
        for (int x = 0; x < place.width; ++x) {
            const rgbcolour& colour = colours[static_cast<size_t>(x)];
            row[x] = SDL_MapRGB(target->format, colour.red, colour.green, colour.blue);
        }
    }
}

// Draws a screen area into a 32-bit surface. Each screen row is scaled once; the window
// rows that show the same screen row copy it.
void drawpicture(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                 const screenarea& area) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] =
            SDL_MapRGB(target->format, vgapalette[i][0], vgapalette[i][1], vgapalette[i][2]);
    }
    SDL_Rect rect = windowrect(screen, area, place);
    int scale = sharpscale(place, displayshape(screen.width, screen.height));
    if (scale > 0 && !nearestonly) {
        return drawsharp(target, screen, place, rect, scale);
    }
    int previoussource = -1;
    uint32_t* previousrow = nullptr;
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        uint32_t* row = surfacerow(target, y) + place.x;
        int source =
            static_cast<int>(static_cast<int64_t>(y - place.y) * screen.height / place.height);
        if (source == previoussource) {
            std::memcpy(row + (rect.x - place.x), previousrow + (rect.x - place.x),
                        static_cast<size_t>(rect.w) * 4);
            continue;
        }
        scalerow(screen.width, screen.pixels + static_cast<size_t>(source) * screen.width, colours,
                 row, place.width, area.left, area.right);
        previoussource = source;
        previousrow = row;
    }
}

void drawborders(SDL_Surface* target, const pictureplace& place) {
    uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    for (int y = 0; y < target->h; ++y) {
        uint32_t* row = surfacerow(target, y);
        if (y < place.y || y >= place.y + place.height) {
            fillrow(row, target->w, black);
        } else {
            fillrow(row, place.x, black);
            fillrow(row + place.x + place.width, target->w - place.x - place.width, black);
        }
    }
}
