#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "device/contract/palette.h"
#include "device/device.h"
#include "device/graphics.h"
#include "draw/draw.h"
#include "surface/surface.h"

// Draws the viewer's start wireframe on the headless screen and writes it, reduced to a
// square, as the program's icon: icongen FOLDER SIZE... writes FOLDER/bezierview-SIZE.png for
// each size, and FOLDER/windowicon.h, the icon of windowiconsize pixels as RGBA bytes for the
// window to show. The icon is drawn by the program's own code, so it shows the patch exactly
// as the viewer starts with it: its blue lines on a light tile with round corners, which
// stands out on dark and light panels alike, down to 16 pixels.

namespace {

struct screenpicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> lit;  // 1 where the wireframe has a pixel
    int16_t colour = 1;
};

struct box {
    double left, top, side;
};

bool drawstartwireframe(screenpicture* picture) {
    devicesettings settings;
    settings.device = "headless";
    settings.program = "icongen";
    if (startdevice(settings) != -1) {
        return false;
    }
    setdrawingparameters();
    if (opengraphics() == 0) {
        stopdevice();
        return false;
    }
    setstartstate();
    picture->colour = surfacecolor();
    setcolor(picture->colour);
    meshsurface(surfx, surfy, surfz, 0, 1, 0, 1);
    picture->width = getmaxx() + 1;
    picture->height = getmaxy() + 1;
    picture->lit.assign(static_cast<size_t>(picture->width) * picture->height, 0);
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            bool on = getpixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != 0;
            picture->lit[static_cast<size_t>(y) * picture->width + x] = on ? 1 : 0;
        }
    }
    closegraph();
    stopdevice();
    return true;
}

// The smallest square around every lit pixel, with a small margin, centred on them.
box squarearound(const screenpicture& picture) {
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.lit[static_cast<size_t>(y) * picture.width + x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    double width = right - left + 1;
    double height = bottom - top + 1;
    double side = std::max(width, height) * 1.2;  // room for the tile's round corners
    return {left + width / 2 - side / 2, top + height / 2 - side / 2, side};
}

double overlap(double low, double high, int pixel) {
    return std::max(0.0, std::min(high, pixel + 1.0) - std::max(low, static_cast<double>(pixel)));
}

// The share of one icon pixel's area that the wireframe covers (exact box filter).
double coverage(const screenpicture& picture, const box& area, int size, int column, int row) {
    double step = area.side / size;
    double x0 = area.left + column * step, x1 = x0 + step;
    double y0 = area.top + row * step, y1 = y0 + step;
    double sum = 0;
    for (int y = static_cast<int>(std::floor(y0)); y < std::ceil(y1); ++y) {
        if (y < 0 || y >= picture.height) {
            continue;
        }
        double wy = overlap(y0, y1, y);
        for (int x = static_cast<int>(std::floor(x0)); x < std::ceil(x1); ++x) {
            if (x >= 0 && x < picture.width &&
                picture.lit[static_cast<size_t>(y) * picture.width + x]) {
                sum += wy * overlap(x0, x1, x);
            }
        }
    }
    return sum / (step * step);
}

// Thin lines cover little of a small icon's pixels; the coverage is stretched so that the
// densest tenth of the lit pixels shows the wireframe's full colour.
std::vector<double> intensities(const screenpicture& picture, int size) {
    box area = squarearound(picture);
    std::vector<double> values(static_cast<size_t>(size) * size);
    std::vector<double> nonzero;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            double c = coverage(picture, area, size, column, row);
            values[static_cast<size_t>(row) * size + column] = c;
            if (c > 0) {
                nonzero.push_back(c);
            }
        }
    }
    if (nonzero.empty()) {
        return values;
    }
    std::sort(nonzero.begin(), nonzero.end());
    double full = nonzero[nonzero.size() * 9 / 10];
    for (double& value : values) {
        value = std::min(1.0, value / full);
    }
    return values;
}

bool writepng(const std::string& path, int size, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < size; ++row) {
        png_write_row(png, &rgba[static_cast<size_t>(row) * size * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// How much of a pixel lies inside the tile: a square with corners rounded to a fifth of its
// side, the edge smoothed over one pixel.
double tilecover(int size, int column, int row) {
    double radius = size * 0.2;
    double x = column + 0.5, y = row + 0.5;
    double cx = std::clamp(x, radius, size - radius);
    double cy = std::clamp(y, radius, size - radius);
    double outside = std::hypot(x - cx, y - cy) - radius;
    return std::clamp(0.5 - outside, 0.0, 1.0);
}

const uint8_t tilecolour[3] = {0xF2, 0xF2, 0xEC};

// The wireframe's colour over the tile, as much as it covers each pixel.
std::vector<uint8_t> iconpixels(const screenpicture& picture, int size) {
    std::vector<double> values = intensities(picture, size);
    std::vector<uint8_t> rgba(values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i) {
        int column = static_cast<int>(i % size), row = static_cast<int>(i / size);
        for (int channel = 0; channel < 3; ++channel) {
            double line = vgapalette[picture.colour & 15][channel];
            rgba[i * 4 + channel] = static_cast<uint8_t>(
                std::lround(values[i] * line + (1 - values[i]) * tilecolour[channel]));
        }
        rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(255 * tilecover(size, column, row)));
    }
    return rgba;
}

const int windowiconsize = 48;

bool writeheader(const std::string& path, const std::vector<uint8_t>& rgba) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file,
                 "// Made by tools/icongen: the program's icon, %d x %d RGBA bytes.\n"
                 "#pragma once\n"
                 "static const int windowiconsize = %d;\n"
                 "static const unsigned char windowiconpixels[%zu] = {",
                 windowiconsize, windowiconsize, windowiconsize, rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        std::fprintf(file, "%s%u,", i % 16 == 0 ? "\n    " : " ", rgba[i]);
    }
    std::fprintf(file, "\n};\n");
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: icongen FOLDER SIZE...\n");
        return 2;
    }
    screenpicture picture;
    if (!drawstartwireframe(&picture)) {
        std::fprintf(stderr, "icongen: cannot draw on the headless device\n");
        return 1;
    }
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "icongen: bad size '%s'\n", argv[k]);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/bezierview-" + std::to_string(size) + ".png";
        if (!writepng(path, size, iconpixels(picture, size))) {
            std::fprintf(stderr, "icongen: cannot write the %d-pixel icon to %s\n", size, argv[1]);
            return 1;
        }
    }
    std::string header = std::string(argv[1]) + "/windowicon.h";
    if (!writeheader(header, iconpixels(picture, windowiconsize))) {
        std::fprintf(stderr, "icongen: cannot write %s\n", header.c_str());
        return 1;
    }
    return 0;
}
