// Build-time tool: makes the 8 x 8 screen font from a Linux console font (PSF 1 or 2,
// gzip-compressed or not, 8 pixels wide and 8 high, with a Unicode table). Every code page 437
// code gets the glyph that the console font gives its Unicode character; the codes the
// programs draw (printable ASCII, the triangle 16 and the arrows 24 and 25) must all be
// found, or the tool fails and the build with it.
//
// Usage: fontgen CONSOLEFONT OUTPUT
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "device/text/cp437.h"
#include "device/text/utf8.h"

static bool readwhole(const char* path, std::vector<uint8_t>* bytes) {
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    gzclose(file);
    return got == 0;
}

struct consolefont {
    size_t glyphs = 0;
    size_t glyphbytes = 0;
    size_t height = 0;
    size_t width = 0;
    size_t bitmapoffset = 0;
    std::map<uint32_t, size_t> glyphof;  // Unicode character -> first glyph that shows it
};

static uint32_t little32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

static void addmapping(consolefont* font, uint32_t character, size_t glyph) {
    font->glyphof.emplace(character, glyph);
}

// Version 1: two magic bytes, mode, height; glyphs of one byte per row; a table of 16-bit
// characters per glyph, 0xFFFE starting a sequence, 0xFFFF ending the glyph's entry.
static bool parsepsf1(const std::vector<uint8_t>& b, consolefont* font) {
    if (b.size() < 4 || b[0] != 0x36 || b[1] != 0x04) {
        return false;
    }
    font->glyphs = (b[2] & 1) ? 512 : 256;
    font->height = b[3];
    font->width = 8;
    font->glyphbytes = font->height;
    font->bitmapoffset = 4;
    size_t at = 4 + font->glyphs * font->glyphbytes;
    if (!(b[2] & 2) || at > b.size()) {
        return false;
    }
    size_t glyph = 0;
    bool insequence = false;
    while (glyph < font->glyphs && at + 1 < b.size()) {
        uint32_t value = b[at] | (b[at + 1] << 8);
        at += 2;
        if (value == 0xFFFF) {
            glyph++;
            insequence = false;
        } else if (value == 0xFFFE) {
            insequence = true;
        } else if (!insequence) {
            addmapping(font, value, glyph);
        }
    }
    return true;
}

// Version 2: a 32-byte header; a UTF-8 table, 0xFE starting a sequence, 0xFF ending an entry.
static bool parsepsf2(const std::vector<uint8_t>& b, consolefont* font) {
    if (b.size() < 32 || little32(b, 0) != 0x864AB572u) {
        return false;
    }
    size_t headersize = little32(b, 8);
    bool hastable = little32(b, 12) & 1;
    font->glyphs = little32(b, 16);
    font->glyphbytes = little32(b, 20);
    font->height = little32(b, 24);
    font->width = little32(b, 28);
    font->bitmapoffset = headersize;
    size_t at = headersize + font->glyphs * font->glyphbytes;
    if (!hastable || at > b.size()) {
        return false;
    }
    size_t glyph = 0;
    bool insequence = false;
    utf8decoder decoder = {0, 0};
    for (; glyph < font->glyphs && at < b.size(); at++) {
        uint8_t byte = b[at];
        if (byte == 0xFF) {
            glyph++;
            insequence = false;
        } else if (byte == 0xFE) {
            insequence = true;
        } else {
            int character = utf8decodebyte(&decoder, byte);
            if (character >= 0 && !insequence) {
                addmapping(font, uint32_t(character), glyph);
            }
        }
    }
    return true;
}

// The glyph for a code: its own character, and for the triangles of 16 and 17 the closest
// shapes console fonts tend to carry when they lack the pointers themselves.
static bool findglyph(const consolefont& font, uint8_t code, size_t* glyph) {
    std::vector<uint32_t> candidates = {cp437unicode(code)};
    if (code == 16) {
        candidates.push_back(0x25B6);
    }
    if (code == 17) {
        candidates.push_back(0x25C0);
    }
    for (uint32_t character : candidates) {
        auto found = font.glyphof.find(character);
        if (found != font.glyphof.end()) {
            *glyph = found->second;
            return true;
        }
    }
    return false;
}

static bool needed(int code) {
    return (code >= 32 && code <= 126) || code == 16 || code == 24 || code == 25;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen CONSOLEFONT OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    consolefont font;
    if (!readwhole(argv[1], &bytes) || !(parsepsf1(bytes, &font) || parsepsf2(bytes, &font))) {
        std::fprintf(stderr, "fontgen: %s is not a readable console font with a Unicode table\n",
                     argv[1]);
        return 1;
    }
    if (font.width != 8 || font.height != 8 || font.glyphbytes != 8 ||
        font.bitmapoffset + font.glyphs * 8 > bytes.size()) {
        std::fprintf(stderr, "fontgen: %s is not an 8 x 8 font\n", argv[1]);
        return 1;
    }
    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made at build time by fontgen from %s.\n", argv[1]);
    int status = 0;
    for (int code = 0; code < 256; code++) {
        size_t glyph = 0;
        bool found = code != 0 && findglyph(font, static_cast<uint8_t>(code), &glyph);
        if (!found && needed(code)) {
            std::fprintf(stderr, "fontgen: %s has no glyph for code %d (U+%04X)\n", argv[1], code,
                         cp437unicode(static_cast<uint8_t>(code)));
            status = 1;
        }
        std::fprintf(out, "{");
        for (int row = 0; row < 8; row++) {
            unsigned bits = found ? bytes[font.bitmapoffset + glyph * 8 + row] : 0;
            std::fprintf(out, "0x%02x%s", bits, row < 7 ? ", " : "");
        }
        std::fprintf(out, "},  // %d\n", code);
    }
    if (std::fclose(out) != 0) {
        status = 1;
    }
    if (status != 0) {
        std::remove(argv[2]);
    }
    return status;
}
