#pragma once

#include <cstdint>

// One frame of the viewer on a cleared screen: the wireframe in surfacecolor, the axes while
// showaxes is set, then the point numbers (and *shownumbers back to 0) or the F2 hint and the
// markers. Shared by the key loop and the benchmark that replays keys.
void drawframe(int16_t showaxes, int16_t* shownumbers);

// The next key code from the keyboard: the second code of a key of two codes, kept in 8 bits.
uint8_t readkeycode();
