#pragma once

#include "device/terminal/cells.h"

// Where a frame shown as real pixels stands on a terminal of termcolumns x termrows cells
// of cellwidth x cellheight pixels: the screen's width and a 4:3 height, magnified by the
// largest whole factor that fits and keeps both sides within largestside pixels, centred.
// The area holds the cells it covers, the offsets where it starts in its first cell. A
// scale of 0 (an empty place): the frame does not fit at its own size.
struct imageplace {
    cellarea area;
    int offsetx, offsety;
    int width, height;
    int scale;
};
imageplace fitimage(int termcolumns, int termrows, int cellwidth, int cellheight, int screenwidth,
                    int aspectwidth, int aspectheight, int largestside);
