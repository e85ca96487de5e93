#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/layout/layout.h"
#include "device/layout/sharp.h"

namespace {

const screenshape vga = {640, 480, 4, 3};
const screenshape ega = {640, 350, 4, 3};

struct placecase {
    const char* what;
    int areawidth, areaheight;
    const screenshape* shape;
    pictureplace expected;
};

void expectplace(const pictureplace& got, const placecase& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.areawidth) + " x " +
                 std::to_string(c.areaheight));
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
}

}  // namespace

// The page's rule: a whole scale while it is at least four fifths as wide as the largest
// picture that fits, else that largest picture; the EGA's whole rows only at a whole scale.
TEST(layout, FillingTakesTheWholeScaleOnlyWhenItFillsMostOfTheArea) {
    const placecase cases[] = {
        {"a phone upright at 3 device pixels per CSS pixel", 1170, 1300, &vga, {0, 211, 1170, 877}},
        {"a tablet on its side: 2x is 82 % of the width", 1560, 1170, &vga, {140, 105, 1280, 960}},
        {"desktop, 1x is too small", 1000, 700, &vga, {33, 0, 933, 699}},
        {"desktop, 1x is 87 % of the width", 736, 552, &vga, {48, 36, 640, 480}},
        {"exactly four fifths", 800, 600, &vga, {80, 60, 640, 480}},
        {"just under four fifths", 801, 601, &vga, {0, 0, 801, 600}},
        {"2x EGA: 3 rows per screen row would not fit", 1300, 1000, &ega, {10, 20, 1280, 960}},
        {"3x EGA, 4 rows per screen row", 2000, 1440, &ega, {40, 20, 1920, 1400}},
        {"fitted EGA keeps the exact shape", 1100, 900, &ega, {0, 37, 1100, 825}},
        {"an empty area", 0, 0, &vga, {0, 0, 1, 1}},
    };
    for (const placecase& c : cases) {
        expectplace(fillingplace(c.areawidth, c.areaheight, *c.shape), c);
    }
}

// The window's rule: any whole scale of at least 1, else the largest picture that fits.
TEST(layout, WholeScaleKeepsAWholeScaleWhateverItLeavesEmpty) {
    const placecase cases[] = {
        {"1x in a large area", 1270, 950, &vga, {315, 235, 640, 480}},
        {"2x", 1300, 1000, &vga, {10, 20, 1280, 960}},
        {"smaller than 1x", 320, 300, &vga, {0, 30, 320, 240}},
        {"wider than the shape", 1000, 300, &vga, {300, 0, 400, 300}},
    };
    for (const placecase& c : cases) {
        expectplace(wholescaleplace(c.areawidth, c.areaheight, *c.shape), c);
    }
    EXPECT_EQ(wholescale(1279, 2000, vga), 1);
    EXPECT_EQ(wholescale(1280, 959, vga), 1);
    EXPECT_EQ(wholescale(1280, 960, vga), 2);
    EXPECT_EQ(wholescale(639, 2000, vga), 0);
}

// A picture of a fractional scale is drawn at the whole scale above it, then shrunk; one at a
// whole scale (and one smaller than the screen) is a copy.
TEST(layout, SharpScaleIsTheWholeScaleAboveAFractionalOne) {
    const struct {
        pictureplace place;
        const screenshape* shape;
        int expected;
    } cases[] = {
        {{0, 0, 1280, 960}, &vga, 0},  {{0, 0, 1200, 900}, &vga, 2}, {{0, 0, 970, 727}, &vga, 2},
        {{0, 0, 2146, 1609}, &vga, 4}, {{0, 0, 1280, 960}, &ega, 0}, {{0, 0, 1100, 825}, &ega, 2},
        {{0, 0, 320, 240}, &vga, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sharpscale(c.place, *c.shape), c.expected) << c.place.width;
    }
}

// A row at a time, the sharp picture is sharpcolour's at every device pixel: over rows of one
// colour all across and one-colour blocks, where the short ways are taken, over noise, where
// every pixel is blended, and at the last screen row and column. The colours are apart in every
// channel, so a wrong share shows.
TEST(layout, SharpRowIsSharpColourAtEveryDevicePixel) {
    uint8_t colours[16][3];
    for (int n = 0; n < 16; ++n) {
        colours[n][0] = static_cast<uint8_t>(n * 17);
        colours[n][1] = static_cast<uint8_t>(255 - n * 13);
        colours[n][2] = static_cast<uint8_t>((n * 101) % 256);
    }
    const struct {
        int picturewidth, pictureheight, screenwidth, screenheight;
    } cases[] = {{970, 727, 640, 480},
                 {1170, 877, 640, 480},
                 {1100, 825, 640, 350},
                 {1500, 1125, 640, 200},
                 {2146, 1609, 640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.picturewidth) + " x " + std::to_string(c.pictureheight));
        std::vector<uint8_t> pixels(static_cast<size_t>(c.screenwidth) * c.screenheight);
        uint32_t noise = 12345;
        for (int y = 0; y < c.screenheight; ++y) {
            for (int x = 0; x < c.screenwidth; ++x) {
                noise = noise * 1103515245u + 12345u;
                bool block = x < c.screenwidth / 2;
                int number = block ? (x / 7 + y / 5) % 16 : static_cast<int>(noise >> 16) % 16;
                // Rows of one colour all across, over a row of another colour.
                number = y % 11 < 3 ? 3 : y % 11 == 3 ? 5 : number;
                pixels[static_cast<size_t>(y) * c.screenwidth + x] = static_cast<uint8_t>(number);
            }
        }
        int scale = sharpscale({0, 0, c.picturewidth, c.pictureheight},
                               {c.screenwidth, c.screenheight, 4, 3});
        ASSERT_GT(scale, 0);
        sharpsampler sampler =
            makesharpsampler(c.picturewidth, c.pictureheight, c.screenwidth, c.screenheight, scale);
        std::vector<rgbcolour> row(static_cast<size_t>(c.picturewidth));
        int differing = 0;
        for (int y = 0; y < c.pictureheight; ++y) {
            sharprow(sampler, pixels.data(), colours, y, row.data());
            for (int x = 0; x < c.picturewidth; ++x) {
                rgbcolour one = sharpcolour(sampler, pixels.data(), colours, x, y);
                bool same =
                    one.red == row[x].red && one.green == row[x].green && one.blue == row[x].blue;
                differing += same ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}
