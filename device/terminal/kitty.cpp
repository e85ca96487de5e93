// Frames as real pixels in the kitty graphics protocol: zlib-compressed RGB, base64 coded,
// scaled by the terminal onto the picture's cells.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/terminal/cellpainter.h"
#include "device/terminal/escapes.h"
#include "device/terminal/imagefit.h"
#include "device/terminal/kitty.h"

// Three bytes form a 24-bit group, cut from the top into four digits of six bits. One byte left
// over gives two digits and two equals signs, two bytes give three digits and one: 4 bytes become
// 8 characters. A count of 0 appends nothing.
static void appendbase64(const uint8_t* bytes, size_t count, std::string* out) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < count; i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < count) {
            group |= uint32_t(bytes[i + 1]) << 8;
        }
        if (i + 2 < count) {
            group |= bytes[i + 2];
        }
        out->push_back(digits[(group >> 18) & 63]);
        out->push_back(digits[(group >> 12) & 63]);
        out->push_back(i + 1 < count ? digits[(group >> 6) & 63] : '=');
        out->push_back(i + 2 < count ? digits[group & 63] : '=');
    }
}

// Removes the kitty image this device placed before, so that frames do not pile up.
static const char kittydelete[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

// The frame's pixels as RGB, each repeated to fill imagewidth x imageheight.
static std::vector<uint8_t> compressedrgb(const uint8_t* pixels, int width, int height,
                                          int imagewidth, int imageheight) {
    std::vector<uint8_t> rgbbytes(size_t(imagewidth) * imageheight * 3);
    std::vector<int> sourcex(static_cast<size_t>(imagewidth));
    for (int x = 0; x < imagewidth; x++) {
        // The product is taken in 64 bits and the quotient rounded down, so a source column stays
        // below width: from 640 to 1280, columns 0 and 1 read 0, and 1279 reads 639.
        sourcex[size_t(x)] = static_cast<int>(int64_t(x) * width / imagewidth);
    }
    uint8_t* to = rgbbytes.data();
    for (int y = 0; y < imageheight; y++) {
        const uint8_t* line = pixels + size_t(int64_t(y) * height / imageheight) * width;
        for (int x = 0; x < imagewidth; x++) {
            rgb c = vgacolor(line[sourcex[size_t(x)]]);
            *to++ = c.r;
            *to++ = c.g;
            *to++ = c.b;
        }
    }
    // compressBound gives the worst-case size, so the buffer suffices; compress2 then overwrites
    // length with the bytes really used, to which packed is cut.
    uLongf length = compressBound(rgbbytes.size());
    std::vector<uint8_t> packed(length);
    // A failure is told by an empty vector.
    if (compress2(packed.data(), &length, rgbbytes.data(), rgbbytes.size(), 6) != Z_OK) {
        packed.clear();
        return packed;
    }
    packed.resize(length);
    return packed;
}

void paintkitty(const uint8_t* pixels, int width, int height, const imageplace& place,
                bool clearfirst, std::string* out, colordepth depth) {
    std::vector<uint8_t> packed = compressedrgb(pixels, width, height, place.width, place.height);
    std::string encoded;
    appendbase64(packed.data(), packed.size(), &encoded);
    *out += syncbegin;
    if (clearfirst) {
        appendblackscreen(depth, out);
    }
    *out += kittydelete;
    // The image is placed at the cursor's cell, so the cursor must stand there before the first
    // chunk is sent.
    appendcursorto(place.area.top, place.area.left, out);
    const size_t chunk = 4096;
    // The chunk size is a multiple of 4, so no base64 group is split between escapes. 10000
    // characters go as 4096, 4096 and 1808, the last with m=0. The test for at == 0 gives one pass
    // even when encoded is empty.
    for (size_t at = 0; at < encoded.size() || at == 0; at += chunk) {
        bool last = at + chunk >= encoded.size();
        *out += "\x1b_G";
        // The first escape alone describes the image; those after it carry just m and data. s and
        // v must be the size compressedrgb filled, three bytes a pixel, or the terminal would
        // misread the data.
        if (at == 0) {
            *out += "a=T,f=24,o=z,i=1,q=2,C=1,s=";
            appendnumber(place.width, out);
            *out += ",v=";
            appendnumber(place.height, out);
            *out += ",X=";
            appendnumber(place.offsetx, out);
            *out += ",Y=";
            appendnumber(place.offsety, out);
            out->push_back(',');
        }
        *out += last ? "m=0;" : "m=1;";
        out->append(encoded, at, chunk);
        *out += "\x1b\\";
    }
    *out += syncend;
}
