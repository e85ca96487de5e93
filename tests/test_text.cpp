#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "device/text/cp437.h"
#include "device/text/font.h"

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

}  // namespace
