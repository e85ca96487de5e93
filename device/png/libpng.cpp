#include "device/png/png.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "device/contract/adapters.h"
#include "device/contract/palette.h"
#include "device/system/errortext.h"
#include "device/system/safefile.h"

// libpng reports errors by longjmp; the procedures that call it keep only plain values of
// their own, and everything that must outlive an error belongs to their callers.

static char pngmessage[256];
static int pngerrno = 0;  // errno when libpng gave up: the cause of a failed write

static void onpngerror(png_structp png, png_const_charp message) {
    pngerrno = errno;
    std::snprintf(pngmessage, sizeof pngmessage, "%s", message);
    png_longjmp(png, 1);
}

static void onpngwarning(png_structp, png_const_charp) {}

// The EGA screens fill a 4:3 display with pixels that are not square; pHYs gives pixels per
// unit, so the narrower pixel has the larger count. Sizes of no adapter have square pixels.
static void aspectunits(int16_t width, int16_t height, png_uint_32* perx, png_uint_32* pery) {
    const adapter* shown = adapterofsize(width, height);
    *perx = shown != nullptr ? static_cast<png_uint_32>(shown->pixelheight) : 1;
    *pery = shown != nullptr ? static_cast<png_uint_32>(shown->pixelwidth) : 1;
}

static bool encodepng(FILE* file, const uint8_t* pixels, int16_t width, int16_t height,
                      uint8_t* row) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onpngerror, onpngwarning);
    if (png == nullptr) {
        std::snprintf(pngmessage, sizeof pngmessage, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // The screens are a few colours in long runs along the rows: zlib's run-length strategy
    // takes about a fifth of the time of its default string matching, for some 4 % more bytes.
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int k = 0; k < 16; k++) {
        colours[k] = {vgapalette[k][0], vgapalette[k][1], vgapalette[k][2]};
    }
    png_set_PLTE(png, info, colours, 16);
    png_uint_32 perx = 1, pery = 1;
    aspectunits(width, height, &perx, &pery);
    if (perx != pery) {
        png_set_pHYs(png, info, perx, pery, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * width;
        // Two pixels a byte, the left one in the high half.
        const int pairs = width / 2;
        for (int k = 0; k < pairs; k++) {
            row[k] = static_cast<uint8_t>(((source[2 * k] & 15) << 4) | (source[2 * k + 1] & 15));
        }
        if (width % 2 != 0) {
            row[pairs] = static_cast<uint8_t>((source[width - 1] & 15) << 4);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Written under a temporary name and renamed, so that a failed write leaves no half file.
int16_t writescreenpng(const char* path, const uint8_t* pixels, int16_t width, int16_t height,
                       std::string* error) {
    if (width <= 0 || height <= 0) {
        *error = std::string("cannot write ") + path + ": empty screen";
        return 0;
    }
    safefile out;
    if (!opensafefile(path, &out)) {
        *error = std::string("cannot write ") + path + ": " + systemerrortext(errno);
        return 0;
    }
    std::vector<uint8_t> row((static_cast<size_t>(width) + 1) / 2);
    pngerrno = 0;
    errno = 0;
    bool encoded = encodepng(out.file, pixels, width, height, row.data());
    if (!closesafefile(&out, encoded)) {
        // libpng says only "Write Error"; the system's reason (no room, too large) is clearer.
        *error = std::string("cannot write ") + path + ": " +
                 (encoded         ? systemerrortext(errno)
                  : pngerrno != 0 ? systemerrortext(pngerrno)
                                  : pngmessage);
        return 0;
    }
    return 1;
}

struct decodedpng {
    std::vector<uint8_t>* pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    int entries = 0;
    png_uint_32 fitwidth = 0, fitheight = 0;  // the size it must have, or 0 for any
};

// Whether the image is one of 16 colour numbers: palette type, at most 16 entries.
static bool checkheader(png_structp png, png_infop info, decodedpng* image) {
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &image->width, &image->height, &depth, &type, &interlace, nullptr,
                 nullptr);
    png_colorp colours = nullptr;
    int entries = 0;
    if (type != PNG_COLOR_TYPE_PALETTE) {
        std::snprintf(pngmessage, sizeof pngmessage, "not an indexed-colour (palette) image");
        return false;
    }
    if (!png_get_PLTE(png, info, &colours, &entries) || entries > 16) {
        std::snprintf(pngmessage, sizeof pngmessage, "palette of %d colours; at most 16 allowed",
                      entries);
        return false;
    }
    image->entries = entries;
    if (image->fitwidth != 0 &&
        (image->width != image->fitwidth || image->height != image->fitheight)) {
        std::snprintf(pngmessage, sizeof pngmessage, "it is %u x %u, not the %u x %u of the screen",
                      image->width, image->height, image->fitwidth, image->fitheight);
        return false;
    }
    if (image->width > 32767 || image->height > 32767 ||
        image->width * static_cast<uint64_t>(image->height) > 64u * 1024 * 1024) {
        std::snprintf(pngmessage, sizeof pngmessage, "image of %ux%u pixels is too large",
                      image->width, image->height);
        return false;
    }
    return true;
}

static bool makerows(decodedpng* image) {
    try {
        image->pixels->assign(static_cast<size_t>(image->width) * image->height, 0);
        image->rows.resize(image->height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (png_uint_32 y = 0; y < image->height; y++) {
        image->rows[y] = image->pixels->data() + static_cast<size_t>(y) * image->width;
    }
    return true;
}

static bool decodepng(FILE* file, decodedpng* image) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onpngerror, onpngwarning);
    if (png == nullptr) {
        std::snprintf(pngmessage, sizeof pngmessage, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // The screens are a few colours in long runs along the rows: zlib's run-length strategy
    // takes about a fifth of the time of its default string matching, for some 4 % more bytes.
    png_set_compression_strategy(png, Z_RLE);
    png_read_info(png, info);
    if (!checkheader(png, info, image)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_packing(png);  // one byte per pixel, whatever the bit depth
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!makerows(image)) {
        std::snprintf(pngmessage, sizeof pngmessage, "out of memory");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_image(png, image->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

int16_t readscreenpng(const char* path, std::vector<uint8_t>* pixels, int16_t* width,
                      int16_t* height, std::string* error, int16_t fitwidth, int16_t fitheight) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = std::string("cannot read ") + path + ": " + systemerrortext(errno);
        return 0;
    }
    decodedpng image;
    image.pixels = pixels;
    image.fitwidth = fitwidth > 0 ? static_cast<png_uint_32>(fitwidth) : 0;
    image.fitheight = fitheight > 0 ? static_cast<png_uint_32>(fitheight) : 0;
    bool decoded = decodepng(file, &image);
    std::fclose(file);
    if (!decoded) {
        *error = std::string("cannot read ") + path + ": " + pngmessage;
        return 0;
    }
    for (uint8_t value : *pixels) {
        if (value >= image.entries) {
            *error = std::string("cannot read ") + path + ": pixel of colour number " +
                     std::to_string(value) + " outside its palette of " +
                     std::to_string(image.entries);
            return 0;
        }
    }
    *width = static_cast<int16_t>(image.width);
    *height = static_cast<int16_t>(image.height);
    return 1;
}
