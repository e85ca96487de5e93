// Frames as real pixels in sixel graphics: scaled to the picture's pixels, sixteen colour
// registers, run-length coded bands of six rows.

#include <cstdint>
#include <string>
#include <vector>

#include "device/terminal/cellpainter.h"
#include "device/terminal/escapes.h"
#include "device/terminal/sixel.h"

static void appendsixelrun(int bits, int run, std::string* out) {
    char sixel = static_cast<char>(63 + bits);
    // A repeat costs at least three characters, so it saves nothing until the run is four long.
    // The character is 63 plus the six bits, the lowest bit being the top row.
    if (run > 3) {
        out->push_back('!');
        appendnumber(run, out);
        out->push_back(sixel);
    } else {
        out->append(size_t(run), sixel);
    }
}

// One colour of one band of six rows, run-length coded; false when the colour is absent.
static bool appendsixelcolor(const std::vector<uint8_t>& image, int width, int height, int band,
                             int color, std::string* out) {
    std::string line;
    bool present = false;
    // No column has the bits -1, and a run of 0 is not written, so the first column just starts a
    // run.
    int runbits = -1, run = 0;
    for (int x = 0; x < width; x++) {
        int bits = 0;
        // The last band may have fewer than six rows: with a height of 8, band 1 reads rows 6 and
        // 7 and leaves the other bits 0.
        for (int k = 0; k < 6 && band * 6 + k < height; k++) {
            if (image[size_t(band * 6 + k) * width + x] == color) {
                bits |= 1 << k;
            }
        }
        present = present || bits != 0;
        if (bits != runbits && run > 0) {
            appendsixelrun(runbits, run, &line);
            run = 0;
        }
        runbits = bits;
        run++;
    }
    // The runs were gathered in line, so out is untouched for an absent colour.
    if (!present) {
        return false;
    }
    // Blank columns at the right end are dropped, since the dollar sign below returns to the left
    // edge anyway, where the band's next colour starts.
    if (runbits != 0) {
        appendsixelrun(runbits, run, &line);
    }
    out->push_back('#');
    appendnumber(color, out);
    *out += line;
    out->push_back('$');
    return true;
}

void paintsixel(const uint8_t* pixels, int width, int height, cellarea area, int imagewidth,
                int imageheight, bool clearfirst, std::string* out, colordepth depth) {
    std::vector<uint8_t> image(size_t(imagewidth) * imageheight);
    for (int y = 0; y < imageheight; y++) {
        int sy = static_cast<int>(int64_t(y) * height / imageheight);
        for (int x = 0; x < imagewidth; x++) {
            int sx = static_cast<int>(int64_t(x) * width / imagewidth);
            // The mask keeps each number within the sixteen registers; a larger one would match no
            // colour in the loop below and leave its pixel undrawn.
            image[size_t(y) * imagewidth + x] = pixels[size_t(sy) * width + sx] & 15;
        }
    }
    *out += syncbegin;
    if (clearfirst) {
        appendblackscreen(depth, out);
    }
    appendcursorto(area.top, area.left, out);
    *out += "\x1bPq\"1;1;";
    appendnumber(imagewidth, out);
    out->push_back(';');
    appendnumber(imageheight, out);
    for (int color = 0; color < 16; color++) {
        rgb c = vgacolor(color);
        out->push_back('#');
        appendnumber(color, out);
        *out += ";2;";
        // Sixel colour parts are percentages, rounded down here: 170 becomes 66 and 255 becomes
        // 100.
        appendnumber(c.r * 100 / 255, out);
        out->push_back(';');
        appendnumber(c.g * 100 / 255, out);
        out->push_back(';');
        appendnumber(c.b * 100 / 255, out);
    }
    // A part band at the bottom counts too: 400 rows take 67 bands, the last of four rows.
    for (int band = 0; band * 6 < imageheight; band++) {
        // The hyphen moves down to the next band, so it is written between bands and not after the
        // last, where it would move the cursor further down.
        if (band > 0) {
            out->push_back('-');
        }
        for (int color = 0; color < 16; color++) {
            appendsixelcolor(image, imagewidth, imageheight, band, color, out);
        }
    }
    *out += "\x1b\\";
    *out += syncend;
}
