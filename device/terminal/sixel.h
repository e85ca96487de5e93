#pragma once

#include <cstdint>
#include <string>

#include "device/terminal/cellpainter.h"
#include "device/terminal/cells.h"

// Real pixels as sixels: the frame scaled to imagewidth x imageheight pixels, put at the
// area's first cell, inside one synchronized update; a first frame on a screen cleared to the black
// of the colour depth.
void paintsixel(const uint8_t* pixels, int width, int height, cellarea area, int imagewidth,
                int imageheight, bool clearfirst, std::string* out, colordepth depth = colors16);
