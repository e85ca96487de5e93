#pragma once

#include <cstdint>

// The 8 x 8 screen font, code page 437: eight rows of one byte, top row first, the leftmost
// pixel in the highest bit.
const uint8_t* fontglyph(uint8_t code);
