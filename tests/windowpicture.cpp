// The picture a desktop window of a given client size shows of a frame, worked out from the
// layout room's rules alone, for the window tests to hold a screenshot against:
//   windowpicture FRAME.png WIDTH HEIGHT sharp|nearest >picture.ppm
// The frame PNG's screen is placed where a window puts it (windowpictureplace), black around
// it; between whole scales each device pixel is the sharp sampler's colour (sharp) or the
// screen pixel under it (nearest, and every whole scale), as a binary PPM on standard output.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/contract/palette.h"
#include "device/contract/windowplace.h"
#include "device/layout/sharp.h"
#include "device/png/png.h"

namespace {

struct frame {
    std::vector<uint8_t> pixels;
    int16_t width = 0, height = 0;
};

rgbcolour nearestcolour(const frame& screen, const pictureplace& place, int x, int y) {
    int sourcex = screenpixelof(x, 0, place.width, screen.width);
    int sourcey = screenpixelof(y, 0, place.height, screen.height);
    const uint8_t* rgb = vgapalette[screen.pixels[size_t(sourcey) * screen.width + sourcex] & 15];
    return {rgb[0], rgb[1], rgb[2]};
}

std::vector<uint8_t> clientpicture(const frame& screen, int width, int height, bool sharp) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3, 0);
    pictureplace place = windowpictureplace(width, height, screen.width, screen.height);
    int scale = sharp ? sharpscale(place, displayshape(screen.width, screen.height)) : 0;
    sharpsampler sampler;
    if (scale > 0) {
        sampler = makesharpsampler(place.width, place.height, screen.width, screen.height, scale);
    }
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            rgbcolour colour = scale > 0
                                   ? sharpcolour(sampler, screen.pixels.data(), vgapalette, x, y)
                                   : nearestcolour(screen, place, x, y);
            uint8_t* out = &rgb[(size_t(place.y + y) * width + place.x + x) * 3];
            out[0] = colour.red;
            out[1] = colour.green;
            out[2] = colour.blue;
        }
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[4], "sharp") != 0 && std::strcmp(argv[4], "nearest") != 0)) {
        std::fprintf(stderr, "usage: windowpicture FRAME.png WIDTH HEIGHT sharp|nearest\n");
        return 2;
    }
    frame screen;
    std::string error;
    if (readscreenpng(argv[1], &screen.pixels, &screen.width, &screen.height, &error) != 1) {
        std::fprintf(stderr, "windowpicture: %s\n", error.c_str());
        return 1;
    }
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "windowpicture: no client of %s x %s\n", argv[2], argv[3]);
        return 2;
    }
    std::vector<uint8_t> rgb = clientpicture(screen, width, height, argv[4][0] == 's');
    std::printf("P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
