/*
 * Averages screen pixels into device pixels for pictures at fractional scales. makesharpsampler
 * works out once, for each side, which screen pixel a device pixel starts in and how much of it
 * that one covers; sharpcolour blends up to four screen pixels by those weights. sharprow gives
 * the same colours a row at a time and falls back on sharpcolour only where the pixels differ.
 */
#include "device/layout/sharp.h"

#include <algorithm>

static sharpside sharpsideof(int picturesize, int screensize, int scale) {
    sharpside side;
    // Whole numbers keep the shares exact. For 4 screen pixels on 6 device pixels at scale 2, a
    // device pixel is 8 units wide and a screen pixel 12: device pixel 0 lies wholly in screen
    // pixel 0 (weight 8), pixel 1 covers units 8 to 16 and so has weight 4 of 8, the rest going to
    // screen pixel 1.
    int64_t blocked = int64_t(scale) * screensize;
    int64_t pixelwidth = int64_t(scale) * picturesize;
    side.total = static_cast<uint32_t>(blocked);
    for (int p = 0; p < picturesize; ++p) {
        int64_t start = p * blocked;
        int64_t first = start / pixelwidth;
        int64_t firstend = std::min((first + 1) * pixelwidth, start + blocked);
        side.first.push_back(static_cast<int>(first));
        side.weight.push_back(static_cast<uint32_t>(firstend - start));
    }
    return side;
}

sharpsampler makesharpsampler(int picturewidth, int pictureheight, int screenwidth,
                              int screenheight, int scale) {
    return {sharpsideof(picturewidth, screenwidth, scale),
            sharpsideof(pictureheight, screenheight, scale), screenwidth, screenheight};
}

rgbcolour sharpcolour(const sharpsampler& sampler, const uint8_t* pixels,
                      const uint8_t (*colours)[3], int x, int y) {
    const sharpside& across = sampler.across;
    const sharpside& down = sampler.down;
    uint64_t sums[3] = {0, 0, 0};
    for (int row = 0; row < 2; ++row) {
        uint64_t rowweight = row == 0 ? down.weight[y] : down.total - down.weight[y];
        // At the last row or column there is no neighbour; its weight is then zero, and the clamp
        // keeps the index inside the screen all the same.
        int sourcey = std::min(down.first[y] + row, sampler.screenheight - 1);
        for (int column = 0; column < 2 && rowweight != 0; ++column) {
            uint64_t weight =
                rowweight * (column == 0 ? across.weight[x] : across.total - across.weight[x]);
            int sourcex = std::min(across.first[x] + column, sampler.screenwidth - 1);
            const uint8_t* rgb =
                colours[pixels[static_cast<size_t>(sourcey) * sampler.screenwidth + sourcex] & 15];
            for (int channel = 0; channel < 3; ++channel) {
                sums[channel] += weight * rgb[channel];
            }
        }
    }
    // The weights of the blended pixels add up to this product; adding half of it before dividing
    // rounds to the nearest.
    uint64_t total = uint64_t(across.total) * down.total;
    auto channel = [&](int c) { return static_cast<uint8_t>((sums[c] + total / 2) / total); };
    return {channel(0), channel(1), channel(2)};
}

// Whether a screen row is of colour number all across.
static bool onecolour(const uint8_t* row, int width, int number) {
    for (int x = 0; x < width; ++x) {
        if ((row[x] & 15) != number) {
            return false;
        }
    }
    return true;
}

void sharprow(const sharpsampler& sampler, const uint8_t* pixels, const uint8_t (*colours)[3],
              int y, rgbcolour* out) {
    const sharpside& down = sampler.down;
    int width = sampler.screenwidth;
    const uint8_t* top = pixels + static_cast<size_t>(down.first[y]) * width;
    // With one row under the device row, bottom is top itself, so nothing past the last screen row
    // is read and the comparisons below need no special case.
    bool onerow = down.weight[y] == down.total || down.first[y] + 1 >= sampler.screenheight;
    const uint8_t* bottom = onerow ? top : top + width;
    int picturewidth = static_cast<int>(sampler.across.first.size());
    // Most rows of a frame are the background's all across.
    int background = top[0] & 15;
    if (onecolour(top, width, background) && (onerow || onecolour(bottom, width, background))) {
        const uint8_t* rgb = colours[background];
        std::fill(out, out + picturewidth, rgbcolour{rgb[0], rgb[1], rgb[2]});
        return;
    }
    // Held here, since the stores through out might otherwise be taken to change them.
    const int* first = sampler.across.first.data();
    const uint32_t* weight = sampler.across.weight.data();
    uint32_t total = sampler.across.total;
    for (int x = 0; x < picturewidth; ++x) {
        int left = first[x];
        // A device pixel that lies wholly in one screen pixel must not look at the neighbour,
        // whose different colour has no share in it.
        int right = weight[x] == total || left + 1 >= width ? left : left + 1;
        int number = top[left] & 15;
        if ((top[right] & 15) == number && (bottom[left] & 15) == number &&
            (bottom[right] & 15) == number) {
            out[x] = {colours[number][0], colours[number][1], colours[number][2]};
        } else {
            out[x] = sharpcolour(sampler, pixels, colours, x, y);
        }
    }
}
