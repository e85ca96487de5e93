// The scaler: the screen's pixels into the window's 32-bit surface, at a whole scale every
// window pixel a copy of one screen pixel (repeated, never blended), at a fractional scale
// sharp (each screen pixel the same size, its edges blended over one window pixel); and
// the damage strips that tell which parts of a new frame differ from the one on show.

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

pictureplace windowpictureplace(int windowwidth, int windowheight, int16_t width, int16_t height) {
    return fillingplace(windowwidth, windowheight, displayshape(width, height));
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

// The first window row (or column) that shows the screen row (or column) given, or a later
// one, in a picture of the size given.
static int windowlineof(int screenline, int picturesize, int screensize) {
    return static_cast<int>((static_cast<int64_t>(screenline) * picturesize + screensize - 1) /
                            screensize);
}

// The window pixels that show a screen area: with a fractional horizontal scale, whole rows,
// and the rows that a sharp picture blends with the area's first and last rows.
SDL_Rect windowrect(const screenimage& screen, const screenarea& area, const pictureplace& place) {
    int top = windowlineof(area.top, place.height, screen.height);
    int bottom = windowlineof(area.bottom, place.height, screen.height);
    int left = 0;
    int right = place.width;
    if (place.width % screen.width == 0) {
        left = windowlineof(area.left, place.width, screen.width);
        right = windowlineof(area.right, place.width, screen.width);
    } else {
        top = std::max(top - 1, 0);
        bottom = std::min(bottom + 1, place.height);
    }
    return SDL_Rect{place.x + left, place.y + top, right - left, bottom - top};
}

static void drawsharp(SDL_Surface* target, const screenimage& screen, const pictureplace& place,
                      const SDL_Rect& rect, int scale) {
    sharpsampler sampler =
        makesharpsampler(place.width, place.height, screen.width, screen.height, scale);
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        uint32_t* row = surfacerow(target, y) + place.x;
        for (int x = 0; x < place.width; ++x) {
            rgbcolour colour = sharpcolour(sampler, screen.pixels, vgapalette, x, y - place.y);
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

// The smallest rectangle within rows top to bottom - 1 that holds every pixel in which two
// frames differ (empty when none).
static screenarea changedarea(const screenimage& screen, const uint8_t* before,
                              const uint8_t* after, int top, int bottom) {
    size_t width = static_cast<size_t>(screen.width);
    screenarea area = {screen.width, bottom, 0, top};
    for (int y = top; y < bottom; ++y) {
        const uint8_t* oldrow = before + y * width;
        const uint8_t* newrow = after + y * width;
        if (std::memcmp(oldrow, newrow, width) == 0) {
            continue;
        }
        int left = 0;
        while (oldrow[left] == newrow[left]) {
            ++left;
        }
        int right = screen.width;
        while (oldrow[right - 1] == newrow[right - 1]) {
            --right;
        }
        area.left = std::min(area.left, left);
        area.right = std::max(area.right, right);
        area.top = std::min(area.top, y);
        area.bottom = y + 1;
    }
    return area;
}

// The changes are looked for strip by strip: a wireframe crosses the screen aslant, so the
// strips' rectangles together are much smaller than one rectangle around all of it.
const int stripheight = 16;

std::vector<screenarea> changedareas(const screenimage& screen, const uint8_t* after) {
    const uint8_t* before = screen.pixels;
    std::vector<screenarea> areas;
    for (int top = 0; top < screen.height; top += stripheight) {
        int bottom = std::min(top + stripheight, static_cast<int>(screen.height));
        screenarea area = changedarea(screen, before, after, top, bottom);
        if (area.top < area.bottom) {
            areas.push_back(area);
        }
    }
    return areas;
}
