#pragma once

#include <cstdint>
#include <string>

#include "device/terminal/cellpainter.h"
#include "device/terminal/imagefit.h"

// Real pixels in the kitty graphics protocol: the frame zlib-compressed RGB, scaled to the
// place's pixels and put there, inside one synchronized update; a first frame on a screen
// cleared to the black of the colour depth.
void paintkitty(const uint8_t* pixels, int width, int height, const imageplace& place,
                bool clearfirst, std::string* out, colordepth depth = colors16);
