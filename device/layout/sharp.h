#pragma once

#include <cstdint>
#include <vector>

#include "device/layout/layout.h"

// The colours of a sharp picture (see sharpscale): the picture drawn at a whole scale, each
// screen pixel a block of scale x scale, shrunk to the picture's size by averaging. Being
// at least as wide as a device pixel, a screen pixel shares each device pixel with at most
// one neighbour each way, so every device pixel blends at most 2 x 2 screen pixels. The
// window backends and the web page all draw their fractional scales from this one rule.

// One side of a sharp picture: device pixel p covers [p * blocked, (p + 1) * blocked) in
// units in which a screen pixel is scale * picturesize wide (blocked: the blocked
// picture's size).
struct sharpside {
    std::vector<int> first;        // the first screen pixel under each device pixel
    std::vector<uint32_t> weight;  // its share of the device pixel, of total
    uint32_t total = 1;
};

struct sharpsampler {
    sharpside across, down;
    int screenwidth = 0, screenheight = 0;
};

// The sampler of a picture of this size of a screen of this size drawn at the whole scale
// given (sharpscale's answer, at least 1).
sharpsampler makesharpsampler(int picturewidth, int pictureheight, int screenwidth,
                              int screenheight, int scale);

struct rgbcolour {
    uint8_t red, green, blue;
};

// The colour of device pixel (x, y) of the picture (from its top left corner) from the
// screen's colour numbers (width x height, rows top to bottom) and their 16 colours,
// rounded to the nearest.
rgbcolour sharpcolour(const sharpsampler& sampler, const uint8_t* pixels,
                      const uint8_t (*colours)[3], int x, int y);

// The colours of device row y, sharpcolour's for each device pixel across it (out holds the
// picture's width), worked out a row at a time: where the screen pixels under a device pixel
// are all of one colour, the average is that colour, which is had without the sums.
void sharprow(const sharpsampler& sampler, const uint8_t* pixels, const uint8_t (*colours)[3],
              int y, rgbcolour* out);
