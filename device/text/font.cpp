#include "device/text/font.h"

// The glyphs come from a console font of the build machine (see device/CMakeLists.txt).
static const uint8_t glyphs[256][8] = {
#include "font8x8.inc"
};

const uint8_t* fontglyph(uint8_t code) {
    return glyphs[code];
}
