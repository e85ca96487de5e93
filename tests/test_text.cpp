#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/text/cp437.h"
#include "device/text/excerpt.h"
#include "device/text/font.h"
#include "device/text/utf8.h"

// Code page 437 and the screen font.

namespace {

int rowwidth(uint8_t bits) {
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        count++;
    return count;
}

TEST(font, ShowsTheCodePage437ShapesTheProgramsDraw) {
    for (int code = 33; code < 127; code++) {
        const uint8_t* g = fontglyph(static_cast<uint8_t>(code));
        int ink = 0;
        for (int row = 0; row < 8; row++)
            ink += rowwidth(g[row]);
        EXPECT_GT(ink, 0) << code;
    }
    for (int row = 0; row < 8; row++)
        EXPECT_EQ(fontglyph(' ')[row], 0);
    // 16: a triangle pointing right, widest in the middle, mirror-symmetric top to bottom.
    const uint8_t* triangle = fontglyph(16);
    int widest = 0;
    for (int row = 0; row < 8; row++)
        widest = std::max(widest, rowwidth(triangle[row]));
    EXPECT_GE(widest, 4);
    EXPECT_EQ(triangle[0], triangle[6]);
    EXPECT_EQ(triangle[1], triangle[5]);
    EXPECT_EQ(triangle[2], triangle[4]);
    EXPECT_GT(rowwidth(triangle[3]), rowwidth(triangle[1]));
    EXPECT_GT(rowwidth(triangle[1]), 0);
    EXPECT_GT(triangle[0] & 0xC0, 0);  // its flat side on the left
    // 24 and 25: an up and a down arrow, each the other upside down.
    const uint8_t* up = fontglyph(24);
    const uint8_t* down = fontglyph(25);
    for (int row = 0; row < 7; row++)
        EXPECT_EQ(up[row], down[6 - row]);
    EXPECT_LT(rowwidth(up[0]), rowwidth(up[2]));
    EXPECT_NE(std::memcmp(up, down, 8), 0);
}

// Text typed in the window arrives as Unicode and becomes code-page-437 keys.
TEST(cp437, UnicodeToCodePage437) {
    EXPECT_EQ(cp437code('A'), 65);
    EXPECT_EQ(cp437code('~'), 126);
    EXPECT_EQ(cp437code(0xC7), 128);   // Ç
    EXPECT_EQ(cp437code(0xE7), 135);   // ç
    EXPECT_EQ(cp437code(0xE3), -1);    // ã is not in code page 437
    EXPECT_EQ(cp437code(0xA0), 255);   // no-break space
    EXPECT_EQ(cp437code(0x20AC), -1);  // €
    EXPECT_EQ(cp437code(27), -1);      // control characters come from the keys, not text
    EXPECT_EQ(cp437code(127), -1);
}

// The pictures of the low codes are glyphs a terminal can be sent, never keys.
TEST(cp437, GlyphCodesTakeThePicturesToo) {
    const struct {
        uint32_t character;
        int key, glyph;
    } cases[] = {
        {'A', 65, 65},    {0x25BA, -1, 16}, {0x2191, -1, 24}, {0x2302, -1, 127},
        {0xC7, 128, 128}, {0xA0, 255, 255}, {0x20AC, -1, -1}, {0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437code(c.character), c.key) << c.character;
        EXPECT_EQ(cp437glyphcode(c.character), c.glyph) << c.character;
    }
    for (int code = 1; code < 256; code++) {
        EXPECT_EQ(cp437glyphcode(cp437unicode(uint8_t(code))), code);
    }
}

// What the decoder gives for each byte of a string.
std::vector<int> decodebytes(const std::string& bytes) {
    utf8decoder decoder = {0, 0};
    std::vector<int> results;
    for (char byte : bytes) {
        results.push_back(utf8decodebyte(&decoder, uint8_t(byte)));
    }
    return results;
}

TEST(utf8, EncodesEveryLengthAndDecodesItBack) {
    const struct {
        uint32_t character;
        const char* bytes;
    } cases[] = {
        {'A', "A"},
        {0xE7, "\xc3\xa7"},
        {0x25BA, "\xe2\x96\xba"},
        {0x1F600, "\xf0\x9f\x98\x80"},
        {0x7FF, "\xdf\xbf"},
        {0xFFFF, "\xef\xbf\xbf"},
    };
    for (const auto& c : cases) {
        std::string encoded;
        appendutf8(c.character, &encoded);
        EXPECT_EQ(encoded, c.bytes) << c.character;
        EXPECT_EQ(utf8length(c.character), int(encoded.size()));
        std::vector<int> results = decodebytes(encoded);
        EXPECT_EQ(results.back(), int(c.character));
        for (size_t k = 0; k + 1 < results.size(); k++) {
            EXPECT_EQ(results[k], utf8incomplete);
        }
    }
}

TEST(utf8, BrokenBytesGiveNothingAndAnInterruptedCharacterGivesTheByteBack) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<int> results;
    } cases[] = {
        {"a stray continuation byte", "\x80z", {utf8broken, 'z'}},
        {"C0 and F5 begin nothing", "\xc0\xf5", {utf8broken, utf8broken}},
        {"an ASCII byte in two bytes", "\xc1\x81", {utf8broken, utf8broken}},
        {"a three-byte form of an ASCII byte",
         "\xe0\x80\x9b",
         {utf8incomplete, utf8incomplete, utf8broken}},
        {"a character broken off by Esc", "\xc3\x1b", {utf8incomplete, utf8interrupted}},
        {"a character broken off by another",
         "\xe2\xc3\xa7",
         {utf8incomplete, utf8interrupted, utf8broken}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodebytes(c.bytes), c.results) << c.name;
    }
}

}  // namespace

namespace {

// A web page's messages show characters: UTF-8 as it is, but what hides or reorders text,
// control characters and bytes of no character escaped, and an excerpt cut between
// characters.
TEST(excerpt, ShowsCharactersButEscapesControlsAndBrokenBytes) {
    static const struct {
        std::string text, shown;
    } cases[] = {
        {.text = "Space", .shown = "Space"},
        {.text = "\xf0\x9d\x90\x80"
                 "b",
         .shown = "\xf0\x9d\x90\x80"
                  "b"},
        {.text = "ma\xc3\xa7\xc3\xa3", .shown = "ma\xc3\xa7\xc3\xa3"},
        {.text = "\x1b[2J\\", .shown = "\\x1b[2J\\\\"},
        {.text = "a\xc2\x85z", .shown = "a\\xc2\\x85z"},
        {.text = "\xe2\x80\xae"
                 "evil",
         .shown = "\\xe2\\x80\\xae"
                  "evil"},
        {.text = "\xe2\x80\x8b", .shown = "\\xe2\\x80\\x8b"},
        {.text = "\xff\xc3(", .shown = "\\xff\\xc3("},
        {.text = "\xc0\xaf", .shown = "\\xc0\\xaf"},
        {.text = "x\xe2\x82", .shown = "x\\xe2\\x82"},
        {.text = std::string(38, 'v') + "\xf0\x9d\x90\x80", .shown = std::string(38, 'v') + "..."},
        {.text = std::string(36, 'v') + "\xf0\x9d\x90\x80"
                                        "w",
         .shown = std::string(36, 'v') + "\xf0\x9d\x90\x80..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excerptedtext(c.text), c.shown) << c.text;
    }
}

}  // namespace
